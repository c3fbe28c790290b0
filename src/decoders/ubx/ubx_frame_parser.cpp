/*
 * Cuts a byte stream into frames by testing one candidate at a time. putBytes finds a sync byte,
 * judge tells how many bytes the candidate needs, take copies just those, and handOver checks the
 * sums and runs the handlers. nextCandidate then moves past a good frame, or one byte on after a
 * failure. start_, have_ and the running sums carry a partly received candidate from one call to
 * the next, and finish must be called at the end of input to settle what is still held.
 */
#include "decoders/ubx/ubx_frame_parser.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace decoders {

namespace {
constexpr u8 kSync1 = 0xB5;
constexpr u8 kSync2 = 0x62;
constexpr std::size_t kHeader = 6;  // sync bytes, class, id, length
}  // namespace

// Also removes handlers set earlier. Rows after the third keep key 0, which ends each search of
// the list.
void UbxFrameParser::init() {
    checksumGood_ = false;
    class_ = 0;
    id_ = 0;
    payloadLength_ = 0;
    framesCompleted_ = 0;
    frame_ = nullptr;
    drop();
    catchAll_ = nullptr;
    handlers_.fill(UbxHandlerRow{});
    handlers_[0].key = kUbxKeyNavClock;
    handlers_[1].key = kUbxKeyNavPvt;
    handlers_[2].key = kUbxKeyRxmRawx;
}

void UbxFrameParser::setHandler(u16 key, UbxHandler handler) {
    if (key == kUbxKeyCatchAll) {
        catchAll_ = std::move(handler);
        return;
    }
    for (UbxHandlerRow& row : handlers_) {
        if (row.key == 0) return;
        if (row.key == key) {
            row.handler = std::move(handler);
            return;
        }
    }
}

void UbxFrameParser::drop() {
    start_ = have_ = 0;
    sumBase_ = summed_ = 0;
    sumA_[0] = sumB_[0] = 0;
}

// On NeedMore, need is the total length wanted from the sync byte on, not the number missing. It
// grows in stages, 2, then 6, then the full frame, so a false sync is rejected after few bytes.
UbxFrameParser::Verdict UbxFrameParser::judge(std::size_t& need) const {
    const std::size_t held = have_ - start_;
    need = 2;
    if (held < need) return Verdict::NeedMore;
    if (hold_[start_ + 1] != kSync2) return Verdict::NoFrame;
    need = kHeader;
    if (held < need) return Verdict::NeedMore;
    // Low byte first: 0x5C 0x00 is 92, making the whole frame 100 bytes.
    const std::size_t length = hold_[start_ + 4] | static_cast<std::size_t>(hold_[start_ + 5]) << 8;
    // No frame is that long: a false sync, scanned again at once.
    if (length > kMaxPayload) return Verdict::NoFrame;
    need = length + 8;
    return held < need ? Verdict::NeedMore : Verdict::Complete;
}

// Continues from the last summed byte and does nothing when end is already covered. The u8 casts
// give the modulo 256 that the checksum uses.
void UbxFrameParser::sumTo(std::size_t end) {
    u8 a = sumA_[summed_];
    u8 b = sumB_[summed_];
    for (std::size_t k = summed_; k < end; ++k) {
        a = static_cast<u8>(a + hold_[k]);
        b = static_cast<u8>(b + a);
        sumA_[k + 1] = a;
        sumB_[k + 1] = b;
    }
    summed_ = std::max(summed_, end);
}

bool UbxFrameParser::handOver() {
    const u8* f = hold_.data() + start_;
    class_ = f[2];
    id_ = f[3];
    payloadLength_ = f[4] | static_cast<std::size_t>(f[5]) << 8;
    // Fletcher sums over class, id, length and payload.
    const std::size_t from = start_ + 2;
    const std::size_t end = start_ + kHeader + payloadLength_;
    u8 a = 0;
    u8 b = 0;
    // A frame outside the summed stretch needs no stored sums, so a run of good frames skips the
    // table writes.
    if (from < sumBase_ || from > summed_) {
        // No candidate before this one spans its bytes: summed straight.
        for (std::size_t k = from; k < end; ++k) {
            a = static_cast<u8>(a + hold_[k]);
            b = static_cast<u8>(b + a);
        }
    } else {
        sumTo(end);
        const unsigned span = static_cast<unsigned>(end - from);
        a = static_cast<u8>(unsigned{sumA_[end]} - sumA_[from]);
        // The earlier sum A was added into B once per byte of the stretch, so it is taken out span
        // times. After a byte 3 (A = 3, B = 3), bytes 1 and 2 lead to A = 6, B = 13; this gives a
        // = 3 and b = 13 - 3 - 2 * 3 = 4, as a fresh sum would.
        b = static_cast<u8>(unsigned{sumB_[end]} - sumB_[from] - span * sumA_[from]);
    }
    checksumGood_ = a == f[kHeader + payloadLength_] && b == f[kHeader + payloadLength_ + 1];
    if (!checksumGood_ && (from < sumBase_ || from > summed_)) {
        // The candidates inside a failed frame take their sums from here.
        sumBase_ = summed_ = from;
        sumA_[from] = sumB_[from] = 0;
        sumTo(end);
    }
    ++framesCompleted_;
    frame_ = f;
    // Runs before the checksum test, so this handler has to ask checksumGood() itself.
    if (catchAll_) catchAll_(*this);
    if (checksumGood_) {
        const u16 key = messageKey();
        for (const UbxHandlerRow& row : handlers_) {
            if (row.key == 0) break;
            if (row.key == key && row.handler) {
                row.handler(*this);
                break;
            }
        }
    }
    frame_ = nullptr;
    return checksumGood_;
}

void UbxFrameParser::nextCandidate(std::size_t from) {
    const void* hit = from < have_ ? std::memchr(hold_.data() + from, kSync1, have_ - from) : nullptr;
    if (!hit) {
        drop();
        return;
    }
    start_ = static_cast<std::size_t>(static_cast<const u8*>(hit) - hold_.data());
}

// Requires that fewer than need bytes are held, as after NeedMore; otherwise the subtraction below
// would wrap.
std::size_t UbxFrameParser::take(const u8* p, std::size_t n, std::size_t need) {
    if (start_ + need > kHold) {
        // Move the candidate and its sums to the front of the room.
        const std::size_t held = have_ - start_;
        std::memmove(hold_.data(), hold_.data() + start_, held);
        const std::size_t base = std::max(sumBase_, start_);
        // Sums have one entry more than the bytes they cover: base 100 and summed_ 120 give 21
        // entries. Sums from before start_ are left behind.
        const std::size_t sums = summed_ >= base ? summed_ - base + 1 : 0;
        if (sums > 0) {
            std::memmove(sumA_.data() + (base - start_), sumA_.data() + base, sums);
            std::memmove(sumB_.data() + (base - start_), sumB_.data() + base, sums);
            sumBase_ = base - start_;
            summed_ -= start_;
        } else {
            sumBase_ = summed_ = 0;
            sumA_[0] = sumB_[0] = 0;
        }
        start_ = 0;
        have_ = held;
    }
    const std::size_t k = std::min(start_ + need - have_, n);
    std::memcpy(hold_.data() + have_, p, k);
    have_ += k;
    return k;
}

void UbxFrameParser::putBytes(std::span<const u8> bytes) {
    const u8* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (;;) {
        // Input without a sync byte is skipped here and never copied into hold_.
        if (start_ == have_) {
            // Nothing held: look for a sync byte in the input itself.
            drop();
            const void* hit = i < n ? std::memchr(p + i, kSync1, n - i) : nullptr;
            if (!hit) return;
            i = static_cast<std::size_t>(static_cast<const u8*>(hit) - p);
        }
        std::size_t need = 0;
        switch (judge(need)) {
            case Verdict::NeedMore:
                // The candidate stays held, and the next call resumes with it.
                if (i == n) return;
                i += take(p + i, n - i, need);
                break;
            case Verdict::NoFrame: nextCandidate(start_ + 1); break;
            case Verdict::Complete: {
                // A good frame is skipped whole, so sync bytes inside its payload start no
                // candidate.
                const std::size_t end = start_ + need;
                nextCandidate(handOver() ? end : start_ + 1);
                break;
            }
        }
    }
}

// Each pass moves start_ forward or drops everything, so the loop ends.
void UbxFrameParser::finish() {
    // Candidates that would need bytes beyond the input are given up one by
    // one; frames complete within the held bytes are still handed over.
    while (start_ != have_) {
        std::size_t need = 0;
        switch (judge(need)) {
            case Verdict::NeedMore:
            case Verdict::NoFrame: nextCandidate(start_ + 1); break;
            case Verdict::Complete: {
                const std::size_t end = start_ + need;
                nextCandidate(handOver() ? end : start_ + 1);
                break;
            }
        }
    }
    drop();
}

}  // namespace decoders
