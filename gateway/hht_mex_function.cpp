// The MEX entry of velsift_hht_mex, the engine of velsift_hht.m:
// [amplitude, frequency] = velsift_hht_mex(imf, fs, method, endCondition, interpolation).
//
// runHht on the N x K columns of imf. hilbert and nht take their Fourier
// transform from the host's own fft and ifft (the modules link no FFTW),
// called with the trap so that an error of the host's comes back here
// instead of jumping over runHht's frames. Every refusal carries the
// identifier velsift:hht:NAME. As in velsift's entry, a refusal does not
// come back, so no object with a destructor lives in this frame, and every
// host array is made before runHht runs.
#include <stdlib.h>
#include <string.h>

#include <velsift/velsift_hht.h>
#include <velsift/velsift_sift.h>
#include "gateway/emd_mex_arguments.h"
#include "gateway/mex_api.h"
#include "gateway/mex_error.h"

namespace {

VELSIFT_MEX_NORETURN void refuse(const char *name, const char *message)
{
    raiseMexError("velsift:hht", name, message);
}

// The host's transform: the input column and the one-sided spectrum live in
// host arrays made before runHht, which the two host calls read.
struct HostTransform {
    mxArray *column;    // N x 1 real
    mxArray *spectrum;  // N x 1 complex
    int hostFailed;     // a host call failed or gave something that is no transform
};

// The vector y of a host call: double, not sparse, n elements; its real and
// imaginary parts (zeros where the host narrowed it to real) into re, im.
bool takeHostVector(mxArray *y, int n, double *re, double *im)
{
    if (y == NULL || !mxIsDouble(y) || mxIsSparse(y) || mxGetNumberOfElements(y) != (size_t)n) {
        return false;
    }
    const double *yr = mxGetPr(y);
    const double *yi = mxIsComplex(y) ? mxGetPi(y) : NULL;
    for (int j = 0; j < n; ++j) {
        re[j] = yr[j];
        im[j] = yi != NULL ? yi[j] : 0.0;
    }
    return true;
}

bool callHost(const char *name, mxArray *x, int n, double *re, double *im)
{
    mxArray *y = NULL;
    mxArray *in[1] = {x};
    if (mexCallMATLABWithTrap(1, &y, 1, in, name) != NULL) return false;
    const bool taken = takeHostVector(y, n, re, im);
    if (y != NULL) mxDestroyArray(y);
    return taken;
}

// HhtAnalyticSignal by the host: fft, hilbert's one-sided weights, ifft.
int hostAnalytic(void *context, int n, const double *x, double *re, double *im)
{
    HostTransform *t = (HostTransform *)context;
    memcpy(mxGetPr(t->column), x, (size_t)n * sizeof(double));
    double *sr = mxGetPr(t->spectrum);
    double *si = mxGetPi(t->spectrum);
    if (!callHost("fft", t->column, n, sr, si)) {
        t->hostFailed = 1;
        return VELSIFT_STATUS_REFUSED;
    }
    hhtOneSided(n, sr, si);
    if (!callHost("ifft", t->spectrum, n, re, im)) {
        t->hostFailed = 1;
        return VELSIFT_STATUS_REFUSED;
    }
    return VELSIFT_STATUS_OK;
}

bool isFiniteSample(double v) { return v - v == 0.0; }

// A real double scalar that is a whole number in [low, high].
bool readCode(const mxArray *array, int low, int high, int *code)
{
    if (!isRealDoubleArray(array) || mxGetNumberOfElements(array) != 1) return false;
    const double v = mxGetScalar(array);
    if (!(v >= low && v <= high) || v != (double)(int)v) return false;
    *code = (int)v;
    return true;
}

// The refusals of the columns, before any array is made.
void checkColumns(const double *data, size_t n, size_t k)
{
    for (size_t i = 0; i < k; ++i) {
        const double *c = data + i * n;
        bool varies = false;
        for (size_t j = 0; j < n; ++j) {
            if (!isFiniteSample(c[j])) refuse("notFinite", "the IMFs hold a NaN or Inf");
            if (c[j] != c[0]) varies = true;
        }
        if (!varies) {
            refuse("constantColumn", "an IMF is constant: it has no frequency");
        }
    }
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nrhs != 5) {
        refuse("argumentCount", "five arguments are needed: "
                                "velsift_hht_mex(imf, fs, method, endCondition, interpolation)");
    }
    if (nlhs > 2) {
        refuse("outputCount", "at most two outputs: [amplitude, frequency] = velsift_hht_mex(...)");
    }
    const mxArray *imf = prhs[0];
    if (!isRealDoubleArray(imf) || mxGetNumberOfDimensions_700(imf) != 2 || mxGetN(imf) < 1) {
        refuse("badImf", "the IMFs must be a real double N x K matrix, one IMF a column");
    }
    HhtSettings settings;
    initHhtSettings(&settings);
    if (!isRealDoubleArray(prhs[1]) || mxGetNumberOfElements(prhs[1]) != 1 ||
        !(mxGetScalar(prhs[1]) > 0.0) || !isFiniteSample(mxGetScalar(prhs[1]))) {
        refuse("badSampleRate", "the sample rate must be a finite number above 0");
    }
    settings.sampleRate = mxGetScalar(prhs[1]);
    if (!readCode(prhs[2], VELSIFT_HHT_HILBERT, VELSIFT_HHT_GZC, &settings.method)) {
        refuse("badMethod", "the method must be 1 (hilbert), 2 (nht), 3 (dq) or 4 (gzc)");
    }
    if (!readCode(prhs[3], 0, 2, &settings.toModifyBC)) {
        refuse("badEndCondition", "the end condition must be 0 (none), 1 (extrapolation) or 2 (mirror)");
    }
    if (!readCode(prhs[4], 1, 4, &settings.typeSpline)) {
        refuse("badInterpolation",
               "the interpolation must be 1 (clamped), 2 (not-a-knot), 3 (natural) or 4 (pchip)");
    }
    const size_t samples = mxGetM(imf);
    const size_t count = mxGetN(imf);
    if (samples < 3) refuse("tooShort", "an IMF needs at least 3 samples");
    if (samples > (size_t)maxSignalLength(settings.toModifyBC)) {
        refuse("tooLong", "the IMFs are longer than this end condition takes");
    }
    // The pointer table's three pointers an IMF must fit in an int's rows.
    if (count > (size_t)(2147483647 / 3)) refuse("tooManyImfs", "too many IMFs");
    checkColumns(mxGetPr(imf), samples, count);
    const int n = (int)samples;
    const int k = (int)count;

    // The host may raise while it makes its arrays, so they come before any
    // buffer of ours; the pointer tables live in host memory too.
    mxArray *amplitude = mxCreateDoubleMatrix_700(n, k, mxREAL);
    mxArray *frequency = mxCreateDoubleMatrix_700(n, k, mxREAL);
    plhs[0] = amplitude;
    if (nlhs >= 2) plhs[1] = frequency;
    if (!fitsInSize(count * 3, sizeof(double *))) refuse("outOfMemory", "out of memory");
    double **tables = (double **)mxGetPr(mxCreateDoubleMatrix_700(
        (int)((3 * count * sizeof(double *) + sizeof(double) - 1) / sizeof(double)), 1, mxREAL));
    HostTransform transform = {NULL, NULL, 0};
    if (settings.method == VELSIFT_HHT_HILBERT || settings.method == VELSIFT_HHT_NHT) {
        transform.column = mxCreateDoubleMatrix_700(n, 1, mxREAL);
        transform.spectrum = mxCreateDoubleMatrix_700(n, 1, mxCOMPLEX);
        settings.analytic = hostAnalytic;
        settings.analyticContext = &transform;
    }
    const double **columns = (const double **)tables;
    double **amplitudes = tables + count;
    double **frequencies = tables + 2 * count;
    for (size_t i = 0; i < count; ++i) {
        columns[i] = mxGetPr(imf) + i * samples;
        amplitudes[i] = mxGetPr(amplitude) + i * samples;
        frequencies[i] = mxGetPr(frequency) + i * samples;
    }

    const int status = runHht(VELSIFT_CALL_GUARD, &settings, k, n, columns, amplitudes, NULL,
                              frequencies);
    if (status < 0 && status != VELSIFT_STATUS_NOT_FINITE) {
        refuse("outOfMemory", "out of memory");
    }
    if (status == VELSIFT_STATUS_NOT_FINITE) {
        refuse("overflow", "an amplitude or frequency is not finite: the IMFs or the sample rate are too near the end of the double range");
    }
    if (status == 0 && transform.hostFailed) {
        refuse("hostFft", "the host's fft or ifft failed or gave no transform of the IMF's length");
    }
    if (status == 0) {
        // Every setting and sample was checked above: nothing else is refused.
        refuse("internal", "the Hilbert-Huang analysis refused arguments that were checked");
    }
}
