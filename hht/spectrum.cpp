// The Hilbert spectrum, its marginal and the instantaneous energy, with the
// bins of MATLAB's hht.
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include <velsift/velsift_hht.h>

namespace {

// Infinity minus itself is NaN, as is NaN minus itself, so both fail the comparison.
bool isFinite(double v) { return v - v == 0.0; }

bool columnsFinite(int k, int n, const double *const *columns)
{
    if (!columns) return false;
    for (int i = 0; i < k; ++i) {
        if (!columns[i]) return false;
        for (int j = 0; j < n; ++j) {
            if (!isFinite(columns[i][j])) return false;
        }
    }
    return true;
}

// The bin of frequency f, or -1 outside the limits.
int binOf(const HhtSpectrumSettings &s, int bins, double f)
{
    if (!(f >= s.fmin && f <= s.fmax)) return -1;
    // Bins are centred on fmin + m * resolution: with fmin 0 and resolution 0.5, 1.3 gives 2.6 +
    // 0.5, so bin 3. Rounding can pass the last bin: a range of 10.7 resolutions has 11 bins, and
    // f = fmax gives 11, which is put into bin 10.
    const int m = (int)((f - s.fmin) / s.resolution + 0.5);
    return m < bins ? m : bins - 1;
}

// A cell's value after the threshold.
double thresholded(const HhtSpectrumSettings &s, double v)
{
    // The self-subtraction is 0 only for a finite threshold, so -HUGE_VAL turns the test off. An
    // empty cell has a log of minus infinity and stays 0.
    if (s.minThresholdDb - s.minThresholdDb == 0.0 && 10.0 * std::log10(v) < s.minThresholdDb) {
        return 0.0;
    }
    return v;
}

int checked(const HhtSpectrumSettings *s, int k, int n, const double *const *frequency,
            const double *const *amplitude, const void *out)
{
    const int bins = hhtBinCount(s);
    // hhtBinCount returns 0 for NULL settings too, so binOf later runs only with valid limits and
    // finite frequencies.
    if (bins == 0 || k < 1 || n < 1 || !out) return 0;
    if (!columnsFinite(k, n, frequency) || !columnsFinite(k, n, amplitude)) return 0;
    return bins;
}

}  // namespace

extern "C" {

void initHhtSpectrumSettings(HhtSpectrumSettings *s, double sampleRate)
{
    if (!s) return;
    s->fmin = 0.0;
    s->fmax = sampleRate * 0.5;
    // A sample rate of 1000 gives fmax 500, resolution 5 and 101 bins, both limits included. The
    // rate isn't checked here; one of 0 or below makes hhtBinCount return 0.
    s->resolution = (s->fmax - s->fmin) / 100.0;
    s->minThresholdDb = -HUGE_VAL;
}

int hhtBinCount(const HhtSpectrumSettings *s)
{
    if (!s || !isFinite(s->fmin) || !isFinite(s->fmax) || !isFinite(s->resolution)) return 0;
    if (!(s->fmin >= 0.0) || !(s->fmax > s->fmin) || !(s->resolution > 0.0)) return 0;
    if (s->minThresholdDb != s->minThresholdDb || s->minThresholdDb == HUGE_VAL) return 0;
    // The 1e-9 keeps a limit that is a whole number of resolutions, but for
    // the rounding of the quotient, a bin.
    const double steps = (s->fmax - s->fmin) / s->resolution + 1e-9;
    // Tested before the cast, since a tiny resolution can push the quotient beyond an int or to
    // infinity.
    if (!(steps < (double)VELSIFT_HHT_MAX_BINS)) return 0;
    return (int)steps + 1;
}

int hhtSpectrum(const HhtSpectrumSettings *s, int k, int n, const double *const *frequency,
                const double *const *amplitude, double *hs)
{
    const int bins = checked(s, k, n, frequency, amplitude, hs);
    if (bins == 0) return 0;
    memset(hs, 0, (size_t)bins * (size_t)n * sizeof(double));
    for (int j = 0; j < n; ++j) {
        // Samples are the columns of hs: bin m of sample j is at hs[bins * j + m].
        double *cells = hs + (size_t)bins * (size_t)j;
        for (int i = 0; i < k; ++i) {
            const int m = binOf(*s, bins, frequency[i][j]);
            if (m >= 0) cells[m] = cells[m] + amplitude[i][j] * amplitude[i][j];
        }
        // The threshold needs the finished sums, hence a second pass. Columns sharing a bin apply
        // it repeatedly without harm: a cell is either kept or already 0.
        for (int i = 0; i < k; ++i) {
            const int m = binOf(*s, bins, frequency[i][j]);
            if (m >= 0) cells[m] = thresholded(*s, cells[m]);
        }
    }
    return 1;
}

int hhtMarginal(const HhtSpectrumSettings *s, int k, int n, const double *const *frequency,
                const double *const *amplitude, double *marginal)
{
    const int bins = checked(s, k, n, frequency, amplitude, marginal);
    if (bins == 0) return 0;
    // Sample j's cells, as hhtSpectrum forms them: the distinct bins its
    // columns fall into and their sums in column order.
    int *cellBin = (int *)malloc((size_t)k * sizeof(int));
    double *cellSum = (double *)malloc((size_t)k * sizeof(double));
    // marginal is still untouched here, and free accepts the NULL of whichever allocation failed.
    if (!cellBin || !cellSum) {
        free(cellBin);
        free(cellSum);
        return -1;
    }
    for (int m = 0; m < bins; ++m) marginal[m] = 0.0;
    for (int j = 0; j < n; ++j) {
        int cells = 0;
        for (int i = 0; i < k; ++i) {
            const int m = binOf(*s, bins, frequency[i][j]);
            if (m < 0) continue;
            int c = 0;
            while (c < cells && cellBin[c] != m) ++c;
            // No earlier column of this sample fell into bin m. Each column opens at most one
            // cell, so k slots suffice.
            if (c == cells) {
                cellBin[c] = m;
                cellSum[c] = 0.0;
                ++cells;
            }
            cellSum[c] = cellSum[c] + amplitude[i][j] * amplitude[i][j];
        }
        for (int c = 0; c < cells; ++c) {
            // Thresholded per sample before adding over time, so marginal[m] is the sum of row m
            // of hhtSpectrum's matrix, without storing that matrix.
            marginal[cellBin[c]] = marginal[cellBin[c]] + thresholded(*s, cellSum[c]);
        }
    }
    free(cellBin);
    free(cellSum);
    return 1;
}

int hhtEnergy(int k, int n, const double *const *amplitude, double **energy)
{
    if (k < 1 || n < 1 || !amplitude || !energy) return 0;
    // Every pointer is checked before the first write, so a refused call leaves energy unchanged.
    // The amplitudes aren't tested for being finite, unlike in the two functions above.
    for (int i = 0; i < k; ++i) {
        if (!amplitude[i] || !energy[i]) return 0;
    }
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < n; ++j) energy[i][j] = amplitude[i][j] * amplitude[i][j];
    }
    return 1;
}

}  // extern "C"
