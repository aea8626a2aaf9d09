// The clamped spline's chain (see chain.h): zero slopes at the ends.
#ifndef VELSIFT_SPLINE_CLAMPED_CHAIN_H
#define VELSIFT_SPLINE_CLAMPED_CHAIN_H

#include "core/platform/portability.h"
#include "core/spline/slope_rows.h"

namespace velsift {
namespace {

// Clamped spline with zero end slopes: all n rows.
template <int Stride = 1>
struct ClampedChain : SlopeRows<Stride> {
    using Base = SlopeRows<Stride>;
    using Base::x, Base::y, Base::m, Base::t, Base::out, Base::n;
    using Base::hPrev, Base::sPrev, Base::sp, Base::rp;

    void start()
    {
        const double startSlope = 0.0;
        int h0 = x[1] - x[0];
        double s0 = (y[1] - y[0]) / (double)h0;
        double d0 = (double)(2 * (long long)h0);
        sp = (double)h0 / d0;
        rp = ((s0 - startSlope) * 6.0) / d0;
        m[0] = sp;
        t[0] = rp;
        hPrev = (double)h0;
        sPrev = s0;
    }

    int firstRow() const { return 1; }
    int lastRow() const { return n - 2; }

    double top()
    {
        const double endSlope = 0.0;
        int hLast = x[n - 1] - x[n - 2];
        double sLast = sPrev;  // the slope of segment n-2, read by row n-2
        double sub = (double)hLast;
        double r = 1.0 / ((double)(2 * (long long)hLast) - sub * sp);
        out[n - 1] = ((endSlope - sLast) * 6.0 - sub * rp) * r;
        return out[n - 1];
    }
    int backFrom() const { return n - 2; }
    int backTo() const { return 0; }
    void bottom() {}
};
}  // namespace
}  // namespace velsift

#endif  // VELSIFT_SPLINE_CLAMPED_CHAIN_H
