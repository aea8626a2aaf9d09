#include "ensemble/deviation.h"

#include <stdint.h>
#include <string.h>

#include <cmath>

namespace velsift {
namespace {

// The plain passes; sqrt is correctly rounded, the same on every build.
double plainDeviation(const double *y, int n, double scale)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum = sum + y[i] * scale;
    }
    const double mean = sum / (double)n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = y[i] * scale - mean;
        squares = squares + d * d;
    }
    return std::sqrt(squares / (double)(n - 1));
}

// 2^-e with 2^(e + 2) just above m (finite, > 0), from the exponent bits:
// no libm call, y * 2^-e is exact and below 4 in magnitude. 0 where 2^-e
// is not a normal double (m far below where the plain sums overflow).
double inversePowerNear(double m)
{
    uint64_t bits;
    memcpy(&bits, &m, sizeof bits);
    const int above = (int)((bits >> 52) & 0x7ff) - 1022;  // m < 2^above
    const int biased = 1023 - (above - 2);
    if (biased < 1 || biased > 2046) {
        return 0.0;
    }
    const uint64_t inverse = (uint64_t)biased << 52;
    double r;
    memcpy(&r, &inverse, sizeof r);
    return r;
}

}  // namespace

double standardDeviation(const double *y, int n)
{
    if (n <= 1) {
        return 0.0;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum = sum + y[i];
    }
    const double mean = sum / (double)n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = y[i] - mean;
        squares = squares + d * d;
    }
    if (std::isfinite(squares)) {
        return std::sqrt(squares / (double)(n - 1));
    }
    // Only finite samples reach the scaled passes: max |y| of them.
    double most = 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(y[i]);
        if (!(a <= most)) {
            most = a;
        }
    }
    const double down = std::isfinite(most) ? inversePowerNear(most) : 0.0;
    if (down == 0.0) {
        return std::sqrt(squares / (double)(n - 1));
    }
    return plainDeviation(y, n, down) / down;
}

}  // namespace velsift
