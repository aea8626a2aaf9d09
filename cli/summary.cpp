/*
 * Measures columns of samples and lays the results out as fixed-width text. Each formatter builds
 * its own heading lines and hands them to table(), which calls summarizeColumn for every row and
 * treats the last column it is given as the residue. The sift formatter starts from
 * formatSummary's text, and the ensemble one first looks for zero columns to decide whether the
 * plain summary will do. Empty input is turned away before any column is read.
 */
#include "cli/summary.h"

#include <algorithm>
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
        // A NaN wins over an infinity wherever it stands: it returns at once, while an infinity is
        // only noted until the loop has seen every sample.
        if (std::isnan(a)) return a;
        if (std::isinf(a)) {
            infinite = true;
        } else if (a > scale) {
            scale = a;
        }
    }
    if (infinite) return HUGE_VAL;
    // Also the way out for n == 0, so the division by n below never sees zero.
    if (scale == 0.0) return 0.0;
    double squares = 0.0;
    // Every ratio is at most 1 in magnitude, so the sum is at most about n. For 3e200 and 4e200
    // the ratios are 0.75 and 1, the squares add up to 1.5625, and the result is 4e200 *
    // sqrt(0.78125), about 3.54e200.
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

namespace {

const char *modeReasonText(int reason)
{
    switch (reason) {
    case VELSIFT_MODE_FIXED_COUNT: return "fixed count";
    case VELSIFT_MODE_TOLERANCE: return "tolerance met";
    case VELSIFT_MODE_SNUMBER: return "S-number met";
    case VELSIFT_MODE_THRESHOLD: return "thresholds met";
    case VELSIFT_MODE_MAX_PASSES: return "maximum passes";
    default: return "unknown";
    }
}

// `text`, then a line for each column written; with `modes`, each IMF's line
// ends with its passes and why its sifting stopped.
std::string table(std::string text, const double *const *columns, int columnsWritten, size_t n,
                  const SiftModeReport *modes = nullptr)
{
    char line[200];
    std::snprintf(line, sizeof line, "%-8s  %14s  %14s  %11s%s\n", "kind", "rms",
                  "zero crossings", "mean period", modes ? "  passes  stopped by" : "");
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
            // A full oscillation crosses zero twice: 1000 samples with 20 crossings give a mean
            // period of 100 samples.
            std::snprintf(period, sizeof period, "%.6g", 2.0 * (double)n / (double)s.zeroCrossings);
        }
        std::snprintf(line, sizeof line, "%-8s  %14.6g  %14zu  %11s", kind, s.rms,
                      s.zeroCrossings, period);
        text += line;
        // The residue is not sifted, so modes is read only at 0 to columnsWritten - 2.
        if (modes && c + 1 < columnsWritten) {
            std::snprintf(line, sizeof line, "  %6d  %s", modes[c].passes,
                          modeReasonText(modes[c].reason));
            text += line;
        }
        text += '\n';
    }
    return text;
}

}  // namespace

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
    return table(line, columns, columnsWritten, n);
}

std::string formatSiftSummary(const double *const *columns, const SiftReport &report,
                              const SiftSettings &settings, size_t n)
{
    const std::string first = formatSummary(columns, report.columnsWritten, settings.numIMF, n);
    if (n == 0 || report.columnsWritten <= 0) return first;
    // One of the written columns is the residue: 5 columns hold 4 IMFs.
    const int imfs = report.columnsWritten - 1;
    char line[200];
    switch (report.reason) {
    case VELSIFT_END_NUM_IMF:
        std::snprintf(line, sizeof line, "ended: %d IMFs, as many as the columns hold\n", imfs);
        break;
    case VELSIFT_END_FEW_KNOTS:
        std::snprintf(line, sizeof line,
                      "ended: the residue had too few extrema for another IMF\n");
        break;
    case VELSIFT_END_MAX_EXTREMA:
        std::snprintf(line, sizeof line, "ended: the residue had at most %d extrema (--max-extrema)\n",
                      settings.maxNumExtrema);
        break;
    case VELSIFT_END_ENERGY_RATIO:
        std::snprintf(line, sizeof line,
                      "ended: the signal's energy was more than %g dB above the residue's "
                      "(--max-energy-ratio)\n",
                      settings.maxEnergyRatio);
        break;
    default:
        std::snprintf(line, sizeof line, "ended: for an unknown reason\n");
        break;
    }
    // Only the first line of `first`, newline included, is kept. Its table lacks the passes, so
    // the rows are built again with the modes.
    return table(first.substr(0, first.find('\n') + 1) + line, columns, report.columnsWritten, n,
                 report.modes);
}

int imfsBeforeZeros(const double *const *columns, int numColumns, size_t n)
{
    // Walks back from the last IMF and stops at the first that holds a nonzero or NaN sample, so a
    // zero column with a nonzero one after it still counts. With 6 columns and IMFs 4 and 5 all
    // zeros, the result is 3.
    int imfs = numColumns - 1;
    while (imfs > 0 && std::all_of(columns[imfs - 1], columns[imfs - 1] + n,
                                   [](double v) { return v == 0.0; })) {
        --imfs;
    }
    return imfs;
}

std::string formatEnsembleSummary(const double *const *columns, int numColumns, size_t n,
                                  bool ceemdan)
{
    // With n == 0 every column would pass as all zeros, so the search is skipped.
    const int imfs = n > 0 && numColumns > 0 ? imfsBeforeZeros(columns, numColumns, n) : 0;
    if (n == 0 || numColumns <= 0 || imfs == numColumns - 1) {
        return formatSummary(columns, n > 0 ? numColumns : 0, numColumns, n);
    }
    char zeros[64];
    // The zero IMFs run from imfs + 1 to numColumns - 1. With 6 columns, imfs = 4 leaves just IMF
    // 5, and imfs = 3 gives "IMFs 4 to 5".
    if (imfs + 1 == numColumns - 1) {
        std::snprintf(zeros, sizeof zeros, "IMF %d is zeros", imfs + 1);
    } else {
        std::snprintf(zeros, sizeof zeros, "IMFs %d to %d are zeros", imfs + 1, numColumns - 1);
    }
    // With no nonzero IMF there is no residue to speak of yet: the signal itself had too few
    // extrema.
    char after[48] = "the signal";
    if (imfs > 0) std::snprintf(after, sizeof after, "after IMF %d the residue", imfs);
    char line[256];
    std::snprintf(line, sizeof line, "%zu samples, %d of %d columns written; %s: %s had %s\n",
                  n, numColumns, numColumns, zeros, after,
                  ceemdan ? "too few extrema for another mode"
                          : "too few extrema in every member's decomposition");
    // The zero columns keep their rows, with an rms of 0, no crossings and "-" as the period.
    return table(line, columns, numColumns, n);
}
