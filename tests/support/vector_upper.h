#pragma once
// Reads and sets the in-use flag of the AVX upper register halves (XINUSE
// bit 2, through XGETBV with ECX = 1), the state that slows SSE code after
// AVX code that returned without VZEROUPPER.

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace testsupport {

#if defined(__x86_64__)

// The CPU has AVX and reports XINUSE.
inline bool canSeeUpperVectorState() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool avx = (c >> 28) & 1u;
    const bool osxsave = (c >> 27) & 1u;
    if (!avx || !osxsave || __get_cpuid_max(0, nullptr) < 0xD) return false;
    __cpuid_count(0xD, 1, a, b, c, d);
    return (a >> 2) & 1u;
}

__attribute__((target("xsave"))) inline bool upperVectorStateInUse() {
    std::uint32_t lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo >> 2) & 1u;
}

// Writes an upper half and returns without VZEROUPPER (the compiler does not
// see into the assembly).
__attribute__((noinline)) inline void setUpperVectorState() {
    asm volatile("vinsertf128 $1, %%xmm1, %%ymm1, %%ymm1" ::: "xmm1");
}

#else

inline bool canSeeUpperVectorState() { return false; }
inline bool upperVectorStateInUse() { return false; }
inline void setUpperVectorState() {}

#endif

}  // namespace testsupport
