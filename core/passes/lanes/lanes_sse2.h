// The lane layer in its SSE2 form: two doubles a vector (see lanes_scalar.h).
#ifndef VELSIFT_LANES_SSE2_H
#define VELSIFT_LANES_SSE2_H

#include <emmintrin.h>

#include "core/passes/lanes/lanes_scalar.h"

namespace velsift {
namespace {

// Carries out each lane operation on a pair of doubles with SSE2 intrinsics, its masks being
// vectors whose lanes are all ones or all zeros, as the comparisons leave them and the bitwise
// blend needs them.
struct Sse2Lanes {
    typedef __m128d V;
    typedef __m128d Mask;
    static const int kWidth = 2;
    // Without a byte shuffle the packing costs more than the branches it spares.
    static const bool kPackedScan = false;

    static V set1(double v) { return _mm_set1_pd(v); }
    // _mm_set_pd takes the high lane first, so t lands in lane 0.
    static V counting(double t) { return _mm_set_pd(t + 1.0, t); }
    static V load(const double *p) { return _mm_loadu_pd(p); }
    static void store(double *p, V v) { _mm_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    static Mask greater(V a, V b) { return _mm_cmpgt_pd(a, b); }
    static Mask less(V a, V b) { return _mm_cmplt_pd(a, b); }
    static Mask both(Mask a, Mask b) { return _mm_and_pd(a, b); }
    static int bits(Mask m) { return _mm_movemask_pd(m); }
    static Mask below(int count)
    {
        // Each index fills both 32-bit halves of its lane, so the halves agree and form a full
        // 64-bit mask: count 1 gives 1 > 0 in lane 0 and 1 > 1, false, in lane 1.
        return _mm_castsi128_pd(_mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_set_epi32(1, 1, 0, 0)));
    }
    static V select(Mask keep, V a, V b)
    {
        return _mm_or_pd(_mm_and_pd(keep, a), _mm_andnot_pd(keep, b));
    }
    static V withFirst(V a, V y) { return _mm_move_sd(a, y); }
    static V spacings(const AliasInt *x)
    {
        // Loads just two ints, so the pair of loads reads x[0] to x[2] and nothing beyond.
        const __m128i xa = _mm_loadl_epi64((const __m128i *)(const void *)x);
        const __m128i xb = _mm_loadl_epi64((const __m128i *)(const void *)(x + 1));
        return _mm_cvtepi32_pd(_mm_sub_epi32(xb, xa));
    }
};

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_LANES_SSE2_H
