#pragma once
// The vector unit's state between our code and the libraries around it.
//
// On x86-64, code built for AVX that returns without VZEROUPPER (Qt's raster
// drawing does, after filling an image or drawing a line) leaves the upper
// halves of the vector registers in use. Until they are cleared, every switch
// between SSE code (ours) and AVX code (the maths library's FMA paths of sin,
// cos and atan2) stalls: orbit and drawing maths run many times slower. A new
// thread inherits the state of the thread that starts it, so a worker started
// from the user-interface thread carries the stall for its whole life.

#include <cstdint>
#include <thread>
#include <utility>

namespace platform {

// Marks the upper halves of the vector registers unused (VZEROUPPER on CPUs
// with AVX; nothing elsewhere). Cheap enough to call after every call into a
// drawing library and at the start of every worker thread.
void clearUpperVectorState() noexcept;

// Threads started by startThread in this process so far (tests see by it
// that a small job stays on the calling thread).
std::uint64_t startedThreads() noexcept;

// Threads of startThread running now, and the most that ran at once since
// the last resetThreadsPeak() (tests and benchmarks see the bound by it).
std::uint64_t threadsAlive() noexcept;
std::uint64_t threadsPeak() noexcept;
void resetThreadsPeak() noexcept;

namespace detail {
void countStartedThread() noexcept;
void countThreadEnd() noexcept;
}  // namespace detail

// A thread whose body starts with the vector unit clear.
template <class Body>
std::jthread startThread(Body&& body) {
    detail::countStartedThread();
    try {
        return std::jthread([body = std::forward<Body>(body)]() mutable {
            struct Ending {
                ~Ending() { detail::countThreadEnd(); }
            } ending;
            clearUpperVectorState();
            body();
        });
    } catch (...) {
        detail::countThreadEnd();  // it never ran
        throw;
    }
}

}  // namespace platform
