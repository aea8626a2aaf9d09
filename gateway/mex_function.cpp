// The MEX entry of velsift: velsift(signal, toModifyBC, typeSpline, numIMF, numIteration).
//
// mexErrMsgTxt does not come back: a host leaves this frame by longjmp or by
// an exception. So the entry is written in plain C style: no object with a
// destructor lives in its frame, and every error is raised only when none of
// our own buffers is allocated (the output matrix belongs to the host, which
// reclaims it on an error).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "emd_arguments.h"
#include "mex_api.h"
#include "velsift.h"

namespace {

const int kArgumentTotal = 5;

// Our own refusals of arguments the host cannot hand over as plain doubles,
// one per position.
const char *const kMessageNotDouble[kArgumentTotal] = {
    "ERROR : signal must be a real double row vector.",
    "ERROR : toModifyBC must be a real double scalar.",
    "ERROR : typeSpline must be a real double scalar.",
    "ERROR : numIMF must be a real double scalar.",
    "ERROR : numIteration must be a real double scalar.",
};

const char *const kMessageOutOfMemory = "ERROR : out of memory.";

// Tests what the host gives us before anything reads its data: mxGetPr on any
// other kind of array would hand out bytes that are not doubles, and an empty
// scalar argument has no first element to read.
const char *refusedArgument(const mxArray *const prhs[])
{
    for (int i = 0; i < kArgumentTotal; ++i) {
        const mxArray *argument = prhs[i];
        if (!mxIsDouble(argument) || mxIsComplex(argument) || mxIsSparse(argument)) {
            return kMessageNotDouble[i];
        }
        if (i > 0 && mxGetNumberOfElements(argument) == 0) {
            return kMessageNotDouble[i];
        }
    }
    return NULL;
}

// Whether count items of `size` bytes add up to a size_t without wrapping.
bool fitsInSize(size_t count, size_t size)
{
    return size == 0 || count <= SIZE_MAX / size;
}

double firstValue(const mxArray *argument)
{
    return mxGetPr(argument)[0];
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    (void)nlhs;  // the matrix goes to plhs[0] however many outputs were asked for

    if (nrhs != kArgumentTotal) {
        mexErrMsgTxt(kMessageArgumentCount);
    }
    const char *message = refusedArgument(prhs);
    if (message != NULL) {
        mexErrMsgTxt(message);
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

    EmdCallPlan plan;
    message = planEmdCallDimensions(&values, dimensions, &plan);
    if (message != NULL) {
        mexErrMsgTxt(message);
    }
    if (plan.printNotice) {
        mexPrintf("%s", kNoticeAutomaticCount);
    }

    // The host may raise an error while creating the matrix (a huge count, no
    // memory), so it is made before any buffer of ours exists.
    const int n = plan.signalLength;
    const int numIMF = plan.numIMF;
    mxArray *output = mxCreateDoubleMatrix_700(n, numIMF, mxREAL);
    plhs[0] = output;
    if (n == 0 || numIMF == 0) {
        return;  // nothing to decompose: the empty N x numIMF matrix is the answer
    }

    // Sizes and offsets in size_t, each checked against wrapping: on a 32-bit
    // build N doubles, numIMF pointers or the whole matrix can exceed the
    // address space (a host that made the matrix cannot have such a size, but
    // nothing here depends on that).
    const size_t samples = (size_t)n;
    const size_t columnTotal = (size_t)numIMF;
    if (!fitsInSize(samples, sizeof(double)) || !fitsInSize(columnTotal, sizeof(double *)) ||
        !fitsInSize(columnTotal, samples * sizeof(double))) {
        mexErrMsgTxt(kMessageOutOfMemory);
    }

    // runEmd overwrites the signal with the residue: it works on a copy so the
    // caller's array stays as it was.
    double *signalCopy = (double *)malloc(samples * sizeof(double));
    if (signalCopy == NULL) {
        mexErrMsgTxt(kMessageOutOfMemory);
    }
    memcpy(signalCopy, mxGetPr(prhs[0]), samples * sizeof(double));

    double **columns = (double **)malloc(columnTotal * sizeof(double *));
    if (columns == NULL) {
        free(signalCopy);
        mexErrMsgTxt(kMessageOutOfMemory);
    }
    double *data = mxGetPr(output);
    for (size_t k = 0; k < columnTotal; ++k) {
        columns[k] = data + k * samples;
    }

    int columnsWritten = 0;
    const int status = runEmd(VELSIFT_CALL_GUARD, plan.toModifyBC, plan.typeSpline, numIMF,
                              plan.numIteration, plan.autoIMF, n, signalCopy, &columnsWritten,
                              columns, NULL);
    // The caller's signal is unchanged, so its finiteness is read there.
    const int finite = status < 0 ||
                       decompositionIsFinite(samplesAreFinite(mxGetPr(prhs[0]), samples),
                                             columns, columnsWritten, samples);
    free(columns);
    free(signalCopy);
    // The plan has already passed every test runEmd makes, so the one failure
    // left is memory; how many columns were written does not matter, the
    // matrix keeps its numIMF columns with zeros after the residue.
    if (status < 0) {
        mexErrMsgTxt(kMessageOutOfMemory);
    }
    if (!finite) {
        mexErrMsgTxt(kMessageMagnitude);
    }
}
