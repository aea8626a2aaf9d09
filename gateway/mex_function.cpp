// The MEX entry of velsift: velsift(signal, toModifyBC, typeSpline, numIMF, numIteration).
//
// A refusal (mexErrMsgIdAndTxt) does not come back: a host leaves this frame by longjmp or by
// an exception. So the entry is written in plain C style: no object with a
// destructor lives in its frame, and every error is raised only when none of
// our own buffers is allocated (the output matrix belongs to the host, which
// reclaims it on an error).
#include <stdlib.h>
#include <string.h>

#include <velsift/velsift.h>
#include "arguments/emd_arguments.h"
#include "gateway/emd_mex_arguments.h"
#include "gateway/mex_api.h"
#include "gateway/mex_error.h"

namespace {

// Every refusal carries its identifier, "velsift:" and the mnemonic.
VELSIFT_MEX_NORETURN void refuse(const char *message)
{
    raiseMexError("velsift", emdRefusalName(message), message);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    (void)nlhs;  // the matrix goes to plhs[0] however many outputs were asked for

    if (nrhs != kEmdArgumentTotal) {
        refuse(kMessageArgumentCount);
    }
    EmdCallPlan plan;
    const char *message = planEmdHostCall(prhs, &plan);
    if (message != NULL) {
        refuse(message);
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
        refuse(kMessageOutOfMemory);
    }

    // runEmd overwrites the signal with the residue: it works on a copy so the
    // caller's array stays as it was.
    double *signalCopy = (double *)malloc(samples * sizeof(double));
    if (signalCopy == NULL) {
        refuse(kMessageOutOfMemory);
    }
    memcpy(signalCopy, mxGetPr(prhs[0]), samples * sizeof(double));

    double **columns = (double **)malloc(columnTotal * sizeof(double *));
    if (columns == NULL) {
        free(signalCopy);
        refuse(kMessageOutOfMemory);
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
        refuse(kMessageOutOfMemory);
    }
    if (!finite) {
        refuse(kMessageMagnitude);
    }
}
