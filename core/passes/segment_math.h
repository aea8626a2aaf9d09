// The formulas of an envelope segment, each spelled once over a lane form:
// the segment polynomial's coefficients, the cubic itself, the line and the
// parabola of envelopes with two or three knots, and the mean of two envelopes.
#ifndef VELSIFT_PASSES_SEGMENT_MATH_H
#define VELSIFT_PASSES_SEGMENT_MATH_H

#include "core/passes/lanes/lanes_scalar.h"
#include "core/platform/portability.h"
#include "core/spline/spline_math.h"

namespace velsift {
namespace {

// ((r t + q) t + p) t + y: a segment polynomial at t, as evalSpline forms it.
template <class L>
VELSIFT_ALWAYS_INLINE typename L::V cubicAt(typename L::V r, typename L::V q, typename L::V p,
                                            typename L::V y, typename L::V t)
{
    return L::add(L::mul(L::add(L::mul(L::add(L::mul(r, t), q), t), p), t), y);
}

// The coefficients of the segment from knot (x0, y0) to (x1, y1), of spacing
// hk with inv = 1.0 / hk, and second derivatives m0, m1.
template <class L>
VELSIFT_ALWAYS_INLINE void segmentCoefficientsOf(typename L::V y0, typename L::V y1,
                                                 typename L::V m0, typename L::V m1,
                                                 typename L::V hk, typename L::V inv,
                                                 typename L::V &p, typename L::V &q,
                                                 typename L::V &r)
{
    const typename L::V sixth = L::set1(kOneSixth);
    p = L::sub(L::mul(L::sub(y1, y0), inv),
               L::mul(L::mul(L::add(L::mul(m0, L::set1(2.0)), m1), hk), sixth));
    q = L::mul(m0, L::set1(0.5));
    r = L::mul(L::mul(L::sub(m1, m0), sixth), inv);
}

// The coefficients of the Hermite segment from (x0, y0) to (x1, y1) with
// slopes d0, d1 (the pchip envelopes), spacing hk and inv = 1.0 / hk: with
// the secant s = (y1 - y0) inv, p = d0, q = ((s 3 - d0 2) - d1) inv and
// r = (((d0 + d1) - s 2) inv) inv.
template <class L>
VELSIFT_ALWAYS_INLINE void hermiteCoefficientsOf(typename L::V y0, typename L::V y1,
                                                 typename L::V d0, typename L::V d1,
                                                 typename L::V inv, typename L::V &p,
                                                 typename L::V &q, typename L::V &r)
{
    const typename L::V two = L::set1(2.0);
    const typename L::V s = L::mul(L::sub(y1, y0), inv);
    p = d0;
    q = L::mul(L::sub(L::sub(L::mul(s, L::set1(3.0)), L::mul(d0, two)), d1), inv);
    r = L::mul(L::mul(L::sub(L::add(d0, d1), L::mul(s, two)), inv), inv);
}

// t c1 + y0, or with kParabola the parabola (t c1 + y0) + (t c2) t: the
// envelopes of two and three knots.
template <class L, bool kParabola>
VELSIFT_ALWAYS_INLINE typename L::V lowOrderAt(typename L::V c1, typename L::V c2,
                                               typename L::V y0, typename L::V t)
{
    const typename L::V line = L::add(L::mul(t, c1), y0);
    return kParabola ? L::add(line, L::mul(L::mul(t, c2), t)) : line;
}

// The 0.5 of the mean, for the updates to read once: given the literal, Clang
// rewrites work - (l + u) * 0.5 as work + (l + u) * -0.5 (the same double for
// every number) and may then swap the operands of the addition; an x86
// operation on two NaNs returns the NaN of its first operand, so a NaN
// sample of the work would take the sign of a NaN envelope. With a value the
// optimiser cannot see, the subtraction stays one, as GCC compiles it.
const volatile double kHalfAtRunTime = 0.5;

// The mean envelope (lower + upper) / 2, as the update takes it off the work;
// half is 0.5 (kHalfAtRunTime).
template <class L>
VELSIFT_ALWAYS_INLINE typename L::V meanOf(typename L::V lower, typename L::V upper,
                                           double half)
{
    return L::mul(L::add(lower, upper), L::set1(half));
}

// 1.0 / h for the short segments. Evaluated by the compiler, whose constant
// division is correctly rounded, the same as the division at run time.
const int kReciprocals = 256;
struct ReciprocalTable {
    double v[kReciprocals];
    constexpr ReciprocalTable() : v()
    {
        for (int h = 1; h < kReciprocals; ++h) {
            v[h] = 1.0 / (double)h;
        }
    }
};
constexpr ReciprocalTable kReciprocal{};

inline double reciprocalOf(long long h, double hk)
{
    return (h < kReciprocals) ? kReciprocal.v[h] : 1.0 / hk;
}

// The polynomial of segment k, as evalSpline forms it: S(t) = ((r t + q) t
// + p) t + y[k]; m holds second derivatives, or with `hermite` the slopes.
inline void segmentPolynomial(const AliasInt *x, const double *y, const double *m, int k,
                              bool hermite, double &p, double &q, double &r)
{
    const long long h = (long long)x[k + 1] - x[k];
    const double hk = (double)h;
    if (hermite) {
        hermiteCoefficientsOf<ScalarLanes>(y[k], y[k + 1], m[k], m[k + 1], reciprocalOf(h, hk), p,
                                           q, r);
        return;
    }
    segmentCoefficientsOf<ScalarLanes>(y[k], y[k + 1], m[k], m[k + 1], hk, reciprocalOf(h, hk),
                                       p, q, r);
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_SEGMENT_MATH_H
