/*
 * Validates the extra arguments of an ensemble call and words the message for a result that
 * overflowed. planEnsembleCall works through the arguments in a fixed order, and a refusal is the
 * pointer to a constant message while NULL means accepted. Whether the ensemble argument held a
 * count or a noise matrix is settled early, because the later checks of seed and pairs depend on
 * it. ensembleOverflowText is separate: it recomputes the bound from the call's own data after a
 * decomposition has failed. Nothing here keeps state between calls.
 */
#include "arguments/ensemble_arguments.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>

#include <cmath>

#include <velsift/velsift_ensemble.h>
#include "arguments/emd_arguments.h"

// The thread cap in the message is the library's own, spelled out by the preprocessor.
#define VELSIFT_DECIMAL(x) #x
// The extra level makes the preprocessor expand x before # turns it into text; using
// VELSIFT_DECIMAL directly would put the macro's name in the message instead of its value.
#define VELSIFT_DECIMAL_OF(x) VELSIFT_DECIMAL(x)

const char *const kMessageEnsembleArgumentCount = "ERROR : number of arguments should be 7 to 11";
const char *const kMessageSignalFinite =
    "ERROR : signal must be finite (no NaN or Inf) for an ensemble: the noise is scaled by its "
    "standard deviation.";
const char *const kMessageNoiseStrength =
    "ERROR : noiseStrength must be a real double scalar, finite and at least 0.";
const char *const kMessageEnsemble =
    "ERROR : ensemble must be a whole number from 1 to 2147483647, or an E x N real double "
    "matrix of noise with one row per member.";
const char *const kMessageEnsembleColumns =
    "ERROR : ensemble noise must have N columns, one per sample of the signal.";
const char *const kMessageEnsembleFinite = "ERROR : ensemble noise must be finite (no NaN or Inf).";
const char *const kMessageSeed =
    "ERROR : seed must be a whole number from 0 to 9007199254740992 (2^53), or [].";
const char *const kMessageSeedWithNoise =
    "ERROR : seed must be absent or [] when ensemble holds the noise.";
const char *const kMessageThreads =
    "ERROR : numThreads must be a whole number from 0 to " VELSIFT_DECIMAL_OF(VELSIFT_MAX_THREADS)
    " (0 for all cores), or [].";
const char *const kMessagePairs =
    "ERROR : pairs must be true or false (a logical scalar, or a real double scalar 0 or 1), or [].";
const char *const kMessagePairsWithNoise =
    "ERROR : pairs must be false or [] when ensemble holds the noise.";
const char *const kMessagePairsOdd =
    "ERROR : pairs needs an even ensemble: the members come in pairs of opposite noise.";
// ensembleOverflowText passes this text to snprintf as the format with one string argument, so it
// must keep exactly one %s, and a literal percent sign would have to be doubled.
const char *const kMessageOverflowEemd =
    "ERROR : ensemble result not finite: the decomposition of a member's signal + noise (or "
    "the mean over the members) overflowed. EEMD is safe while max|signal| * (1 + 1.5 * "
    "noiseStrength * max|noise|) < 1e200, with max|noise| < 9 for generated noise; here it is %s.";
const char *const kMessageOverflowCeemdan =
    "ERROR : ensemble result not finite: the decomposition of a stage's residue + scaled noise "
    "(or a mean over the members) overflowed. CEEMDAN is safe while max|noise| < 1e200 and "
    "max|signal| * (1 + 1.5 * noiseStrength * max(sqrt(N), max|noise|)) < 1e200, with "
    "max|noise| < 9 for generated noise; here the second is %s.";
const char *const kMessageOverflowCeemdanNoise =
    "ERROR : ensemble result not finite: the decomposition of the supplied noise overflowed. "
    "CEEMDAN is safe while max|noise| < 1e200 and max|signal| * (1 + 1.5 * noiseStrength * "
    "max(sqrt(N), max|noise|)) < 1e200; here max|noise| is %s.";
const char *const kMessageInterrupted =
    "ERROR : interrupted: Ctrl-C stopped the ensemble before its end, so there is no result.";
const char *const kMessageEnsembleInternal =
    "ERROR : internal error: the ensemble refused a call that passed every check.";

const double kEnsembleLargestSeed = 9007199254740992.0;

namespace {

// One zero dimension is enough, so a 0 x 5 double array counts as empty too, while an empty
// logical array does not.
bool isEmptyDouble(const EnsembleArgument &a)
{
    return a.isRealDouble && (a.rows == 0 || a.columns == 0);
}

// Left out, or [] for its default.
bool takesDefault(const EnsembleArgument &a)
{
    return !a.present || isEmptyDouble(a);
}

// The callers test this first and rely on short-circuit evaluation, since it is what makes reading
// data[0] valid.
bool isScalar(const EnsembleArgument &a)
{
    return a.isRealDouble && a.dimensions == 2 && a.rows == 1 && a.columns == 1;
}

// A whole number from `lowest` to `highest` (NaN fails every comparison).
bool isWholeIn(double value, double lowest, double highest)
{
    // The range tests also turn away infinities before fmod, and they keep the callers' later
    // casts to integer types within range.
    return value >= lowest && value <= highest && fmod(value, 1.0) == 0.0;
}

const char *checkNoise(const EnsembleArgument &a, size_t n)
{
    // The row count becomes the int ensembleSize, so it is bounded here before the cast. The shape
    // is settled before any sample is read.
    if (a.rows < 1 || a.rows > (size_t)INT_MAX) {
        return kMessageEnsemble;
    }
    if (a.columns != n) {
        return kMessageEnsembleColumns;
    }
    // For an empty signal the product is 0 and the scan succeeds without touching data, so a 3 x 0
    // matrix is accepted as three members.
    return samplesAreFinite(a.data, a.rows * a.columns) ? NULL : kMessageEnsembleFinite;
}

// pairs: absent or [] is false; else a logical or real double scalar 0 or 1.
// *value is written only when it is accepted.
bool readPairs(const EnsembleArgument &a, int *value)
{
    if (takesDefault(a)) {
        *value = 0;
        return true;
    }
    // The shape is tested here rather than with isScalar, which demands a real double and would
    // refuse a logical true.
    if (a.dimensions != 2 || a.rows != 1 || a.columns != 1) {
        return false;
    }
    double v;
    if (a.isLogical) {
        v = a.firstValue;
    } else if (a.isRealDouble) {
        v = a.data[0];
    } else {
        return false;
    }
    // NaN differs from both values and is refused here, as are 2 and 0.5.
    if (v != 0.0 && v != 1.0) {
        return false;
    }
    *value = (v == 1.0) ? 1 : 0;
    return true;
}

}  // namespace

// Results collect in locals and reach *plan only after the last check, which is how a refused call
// leaves it untouched. A new check belongs above those assignments.
const char *planEnsembleCall(const EnsembleArgumentValues *values, EnsembleCallPlan *plan)
{
    const EnsembleArgument &strength = values->noiseStrength;
    // The comparison is negated so that NaN, which fails >=, is refused; positive infinity passes
    // it and is caught by isfinite.
    if (!isScalar(strength) || !(strength.data[0] >= 0.0) || !std::isfinite(strength.data[0])) {
        return kMessageNoiseStrength;
    }

    // A 1 x 1 ensemble is always the count, also for a one-sample signal,
    // whose single member of noise would otherwise look the same.
    const EnsembleArgument &ensemble = values->ensemble;
    if (!ensemble.isRealDouble || ensemble.dimensions != 2) {
        return kMessageEnsemble;
    }
    int ensembleSize;
    const double *suppliedNoise = NULL;
    // An E x 0 matrix for an empty signal holds noise too, though no data.
    bool noiseGiven = false;
    if (isScalar(ensemble)) {
        if (!isWholeIn(ensemble.data[0], 1.0, (double)INT_MAX)) {
            return kMessageEnsemble;
        }
        ensembleSize = (int)ensemble.data[0];
    } else {
        const char *message = checkNoise(ensemble, values->signalLength);
        if (message != NULL) {
            return message;
        }
        ensembleSize = (int)ensemble.rows;
        // Only the pointer is kept, so the caller's matrix must outlive the use of the plan.
        suppliedNoise = ensemble.data;
        noiseGiven = true;
    }

    uint64_t seed = 0;
    const EnsembleArgument &seedArgument = values->seed;
    if (!takesDefault(seedArgument)) {
        // This comes before the seed's own value check, so any non-empty seed beside supplied
        // noise gets this message, even an invalid one such as -1.
        if (noiseGiven) {
            return kMessageSeedWithNoise;
        }
        if (!isScalar(seedArgument) || !isWholeIn(seedArgument.data[0], 0.0, kEnsembleLargestSeed)) {
            return kMessageSeed;
        }
        seed = (uint64_t)seedArgument.data[0];
    }

    int numThreads = 0;
    const EnsembleArgument &threads = values->numThreads;
    if (!takesDefault(threads)) {
        if (!isScalar(threads) || !isWholeIn(threads.data[0], 0.0, (double)VELSIFT_MAX_THREADS)) {
            return kMessageThreads;
        }
        numThreads = (int)threads.data[0];
    }

    // Pairs negate generated noise member by member, so they need noise of
    // our own and an even count.
    int pairs = 0;
    if (!readPairs(values->pairs, &pairs)) {
        return kMessagePairs;
    }
    // Unlike the seed, pairs is validated first and only a true value conflicts: an explicit 0 or
    // false beside supplied noise is accepted.
    if (pairs && noiseGiven) {
        return kMessagePairsWithNoise;
    }
    if (pairs && ensembleSize % 2 != 0) {
        return kMessagePairsOdd;
    }

    plan->noiseStrength = strength.data[0];
    plan->ensembleSize = ensembleSize;
    plan->seed = seed;
    plan->suppliedNoise = suppliedNoise;
    plan->numThreads = numThreads;
    plan->pairs = pairs;
    return NULL;
}

namespace {

// The largest |value| of n finite doubles; 0 for none.
double largestMagnitude(const double *values, size_t n)
{
    // Starting from 0 gives the result for an empty array. A NaN would be skipped silently, as it
    // never compares greater, hence the need for finite input.
    double largest = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double m = fabs(values[i]);
        if (m > largest) {
            largest = m;
        }
    }
    return largest;
}

}  // namespace

const char *ensembleOverflowText(int ceemdan, const double *signal, size_t n, double strength,
                                 const double *noise, size_t noiseValues, char *text, size_t size)
{
    const double signalLargest = largestMagnitude(signal, n);
    // Generated noise is not at hand to scan, so its bound stands in for the maximum and the value
    // shown is an upper estimate.
    const double noiseLargest = noise != NULL ? largestMagnitude(noise, noiseValues)
                                              : VELSIFT_ENSEMBLE_GENERATED_NOISE_BOUND;
    const char *format;
    double shown;
    // Tested first because noise this large breaks the CEEMDAN limit by itself, whatever the
    // signal. Generated noise, at 9, cannot reach this branch.
    if (ceemdan && noiseLargest >= VELSIFT_ENSEMBLE_SAFE_MAGNITUDE) {
        format = kMessageOverflowCeemdanNoise;
        shown = noiseLargest;
    } else if (ceemdan) {
        // sqrt is correctly rounded everywhere; only a message depends on it.
        const double rootN = sqrt((double)n);
        format = kMessageOverflowCeemdan;
        // With N = 10000, strength 0.2, generated noise and a largest sample of 1e199, the root
        // 100 beats 9, the factor is 1 + 1.5 * 0.2 * 100 = 31, and the message shows 3.1e+200.
        shown = signalLargest * (1.0 + 1.5 * strength * (rootN > noiseLargest ? rootN : noiseLargest));
    } else {
        format = kMessageOverflowEemd;
        shown = signalLargest * (1.0 + 1.5 * strength * noiseLargest);
    }
    // The longer of the two possible texts, the fixed phrase below, takes 24 bytes with its
    // terminator.
    char value[32];
    // The bound is itself computed in doubles and can overflow, in which case words replace a
    // printed "inf".
    if (std::isfinite(shown)) {
        snprintf(value, sizeof value, "%.3g", shown);
    } else {
        snprintf(value, sizeof value, "beyond the double range");
    }
    snprintf(text, size, format, value);
    return format;
}
