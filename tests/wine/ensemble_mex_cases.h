// The Wine cases of the ensemble entries velsift_eemd and velsift_ceemdan:
// the same table through either entry (the report tells them apart, and is
// compared with the same entry's on Linux). Refusals of the further
// arguments and their order, then whole decompositions with generated and
// supplied noise, each made on 1, 2 and 4 worker threads and on the default,
// which must all give the same bits.
#ifndef VELSIFT_ENSEMBLE_MEX_CASES_H
#define VELSIFT_ENSEMBLE_MEX_CASES_H

#include <cstdio>

#include "tests/host/test_host.h"

// Runs the cases through `entry`. co2Path names data/co2_weekly.csv. Writes
// the report to `report` and one line per failed check to `log`. Returns
// the number of failed checks, or -1 when the data cannot be read.
int runEnsembleMexCases(TestHostEntry entry, const char *co2Path, std::FILE *report, std::FILE *log);

#endif
