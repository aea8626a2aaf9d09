#include "core/spline/spline_math.h"
#include "tests/plain/plain_steps.h"

// The full n x n system: rows 0 and n-1 prescribe the first derivative at the
// end knots, the rows between make it continuous at the interior knots.
int splineClamped(SplineWork *spline, int n, const int *positions, const double *values,
                  double startSlope, double endSlope)
{
    double *sub = spline->sub;
    double *diag = spline->diag;
    double *super = spline->super;
    double *rhs = spline->rhs;

    int h0 = positions[1] - positions[0];
    double s0 = (values[1] - values[0]) / (double)h0;
    diag[0] = (double)(2 * (long long)h0);
    super[0] = (double)h0;
    rhs[0] = (s0 - startSlope) * 6.0;

    int hLast = positions[n - 1] - positions[n - 2];
    double sLast = (values[n - 1] - values[n - 2]) / (double)hLast;
    sub[n - 1] = (double)hLast;
    diag[n - 1] = (double)(2 * (long long)hLast);
    rhs[n - 1] = (endSlope - sLast) * 6.0;

    int hPrev = h0;
    double sPrev = s0;
    for (int i = 1; i <= n - 2; ++i) {
        int h = positions[i + 1] - positions[i];
        double s = (values[i + 1] - values[i]) / (double)h;
        rhs[i] = (s - sPrev) * 6.0;
        sub[i] = (double)hPrev;
        diag[i] = twiceSpacingSum(hPrev, h);
        super[i] = (double)h;
        hPrev = h;
        sPrev = s;
    }
    solveTridiagonal(n, sub, diag, super, rhs, spline->m);
    return 1;
}
