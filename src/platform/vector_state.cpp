#include "platform/vector_state.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {
std::atomic<std::uint64_t> gStartedThreads{0};
std::atomic<std::uint64_t> gAliveThreads{0};
std::atomic<std::uint64_t> gPeakThreads{0};
}  // namespace

std::uint64_t startedThreads() noexcept { return gStartedThreads.load(std::memory_order_relaxed); }
std::uint64_t threadsAlive() noexcept { return gAliveThreads.load(std::memory_order_relaxed); }
std::uint64_t threadsPeak() noexcept { return gPeakThreads.load(std::memory_order_relaxed); }
void resetThreadsPeak() noexcept { gPeakThreads.store(threadsAlive(), std::memory_order_relaxed); }

// Counted when started (before the thread runs), so that a peak never misses
// a thread that ends quickly.
void detail::countStartedThread() noexcept {
    gStartedThreads.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t alive = gAliveThreads.fetch_add(1, std::memory_order_relaxed) + 1;
    std::uint64_t peak = gPeakThreads.load(std::memory_order_relaxed);
    while (alive > peak && !gPeakThreads.compare_exchange_weak(peak, alive, std::memory_order_relaxed)) {}
}

void detail::countThreadEnd() noexcept { gAliveThreads.fetch_sub(1, std::memory_order_relaxed); }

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
