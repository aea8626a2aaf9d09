/*
 * The argument logic of the ensemble entries velsift_eemd and velsift_ceemdan
 * beyond velsift's five arguments, free of any host: it turns what a front end
 * has read of arguments 6 to 10 (noiseStrength, ensemble, seed, numThreads,
 * pairs) into the ensemble's settings, or into the message of the first
 * argument that is refused.
 */
#ifndef VELSIFT_ENSEMBLE_ARGUMENTS_H
#define VELSIFT_ENSEMBLE_ARGUMENTS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The messages, as the user sees them. */
extern const char *const kMessageEnsembleArgumentCount;
/* The start of the refusal of a signal with a NaN or an infinity; the entry
 * adds which sample it is: " Sample 7 is NaN." */
extern const char *const kMessageSignalFinite;
extern const char *const kMessageNoiseStrength;
extern const char *const kMessageEnsemble;
extern const char *const kMessageEnsembleColumns;
extern const char *const kMessageEnsembleFinite;
extern const char *const kMessageSeed;
extern const char *const kMessageSeedWithNoise;
extern const char *const kMessageThreads;
extern const char *const kMessagePairs;
extern const char *const kMessagePairsWithNoise;
extern const char *const kMessagePairsOdd;
/*
 * A finite input whose result overflowed (VELSIFT_STATUS_NOT_FINITE): the
 * quantity each method decomposes that overflowed and its safe range, as
 * velsift_ensemble.h states it. Formats of one %s, the user's value of the
 * bound (kMessageOverflowCeemdanNoise: max|noise|).
 */
extern const char *const kMessageOverflowEemd;
extern const char *const kMessageOverflowCeemdan;
extern const char *const kMessageOverflowCeemdanNoise;
/*
 * The overflow refusal's text (at most `size` bytes into `text`) for a call
 * of EEMD (ceemdan 0) or CEEMDAN (1) on `signal` (n doubles) with
 * `strength`: the format that names what overflowed, with the call's value
 * of its bound. `noise` is the supplied noise (noiseValues doubles), or NULL
 * for generated noise. Returns the format used.
 */
const char *ensembleOverflowText(int ceemdan, const double *signal, size_t n, double strength,
                                 const double *noise, size_t noiseValues, char *text,
                                 size_t size);
/* The safe range of what a member decomposes (runEmd's). */
#define VELSIFT_ENSEMBLE_SAFE_MAGNITUDE 1e200
/* The bound of generated noise, |w| < 9. */
#define VELSIFT_ENSEMBLE_GENERATED_NOISE_BOUND 9.0
/* The call stopped at the user's Ctrl-C (the host's stop request): no result. */
extern const char *const kMessageInterrupted;
/* Refusal of the decomposition after every check passed: a fault of ours. */
extern const char *const kMessageEnsembleInternal;

/* The accepted argument counts. */
enum { kEnsembleFewestArguments = 7, kEnsembleMostArguments = 11 };
/* The index of the members' settings struct, the last argument; read by the MEX entries. */
enum { kEnsembleSettingsPosition = 10 };
/* The largest seed every front end takes, 2^53: every whole number up to
   it is a double, which is how MATLAB and Octave pass it. */
extern const double kEnsembleLargestSeed;

/* What a front end has read of one argument. */
typedef struct EnsembleArgument {
    int present;          /* 0: not passed (seed, numThreads and pairs may be left out) */
    int isRealDouble;     /* a full (not sparse) real double array */
    int isLogical;        /* a logical array */
    double firstValue;    /* the first element of a logical array with elements, as 0 or 1 */
    int dimensions;       /* 2 for a matrix */
    size_t rows;
    size_t columns;       /* the product of all dimensions after the first */
    const double *data;   /* rows x columns doubles, column-major; read only when isRealDouble */
} EnsembleArgument;

typedef struct EnsembleArgumentValues {
    EnsembleArgument noiseStrength;
    EnsembleArgument ensemble;
    EnsembleArgument seed;
    EnsembleArgument numThreads;
    EnsembleArgument pairs;
    size_t signalLength;  /* N, already accepted by planEmdCall */
} EnsembleArgumentValues;

/* The accepted call. */
typedef struct EnsembleCallPlan {
    double noiseStrength;
    int ensembleSize;            /* E */
    uint64_t seed;
    const double *suppliedNoise; /* NULL: generated; else the E x N matrix of `ensemble`,
                                    column-major (member i's samples are row i) */
    int numThreads;              /* 0: all cores */
    int pairs;                   /* 1: complementary pairs of generated noise */
} EnsembleCallPlan;

/*
 * Checks noiseStrength, ensemble, seed, numThreads (at most the library's
 * VELSIFT_MAX_THREADS) and pairs in this order. Returns
 * NULL and fills *plan when they are accepted, else the message of the first
 * failing check (and *plan is not written).
 */
const char *planEnsembleCall(const EnsembleArgumentValues *values, EnsembleCallPlan *plan);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_ENSEMBLE_ARGUMENTS_H */
