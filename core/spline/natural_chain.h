// The natural spline's chain (see chain.h): zero second derivatives at the ends.
#ifndef VELSIFT_SPLINE_NATURAL_CHAIN_H
#define VELSIFT_SPLINE_NATURAL_CHAIN_H

#include "core/platform/portability.h"
#include "core/spline/slope_rows.h"
#include "core/spline/spline_math.h"

namespace velsift {
namespace {

// Natural spline: the interior rows 1 .. n-2, built and eliminated together.
// m[i] holds the eliminated super-diagonal until the back substitution.
template <int Stride = 1>
struct NaturalChain : SlopeRows<Stride> {
    using Base = SlopeRows<Stride>;
    using Base::x, Base::y, Base::m, Base::t, Base::out, Base::n;
    using Base::hPrev, Base::sPrev, Base::sp, Base::rp;

    void start()
    {
        const int h0 = x[1] - x[0];
        sPrev = (y[1] - y[0]) / (double)h0;
        int h = x[2] - x[1];
        double s = (y[2] - y[1]) / (double)h;
        double d = twiceSpacingSum(h0, h);
        sp = (double)h / d;
        rp = ((s - sPrev) * 6.0) / d;
        m[Stride] = sp;
        t[Stride] = rp;
        hPrev = (double)h;
        sPrev = s;
    }

    int firstRow() const { return 2; }
    int lastRow() const { return n - 2; }

    // The back substitution: top() sets the last unknown and returns it,
    // back(i) runs for i = backFrom() down to backTo(), bottom() sets the ends.
    double top()
    {
        out[n - 2] = t[(n - 2) * Stride];
        return out[n - 2];
    }
    int backFrom() const { return n - 3; }
    int backTo() const { return 1; }
    void bottom()
    {
        out[n - 1] = 0.0;
        out[0] = 0.0;
    }
};
}  // namespace
}  // namespace velsift

#endif  // VELSIFT_SPLINE_NATURAL_CHAIN_H
