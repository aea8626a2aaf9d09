#include "core/sift/stop_measures.h"

#include <math.h>

#include "core/passes/crossings.h"

namespace velsift {

double sumOfSquares(const double *x, int n)
{
    double s = 0.0;
    for (int k = 0; k < n; ++k) {
        s = s + x[k] * x[k];
    }
    return s;
}

void differenceSums(const double *a, const double *b, int n, double *difference,
                    double *energyOfA)
{
    double sd = 0.0;
    double sa = 0.0;
    for (int k = 0; k < n; ++k) {
        const double d = a[k] - b[k];
        sd = sd + d * d;
        sa = sa + a[k] * a[k];
    }
    *difference = sd;
    *energyOfA = sa;
}

int countExtrema(const double *x, int n)
{
    int count = 0;
    for (int k = 1; k < n - 1; ++k) {
        const double left = x[k - 1];
        const double v = x[k];
        const double right = x[k + 1];
        // & rather than &&: no branch for noise to mispredict.
        count += ((int)(v > left) & (int)(v > right)) + ((int)(v < left) & (int)(v < right));
    }
    return count;
}

int countZeroCrossings(const double *x, int n)
{
    int sign = 0;
    return crossingsOf(x, n, &sign);
}

bool thresholdMet(const double *upper, const double *lower, int n, double theta1,
                  double theta2, double alpha)
{
    int above1 = 0;
    int above2 = 0;
    for (int k = 0; k < n; ++k) {
        const double m = (lower[k] + upper[k]) * 0.5;
        const double a = (upper[k] - lower[k]) * 0.5;
        // fabs only clears the sign bit, exact on every build, and
        // vectorizes where a comparison and negation do not.
        const double size = fabs(m);
        above1 += (int)!(size < theta1 * a);
        above2 += (int)!(size < theta2 * a);
    }
    return above2 == 0 && (double)above1 <= alpha * (double)n;
}

double tenToThe(double y)
{
    const int whole = (int)y;
    const double fraction = y - (double)whole;
    double power = 1.0;
    for (int i = 0; i < whole; ++i) {
        power = power * 10.0;
    }
    // e^z for z = fraction * ln 10 in [0, 2.31): 27 terms of the series leave
    // less than one part in 1e19.
    const double z = fraction * 2.302585092994046;
    double e = 1.0;
    for (int j = 27; j >= 1; --j) {
        e = 1.0 + e * z / (double)j;
    }
    return power * e;
}

}  // namespace velsift
