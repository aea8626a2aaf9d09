// A runEmd call on owned buffers: the columns start filled with a sentinel so
// that a test sees which ones were written.
#ifndef VELSIFT_TEST_EMD_CALL_H
#define VELSIFT_TEST_EMD_CALL_H

#include <vector>

#include <velsift/velsift.h>

struct EmdResult {
    int status = -99;
    int columnsWritten = -1;
    std::vector<double> residue;                // the signal buffer after the call
    std::vector<std::vector<double>> columns;   // numIMF columns
};

const double kUnwritten = -12345.678;

inline EmdResult decompose(const std::vector<double> &signal, int toModifyBC, int typeSpline,
                           int numIMF, int numIteration, int autoIMF = 0,
                           EmdWorkspace *workspace = nullptr,
                           int callGuard = VELSIFT_CALL_GUARD)
{
    EmdResult r;
    r.residue = signal;
    r.columns.assign(numIMF > 0 ? numIMF : 0, std::vector<double>(signal.size(), kUnwritten));
    std::vector<double *> pointers;
    for (auto &c : r.columns) pointers.push_back(c.data());
    r.status = runEmd(callGuard, toModifyBC, typeSpline, numIMF, numIteration, autoIMF,
                      (int)signal.size(), r.residue.data(), &r.columnsWritten,
                      pointers.empty() ? nullptr : pointers.data(), workspace);
    return r;
}

#endif
