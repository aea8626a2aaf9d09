#include "core/spline/spline_math.h"
#include "tests/plain/plain_steps.h"

// Natural ends fix M[0] = M[n-1] = 0, so only the n - 2 interior rows (the
// continuity of the first derivative at the interior knots) are solved.
int splineNatural(SplineWork *spline, int n, const int *positions, const double *values)
{
    double *sub = spline->sub;
    double *diag = spline->diag;
    double *super = spline->super;
    double *rhs = spline->rhs;
    double *m = spline->m;

    diag[0] = 1.0;
    diag[n - 1] = 1.0;
    rhs[0] = 0.0;
    rhs[n - 1] = 0.0;

    int hPrev = positions[1] - positions[0];
    double sPrev = (values[1] - values[0]) / (double)hPrev;
    for (int i = 1; i <= n - 2; ++i) {
        int h = positions[i + 1] - positions[i];
        double s = (values[i + 1] - values[i]) / (double)h;
        sub[i] = (double)hPrev;
        diag[i] = twiceSpacingSum(hPrev, h);
        super[i] = (double)h;
        rhs[i] = (s - sPrev) * 6.0;
        hPrev = h;
        sPrev = s;
    }
    solveTridiagonal(n - 2, sub + 1, diag + 1, super + 1, rhs + 1, m + 1);
    m[n - 1] = 0.0;
    m[0] = 0.0;
    return 1;
}
