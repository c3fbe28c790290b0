#include "platform/vector_state.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {
std::atomic<std::uint64_t> gStartedThreads{0};
}

std::uint64_t startedThreads() noexcept { return gStartedThreads.load(std::memory_order_relaxed); }

void detail::countStartedThread() noexcept { gStartedThreads.fetch_add(1, std::memory_order_relaxed); }

#if defined(__x86_64__) || defined(__i386__)

namespace {

__attribute__((target("avx"))) void zeroUpper() noexcept { _mm256_zeroupper(); }

bool hasAvx() noexcept {
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

}  // namespace

void clearUpperVectorState() noexcept {
    if (hasAvx()) zeroUpper();
}

#else

void clearUpperVectorState() noexcept {}

#endif

}  // namespace platform
