#pragma once
// MSB-first bit reader over 32-bit words, shared by the stream decoders.
//
// For others to build on: a body decoder positions the reader (RtcmKernel
// does it through RtcmKernel::beginPayload), reads its fields with
// getBits / getSignedBits (1..32 bits) or the 64-bit variants, and checks
// overrun() before it hands the record on. The reader carries a bound (for
// RTCM 3 the end of the payload, bit 24 + 8*L of the frame): a read that
// would pass it yields zero bits, sets the overrun flag and reads no memory.
// Also here: testAndClearBit (little bit-sets of flag words) and
// dayFractionToHms.

#include <cstddef>
#include <cstdint>

namespace decoders {

class BitReader {
public:
    // Positions the reader at `startBit` of `words`; reads stop at `endBit`
    // (exclusive), which is clamped to the bits the words hold.
    void init(const std::uint32_t* words, std::size_t wordCount, int startBit, int endBit) {
        words_ = words;
        const long long held = static_cast<long long>(wordCount) * 32;
        end_ = endBit < 0 ? 0 : (endBit > held ? static_cast<int>(held) : endBit);
        pos_ = startBit < 0 ? 0 : startBit;
        overrun_ = false;
    }

    // Unsigned read of n bits (1..32); 0 when n is out of range or the read
    // passes the bound (the overrun flag is then set).
    std::uint32_t getBits(int n) {
        if (n < 1 || n > 32 || pos_ + n > end_) return fail(n);
        const int word = pos_ >> 5;
        const int bit = pos_ & 31;
        pos_ += n;
        // 64-bit window over the current and the next word; the next word is
        // read only when the field reaches into it.
        std::uint64_t window = static_cast<std::uint64_t>(words_[word]) << 32;
        if (bit + n > 32) window |= words_[word + 1];
        return static_cast<std::uint32_t>((window << bit) >> (64 - n));
    }

    // Two's-complement read of n bits (1..32), sign-extended from bit n.
    std::int32_t getSignedBits(int n) {
        const std::uint32_t raw = getBits(n);
        if (n < 1 || n > 32) return 0;
        const std::uint32_t sign = 1u << (n - 1);
        return static_cast<std::int32_t>((raw ^ sign) - sign);
    }

    // Reads of up to 64 bits as two parts.
    std::uint64_t getBits64(int n) {
        if (n <= 32) return getBits(n);
        if (n > 64 || pos_ + n > end_) return fail(n);
        const std::uint64_t high = getBits(n - 32);
        return (high << 32) | getBits(32);
    }
    std::int64_t getSignedBits64(int n) {
        if (n <= 32) return getSignedBits(n);
        const std::uint64_t raw = getBits64(n);
        if (n > 64) return 0;
        const std::uint64_t sign = std::uint64_t{1} << (n - 1);
        return static_cast<std::int64_t>((raw ^ sign) - sign);
    }

    // Skips n bits (reserved fields); passing the bound sets the flag.
    void skip(int n) {
        if (n < 0 || pos_ + n > end_) {
            fail(n);
            return;
        }
        pos_ += n;
    }

    bool overrun() const { return overrun_; }
    int bitPosition() const { return pos_; }
    int endBit() const { return end_; }
    int bitsLeft() const { return end_ - pos_; }
    // The word index and the bit within it (0 is the most significant bit).
    int wordIndex() const { return pos_ >> 5; }
    int bitInWord() const { return pos_ & 31; }

private:
    std::uint32_t fail(int n) {
        overrun_ = true;
        if (n > 0) pos_ = (pos_ + n > end_) ? end_ : pos_ + n;
        return 0;
    }

    const std::uint32_t* words_ = nullptr;
    int pos_ = 0;
    int end_ = 0;
    bool overrun_ = false;
};

// Bit b of a little bit-set is mask 1 << (b % 8) of byte b / 8: clears it and
// answers whether it was set. Negative bit numbers answer false.
inline bool testAndClearBit(unsigned char* bytes, int bitNumber) {
    if (bitNumber < 0) return false;
    unsigned char& byte = bytes[bitNumber / 8];
    const unsigned char mask = static_cast<unsigned char>(1u << (bitNumber % 8));
    const bool was = (byte & mask) != 0;
    byte = static_cast<unsigned char>(byte & ~mask);
    return was;
}

// A fraction of a day as hours, minutes and seconds; returns the seconds.
// Values outside +-1e6 days (or not finite) give 0 h 0 min 0 s.
inline double dayFractionToHms(double dayFraction, int& hours, int& minutes, double& seconds) {
    if (!(dayFraction > -1e6 && dayFraction < 1e6)) dayFraction = 0.0;
    hours = static_cast<int>(dayFraction * 24.0);
    minutes = static_cast<int>(dayFraction * 1440.0 - hours * 60.0);
    seconds = dayFraction * 86400.0 - hours * 3600.0 - minutes * 60.0;
    return seconds;
}

}  // namespace decoders
