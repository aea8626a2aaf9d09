// The cases the Windows modules are run through under Wine, and the report
// they leave. The same code is built twice: natively against the Linux build's
// mexFunction (the reference), and into the Windows host program, which
// passes the mexFunction of a loaded .mexw64 or .mexw32. Each run checks what
// it can check by itself (messages, the notice, shapes, the host's arrays)
// and writes everything else into the report: two runs agree when their
// reports are the same bytes.
#ifndef VELSIFT_MEX_CASES_H
#define VELSIFT_MEX_CASES_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/host/test_host.h"

// The sections, in the order "all" runs them.
extern const char *const kMexCaseSections[3];

// Runs one section ("arguments", "refusals", "decompositions" or "all") of
// the cases through `entry`. co2Path names data/co2_weekly.csv (needed by the
// decompositions). Writes the report to `report` and one line per failed
// check to `log`. Returns the number of failed checks, or -1 for an unknown
// section or unreadable data.
int runMexCaseSection(TestHostEntry entry, const char *section, const char *co2Path,
                      std::FILE *report, std::FILE *log);

// One call through the test host, as a record of what came back.
struct MexOutcome {
    int failed = -1;
    std::string message;
    std::string identifier;  // "" for an error without one (the host's own)
    std::string printed;
    std::size_t printCalls = 0;
    bool placed = false;
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> data;  // column-major
    std::string second;        // the second output, as describeHostArray writes it; "" when none
    long liveArraysLeft = 0;   // host arrays alive after the call's output is destroyed, beyond the inputs
    std::size_t misuses = 0;
};

// Calls `entry` with `args` (their count is nrhs) and nlhs output slots,
// collects the outcome and destroys the outputs.
MexOutcome callMexEntry(TestHostEntry entry, const std::vector<mxArray *> &args, int nlhs = 1);

// The five arguments of an ordinary call, made by the test host.
std::vector<mxArray *> makeCallArguments(const std::vector<double> &signal, double toModifyBC,
                                         double typeSpline, double numIMF, double numIteration);
void destroyArguments(std::vector<mxArray *> &args);

// A host array as report text: its class and shape, then every double's
// bits, a char array's text, and each field or cell in turn.
std::string describeHostArray(const mxArray *array);

// The bits of two outcomes' matrices are the same (and so are the shapes).
bool sameMatrixBits(const MexOutcome &a, const MexOutcome &b);

#endif
