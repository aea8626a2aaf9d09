// The Wine cases of velsift_sift: its settings struct read field by field,
// the refusals with their identifiers, and decompositions under each stop
// rule and decomposition-level rule, every bit of the columns and of the
// report struct written for the comparison with the same entry on Linux.
#ifndef VELSIFT_SIFT_MEX_CASES_H
#define VELSIFT_SIFT_MEX_CASES_H

#include <cstdio>

#include "tests/host/test_host.h"

// Runs the cases through `entry`. co2Path names data/co2_weekly.csv. Writes
// the report to `report` and one line per failed check to `log`. Returns
// the number of failed checks, or -1 when the data cannot be read.
int runSiftMexCases(TestHostEntry entry, const char *co2Path, std::FILE *report, std::FILE *log);

#endif
