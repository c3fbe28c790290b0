#include "decoders/stream/stream_kernel.h"

#include <algorithm>

namespace decoders {

bool DecoderDriver::feed(const void* data, int length) {
    if (!kernel || !data || length <= 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    int taken = 0;
    while (taken < length) {
        const int n = std::min(kernel->freeSpace(), length - taken);
        const int put = n > 0 ? kernel->put(bytes + taken, n) : 0;
        taken += put;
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
        if (r == KernelStatus::NeedBytes) return false;
        state = static_cast<std::int32_t>(r);
    }
}

}  // namespace decoders
