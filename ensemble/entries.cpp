// The C entries of velsift_ensemble.h: the checks, then a method.
//
// Peak memory, in doubles, with T threads (at most E), K columns, N samples
// and W about 7 N for one workspace (knotBoundWorkspaceBytes / 8):
//   EEMD:    T (N + W + P N) (each worker's input, workspace and pool of
//            P = 9 columns, 3 for N >= 2^20, column_run.h); the output
//            columns hold the sums.
//   CEEMDAN: E N (each member's running noise residue, for K >= 3)
//            + S N (a ring of S slots, member_run.h) + A N (noise modes
//            made ahead) + T (3N + W) + 2 N (r_{k-1} and r_k); a bit per
//            member marks the members whose noise ran out of extrema. With runSift's members, K N more per
//            thread that has to redo a noise decomposition (ceemdan.cpp), made
//            when first needed, and one spare.
// eemdBytes and ceemdanBytes add the bookkeeping to the byte (eemdPeakBytes
// and ceemdanPeakBytes, beside the code that allocates).
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <new>
#include <system_error>

#include <velsift/velsift.h>
#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_sift.h>
#include "ensemble/call.h"
#include "core/sift/stop_measures.h"
#include "ensemble/decomposition.h"

namespace velsift {
namespace {

// The checks of the settings and the length alone, which the size calls
// make too.
bool settingsServe(const EnsembleSettings *s, int n)
{
    if (s == nullptr || n < 0) {
        return false;
    }
    if (s->sift != nullptr) {
        // runSift's own checks, for any length it serves; then this one.
        if (siftBytes(s->sift, 1) < 0 || (n > 0 && siftBytes(s->sift, n) < 0)) {
            return false;
        }
    } else if (s->toModifyBC < VELSIFT_BC_NONE || s->toModifyBC > VELSIFT_BC_MIRROR ||
               s->typeSpline < VELSIFT_SPLINE_CLAMPED || s->typeSpline > VELSIFT_SPLINE_NATURAL ||
               s->numIMF < 1 || s->numIteration < 1 || n > maxSignalLength(s->toModifyBC)) {
        return false;
    }
    if (s->ensembleSize < 1 || !(s->noiseStrength >= 0.0) || !std::isfinite(s->noiseStrength)) {
        return false;
    }
    if (s->pairs != 0 && ((s->ensembleSize & 1) != 0 || s->noise != nullptr)) {
        return false;
    }
    return true;
}

// K: the record's numIMF with one.
int columnCount(const EnsembleSettings *s)
{
    return s->sift != nullptr ? s->sift->numIMF : s->numIMF;
}

// The checks of both calls. Returns 1 to run, 0 to refuse.
int checkCall(int32_t callGuard, const EnsembleSettings *s, int n, const double *signal,
              double **imfColumns)
{
    if (callGuard != VELSIFT_CALL_GUARD || !settingsServe(s, n)) {
        return 0;
    }
    if (n == 0) {
        return 1;
    }
    if (signal == nullptr || imfColumns == nullptr) {
        return 0;
    }
    for (int k = 0; k < columnCount(s); ++k) {
        if (imfColumns[k] == nullptr) {
            return 0;
        }
    }
    // One NaN would make std(x), and with it every member, NaN.
    for (int k = 0; k < n; ++k) {
        if (!std::isfinite(signal[k])) {
            return 0;
        }
    }
    if (s->noise != nullptr) {
        const size_t count = (size_t)s->ensembleSize * (size_t)n;
        for (size_t k = 0; k < count; ++k) {
            if (!std::isfinite(s->noise[k])) {
                return 0;
            }
        }
    }
    return 1;
}

Call makeCall(const EnsembleSettings *s, int n)
{
    Call c;
    c.sifted = s->sift != nullptr;
    c.ratio = 0.0;
    if (c.sifted) {
        c.sift = *s->sift;
        c.sift.measureModes = 0;
        c.bc = c.sift.toModifyBC;
        c.spline = c.sift.typeSpline;
        c.columns = c.sift.numIMF;
        c.passes = c.sift.numIteration;
        c.autoIMF = c.sift.autoIMF;
        if (c.sift.maxEnergyRatio > 0.0) {
            c.ratio = tenToThe(c.sift.maxEnergyRatio / 10.0);
        }
    } else {
        initSiftSettings(&c.sift);
        c.bc = s->toModifyBC;
        c.spline = s->typeSpline;
        c.columns = s->numIMF;
        c.passes = s->numIteration;
        c.autoIMF = s->autoIMF;
    }
    c.n = n;
    c.members = s->ensembleSize;
    c.strength = s->noiseStrength;
    c.seed = s->seed;
    c.noise = s->noise;
    c.pairs = s->pairs;
    c.progress = s->progress;
    c.progressContext = s->progressContext;
    return c;
}

// Runs one method behind the C API: refusals first, no exception out.
template <int (*Method)(const Call &, const EnsembleSettings *, const double *, double **)>
int runMethod(int32_t callGuard, const EnsembleSettings *s, int n, const double *signal,
              double **imfColumns)
{
    if (checkCall(callGuard, s, n, signal, imfColumns) != 1) {
        return 0;
    }
    if (n == 0) {
        return 1;
    }
    try {
        return Method(makeCall(s, n), s, signal, imfColumns);
    } catch (const std::bad_alloc &) {
        return -1;
    } catch (const std::system_error &) {
        return -1;
    }
}

template <long long (*Peak)(const EnsembleSettings *, const Call &)>
long long peakBytes(const EnsembleSettings *s, int n)
{
    if (!settingsServe(s, n)) {
        return -1;
    }
    return n == 0 ? 0 : Peak(s, makeCall(s, n));
}

}  // namespace
}  // namespace velsift

void initEnsembleSettings(EnsembleSettings *settings)
{
    if (settings == NULL) {
        return;
    }
    settings->toModifyBC = VELSIFT_BC_MIRROR;
    settings->typeSpline = VELSIFT_SPLINE_NOT_A_KNOT;
    settings->numIMF = 1;
    settings->numIteration = 10;
    settings->autoIMF = 0;
    settings->noiseStrength = 0.2;
    settings->ensembleSize = 100;
    settings->seed = 0;
    settings->noise = NULL;
    settings->pairs = 0;
    settings->numThreads = 0;
    settings->progress = NULL;
    settings->progressContext = NULL;
    settings->sift = NULL;
}

int runEemd(int32_t callGuard, const EnsembleSettings *settings, int signalLength,
            const double *signal, double **imfColumns)
{
    return velsift::runMethod<velsift::eemd>(callGuard, settings, signalLength, signal,
                                             imfColumns);
}

int runCeemdan(int32_t callGuard, const EnsembleSettings *settings, int signalLength,
               const double *signal, double **imfColumns)
{
    return velsift::runMethod<velsift::ceemdan>(callGuard, settings, signalLength, signal,
                                                imfColumns);
}

long long eemdBytes(const EnsembleSettings *settings, int signalLength)
{
    return velsift::peakBytes<velsift::eemdPeakBytes>(settings, signalLength);
}

long long ceemdanBytes(const EnsembleSettings *settings, int signalLength)
{
    return velsift::peakBytes<velsift::ceemdanPeakBytes>(settings, signalLength);
}
