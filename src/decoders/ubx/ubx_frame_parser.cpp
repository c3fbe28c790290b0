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

void UbxFrameParser::init() {
    state_ = State::Search;
    failed_ = false;
    checksumGood_ = false;
    fill_ = 0;
    payloadLength_ = 0;
    framesCompleted_ = 0;
    frame_.fill(0);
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

void UbxFrameParser::complete() {
    const std::size_t end = kHeader + payloadLength_;
    u8 a = 0, b = 0;
    for (std::size_t i = 2; i < end; ++i) {
        a = static_cast<u8>(a + frame_[i]);
        b = static_cast<u8>(b + a);
    }
    checksumGood_ = a == frame_[end] && b == frame_[end + 1];
    ++framesCompleted_;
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
    } else {
        failed_ = true;
    }
}

std::size_t UbxFrameParser::step(const u8* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        switch (state_) {
            case State::Search: {
                const void* hit = std::memchr(p + i, kSync1, n - i);
                if (!hit) return n;
                i = static_cast<std::size_t>(static_cast<const u8*>(hit) - p) + 1;
                frame_[0] = kSync1;
                fill_ = 1;
                state_ = State::Sync1;
                break;
            }
            case State::Sync1: {
                const u8 x = p[i++];
                if (x == kSync2) {
                    frame_[1] = x;
                    fill_ = 2;
                    state_ = State::Collect;
                } else if (x != kSync1) {
                    fill_ = 0;
                    state_ = State::Search;
                }
                break;
            }
            case State::Collect: {
                if (fill_ < kHeader) {
                    frame_[fill_++] = p[i++];
                    if (fill_ == kHeader) {
                        const std::size_t length = frame_[4] | static_cast<std::size_t>(frame_[5]) << 8;
                        // No frame is that long: a false sync, scanned again at once.
                        if (length > kMaxPayload) {
                            failed_ = true;
                            return i;
                        }
                        payloadLength_ = length;
                    }
                    break;
                }
                const std::size_t total = payloadLength_ + 8;
                const std::size_t k = std::min(total - fill_, n - i);
                std::memcpy(frame_.data() + fill_, p + i, k);
                fill_ += k;
                i += k;
                if (fill_ == total) {
                    complete();
                    if (failed_) return i;
                    fill_ = 0;
                    state_ = State::Search;
                }
                break;
            }
        }
    }
    return i;
}

void UbxFrameParser::rescan() {
    // The failed frame's bytes from its second sync byte on; a frame failing
    // inside them sends the scan back to the byte after its own sync byte.
    const std::size_t len = fill_ - 1;
    std::memcpy(replay_.data(), frame_.data() + 1, len);
    state_ = State::Search;
    fill_ = 0;
    failed_ = false;
    std::size_t pos = 0;
    while (pos < len) {
        pos += step(replay_.data() + pos, len - pos);
        if (failed_) {
            pos = pos - fill_ + 1;
            state_ = State::Search;
            fill_ = 0;
            failed_ = false;
        }
    }
}

void UbxFrameParser::putBytes(std::span<const u8> bytes) {
    const u8* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        i += step(p + i, n - i);
        if (failed_) rescan();
    }
}

void UbxFrameParser::finish() {
    while (state_ != State::Search) {
        if (state_ == State::Sync1) {
            state_ = State::Search;
            fill_ = 0;
            break;
        }
        rescan();
    }
}

}  // namespace decoders
