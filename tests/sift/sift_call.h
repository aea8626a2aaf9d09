// A runSift call on owned buffers, and the runEmd passes the tests recompute
// the rules from.
#ifndef VELSIFT_TEST_SIFT_CALL_H
#define VELSIFT_TEST_SIFT_CALL_H

#include <cstring>
#include <vector>

#include <velsift/velsift_sift.h>

#include "tests/support/bits.h"
#include "tests/support/emd_call.h"

// A report entry runSift has not written.
const SiftModeReport kUntouchedMode = {-1, -1, -7, -7, -7.0, -7.0};

struct SiftResult {
    int status = -99;
    SiftReport report{-1, -1, 0, nullptr};
    std::vector<SiftModeReport> modes;
    std::vector<double> residue;               // the signal buffer after the call
    std::vector<std::vector<double>> columns;  // numIMF columns, kUnwritten where not written
};

// runSift, or an entry of the same arguments.
typedef int (*SiftFunction)(int32_t, const SiftSettings *, int, double *, double **, SiftReport *,
                            EmdWorkspace *);

inline SiftResult siftOf(const std::vector<double> &signal, const SiftSettings &s,
                         EmdWorkspace *workspace = nullptr, SiftFunction sift = runSift)
{
    SiftResult r;
    r.residue = signal;
    const int k = s.numIMF > 0 ? s.numIMF : 0;
    r.columns.assign((size_t)k, std::vector<double>(signal.size(), kUnwritten));
    r.modes.assign((size_t)(k > 1 ? k - 1 : 1), kUntouchedMode);
    std::vector<double *> pointers;
    for (auto &c : r.columns) pointers.push_back(c.data());
    r.report.capacity = (int)r.modes.size();
    r.report.modes = r.modes.data();
    r.status = sift(VELSIFT_CALL_GUARD, &s, (int)signal.size(), r.residue.data(),
                    pointers.empty() ? nullptr : pointers.data(), &r.report, workspace);
    return r;
}

// Settings under which runSift must give runEmd's decomposition.
inline SiftSettings fixedSettings(int bc, int spline, int numIMF, int numIteration, int autoIMF)
{
    SiftSettings s;
    initSiftSettings(&s);
    s.toModifyBC = bc;
    s.typeSpline = spline;
    s.numIMF = numIMF;
    s.numIteration = numIteration;
    s.autoIMF = autoIMF;
    s.stopRule = VELSIFT_STOP_FIXED;
    s.maxNumExtrema = -1;
    s.maxEnergyRatio = 0.0;
    s.measureModes = 0;
    return s;
}

#endif
