#pragma once
// The field reading of a BINEX GNSS observation record (record 0x7F,
// subrecord 0x05) that the file conversion and the stream decoder share:
// epoch time, flags, receiver clock offset, extra time values, and per
// satellite its observables with pseudorange, phase, Doppler, SNR and lock
// count. Each caller applies its own acceptance checks to what was read.

#include <array>
#include <cstdint>
#include <span>

#include "decoders/binex/binex_records.h"

namespace decoders {

inline constexpr int kBinexMaxSats = 64;
inline constexpr int kBinexMaxObs = 7;
inline constexpr int kBinexMaxExtraValues = 15;
inline constexpr int kBinexMaxFlagBytes = 4;  // the flags byte and up to three continuation bytes
// A 22-bit phase field of this value marks a missing phase.
inline constexpr std::int32_t kBinexPhaseMissing = 2097151;

// One observable as read.
struct BinexObsFieldValue {
    std::uint8_t codeByte = 0;   // C: bit 7 flags follow, bit 6 long pseudorange, bit 5 slip, bits 0-4 code
    std::uint8_t flagCount = 0;  // flag bytes read
    std::array<std::uint8_t, kBinexMaxFlagBytes> flags{};  // G, then continuation bytes
    std::uint8_t snrByte = 0;
    std::uint8_t snrExtra = 0;      // the last two-bit SNR extension read, 0 when none
    std::uint8_t phasePresent = 0;  // 0 for the missing-phase marker
    std::uint8_t dopplerPresent = 0;
    std::uint8_t lockPresent = 0;
    std::uint16_t lock = 0;
    float snr = 0;           // dB-Hz: byte x 0.4 + extension x 0.1 - 0.2
    double pseudorange = 0;  // m
    double phase = 0;        // m, relative to the pseudorange
    double doppler = 0;      // Hz (stored value / -256)

    std::uint8_t flagG() const { return flagCount > 0 ? flags[0] : 0; }
    std::uint8_t code() const { return codeByte & 0x1F; }
};

struct BinexObsFieldSat {
    std::uint8_t id = 0;
    std::uint8_t systemByte = 0;  // bits 0-3 system, 4-6 observable count, bit 7
    std::uint8_t obsCount = 0;
    std::array<BinexObsFieldValue, kBinexMaxObs> obs;

    std::uint8_t system() const { return systemByte & 0x0F; }
};

struct BinexObsFields {
    std::uint32_t minutes = 0;       // since 1980-01-06 00:00
    std::uint16_t milliseconds = 0;  // within the minute
    std::uint8_t flags = 0;          // F
    std::uint8_t satCount = 0;       // (F AND 0x3F) + 1
    std::uint8_t hasClock = 0;
    std::array<std::uint8_t, 3> clockBytes{};
    std::uint8_t hasExtra = 0;
    std::uint8_t extraFlags = 0;  // E: high nibble the count of 4-byte values
    std::uint8_t extraCount = 0;
    std::array<std::uint32_t, kBinexMaxExtraValues> extraValues{};
    std::uint8_t timeRead = 0;  // minutes and milliseconds were in the body
    std::uint8_t satsRead = 0;  // satellites read whole
    std::array<BinexObsFieldSat, kBinexMaxSats> sats;
};

// Reads the record from `cursor` (the byte behind the subrecord id) with the
// reader's byte order. True when every field lay inside the body; false when
// the body ran out (the fields read so far stay, satsRead counts the whole
// satellites). Nothing is read past the body.
bool readBinexObsFields(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t cursor,
                        BinexObsFields& out);

}  // namespace decoders
