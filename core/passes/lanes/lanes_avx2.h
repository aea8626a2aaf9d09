// The lane layer in its AVX2 form: four doubles a vector (see lanes_scalar.h),
// and the packing of the scan's extrema with shuffle tables.
#ifndef VELSIFT_LANES_AVX2_H
#define VELSIFT_LANES_AVX2_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "core/passes/lanes/lanes_scalar.h"

namespace velsift {
namespace {

// For each 4-bit mask of marked lanes: the byte shuffle that packs the marked
// ints of a 4-int vector to its front, and the lane permutation that does the
// same for 4 doubles (as pairs of 32-bit lanes).
struct PackTables {
    alignas(16) uint8_t ints[16][16];
    alignas(32) int32_t doubles[16][8];
    constexpr PackTables() : ints(), doubles()
    {
        for (int mask = 0; mask < 16; ++mask) {
            int k = 0;
            for (int lane = 0; lane < 4; ++lane) {
                if ((mask >> lane) & 1) {
                    for (int b = 0; b < 4; ++b) {
                        ints[mask][4 * k + b] = (uint8_t)(4 * lane + b);
                    }
                    doubles[mask][2 * k] = 2 * lane;
                    doubles[mask][2 * k + 1] = 2 * lane + 1;
                    ++k;
                }
            }
            for (; k < 4; ++k) {
                for (int b = 0; b < 4; ++b) {
                    ints[mask][4 * k + b] = 0x80;
                }
                doubles[mask][2 * k] = 0;
                doubles[mask][2 * k + 1] = 1;
            }
        }
    }
};
constexpr PackTables kPack{};

struct Avx2Lanes {
    typedef __m256d V;
    typedef __m256d Mask;
    // The sample positions of a vector, as four ints.
    typedef __m128i Positions;
    static const int kWidth = 4;
    static const bool kPackedScan = true;

    static V set1(double v) { return _mm256_set1_pd(v); }
    static V counting(double t) { return _mm256_set_pd(t + 3.0, t + 2.0, t + 1.0, t); }
    static V load(const double *p) { return _mm256_loadu_pd(p); }
    static void store(double *p, V v) { _mm256_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) { return _mm256_div_pd(a, b); }
    static Mask greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static Mask less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static Mask both(Mask a, Mask b) { return _mm256_and_pd(a, b); }
    static int bits(Mask m) { return _mm256_movemask_pd(m); }
    static Mask below(int count)
    {
        return _mm256_castsi256_pd(
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_set_epi32(3, 3, 2, 2, 1, 1, 0, 0)));
    }
    static V select(Mask keep, V a, V b) { return _mm256_blendv_pd(b, a, keep); }
    static V withFirst(V a, V y) { return _mm256_blend_pd(a, y, 1); }
    static V spacings(const AliasInt *x)
    {
        const __m128i xa = _mm_loadu_si128((const __m128i *)(const void *)x);
        const __m128i xb = _mm_loadu_si128((const __m128i *)(const void *)(x + 1));
        return _mm256_cvtepi32_pd(_mm_sub_epi32(xb, xa));
    }

    static Positions positionsFrom(int i) { return _mm_add_epi32(_mm_set1_epi32(i), _mm_set_epi32(3, 2, 1, 0)); }
    static Positions nextPositions(Positions pos) { return _mm_add_epi32(pos, _mm_set1_epi32(4)); }

    // Appends the marked lanes of (pos, x) at slot `at` of px and py, writing
    // four slots whatever the mask; returns the number appended.
    static int packMarked(int mask, Positions pos, V x, AliasInt *px, double *py, ptrdiff_t at)
    {
        const __m128i ints = _mm_shuffle_epi8(
            pos, _mm_load_si128((const __m128i *)(const void *)kPack.ints[mask]));
        const __m256i perm = _mm256_load_si256((const __m256i *)(const void *)kPack.doubles[mask]);
        const __m256d values =
            _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(x), perm));
        _mm_storeu_si128((__m128i *)(void *)(px + at), ints);
        _mm256_storeu_pd(py + at, values);
        return countBits((unsigned)mask);
    }
};

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_LANES_AVX2_H
