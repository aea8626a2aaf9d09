#include "core/spline/spline_math.h"
#include "tests/plain/plain_steps.h"

// The two end conditions (one cubic over the first two segments, one over the
// last two) are folded into the first and last interior equations. The reduced
// system of n - 2 rows stays tridiagonal and is eliminated while it is built,
// each diagonal scaled to 1. Row r of super and rhs belongs to knot r + 1.
int splineNotAKnot(SplineWork *spline, int n, const int *positions, const double *values)
{
    double *super = spline->super;
    double *rhs = spline->rhs;
    double *m = spline->m;

    // First row (knot 1).
    int h0 = positions[1] - positions[0];
    int h1 = positions[2] - positions[1];
    double H0 = (double)h0;
    double H1 = (double)h1;
    double sFirst = spacingSum(h1, h0);
    double g = (H0 / H1) * sFirst + sFirst * 2.0;
    super[0] = H1 - (H0 * H0) / H1;
    double L0 = ((values[1] - values[0]) * 6.0) / H0;
    double L1 = ((values[2] - values[1]) * 6.0) / H1;
    rhs[0] = L1 - L0;
    super[0] = super[0] / g;
    rhs[0] = rhs[0] / g;

    // Middle rows (knots 2 .. n-3).
    int hR = h1;
    double LR = L1;
    for (int r = 1; r <= n - 4; ++r) {
        int hNext = positions[r + 2] - positions[r + 1];
        double HNext = (double)hNext;
        double LNext = ((values[r + 2] - values[r + 1]) * 6.0) / HNext;
        double HR = (double)hR;
        double q = 1.0 / (spacingSum(hR, hNext) * 2.0 - HR * super[r - 1]);
        super[r] = HNext * q;
        rhs[r] = ((LNext - LR) - HR * rhs[r - 1]) * q;
        hR = hNext;
        LR = LNext;
    }

    // Last row (knot n-2): hR and LR now belong to segment n-3.
    int hLast = positions[n - 1] - positions[n - 2];
    double HLast = (double)hLast;
    double HR = (double)hR;
    double LLast = ((values[n - 1] - values[n - 2]) * 6.0) / HLast;
    double w = HR - (HLast * HLast) / HR;
    double sLast = spacingSum(hLast, hR);
    double q = 1.0 / ((HLast / HR) * sLast + sLast * 2.0 - w * super[n - 4]);
    rhs[n - 3] = ((LLast - LR) - w * rhs[n - 4]) * q;

    // Back substitution; m is indexed by knot, rows by knot - 1.
    m[n - 2] = rhs[n - 3];
    for (int k = n - 3; k >= 1; --k) {
        m[k] = rhs[k - 1] - m[k + 1] * super[k - 1];
    }

    // End values from the not-a-knot conditions.
    m[0] = (sFirst * m[1] - H0 * m[2]) * (1.0 / H1);
    m[n - 1] = (sLast * m[n - 2] - HLast * m[n - 3]) * (1.0 / HR);
    return 1;
}
