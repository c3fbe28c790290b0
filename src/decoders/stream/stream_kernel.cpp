/*
 * Moves input bytes into a protocol kernel in pieces and steps it as a small state machine, where
 * the status of one step is the number of the next.
 */
#include "decoders/stream/stream_kernel.h"

#include <algorithm>

namespace decoders {

bool DecoderDriver::feed(std::span<const std::uint8_t> bytes) {
    if (!kernel || bytes.empty()) return false;
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        // Clamped because a negative free space would turn into a huge size_t.
        const std::size_t room = static_cast<std::size_t>(std::max(kernel->freeSpace(), 0));
        const auto n = static_cast<int>(std::min(room, bytes.size() - taken));
        const int put = n > 0 ? kernel->put(bytes.data() + taken, n) : 0;
        taken += static_cast<std::size_t>(std::max(put, 0));
        run(false);
        if (put <= 0) break;  // the kernel can take nothing: the rest is dropped
    }
    return true;
}

bool DecoderDriver::run(bool stopAfterFrame) {
    if (!kernel) return false;
    for (;;) {
        KernelStatus r;
        switch (state) {
            case 0: r = kernel->findSync(); break;
            case 1: r = kernel->checkFrame(); break;
            case 2:
                r = kernel->decodeFrame();
                if (stopAfterFrame) {
                    state = static_cast<std::int32_t>(r);
                    return true;
                }
                break;
            default: return false;
        }
        // The state is left as it was, so the same step is tried again once more bytes are put.
        if (r == KernelStatus::NeedBytes) return false;
        state = static_cast<std::int32_t>(r);
    }
}

}  // namespace decoders
