/* Compiler-specific spellings of the core, in one place: inlining, aliasing,
 * bit counting and the processor tests for AVX2 and AVX-512, for GCC and
 * Clang and for MSVC.
 * The lowest layer of the core: the splines, the lanes and the passes include it. */
#ifndef VELSIFT_PORTABILITY_H
#define VELSIFT_PORTABILITY_H

#include <stdint.h>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define VELSIFT_NOINLINE __declspec(noinline)
#define VELSIFT_ALWAYS_INLINE __forceinline
#define VELSIFT_RESTRICT __restrict
#define VELSIFT_LIKELY(x) (x)
// MSVC keeps no type-based aliasing assumptions, so a plain int may alias a double.
#define VELSIFT_MAY_ALIAS
#elif defined(__GNUC__) || defined(__clang__)
#define VELSIFT_NOINLINE __attribute__((noinline))
#define VELSIFT_ALWAYS_INLINE inline __attribute__((always_inline))
#define VELSIFT_RESTRICT __restrict__
#define VELSIFT_LIKELY(x) __builtin_expect(!!(x), 1)
#define VELSIFT_MAY_ALIAS __attribute__((may_alias))
#else
#define VELSIFT_NOINLINE
#define VELSIFT_ALWAYS_INLINE inline
#define VELSIFT_RESTRICT
#define VELSIFT_LIKELY(x) (x)
#define VELSIFT_MAY_ALIAS
#endif

namespace velsift {
namespace {

// Positions stored in a double array of the workspace: an int type that may
// alias it, so the optimiser never reorders the two views.
typedef int AliasInt VELSIFT_MAY_ALIAS;

// The index of the lowest set bit; bits is not 0.
inline int lowestBit(uint64_t bits)
{
#if defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64)
    unsigned long k;
    _BitScanForward64(&k, bits);
    return (int)k;
#elif defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(bits);
#else
    int k = 0;
    while ((bits & 1u) == 0) {
        bits >>= 1;
        ++k;
    }
    return k;
#endif
}

// The number of set bits of a lane mask.
inline int countBits(unsigned bits)
{
#if defined(_MSC_VER) && !defined(__clang__)
    int k = 0;
    for (; bits != 0; bits &= bits - 1) {
        ++k;
    }
    return k;
#elif defined(__GNUC__) || defined(__clang__)
    return __builtin_popcount(bits);
#else
    int k = 0;
    for (; bits != 0; bits &= bits - 1) {
        ++k;
    }
    return k;
#endif
}

// Whether this processor and the operating system run AVX2 code: the
// instructions, and the saved upper halves of the ymm registers.
inline bool processorHasAvx2()
{
#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
    int regs[4];
    __cpuid(regs, 0);
    if (regs[0] < 7) {
        return false;
    }
    __cpuid(regs, 1);
    const bool osxsave = (regs[2] & (1 << 27)) != 0;
    const bool avx = (regs[2] & (1 << 28)) != 0;
    if (!osxsave || !avx || (_xgetbv(0) & 6) != 6) {
        return false;
    }
    __cpuidex(regs, 7, 0);
    return (regs[1] & (1 << 5)) != 0;
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Whether the operating system saves the AVX-512 state: XCR0's SSE and ymm
// halves (bits 1, 2), the mask registers and both halves of the zmm ones
// (5, 6, 7). A processor can have the instructions while the system leaves
// them off.
inline bool systemSavesZmm()
{
#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
    int regs[4];
    __cpuid(regs, 1);
    return (regs[2] & (1 << 27)) != 0 && (_xgetbv(0) & 0xE6) == 0xE6;
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) {
        return false;
    }
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    (void)hi;
    return (lo & 0xE6u) == 0xE6u;
#else
    return false;
#endif
}

// Whether this processor and the operating system run the AVX-512 code of
// the passes: AVX-512F, DQ and VL, and the saved zmm and mask state.
inline bool processorHasAvx512()
{
#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
    int regs[4];
    __cpuid(regs, 0);
    if (regs[0] < 7 || !systemSavesZmm()) {
        return false;
    }
    __cpuidex(regs, 7, 0);
    const unsigned needed = (1u << 16) | (1u << 17) | (1u << 31);  // F, DQ, VL
    return ((unsigned)regs[1] & needed) == needed;
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0 && systemSavesZmm();
#else
    return false;
#endif
}

}  // namespace
}  // namespace velsift

#endif /* VELSIFT_PORTABILITY_H */
