// The slopes of the shape-preserving piecewise cubic Hermite envelope (Fritsch
// and Carlson 1980, Fritsch and Butland 1984; MATLAB's pchip): one slope per
// knot, each from the secants of its two segments, so no system is solved.
//
// For knots x[0 .. n-1] (strictly increasing) and y[0 .. n-1], n >= 3, with
// h_k = x[k+1] - x[k] and s_k = (y[k+1] - y[k]) / h_k:
//   interior knot k (1 .. n-2): 0 unless s_{k-1} and s_k are both > 0 or
//     both < 0; else, with w1 = 2 h_k + h_{k-1} and w2 = h_k + 2 h_{k-1},
//     d_k = (w1 + w2) / (w1 / s_{k-1} + w2 / s_k);
//   the ends, from the end segment's secant a, the next one's b and their
//     spacings g (the end segment's) and e: d = ((2g + e) a - g b) / (g + e);
//     0 if d and a differ in sign, else a * 3.0 where a and b differ in sign
//     and |d| > |a * 3.0|.
// Two values have the same sign when both are > 0, both < 0 or both == 0;
// a NaN has no sign. The spacings and their sums are whole numbers, exact as
// doubles. Only +, -, *, / and comparisons: the same bits everywhere.
// Envelopes of two knots are the line through them, drawn without slopes.
#ifndef VELSIFT_SPLINE_PCHIP_SLOPES_H
#define VELSIFT_SPLINE_PCHIP_SLOPES_H

#include "core/platform/portability.h"
#include "core/spline/spline_math.h"

namespace velsift {
namespace {

inline bool pchipSameSign(double a, double b)
{
    return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0) || (a == 0.0 && b == 0.0);
}

inline double pchipMagnitude(double a)
{
    return (a < 0.0) ? -a : a;
}

// The slope at an end knot: a, g the end segment's secant and spacing, b, e
// the next segment's.
inline double pchipEndSlope(double a, double b, double g, double e)
{
    const double d = ((g * 2.0 + e) * a - g * b) / (g + e);
    if (!pchipSameSign(d, a)) {
        return 0.0;
    }
    if (!pchipSameSign(a, b) && pchipMagnitude(d) > pchipMagnitude(a * 3.0)) {
        return a * 3.0;
    }
    return d;
}

// The slope at an interior knot between the segments (sBefore, hBefore) and (s, h).
inline double pchipInteriorSlope(double sBefore, double hBefore, double s, double h)
{
    if (!((sBefore > 0.0 && s > 0.0) || (sBefore < 0.0 && s < 0.0))) {
        return 0.0;
    }
    const double w1 = h * 2.0 + hBefore;
    const double w2 = h + hBefore * 2.0;
    return (w1 + w2) / (w1 / sBefore + w2 / s);
}

// The slopes d[0 .. n-1] of the knots, n >= 3, in one sweep: each segment's
// spacing and secant are formed once and carried to the next knot.
template <class Position>
void pchipSlopes(const Position *x, const double *y, int n, double *d)
{
    const double h0 = positionDifference(x[1], x[0]);
    const double s0 = (y[1] - y[0]) / h0;
    double hBefore = h0;  // segment k - 1
    double sBefore = s0;
    double hEarlier = 0.0;  // segment k - 2
    double sEarlier = 0.0;
    for (int k = 1; k < n - 1; ++k) {
        const double h = positionDifference(x[k + 1], x[k]);
        const double s = (y[k + 1] - y[k]) / h;
        d[k] = pchipInteriorSlope(sBefore, hBefore, s, h);
        hEarlier = hBefore;
        sEarlier = sBefore;
        hBefore = h;
        sBefore = s;
    }
    // Segment 1 is segment n - 2 or the one before it.
    const double h1 = (n == 3) ? hBefore : positionDifference(x[2], x[1]);
    const double s1 = (n == 3) ? sBefore : (y[2] - y[1]) / h1;
    d[0] = pchipEndSlope(s0, s1, h0, h1);
    d[n - 1] = pchipEndSlope(sBefore, sEarlier, hBefore, hEarlier);
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_SPLINE_PCHIP_SLOPES_H
