// The lane layer in its AVX-512 form: eight doubles a vector (see
// lanes_scalar.h), masks in the mask registers, and the packing of the
// scan's extrema with the compress instructions.
#ifndef VELSIFT_LANES_AVX512_H
#define VELSIFT_LANES_AVX512_H

#include <immintrin.h>
#include <stddef.h>

#include "core/passes/lanes/lanes_scalar.h"

namespace velsift {
namespace {

struct Avx512Lanes {
    typedef __m512d V;
    typedef __mmask8 Mask;
    // The sample positions of a vector, as eight ints.
    typedef __m256i Positions;
    static const int kWidth = 8;
    static const bool kPackedScan = true;

    static V set1(double v) { return _mm512_set1_pd(v); }
    static V counting(double t)
    {
        return _mm512_set_pd(t + 7.0, t + 6.0, t + 5.0, t + 4.0, t + 3.0, t + 2.0, t + 1.0, t);
    }
    static V load(const double *p) { return _mm512_loadu_pd(p); }
    static void store(double *p, V v) { _mm512_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V div(V a, V b) { return _mm512_div_pd(a, b); }
    static Mask greater(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static Mask less(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static Mask both(Mask a, Mask b) { return (Mask)(a & b); }
    static int bits(Mask m) { return (int)m; }
    static Mask below(int count)
    {
        return _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(count),
                                       _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static V select(Mask keep, V a, V b) { return _mm512_mask_blend_pd(keep, b, a); }
    static V withFirst(V a, V y) { return _mm512_mask_blend_pd(1, a, y); }
    static V spacings(const AliasInt *x)
    {
        const __m256i xa = _mm256_loadu_si256((const __m256i *)(const void *)x);
        const __m256i xb = _mm256_loadu_si256((const __m256i *)(const void *)(x + 1));
        // The zero-masked form: GCC 12's plain one starts from an
        // undefined vector that -Wmaybe-uninitialized reports.
        return _mm512_maskz_cvtepi32_pd((__mmask8)0xFF, _mm256_sub_epi32(xb, xa));
    }

    static Positions positionsFrom(int i)
    {
        return _mm256_add_epi32(_mm256_set1_epi32(i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static Positions nextPositions(Positions pos) { return _mm256_add_epi32(pos, _mm256_set1_epi32(8)); }

    // Appends the marked lanes of (pos, x) at slot `at` of px and py, writing
    // eight slots whatever the mask; returns the number appended. The
    // compress goes to a register and then to memory in a plain store: the
    // compressing store is microcoded on some processors.
    static int packMarked(int mask, Positions pos, V x, AliasInt *px, double *py, ptrdiff_t at)
    {
        const __mmask8 m = (__mmask8)mask;
        _mm256_storeu_si256((__m256i *)(void *)(px + at), _mm256_maskz_compress_epi32(m, pos));
        _mm512_storeu_pd(py + at, _mm512_maskz_compress_pd(m, x));
        return countBits((unsigned)mask);
    }
};

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_LANES_AVX512_H
