#pragma once
// Framing of a u-blox UBX byte stream: finds frames (0xB5 0x62, class, id,
// little-endian length, payload, two Fletcher checksum bytes), checks their
// checksum and hands each completed frame to the handlers. The bytes of a
// frame that fails (bad checksum, or a length no frame can have) are scanned
// again from the byte after its first sync byte, so a real frame that begins
// inside a false synchronisation is still found. Feeding a block at once
// gives the same frames as feeding its bytes one by one.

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

    // The last completed frame, for handlers.
    u16 messageKey() const { return static_cast<u16>(frame_[2] | frame_[3] << 8); }
    bool checksumGood() const { return checksumGood_; }
    u8 messageClass() const { return frame_[2]; }
    u8 messageId() const { return frame_[3]; }
    std::size_t payloadLength() const { return payloadLength_; }
    std::span<const u8> payload() const { return {frame_.data() + 6, payloadLength_}; }
    // The whole frame, sync bytes to checksum.
    std::span<const u8> frame() const { return {frame_.data(), payloadLength_ + 8}; }

    // Frames handed over so far (good and bad).
    std::size_t framesCompleted() const { return framesCompleted_; }

private:
    enum class State : u8 { Search, Sync1, Collect };

    // Consumes bytes until they run out or a frame fails; returns the number
    // consumed (the failing frame's last byte included).
    std::size_t step(const u8* p, std::size_t n);
    // Scans the failed frame's bytes after its sync byte again.
    void rescan();
    void complete();

    State state_ = State::Search;
    bool failed_ = false;
    bool checksumGood_ = false;
    std::size_t fill_ = 0;           // bytes of the frame collected, sync bytes included
    std::size_t payloadLength_ = 0;  // of the frame being collected or last completed
    std::size_t framesCompleted_ = 0;
    std::array<u8, kFrameCapacity> frame_{};
    std::array<u8, kFrameCapacity> replay_{};
    UbxHandler catchAll_;
    std::array<UbxHandlerRow, kHandlerRows> handlers_{};
};

}  // namespace decoders
