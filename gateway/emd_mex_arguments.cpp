#include "gateway/emd_mex_arguments.h"

#include <stdint.h>

namespace {

// Our own refusals of arguments the host cannot hand over as plain doubles,
// one per position.
const char *const kMessageNotDouble[kEmdArgumentTotal] = {
    "ERROR : signal must be a real double row vector.",
    "ERROR : toModifyBC must be a real double scalar.",
    "ERROR : typeSpline must be a real double scalar.",
    "ERROR : numIMF must be a real double scalar.",
    "ERROR : numIteration must be a real double scalar.",
};

// Tests what the host gives us before anything reads its data: mxGetPr on any
// other kind of array would hand out bytes that are not doubles, and an empty
// scalar argument has no first element to read.
const char *refusedArgument(const mxArray *const prhs[])
{
    for (int i = 0; i < kEmdArgumentTotal; ++i) {
        const mxArray *argument = prhs[i];
        if (!isRealDoubleArray(argument)) {
            return kMessageNotDouble[i];
        }
        if (i > 0 && mxGetNumberOfElements(argument) == 0) {
            return kMessageNotDouble[i];
        }
    }
    return NULL;
}

// The identifier's mnemonic of each position's refusal of a class or a value.
const char *const kArgumentName[kEmdArgumentTotal] = {
    "badSignal", "badToModifyBC", "badTypeSpline", "badNumIMF", "badNumIteration",
};

double firstValue(const mxArray *argument)
{
    return mxGetPr(argument)[0];
}

}  // namespace

int isRealDoubleArray(const mxArray *array)
{
    return mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array);
}

const char *planEmdHostCall(const mxArray *const prhs[], EmdCallPlan *plan)
{
    const char *message = refusedArgument(prhs);
    if (message != NULL) {
        return message;
    }

    EmdArgumentValues values;
    values.toModifyBC = firstValue(prhs[1]);
    values.typeSpline = firstValue(prhs[2]);
    values.numIMF = firstValue(prhs[3]);
    values.numIteration = firstValue(prhs[4]);
    values.signalRows = mxGetM(prhs[0]);
    values.signalColumns = mxGetN(prhs[0]);

    // mxGetN folds every dimension after the first into the columns, so an
    // N-D signal is told apart by its number of dimensions.
    const int dimensions = mxGetNumberOfDimensions_700(prhs[0]);
    return planEmdCallDimensions(&values, dimensions, plan);
}

const char *emdRefusalName(const char *message)
{
    for (int i = 0; i < kEmdArgumentTotal; ++i) {
        if (message == kMessageNotDouble[i]) {
            return kArgumentName[i];
        }
    }
    static const struct {
        const char *const *message;
        const char *name;
    } kNames[] = {
        {&kMessageArgumentCount, "argumentCount"},
        {&kMessageTypeSpline, "badTypeSpline"},
        {&kMessageIteration, "badNumIteration"},
        {&kMessageBoundary, "badToModifyBC"},
        {&kMessageRowMajor, "columnSignal"},
        {&kMessageMatrix, "matrixSignal"},
        {&kMessageTooLong, "signalTooLong"},
        {&kMessageOutOfMemory, "outOfMemory"},
        {&kMessageMagnitude, "overflow"},
    };
    for (const auto &entry : kNames) {
        if (message == *entry.message) {
            return entry.name;
        }
    }
    return NULL;
}

int fitsInSize(size_t count, size_t size)
{
    return size == 0 || count <= SIZE_MAX / size;
}
