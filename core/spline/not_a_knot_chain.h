// The not-a-knot spline's chain (see chain.h).
#ifndef VELSIFT_SPLINE_NOT_A_KNOT_CHAIN_H
#define VELSIFT_SPLINE_NOT_A_KNOT_CHAIN_H

#include "core/platform/portability.h"
#include "core/spline/chain.h"
#include "core/spline/spline_math.h"

namespace velsift {
namespace {

// Not-a-knot spline: the reduced system of rows 1 .. n-2 (knot index), with
// the end conditions folded into its first and last rows. Strides and `out`
// as for SlopeRows.
template <int Stride = 1>
struct NotAKnotChain {
    // Rows ahead: the last row is folded, so a row runs only once the knot
    // after its next one is in; its input is six times the slope.
    static const int kLag = 3;
    static const bool kSixfold = true;
    const AliasInt *x;
    const double *y;
    double *m;
    double *t;
    double *out;
    int n;
    double H0;
    double H1;
    double sFirst;
    double hR;  // a whole number
    double LR;
    double sp;
    double rp;
    double sEnd;
    double HEnd;
    double HBeforeEnd;

    void start()
    {
        int h0 = x[1] - x[0];
        int h1 = x[2] - x[1];
        H0 = (double)h0;
        H1 = (double)h1;
        sFirst = spacingSum(h1, h0);
        double g = (H0 / H1) * sFirst + sFirst * 2.0;
        double super0 = H1 - (H0 * H0) / H1;
        double L0 = ((y[1] - y[0]) * 6.0) / H0;
        double L1 = ((y[2] - y[1]) * 6.0) / H1;
        double rhs0 = L1 - L0;
        sp = super0 / g;
        rp = rhs0 / g;
        m[Stride] = sp;
        t[Stride] = rp;
        hR = H1;
        LR = L1;
    }

    // Row of knot i, 2 <= i <= n-3.
    VELSIFT_ALWAYS_INLINE void row(int i)
    {
        const double HNext = (double)(x[i + 1] - x[i]);
        rowWith(i, ((y[i + 1] - y[i]) * 6.0) / HNext, HNext);
    }

    // Row i from LNext, six times the slope of segment i, and HNext, its
    // spacing; the sum of two spacings is exact in doubles.
    VELSIFT_ALWAYS_INLINE void rowWith(int i, double LNext, double HNext)
    {
        rowAfter(i, LR, hR, LNext, HNext);
        hR = HNext;
        LR = LNext;
    }

    // As SlopeRows::rowAfter, with six times the slope.
    VELSIFT_ALWAYS_INLINE void rowAfter(int i, double LBefore, double HBefore, double LNext, double HNext)
    {
        double HR = HBefore;
        double q = 1.0 / ((HBefore + HNext) * 2.0 - HR * sp);
        sp = HNext * q;
        rp = ((LNext - LBefore) - HR * rp) * q;
        m[i * Stride] = sp;
        rhsOf<Stride>(m, t)[i * Stride] = rp;
    }
    VELSIFT_ALWAYS_INLINE void setPrevious(double L, double H)
    {
        LR = L;
        hR = H;
    }
    double previousSlope() const { return LR; }
    double previousSpacing() const { return hR; }

    int firstRow() const { return 2; }
    int lastRow() const { return n - 3; }

    double top()
    {
        int hLast = x[n - 1] - x[n - 2];
        double HLast = (double)hLast;
        double HR = hR;
        double LLast = ((y[n - 1] - y[n - 2]) * 6.0) / HLast;
        double w = HR - (HLast * HLast) / HR;
        double sLast = HLast + hR;  // exact, as spacingSum
        double q = 1.0 / ((HLast / HR) * sLast + sLast * 2.0 - w * sp);
        out[n - 2] = ((LLast - LR) - w * rp) * q;
        sEnd = sLast;
        HEnd = HLast;
        HBeforeEnd = HR;
        return out[n - 2];
    }
    int backFrom() const { return n - 3; }
    int backTo() const { return 1; }
    VELSIFT_ALWAYS_INLINE double back(int k, double next)
    {
        const double v = rhsOf<Stride>(m, t)[k * Stride] - next * m[k * Stride];
        out[k] = v;
        return v;
    }
    void bottom()
    {
        out[0] = (sFirst * out[1] - H0 * out[2]) * (1.0 / H1);
        out[n - 1] = (sEnd * out[n - 2] - HEnd * out[n - 3]) * (1.0 / HBeforeEnd);
    }
};
}  // namespace
}  // namespace velsift

#endif  // VELSIFT_SPLINE_NOT_A_KNOT_CHAIN_H
