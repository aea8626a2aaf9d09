/*
 * The argument logic of a velsift call, free of any host: it turns the plain
 * values a front end has read (the four scalars and the signal's shape) into
 * the arguments of runEmd, or into the message of the first argument that is
 * refused. The MEX entry and the command line both call it, so they accept and
 * refuse exactly the same calls with exactly the same messages.
 */
#ifndef VELSIFT_EMD_ARGUMENTS_H
#define VELSIFT_EMD_ARGUMENTS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The messages, as the user sees them. */
extern const char *const kMessageArgumentCount;
extern const char *const kMessageTypeSpline;
extern const char *const kMessageIteration;
extern const char *const kMessageBoundary;
extern const char *const kMessageRowMajor;
extern const char *const kMessageMatrix;
extern const char *const kMessageTooLong;
extern const char *const kMessageMagnitude;
extern const char *const kMessageOutOfMemory;
/* The same refusal without the "ERROR : " of the MEX messages, for the command line. */
extern const char *const kMagnitudeTooLarge;
/* The notice printed when the number of IMFs is chosen automatically. */
extern const char *const kNoticeAutomaticCount;

/* What a front end has read: the first element of arguments 2 to 5 and the signal's shape. */
typedef struct EmdArgumentValues {
    double toModifyBC;
    double typeSpline;
    double numIMF;
    double numIteration;
    size_t signalRows;
    size_t signalColumns;
} EmdArgumentValues;

/* The accepted call: the arguments of runEmd, and whether to print the notice. */
typedef struct EmdCallPlan {
    int toModifyBC;
    int typeSpline;
    int numIMF;        /* columns of the output; 0 only when N is 0 and the count was automatic */
    int numIteration;
    int autoIMF;
    int signalLength;  /* N */
    int printNotice;   /* 1: print kNoticeAutomaticCount before the decomposition */
} EmdCallPlan;

/* Truncation toward zero; NaN and values whose truncation leaves the int range give INT_MIN. */
int truncateToInt(double value);

/* The largest k with 2^k <= n, at least 1 (one column for n = 1); 0 for n = 0. */
int automaticImfCount(size_t n);

/*
 * Checks the values in the fixed order (typeSpline, numIteration, toModifyBC,
 * shape, length) and chooses the count. Returns NULL and fills *plan when the
 * call is accepted, else the message of the first failing check (and *plan is
 * not written).
 */
const char *planEmdCall(const EmdArgumentValues *values, EmdCallPlan *plan);

/*
 * planEmdCall for a signal of `dimensions` dimensions (rows and columns in
 * *values are its first dimension and the product of all others): an array
 * of more than two dimensions is refused with kMessageMatrix at the shape
 * check, after the value checks.
 */
const char *planEmdCallDimensions(const EmdArgumentValues *values, int dimensions,
                                  EmdCallPlan *plan);

/* 1 when all n samples are finite (no NaN, no infinity), else 0. */
int samplesAreFinite(const double *samples, size_t n);

/*
 * Whether a decomposition may be handed out. The envelope arithmetic can
 * overflow for a finite signal of huge magnitude; that result is not a
 * decomposition. Returns 0 when signalFinite is 1 and a value of the
 * columnsWritten columns of n samples is not finite, else 1 (a signal that
 * held NaN or an infinity passes it on as it is).
 */
int decompositionIsFinite(int signalFinite, const double *const *columns, int columnsWritten,
                          size_t n);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_EMD_ARGUMENTS_H */
