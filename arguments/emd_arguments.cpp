#include "arguments/emd_arguments.h"

#include <limits.h>
#include <math.h>

#include <cmath>
#include <stdint.h>

#include <velsift/velsift.h>

const char *const kMessageArgumentCount = "ERROR : number of arguments should be as 5";
const char *const kMessageTypeSpline =
    "ERROR : typeSpline must be 1 (clamped spline); 2 (not a knot spline); 3 (nature cubic spline).";
const char *const kMessageIteration = "ERROR : Number of Iteration must be an integer more than 0.";
const char *const kMessageBoundary =
    "ERROR : toModifyBC must be 0 (None) ; 1 (modified linear extrapolation); 2 (mirror)";
const char *const kMessageRowMajor = "ERROR: the input must be row major\n";
const char *const kMessageMatrix = "ERROR : Input is a matrix, not an array.";
const char *const kMessageTooLong =
    "ERROR : signal is too long: at most 2147483647 samples with toModifyBC 0, "
    "2147483645 with 1, 1073741825 with 2.";
// One text, so that both front ends name the same safe range.
#define VELSIFT_MAGNITUDE_TEXT                                                              \
    "signal magnitude too large for the envelope arithmetic: the decomposition is not " \
    "finite. Keep every |sample| below 1e200."
const char *const kMessageMagnitude = "ERROR : " VELSIFT_MAGNITUDE_TEXT;
const char *const kMagnitudeTooLarge = VELSIFT_MAGNITUDE_TEXT;
const char *const kMessageOutOfMemory = "ERROR : out of memory.";
const char *const kNoticeAutomaticCount = "Automatically determine number of IMF..... \n";

int truncateToInt(double value)
{
    // NaN fails both comparisons; the bounds are the first values whose
    // truncation leaves the int range.
    if (value > -2147483649.0 && value < 2147483648.0) {
        return (int)value;
    }
    return INT_MIN;
}

int automaticImfCount(size_t n)
{
    if (n == 0) {
        return 0;
    }
    // The largest k with 2^k <= n, counted in integers so that every platform
    // agrees (also for n = 2^k, where a floating-point log ratio may round).
    int k = 0;
    for (uint64_t v = (uint64_t)n; v > 1; v >>= 1) {
        ++k;
    }
    return (k < 1) ? 1 : k;
}

static int isWholeNumber(double value)
{
    return fmod(value, 1.0) == 0.0;
}

const char *planEmdCall(const EmdArgumentValues *values, EmdCallPlan *plan)
{
    return planEmdCallDimensions(values, 2, plan);
}

const char *planEmdCallDimensions(const EmdArgumentValues *values, int dimensions,
                                  EmdCallPlan *plan)
{
    int toModifyBC = truncateToInt(values->toModifyBC);
    int typeSpline = truncateToInt(values->typeSpline);
    int numIMF = truncateToInt(values->numIMF);
    int numIteration = truncateToInt(values->numIteration);

    if (typeSpline < 1 || typeSpline > 3 || !isWholeNumber(values->typeSpline)) {
        return kMessageTypeSpline;
    }
    if (numIteration < 1 || !isWholeNumber(values->numIteration)) {
        return kMessageIteration;
    }
    if (toModifyBC < 0 || toModifyBC > 2) {
        return kMessageBoundary;
    }
    if (dimensions > 2) {
        return kMessageMatrix;
    }
    if (values->signalRows != 1) {
        return (values->signalColumns == 1) ? kMessageRowMajor : kMessageMatrix;
    }
    size_t n = values->signalColumns;
    if (n > (size_t)maxSignalLength(toModifyBC)) {
        return kMessageTooLong;
    }

    plan->toModifyBC = toModifyBC;
    plan->typeSpline = typeSpline;
    plan->numIteration = numIteration;
    plan->signalLength = (int)n;
    plan->autoIMF = (numIMF == 0) ? 1 : 0;
    plan->printNotice = (numIMF <= 0) ? 1 : 0;
    plan->numIMF = (numIMF <= 0) ? automaticImfCount(n) : numIMF;
    return NULL;
}

int samplesAreFinite(const double *samples, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(samples[i])) {
            return 0;
        }
    }
    return 1;
}

int decompositionIsFinite(int signalFinite, const double *const *columns, int columnsWritten,
                          size_t n)
{
    if (!signalFinite) {
        return 1;
    }
    // Once a sample of the working signal is not finite, every later pass and
    // the residue keep it so: the written columns show every overflow.
    for (int k = 0; k < columnsWritten; ++k) {
        if (!samplesAreFinite(columns[k], n)) {
            return 0;
        }
    }
    return 1;
}
