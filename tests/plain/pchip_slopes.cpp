// The pchip slopes knot by knot, each from its own two segments, formed anew
// for every knot: the library's sweep carries them from knot to knot
// instead, and must give the same bits.
#include "core/spline/spline_math.h"
#include "tests/plain/plain_steps.h"

namespace {

double secant(const int *x, const double *y, int k)
{
    return (y[k + 1] - y[k]) / positionDifference(x[k + 1], x[k]);
}

bool sameSign(double a, double b)
{
    return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0) || (a == 0.0 && b == 0.0);
}

double magnitude(double a)
{
    return (a < 0.0) ? -a : a;
}

// The end segment (a, g) and the next one (b, e).
double endSlope(double a, double g, double b, double e)
{
    double d = ((g * 2.0 + e) * a - g * b) / (g + e);
    if (!sameSign(d, a)) {
        d = 0.0;
    } else if (!sameSign(a, b) && magnitude(d) > magnitude(a * 3.0)) {
        d = a * 3.0;
    }
    return d;
}

}  // namespace

int pchipSlopes(SplineWork *spline, int n, const int *positions, const double *values)
{
    const int *x = positions;
    const double *y = values;
    double *d = spline->m;
    for (int k = 1; k < n - 1; ++k) {
        const double sBefore = secant(x, y, k - 1);
        const double s = secant(x, y, k);
        const double hBefore = positionDifference(x[k], x[k - 1]);
        const double h = positionDifference(x[k + 1], x[k]);
        if ((sBefore > 0.0 && s > 0.0) || (sBefore < 0.0 && s < 0.0)) {
            const double w1 = h * 2.0 + hBefore;
            const double w2 = h + hBefore * 2.0;
            d[k] = (w1 + w2) / (w1 / sBefore + w2 / s);
        } else {
            d[k] = 0.0;
        }
    }
    d[0] = endSlope(secant(x, y, 0), positionDifference(x[1], x[0]), secant(x, y, 1),
                    positionDifference(x[2], x[1]));
    d[n - 1] = endSlope(secant(x, y, n - 2), positionDifference(x[n - 1], x[n - 2]),
                        secant(x, y, n - 3), positionDifference(x[n - 2], x[n - 3]));
    return 1;
}
