// The Hilbert-Huang methods without a transform (dq, gzc and their AM-FM
// split) through libvelsift_hht, for the Wine comparisons: the same cases
// run natively (the reference) and in a Windows program, and the reports,
// every output bit, must be the same bytes on both.
#ifndef VELSIFT_HHT_LIBRARY_CASES_H
#define VELSIFT_HHT_LIBRARY_CASES_H

#include <cstdio>

// Writes the report to `report` and one line per failed check to `log`.
// Returns the number of failed checks.
int runHhtLibraryCases(std::FILE *report, std::FILE *log);

#endif
