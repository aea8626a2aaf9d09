#include "tests/plain/plain_loop.h"

#include <stdlib.h>
#include <string.h>

#include "tests/plain/plain_steps.h"

namespace {

int earlyStopThreshold(int toModifyBC)
{
    switch (toModifyBC) {
    case 1:
        return 5;
    case 2:
        return 3;
    default:
        return 2;
    }
}

// The 0.5 of the mean update as a value the optimiser cannot fold: given the
// literal, Clang turns the subtraction into an addition of (l + u) * -0.5
// whose operands it may swap, and on x86 the first operand's NaN wins when
// both are NaN, so a NaN sample would take the sign of a NaN envelope.
const volatile double kHalfAtRunTime = 0.5;

void subtractMean(double *work, const double *upper, const double *lower, int n)
{
    const double half = kHalfAtRunTime;
    for (int k = 0; k < n; ++k) {
        work[k] = work[k] - (lower[k] + upper[k]) * half;
    }
}

void subtractInto(double *residue, const double *imf, int n)
{
    for (int k = 0; k < n; ++k) {
        residue[k] = residue[k] - imf[k];
    }
}

}  // namespace

int plainRunEmd(int32_t callGuard, int toModifyBC, int typeSpline, int numIMF, int numIteration,
                int autoIMF, int signalLength, double *signal, int *columnsWritten,
                double **imfColumns, EmdWorkspace *workspace)
{
    if (callGuard != VELSIFT_CALL_GUARD) {
        return 0;
    }
    if (toModifyBC < 0 || toModifyBC > 2 || typeSpline < 1 || typeSpline > 4 || numIMF < 1 ||
        numIteration < 1 || signalLength < 1 || signalLength > maxSignalLength(toModifyBC)) {
        return 0;
    }
    const int n = signalLength;
    const size_t bytes = (size_t)n * sizeof(double);
    const int threshold = earlyStopThreshold(toModifyBC);
    const int mayStopEarly = !(toModifyBC == 1 && autoIMF == 0);

    EmdWorkspace *ws = workspace;
    if (ws == NULL && createWorkspace(&ws, n, toModifyBC != 0) != 1) {
        return -1;
    }
    const int sampleRange[2] = {0, n - 1};

    double *work = ws->work;
    double *upper = ws->upper;
    double *lower = ws->lower;
    ExtremaSet *maxima = ws->maxima;
    ExtremaSet *minima = ws->minima;
    SplineWork *spline = ws->spline;

    int imf = 0;
    for (; imf < numIMF - 1; ++imf) {
        memcpy(work, signal, bytes);
        int stopped = 0;
        for (int pass = 1; pass <= numIteration; ++pass) {
            int maxCount = 0;
            int minCount = 0;
            findExtrema(toModifyBC, n, work, &maxCount, &minCount, maxima, minima);
            if (pass == 1 && mayStopEarly && maxCount + minCount <= threshold) {
                stopped = 1;
                break;
            }
            if (imf == 0 && pass == 1) {
                // The first pass reads the array of an envelope of fewer
                // than two knots as a fresh workspace holds it.
                if (maxCount < 2) memset(upper, 0, bytes);
                if (minCount < 2) memset(lower, 0, bytes);
            }
            buildEnvelope(spline, typeSpline, maxCount, maxima->positions, maxima->values, n,
                          sampleRange, upper);
            buildEnvelope(spline, typeSpline, minCount, minima->positions, minima->values, n,
                          sampleRange, lower);
            subtractMean(work, upper, lower, n);
        }
        if (stopped) {
            break;
        }
        subtractInto(signal, work, n);
        memcpy(imfColumns[imf], work, bytes);
    }
    memcpy(imfColumns[imf], signal, bytes);
    *columnsWritten = imf + 1;

    if (workspace == NULL) {
        freeWorkspace(ws);
    }
    return 1;
}
