// runHht and its refusals: the checks, the scratch, and each column's method.
#include <stdlib.h>

#include <cmath>

#include <velsift/velsift_hht.h>
#include <velsift/velsift_sift.h>
#include "hht/hht_internal.h"

namespace {

using namespace velsift;

bool isFinite(double v) { return v - v == 0.0; }

// |F| above which DQ's phase is bridged: within 0.045 rad of a crest,
// where an error e of F becomes sqrt(2 e) of phase.
const double kDqBridge = 0.999;

bool needsFft(int method) { return method == VELSIFT_HHT_HILBERT || method == VELSIFT_HHT_NHT; }

bool pointersGiven(double **outputs, int k)
{
    if (!outputs) return true;
    for (int i = 0; i < k; ++i) {
        if (!outputs[i]) return false;
    }
    return true;
}

// The scratch of one call: ten arrays of n doubles, the envelope's and
// the transform's.
struct Scratch {
    double *block = nullptr;
    double *fm, *am, *e, *re, *im, *freq, *phase, *points, *scaled;
    EnvelopeScratch envelope = {};
    bool envelopeMade = false;
    AnalyticPlan *plan = nullptr;

    int make(int n, int method, bool ownTransform)
    {
        block = (double *)malloc((size_t)n * 10 * sizeof(double));
        if (!block) return -1;
        double *p = block;
        fm = p; p += n;
        am = p; p += n;
        e = p; p += n;
        re = p; p += n;
        im = p; p += n;
        freq = p; p += n;
        phase = p; p += n;
        scaled = p; p += n;
        points = p;  // 2 n
        if (method != VELSIFT_HHT_HILBERT) {
            if (createEnvelopeScratch(&envelope, n) != 1) return -1;
            envelopeMade = true;
        }
        if (needsFft(method) && !ownTransform && createAnalyticPlan(&plan, n) != 1) return -1;
        return 1;
    }
    ~Scratch()
    {
        free(block);
        if (envelopeMade) freeEnvelopeScratch(&envelope);
        freeAnalyticPlan(plan);
    }
};

void copyTo(double **outputs, int column, int n, const double *from)
{
    if (!outputs) return;
    for (int j = 0; j < n; ++j) outputs[column][j] = from[j];
}

// The analytic signal of x by the caller's transform or FFTW's.
int analytic(const HhtSettings &s, Scratch &w, int n, const double *x)
{
    if (!s.analytic) {
        analyticSignal(w.plan, x, w.re, w.im);
        return VELSIFT_STATUS_OK;
    }
    const int status = s.analytic(s.analyticContext, n, x, w.re, w.im);
    if (status == VELSIFT_STATUS_OK || status == VELSIFT_STATUS_OUT_OF_MEMORY) return status;
    return VELSIFT_STATUS_REFUSED;
}

// Multiplication by 2^k, exact where the result is normal: by factors of
// at most 2^1000 that move x towards the result, so that none overflows.
struct PowerOfTwo {
    double factors[3];
    int count = 0;

    explicit PowerOfTwo(int k)
    {
        while (k != 0) {
            const int step = k > 1000 ? 1000 : (k < -1000 ? -1000 : k);
            double f = 1.0;
            for (int i = 0; i < (step > 0 ? step : -step); ++i) f = f * (step > 0 ? 2.0 : 0.5);
            factors[count++] = f;
            k -= step;
        }
    }
    double of(double x) const
    {
        for (int i = 0; i < count; ++i) x = x * factors[i];
        return x;
    }
};

// The k with max |c| times 2^k in [1, 2): c so scaled has the bits of c
// in every quotient and product of the methods (only exponents change),
// and none of their squares or spline sums overflows or underflows.
int unitExponent(int n, const double *c)
{
    double m = 0.0;
    for (int j = 0; j < n; ++j) {
        const double v = c[j] < 0.0 ? -c[j] : c[j];
        if (v > m) m = v;
    }
    int k = 0;
    while (m >= 2.0) {
        m = m * 0.5;
        --k;
    }
    while (m < 1.0) {
        m = m * 2.0;
        ++k;
    }
    return k;
}

int oneColumn(const HhtSettings &s, Scratch &w, int n, const double *column, double **amplitude,
              double **phase, double **frequency, int index)
{
    const int k = unitExponent(n, column);
    const PowerOfTwo up(k), down(-k);
    for (int j = 0; j < n; ++j) w.scaled[j] = up.of(column[j]);
    // The largest amplitude that still scales back into the double range.
    const double largest = up.of(1.7976931348623157e308);
    const double *c = w.scaled;
    double *ph = phase ? w.phase : nullptr;
    int status = VELSIFT_STATUS_OK;
    switch (s.method) {
    case VELSIFT_HHT_HILBERT:
        status = analytic(s, w, n, c);
        if (status != VELSIFT_STATUS_OK) return status;
        for (int j = 0; j < n; ++j) w.am[j] = std::sqrt(w.re[j] * w.re[j] + w.im[j] * w.im[j]);
        phaseAndFrequency(n, w.re, w.im, s.sampleRate, false, ph, w.freq);
        break;
    case VELSIFT_HHT_NHT:
        amFmSplit(&w.envelope, s.toModifyBC, s.typeSpline, s.maxRounds, n, c, w.fm, w.am, w.e,
                  w.re, largest);
        status = analytic(s, w, n, w.fm);
        if (status != VELSIFT_STATUS_OK) return status;
        phaseAndFrequency(n, w.re, w.im, s.sampleRate, true, ph, w.freq);
        break;
    case VELSIFT_HHT_DQ:
        amFmSplit(&w.envelope, s.toModifyBC, s.typeSpline, s.maxRounds, n, c, w.fm, w.am, w.e,
                  w.re, largest);
        directQuadrature(n, w.fm, w.im);
        phaseAndFrequency(n, w.fm, w.im, s.sampleRate, true, w.phase, nullptr);
        bridgeNearPeaks(n, w.fm, kDqBridge, w.phase);
        frequencyOfPhase(n, w.phase, s.sampleRate, w.freq);
        break;
    default:
        amFmSplit(&w.envelope, s.toModifyBC, s.typeSpline, s.maxRounds, n, c, w.fm, w.am, w.e,
                  w.re, largest);
        gzcFrequency(n, c, s.sampleRate, w.freq, ph, w.points);
        break;
    }
    for (int j = 0; j < n; ++j) w.am[j] = down.of(w.am[j]);
    // Finite samples near the double range's end may have an amplitude, or
    // a frequency times fs, beyond it.
    for (int j = 0; j < n; ++j) {
        if (!isFinite(w.am[j]) || !isFinite(w.freq[j]) || (ph && !isFinite(ph[j]))) {
            return VELSIFT_STATUS_NOT_FINITE;
        }
    }
    copyTo(amplitude, index, n, w.am);
    copyTo(phase, index, n, w.phase);
    copyTo(frequency, index, n, w.freq);
    return VELSIFT_STATUS_OK;
}

}  // namespace

extern "C" {

void initHhtSettings(HhtSettings *settings)
{
    if (!settings) return;
    settings->method = VELSIFT_HHT_HILBERT;
    settings->sampleRate = 1.0;
    settings->toModifyBC = VELSIFT_BC_MIRROR;
    settings->typeSpline = VELSIFT_SPLINE_NOT_A_KNOT;
    settings->maxRounds = 10;
    settings->analytic = nullptr;
    settings->analyticContext = nullptr;
}

int velsiftHhtHasFft(void) { return haveFft(); }

void hhtOneSided(int n, double *re, double *im)
{
    oneSidedWeights(n, re, im, 1);
}

const char *hhtRefusal(int32_t callGuard, const HhtSettings *s, int numColumns,
                       int signalLength, const double *const *columns)
{
    if (callGuard != VELSIFT_CALL_GUARD) return "wrong call guard";
    if (!s || !columns) return "a NULL settings or columns";
    if (s->method < VELSIFT_HHT_HILBERT || s->method > VELSIFT_HHT_GZC) {
        return "unknown method (1 hilbert, 2 nht, 3 dq, 4 gzc)";
    }
    if (needsFft(s->method) && !haveFft() && !s->analytic) {
        return "the hilbert and nht methods need FFTW, which this build of velsift lacks "
               "(dq and gzc need none)";
    }
    if (!(s->sampleRate > 0.0) || !isFinite(s->sampleRate)) {
        return "the sample rate must be finite and above 0";
    }
    if (s->toModifyBC < VELSIFT_BC_NONE || s->toModifyBC > VELSIFT_BC_MIRROR) {
        return "unknown end condition";
    }
    if (s->typeSpline < VELSIFT_SPLINE_CLAMPED || s->typeSpline > VELSIFT_SPLINE_PCHIP) {
        return "unknown spline kind";
    }
    if (s->maxRounds < 1 || s->maxRounds > VELSIFT_HHT_MAX_ROUNDS) {
        return "the rounds of the split must be 1 to 100";
    }
    if (numColumns < 1) return "no column";
    if (signalLength < 3) return "a column needs at least 3 samples";
    if (signalLength > maxSignalLength(s->toModifyBC)) return "the columns are too long";
    for (int k = 0; k < numColumns; ++k) {
        const double *c = columns[k];
        if (!c) return "a NULL column";
        bool varies = false;
        for (int j = 0; j < signalLength; ++j) {
            if (!isFinite(c[j])) return "a sample is not finite";
            if (c[j] != c[0]) varies = true;
        }
        if (!varies) return "a column is constant";
    }
    return nullptr;
}

int runHht(int32_t callGuard, const HhtSettings *settings, int numColumns, int signalLength,
           const double *const *columns, double **amplitude, double **phase,
           double **frequency)
{
    if (hhtRefusal(callGuard, settings, numColumns, signalLength, columns)) {
        return VELSIFT_STATUS_REFUSED;
    }
    if (!pointersGiven(amplitude, numColumns) || !pointersGiven(phase, numColumns) ||
        !pointersGiven(frequency, numColumns)) {
        return VELSIFT_STATUS_REFUSED;
    }
    // Nothing escapes the C API: the planner's lock is the one thing that
    // could throw.
    try {
        Scratch work;
        if (work.make(signalLength, settings->method, settings->analytic != nullptr) != 1) {
            return VELSIFT_STATUS_OUT_OF_MEMORY;
        }
        for (int k = 0; k < numColumns; ++k) {
            const int status = oneColumn(*settings, work, signalLength, columns[k], amplitude,
                                         phase, frequency, k);
            if (status != VELSIFT_STATUS_OK) return status;
        }
    } catch (...) {
        return VELSIFT_STATUS_OUT_OF_MEMORY;
    }
    return VELSIFT_STATUS_OK;
}

}  // extern "C"
