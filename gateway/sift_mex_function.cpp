// The MEX entry of velsift_sift: [columns, report] = velsift_sift(signal, settings).
//
// runSift with its settings as a struct (sift_mex_settings.h) and its report
// as one (sift_mex_report.h). The columns are N x (MaxNumIMF + 1), as
// velsift's: the IMFs, the residue, then zeros. Every refusal carries the
// identifier velsift:sift:NAME. As in velsift's entry, a refusal does not
// come back, so no object with a destructor lives in this frame and our own
// buffers are freed before anything can raise.
#include <stdlib.h>
#include <string.h>

#include <velsift/velsift_sift.h>
#include "arguments/emd_arguments.h"
#include "gateway/emd_mex_arguments.h"
#include "gateway/mex_api.h"
#include "gateway/mex_error.h"
#include "gateway/sift_mex_report.h"
#include "gateway/sift_mex_settings.h"

namespace {

VELSIFT_MEX_NORETURN void refuse(const char *name, const char *message)
{
    raiseMexError("velsift:sift", name, message);
}

// The doubles of host memory that hold one SiftModeReport.
const int kDoublesPerMode = (int)((sizeof(SiftModeReport) + sizeof(double) - 1) / sizeof(double));

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != 2) {
        refuse("argumentCount", "two arguments are needed: velsift_sift(signal, settings)");
    }
    if (nlhs > 2) {
        refuse("outputCount", "at most two outputs: [columns, report] = velsift_sift(signal, settings)");
    }
    const mxArray *signal = prhs[0];
    if (!isRealDoubleArray(signal) || mxGetNumberOfDimensions_700(signal) != 2 ||
        mxGetM(signal) != 1 || mxGetN(signal) < 1) {
        refuse("badSignal", "the signal must be a real double row vector of at least one sample");
    }
    SiftSettings settings;
    SiftMexRefusal refusal;
    if (!readSiftMexSettings(prhs[1], &settings, &refusal)) {
        refuse(refusal.name, refusal.message);
    }
    const size_t samples = mxGetN(signal);
    if (samples > (size_t)maxSignalLength(settings.toModifyBC)) {
        refuse("signalTooLong", "the signal is longer than this end condition takes");
    }
    const int n = (int)samples;
    const int numIMF = settings.numIMF;
    const size_t columnTotal = (size_t)numIMF;

    // The host may raise while it makes its arrays, so they come before any
    // buffer of ours. The modes' entries live in a host matrix of their own:
    // the host reclaims it if it raises while the report is made.
    mxArray *output = mxCreateDoubleMatrix_700(n, numIMF, mxREAL);
    plhs[0] = output;
    SiftModeReport *modes = NULL;
    if (numIMF > 1) {
        modes = (SiftModeReport *)mxGetPr(mxCreateDoubleMatrix_700(kDoublesPerMode, numIMF - 1, mxREAL));
    }
    if (!fitsInSize(samples, sizeof(double)) || !fitsInSize(columnTotal, sizeof(double *)) ||
        !fitsInSize(columnTotal, samples * sizeof(double))) {
        refuse("outOfMemory", "out of memory");
    }
    // runSift leaves the residue in the signal: it works on a copy.
    double *signalCopy = (double *)malloc(samples * sizeof(double));
    if (signalCopy == NULL) {
        refuse("outOfMemory", "out of memory");
    }
    memcpy(signalCopy, mxGetPr(signal), samples * sizeof(double));
    double **columns = (double **)malloc(columnTotal * sizeof(double *));
    if (columns == NULL) {
        free(signalCopy);
        refuse("outOfMemory", "out of memory");
    }
    double *data = mxGetPr(output);
    for (size_t k = 0; k < columnTotal; ++k) {
        columns[k] = data + k * samples;
    }

    SiftReport report = {0, 0, numIMF - 1, modes};
    const int status = runSift(VELSIFT_CALL_GUARD, &settings, n, signalCopy, columns, &report, NULL);
    const int finite = status != 1 ||
                       decompositionIsFinite(samplesAreFinite(mxGetPr(signal), samples), columns,
                                             report.columnsWritten, samples);
    free(columns);
    free(signalCopy);
    if (status < 0) {
        refuse("outOfMemory", "out of memory");
    }
    if (status == 0) {
        // Every setting and the length were checked above: nothing else is refused.
        refuse("internal", "the decomposition refused settings that were checked");
    }
    if (!finite) {
        refuse("overflow", kMagnitudeTooLarge);
    }
    if (nlhs >= 2) {
        plhs[1] = createSiftMexReport(&report, settings.measureModes);
    }
}
