// The interior rows natural and clamped chains share (see chain.h).
#ifndef VELSIFT_SPLINE_SLOPE_ROWS_H
#define VELSIFT_SPLINE_SLOPE_ROWS_H

#include "core/platform/portability.h"
#include "core/spline/chain.h"

namespace velsift {
namespace {

// The interior rows and the back substitution that natural and clamped
// splines share: each row takes the spacing and the slope of its segment.
// Row i's two eliminated coefficients go to m[i * Stride] and t[i * Stride]:
// Stride 2 keeps them side by side in one array (see AheadRows). The back
// substitution writes the second derivatives to `out`, which is m itself
// with Stride 1. The chains add their own first and last rows (start, top,
// bottom).
template <int Stride>
struct SlopeRows {
    // Rows ahead: row i needs the knots up to i + 1; its input is the slope.
    static const int kLag = 2;
    static const bool kSixfold = false;
    const AliasInt *x;
    const double *y;
    double *m;
    double *t;
    double *out;
    int n;
    double hPrev;  // the spacing of the segment before, a whole number
    double sPrev;
    double sp;
    double rp;

    VELSIFT_ALWAYS_INLINE void row(int i)
    {
        const double h = (double)(x[i + 1] - x[i]);
        rowWith(i, (y[i + 1] - y[i]) / h, h);
    }

    // Row i with h, the spacing of segment i, and s, its slope, already
    // formed (rowInputsOf). The spacings are whole numbers far below 2^53,
    // so the diagonal 2 (hPrev + h) comes out exact from double sums.
    VELSIFT_ALWAYS_INLINE void rowWith(int i, double s, double h)
    {
        rowAfter(i, sPrev, hPrev, s, h);
        hPrev = h;
        sPrev = s;
    }

    // The same with the segment before's slope and spacing given, which
    // then stay where the caller keeps them (setPrevious when it is done).
    VELSIFT_ALWAYS_INLINE void rowAfter(int i, double sBefore, double hBefore, double s, double h)
    {
        double sub = hBefore;
        double r = 1.0 / ((hBefore + h) * 2.0 - sub * sp);
        sp = h * r;
        rp = ((s - sBefore) * 6.0 - sub * rp) * r;
        m[i * Stride] = sp;
        rhsOf<Stride>(m, t)[i * Stride] = rp;
    }
    VELSIFT_ALWAYS_INLINE void setPrevious(double s, double h)
    {
        sPrev = s;
        hPrev = h;
    }
    double previousSlope() const { return sPrev; }
    double previousSpacing() const { return hPrev; }

    // One step of the back substitution; `next` is the second derivative
    // i + 1, carried in a register from the step before.
    VELSIFT_ALWAYS_INLINE double back(int i, double next)
    {
        const double v = rhsOf<Stride>(m, t)[i * Stride] - m[i * Stride] * next;
        out[i] = v;
        return v;
    }
};
}  // namespace
}  // namespace velsift

#endif  // VELSIFT_SPLINE_SLOPE_ROWS_H
