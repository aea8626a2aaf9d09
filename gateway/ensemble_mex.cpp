// The shared body of velsift_eemd and velsift_ceemdan.
//
// A refusal (mexErrMsgIdAndTxt) does not come back (the host leaves by longjmp or by an
// exception), so as in velsift's entry no object with a destructor lives in
// this frame and our own buffers are freed before any error is raised.
#include "gateway/ensemble_mex.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velsift/velsift_ensemble.h>
#include "arguments/emd_arguments.h"
#include "arguments/ensemble_arguments.h"
#include "gateway/emd_mex_arguments.h"
#include "gateway/host_interrupt.h"
#include "gateway/mex_error.h"
#include "gateway/sift_mex_settings.h"

namespace {

// What the argument checks need of one host array, read only where it is a
// real double array with elements.
EnsembleArgument readArgument(const mxArray *const prhs[], int nrhs, int position)
{
    EnsembleArgument a = {0, 0, 0, 0.0, 2, 0, 0, NULL};
    if (position >= nrhs) {
        return a;
    }
    const mxArray *array = prhs[position];
    a.present = 1;
    a.isRealDouble = isRealDoubleArray(array);
    a.isLogical = mxIsLogical(array);
    a.dimensions = mxGetNumberOfDimensions_700(array);
    a.rows = mxGetM(array);
    a.columns = mxGetN(array);
    if (a.isRealDouble && a.rows > 0 && a.columns > 0) {
        a.data = mxGetPr(array);
    }
    if (a.isLogical && a.rows > 0 && a.columns > 0) {
        a.firstValue = mxGetScalar(array);
    }
    return a;
}

// The E x N matrix of the host, member after member as the ensemble reads it.
void copyMembers(const double *matrix, size_t members, size_t n, double *noise)
{
    for (size_t i = 0; i < members; ++i) {
        for (size_t j = 0; j < n; ++j) {
            noise[i * n + j] = matrix[j * members + i];
        }
    }
}

// The mnemonic of the error identifier of a refusal (the part after
// "velsift:eemd:"), for each message of ensemble_arguments.h and of
// velsift's five arguments; NULL for any other text.
const char *ensembleRefusalName(const char *message)
{
    static const struct {
        const char *const *message;
        const char *name;
    } kNames[] = {
        {&kMessageEnsembleArgumentCount, "argumentCount"},
        {&kMessageSignalFinite, "nonFiniteSignal"},
        {&kMessageNoiseStrength, "badNoiseStrength"},
        {&kMessageEnsemble, "badEnsemble"},
        {&kMessageEnsembleColumns, "noiseColumns"},
        {&kMessageEnsembleFinite, "nonFiniteNoise"},
        {&kMessageSeed, "badSeed"},
        {&kMessageSeedWithNoise, "seedWithNoise"},
        {&kMessageThreads, "badNumThreads"},
        {&kMessagePairs, "badPairs"},
        {&kMessagePairsWithNoise, "pairsWithNoise"},
        {&kMessagePairsOdd, "pairsOddEnsemble"},
        {&kMessageOverflowEemd, "overflow"},
        {&kMessageOverflowCeemdan, "overflow"},
        {&kMessageOverflowCeemdanNoise, "overflow"},
        {&kMessageInterrupted, "interrupted"},
        {&kMessageEnsembleInternal, "internal"},
    };
    for (const auto &entry : kNames) {
        if (message == *entry.message) {
            return entry.name;
        }
    }
    return emdRefusalName(message);
}

// The first part of every identifier the entry raises.
const char *componentOf(EnsembleMethod method)
{
    return (method == kEnsembleMethodCeemdan) ? "velsift:ceemdan" : "velsift:eemd";
}

// Every refusal carries its identifier: the entry's component and the mnemonic.
VELSIFT_MEX_NORETURN void refuse(EnsembleMethod method, const char *message)
{
    raiseMexError(componentOf(method), ensembleRefusalName(message), message);
}

// The index of the first sample that is NaN or infinite, or n when there is none.
size_t firstNonFinite(const double *samples, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!isfinite(samples[i])) {
            return i;
        }
    }
    return n;
}

// The signal's refusal, naming the first sample that is not finite (1-based, as the user counts).
VELSIFT_MEX_NORETURN void refuseSignal(EnsembleMethod method, size_t index, double value)
{
    char text[256];
    const char *what = isnan(value) ? "NaN" : (value > 0 ? "Inf" : "-Inf");
    snprintf(text, sizeof text, "%s Sample %llu is %s.", kMessageSignalFinite,
             (unsigned long long)index + 1, what);
    raiseMexError(componentOf(method), ensembleRefusalName(kMessageSignalFinite), text);
}

// The overflow refusal of a finite input: what overflowed and the safe
// range of velsift_ensemble.h, with the user's value of its bound.
// hostNoise is the host's E x N matrix, or NULL for generated noise.
VELSIFT_MEX_NORETURN void refuseOverflow(EnsembleMethod method, const double *signal, size_t n,
                                         double strength, const double *hostNoise,
                                         size_t noiseValues)
{
    char text[512];
    const char *format = ensembleOverflowText(method == kEnsembleMethodCeemdan, signal, n,
                                              strength, hostNoise, noiseValues, text,
                                              sizeof text);
    raiseMexError(componentOf(method), ensembleRefusalName(format), text);
}

// 1 when the struct has a field of this name.
int hasField(const mxArray *array, const char *name)
{
    const int count = mxGetNumberOfFields(array);
    for (int f = 0; f < count; ++f) {
        const char *field = mxGetFieldNameByNumber(array, f);
        if (field != NULL && strcmp(field, name) == 0) {
            return 1;
        }
    }
    return 0;
}

// The members' record from the 11th argument, a struct of velsift_sift's
// fields over the positional arguments: what the struct leaves out keeps
// the end condition, spline, numIMF, numIteration and autoIMF of the first
// five and the ensembles' own rules (fixed passes, no decomposition-level
// rule). The positional numIMF alone decides the columns. Returns 0 when
// there is no such argument or it is [].
int readMemberSettings(EnsembleMethod method, const mxArray *const prhs[], int nrhs,
                       const EmdCallPlan &emd, SiftSettings *sift)
{
    if (nrhs <= kEnsembleSettingsPosition) {
        return 0;
    }
    const mxArray *array = prhs[kEnsembleSettingsPosition];
    if (isRealDoubleArray(array) && mxGetNumberOfElements(array) == 0) {
        return 0;
    }
    if (!mxIsStruct(array) || mxGetNumberOfElements(array) != 1) {
        raiseMexError(componentOf(method), "badSettings",
                      "settings (argument 11) must be [] or a 1 x 1 struct of velsift_sift's fields, "
                      "as in struct('StopRule', 'cauchy')");
    }
    if (hasField(array, "MaxNumIMF") || hasField(array, "AutoIMF")) {
        raiseMexError(componentOf(method), "settingsNumIMF",
                      "settings fields 'MaxNumIMF' and 'AutoIMF' are not taken here: numIMF "
                      "(argument 4) gives the columns, 0 for the automatic count");
    }
    SiftSettings base;
    initSiftSettings(&base);
    base.toModifyBC = emd.toModifyBC;
    base.typeSpline = emd.typeSpline;
    base.numIMF = emd.numIMF;
    base.autoIMF = emd.autoIMF;
    base.numIteration = emd.numIteration;
    base.stopRule = VELSIFT_STOP_FIXED;
    base.maxNumExtrema = -1;
    base.maxEnergyRatio = 0.0;
    base.measureModes = 0;
    SiftMexRefusal refusal;
    if (!readSiftMexSettingsOver(array, &base, sift, &refusal)) {
        raiseMexError(componentOf(method), refusal.name, refusal.message);
    }
    // An end condition of the struct has its own longest signal.
    if ((size_t)emd.signalLength > (size_t)maxSignalLength(sift->toModifyBC)) {
        refuse(method, kMessageTooLong);
    }
    return 1;
}

// The library calls this on the calling thread (the only one that may talk
// to the host) about every 50 ms; a pending Ctrl-C asks it to stop.
int stopOnHostInterrupt(void *context, long long done, long long total)
{
    (void)context;
    (void)done;
    (void)total;
    return hostInterruptRequested();
}

}  // namespace

extern "C" void ensembleMexFunction(EnsembleMethod method, int nlhs, mxArray *plhs[], int nrhs,
                                    const mxArray *prhs[])
{
    (void)nlhs;  // the matrix goes to plhs[0] however many outputs were asked for

    if (nrhs < kEnsembleFewestArguments || nrhs > kEnsembleMostArguments) {
        refuse(method, kMessageEnsembleArgumentCount);
    }
    EmdCallPlan emd;
    const char *message = planEmdHostCall(prhs, &emd);
    if (message != NULL) {
        refuse(method, message);
    }

    EnsembleArgumentValues values;
    values.noiseStrength = readArgument(prhs, nrhs, 5);
    values.ensemble = readArgument(prhs, nrhs, 6);
    values.seed = readArgument(prhs, nrhs, 7);
    values.numThreads = readArgument(prhs, nrhs, 8);
    values.pairs = readArgument(prhs, nrhs, 9);
    values.signalLength = (size_t)emd.signalLength;
    EnsembleCallPlan ensemble;
    message = planEnsembleCall(&values, &ensemble);
    if (message != NULL) {
        refuse(method, message);
    }
    SiftSettings sift;
    const int hasSift = readMemberSettings(method, prhs, nrhs, emd, &sift);

    // The host may raise an error while creating the matrix, so it is made
    // before any buffer of ours exists.
    const int n = emd.signalLength;
    const int numIMF = emd.numIMF;
    mxArray *output = mxCreateDoubleMatrix_700(n, numIMF, mxREAL);
    plhs[0] = output;
    // std(signal) scales the noise: a NaN or an infinity would spread over
    // every member (0 x NaN is NaN even at strength 0), so it is refused.
    // The samples are read only now, as every call reads them: once the
    // host holds the result (which it reclaims on the error).
    const double *signalData = n > 0 ? mxGetPr(prhs[0]) : NULL;
    const size_t bad = firstNonFinite(signalData, (size_t)n);
    if (bad < (size_t)n) {
        refuseSignal(method, bad, signalData[bad]);
    }
    if (n == 0 || numIMF == 0) {
        // Nothing to decompose: the empty N x numIMF matrix is the answer.
        if (emd.printNotice) {
            mexPrintf("%s", kNoticeAutomaticCount);
        }
        return;
    }

    const size_t samples = (size_t)n;
    const size_t columnTotal = (size_t)numIMF;
    const size_t members = (size_t)ensemble.ensembleSize;
    if (!fitsInSize(columnTotal, sizeof(double *)) ||
        (ensemble.suppliedNoise != NULL &&
         (!fitsInSize(members, samples) || !fitsInSize(members * samples, sizeof(double))))) {
        refuse(method, kMessageOutOfMemory);
    }
    double **columns = (double **)malloc(columnTotal * sizeof(double *));
    if (columns == NULL) {
        refuse(method, kMessageOutOfMemory);
    }
    double *data = mxGetPr(output);
    for (size_t k = 0; k < columnTotal; ++k) {
        columns[k] = data + k * samples;
    }
    double *noise = NULL;
    if (ensemble.suppliedNoise != NULL) {
        noise = (double *)malloc(members * samples * sizeof(double));
        if (noise == NULL) {
            free(columns);
            refuse(method, kMessageOutOfMemory);
        }
        copyMembers(ensemble.suppliedNoise, members, samples, noise);
    }

    EnsembleSettings settings;
    initEnsembleSettings(&settings);
    settings.toModifyBC = emd.toModifyBC;
    settings.typeSpline = emd.typeSpline;
    settings.numIMF = numIMF;
    settings.numIteration = emd.numIteration;
    settings.autoIMF = emd.autoIMF;
    settings.noiseStrength = ensemble.noiseStrength;
    settings.ensembleSize = ensemble.ensembleSize;
    settings.seed = ensemble.seed;
    settings.noise = noise;
    settings.numThreads = ensemble.numThreads;
    settings.pairs = ensemble.pairs;
    // Nothing is reported; the callback is only the way to stop on Ctrl-C.
    settings.progress = stopOnHostInterrupt;
    settings.progressContext = NULL;
    settings.sift = hasSift ? &sift : NULL;

    if (emd.printNotice) {
        mexPrintf("%s", kNoticeAutomaticCount);
    }
    const double *signal = mxGetPr(prhs[0]);
    const int status = (method == kEnsembleMethodCeemdan)
                           ? runCeemdan(VELSIFT_CALL_GUARD, &settings, n, signal, columns)
                           : runEemd(VELSIFT_CALL_GUARD, &settings, n, signal, columns);
    // Every column is written, the residue in the last one.
    // The signal is finite (refused above otherwise), so every value must be.
    const int finite = status != VELSIFT_STATUS_NOT_FINITE &&
                       (status != 1 || decompositionIsFinite(1, columns, numIMF, samples));
    free(noise);
    free(columns);
    if (status == VELSIFT_STATUS_CANCELLED) {
        refuse(method, kMessageInterrupted);
    }
    if (status < 0 && status != VELSIFT_STATUS_NOT_FINITE) {
        refuse(method, kMessageOutOfMemory);
    }
    if (status == 0) {
        refuse(method, kMessageEnsembleInternal);
    }
    if (!finite) {
        refuseOverflow(method, signal, samples, ensemble.noiseStrength, ensemble.suppliedNoise,
                       ensemble.suppliedNoise != NULL ? members * samples : 0);
    }
}
