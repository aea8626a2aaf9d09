// The --summary table: what each written column is and how it oscillates.
#ifndef VELSIFT_CLI_SUMMARY_H
#define VELSIFT_CLI_SUMMARY_H

#include <cstddef>
#include <string>

#include <velsift/velsift_sift.h>

struct ColumnSummary {
    double rms;            // sqrt of the mean of the squares, without overflow or underflow
    size_t zeroCrossings;  // sign changes between consecutive nonzero samples
};

// Exact zeros (and NaNs, which have no sign) are skipped when counting zero
// crossings: 1, 0, -1 crosses once, 1, 0, 1 not at all.
ColumnSummary summarizeColumn(const double *x, size_t n);

// The table of the first `columnsWritten` of `numColumns` columns of n samples:
// "IMF 1", "IMF 2", ..., "residue" for the last one written, with RMS, zero
// crossings and mean period 2n / crossings ("-" without crossings).
std::string formatSummary(const double *const *columns, int columnsWritten, int numColumns,
                          size_t n);

// formatSummary's table of a runSift call under `settings`, with a second line
// that says why the decomposition ended and, on each IMF's line, the passes
// its sifting took and why it stopped.
std::string formatSiftSummary(const double *const *columns, const SiftReport &report,
                              const SiftSettings &settings, size_t n);

// The table of an ensemble's K columns, the residue last, whose first line
// says which IMFs are zeros because the decomposition stopped early (for
// CEEMDAN, `ceemdan`: the residue had too few extrema for another mode; for
// EEMD: every member's decomposition stopped before them).
std::string formatEnsembleSummary(const double *const *columns, int numColumns, size_t n,
                                  bool ceemdan);

// The IMFs before the zero columns that end an ensemble's IMFs: numColumns - 1
// when the last IMF is not all zeros.
int imfsBeforeZeros(const double *const *columns, int numColumns, size_t n);

#endif
