#pragma once
// Framing of a u-blox UBX byte stream: finds frames (0xB5 0x62, class, id,
// little-endian length, payload, two Fletcher checksum bytes), checks their
// checksum and hands each completed frame to the handlers. The bytes of a
// frame that fails (bad checksum, or a length no frame can have) are scanned
// again from the byte after its first sync byte, so a real frame that begins
// inside a false synchronisation is still found. Feeding a block at once
// gives the same frames as feeding its bytes one by one.
//
// A candidate is judged in the bytes held from its sync byte on, its
// checksum taken from running Fletcher sums over those bytes: a run of
// false syncs whose announced payloads overlap costs each byte once, not
// once per candidate that spans it.

#include <array>
#include <cstddef>
#include <functional>
#include <span>

#include "model/gnss_ids.h"

namespace decoders {

using model::u16;
using model::u8;

class UbxFrameParser;
// Called with the parser that completed a frame; what it works on, it
// captures.
using UbxHandler = std::function<void(UbxFrameParser& parser)>;

struct UbxHandlerRow {
    u16 key = 0;  // message key (class + 256 x id); 0 ends the list
    UbxHandler handler;
};

// Message keys.
constexpr u16 ubxMessageKey(u8 messageClass, u8 messageId) { return static_cast<u16>(messageClass | messageId << 8); }
inline constexpr u16 kUbxKeyNavClock = ubxMessageKey(0x01, 0x22);
inline constexpr u16 kUbxKeyNavPvt = ubxMessageKey(0x01, 0x07);
inline constexpr u16 kUbxKeyRxmRawx = ubxMessageKey(0x02, 0x15);
inline constexpr u16 kUbxKeyCatchAll = 0xFFFF;  // setHandler: every frame, good or bad

class UbxFrameParser {
public:
    static constexpr std::size_t kFrameCapacity = 8192;
    static constexpr std::size_t kMaxPayload = kFrameCapacity - 8;  // 8184
    static constexpr std::size_t kHandlerRows = 16;

    UbxFrameParser() { init(); }

    // Empty state: searching, no handlers but the three keyed rows (NAV-CLOCK,
    // NAV-PVT, RXM-RAWX) without a handler.
    void init();

    // kUbxKeyCatchAll sets the handler called for every completed frame; any
    // other key sets the handler of its row (a key without a row changes
    // nothing). The keyed handler is called only for good frames, after the
    // catch-all one.
    void setHandler(u16 key, UbxHandler handler);

    void putByte(u8 x) { putBytes(std::span<const u8>(&x, 1)); }
    void putBytes(std::span<const u8> bytes);

    // End of input: a frame still being collected cannot complete; its bytes
    // after the sync byte are scanned again for frames that are complete.
    void finish();

    // The last completed frame: its key, class, id, length and checksum
    // result stay until the next one completes; its bytes (payload, frame)
    // are there only while its handlers run.
    u16 messageKey() const { return ubxMessageKey(class_, id_); }
    bool checksumGood() const { return checksumGood_; }
    u8 messageClass() const { return class_; }
    u8 messageId() const { return id_; }
    std::size_t payloadLength() const { return payloadLength_; }
    std::span<const u8> payload() const { return {frame_ + 6, payloadLength_}; }
    // The whole frame, sync bytes to checksum.
    std::span<const u8> frame() const { return {frame_, payloadLength_ + 8}; }

    // Frames handed over so far (good and bad).
    std::size_t framesCompleted() const { return framesCompleted_; }

private:
    // Bytes held: the candidate from its sync byte on and what follows it,
    // never more than one longest frame, so a quarter of the room moves when
    // the held bytes reach its end.
    static constexpr std::size_t kHold = 4 * kFrameCapacity;

    // What the held bytes tell of the candidate at start_.
    enum class Verdict : u8 { NeedMore, NoFrame, Complete };
    Verdict judge(std::size_t& need) const;
    // Hands the complete candidate over; false when its checksum failed.
    bool handOver();
    // The next candidate: the first sync byte held at or after `from`;
    // nothing held when there is none.
    void nextCandidate(std::size_t from);
    // Copies input bytes until `need` bytes of the candidate are held;
    // returns the number taken.
    std::size_t take(const u8* p, std::size_t n, std::size_t need);
    // Running sums up to (not including) held byte `end`.
    void sumTo(std::size_t end);
    void drop();

    bool checksumGood_ = false;
    u8 class_ = 0;
    u8 id_ = 0;
    std::size_t payloadLength_ = 0;  // of the last completed frame
    std::size_t framesCompleted_ = 0;
    const u8* frame_ = nullptr;  // the completed frame, while its handlers run
    std::size_t start_ = 0;      // the candidate's sync byte in hold_
    std::size_t have_ = 0;       // bytes in hold_; start_ == have_: nothing held
    // Running Fletcher sums: sumA_[k] and sumB_[k] cover the held bytes from
    // sumBase_ up to, not including, k (for sumBase_ <= k <= summed_); the
    // sums of any stretch are their differences.
    std::size_t sumBase_ = 0;
    std::size_t summed_ = 0;
    std::array<u8, kHold> hold_;
    std::array<u8, kHold + 1> sumA_;
    std::array<u8, kHold + 1> sumB_;
    UbxHandler catchAll_;
    std::array<UbxHandlerRow, kHandlerRows> handlers_{};
};

}  // namespace decoders
