// The Wine cases of velsift_hht_mex: dq and gzc on libm-free signals, every
// bit of the amplitudes and frequencies written for the comparison with the
// same entry on Linux; hilbert and nht through the host's fft and ifft (the
// test host's plain DFT, whose libm differs between the two, so checked
// against the tone's truth instead of written); a failing host call; and the
// refusals with their identifiers.
#ifndef VELSIFT_HHT_MEX_CASES_H
#define VELSIFT_HHT_MEX_CASES_H

#include <cstdio>

#include "tests/host/test_host.h"

// Runs the cases through `entry`, writes the report to `report` and one line
// per failed check to `log`; returns the number of failed checks.
int runHhtMexCases(TestHostEntry entry, std::FILE *report, std::FILE *log);

#endif
