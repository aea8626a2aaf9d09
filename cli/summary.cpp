#include "summary.h"

#include <cmath>
#include <cstdio>

namespace {

// sqrt of the mean of the squares, scaled by the largest magnitude so that
// neither the squares of values near the top of the range overflow nor those
// of small and denormal values underflow (as hypot and LAPACK's dnrm2 do).
double rootMeanSquare(const double *x, size_t n)
{
    double scale = 0.0;
    bool infinite = false;
    for (size_t i = 0; i < n; ++i) {
        const double a = std::fabs(x[i]);
        if (std::isnan(a)) return a;
        if (std::isinf(a)) {
            infinite = true;
        } else if (a > scale) {
            scale = a;
        }
    }
    if (infinite) return HUGE_VAL;
    if (scale == 0.0) return 0.0;
    double squares = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double r = x[i] / scale;
        squares += r * r;
    }
    return scale * std::sqrt(squares / (double)n);
}

}  // namespace

ColumnSummary summarizeColumn(const double *x, size_t n)
{
    size_t crossings = 0;
    int lastSign = 0;  // sign of the last nonzero sample, 0 before the first
    for (size_t i = 0; i < n; ++i) {
        const int sign = (x[i] > 0.0) - (x[i] < 0.0);
        if (sign != 0) {
            if (lastSign != 0 && sign != lastSign) ++crossings;
            lastSign = sign;
        }
    }
    return {rootMeanSquare(x, n), crossings};
}

std::string formatSummary(const double *const *columns, int columnsWritten, int numColumns,
                          size_t n)
{
    char line[160];
    if (n == 0 || columnsWritten <= 0) {
        std::snprintf(line, sizeof line, "%zu samples, nothing to decompose\n", n);
        return line;
    }
    std::snprintf(line, sizeof line, "%zu samples, %d of %d columns written%s\n", n,
                  columnsWritten, numColumns,
                  columnsWritten < numColumns ? " (stopped early; the rest are zeros)" : "");
    std::string text = line;
    std::snprintf(line, sizeof line, "%-8s  %14s  %14s  %11s\n", "kind", "rms",
                  "zero crossings", "mean period");
    text += line;
    for (int c = 0; c < columnsWritten; ++c) {
        const ColumnSummary s = summarizeColumn(columns[c], n);
        char kind[24];
        if (c + 1 == columnsWritten) {
            std::snprintf(kind, sizeof kind, "residue");
        } else {
            std::snprintf(kind, sizeof kind, "IMF %d", c + 1);
        }
        char period[32] = "-";
        if (s.zeroCrossings > 0) {
            std::snprintf(period, sizeof period, "%.6g", 2.0 * (double)n / (double)s.zeroCrossings);
        }
        std::snprintf(line, sizeof line, "%-8s  %14.6g  %14zu  %11s\n", kind, s.rms,
                      s.zeroCrossings, period);
        text += line;
    }
    return text;
}
