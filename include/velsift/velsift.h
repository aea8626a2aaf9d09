/*
 * velsift: Empirical Mode Decomposition of one real signal.
 *
 * The decomposition core. Plain C records and functions; usable from C, C++
 * and any language with a C foreign-function interface. No global state: calls
 * that share no buffer and no workspace may run on different threads at once.
 *
 * Typical call:
 *
 *     double *columns[4] = { out0, out1, out2, out3 };   // 4 x N doubles
 *     int written = 0;
 *     int status = runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT,
 *                         4, 10, 0, n, signalCopy, &written, columns, NULL);
 *
 * After a call that ran (status 1), columns[0 .. written-2] hold the intrinsic
 * mode functions, columns[written-1] holds the residue, and the written columns
 * add up, sample by sample and up to rounding, to the input signal.
 */
#ifndef VELSIFT_H
#define VELSIFT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * runEmd's first argument; any other value is refused. A caller compiled
 * against another layout of runEmd's arguments (another order, another
 * count) passes something else in that place, and is refused with nothing
 * written rather than having its arguments misread.
 */
#define VELSIFT_CALL_GUARD ((int32_t)0x56534654)

/* VELSIFT_VERSION, the library's version as "major.minor.patch": made by
   the build from the project's version and installed beside this header. */
#include <velsift/velsift_version.h>

/*
 * Status codes. runEmd returns the first three; the ensembles of
 * velsift_ensemble.h all five.
 */
#define VELSIFT_STATUS_OK 1
#define VELSIFT_STATUS_REFUSED 0
#define VELSIFT_STATUS_OUT_OF_MEMORY (-1)
#define VELSIFT_STATUS_CANCELLED (-2)  /* the progress callback asked the call to stop */
#define VELSIFT_STATUS_NOT_FINITE (-3) /* finite input whose result overflowed */

/* End conditions of the envelopes: runEmd's toModifyBC, maxSignalLength's argument. */
#define VELSIFT_BC_NONE 0        /* the end pieces of the splines run on past the outermost extrema */
#define VELSIFT_BC_EXTRAPOLATE 1 /* modified linear extrapolation: end knots at the first and last sample */
#define VELSIFT_BC_MIRROR 2      /* the outermost extrema mirrored about the end samples */

/* Envelope splines: runEmd's typeSpline. */
#define VELSIFT_SPLINE_CLAMPED 1     /* zero slope at the end knots */
#define VELSIFT_SPLINE_NOT_A_KNOT 2  /* one cubic over the first two and the last two segments */
#define VELSIFT_SPLINE_NATURAL 3     /* zero second derivative at the end knots */

/*
 * The knots of one envelope. `count` is the capacity of both arrays, fixed at
 * creation; the number of knots in use travels beside the record.
 */
typedef struct ExtremaSet {
    int count;
    int *positions;
    double *values;
} ExtremaSet;

/* Scratch of the envelope splines, internal to the library. */
typedef struct SplineWork SplineWork;

/*
 * All buffers of one decomposition of a signal of N samples: `work`, `upper`
 * and `lower` hold N doubles each; the two sets and the spline scratch have a
 * capacity of N, or N + 2 when the workspace was made for end knots.
 * `signalLength` (N) and `endKnots` (1 with room for end knots, else 0)
 * record what createWorkspace made it for; runEmd reads them to refuse a
 * workspace too small for its call. Treat every field as read-only.
 */
typedef struct EmdWorkspace {
    double *work;
    double *upper;
    double *lower;
    ExtremaSet *maxima;
    ExtremaSet *minima;
    SplineWork *spline;
    int signalLength;
    int endKnots;
} EmdWorkspace;

/*
 * Creates a zero-filled workspace for signals of `signalLength` samples.
 * `endKnots` 0 is for VELSIFT_BC_NONE; any other value is for
 * VELSIFT_BC_EXTRAPOLATE and VELSIFT_BC_MIRROR (as well as VELSIFT_BC_NONE)
 * and adds room for two end knots.
 * Returns 1 and stores the workspace in *workspace; returns -1 when memory ran
 * out, after releasing whatever it had created; returns 0 for a length below 1
 * or one whose capacity does not fit an int. *workspace is written only on
 * success. Release the workspace with freeWorkspace.
 */
int createWorkspace(EmdWorkspace **workspace, int signalLength, int endKnots);

/*
 * The bytes createWorkspace(&w, signalLength, endKnots) allocates, all of its
 * blocks together, or -1 for the arguments it refuses (returns 0 for).
 */
long long workspaceBytes(int signalLength, int endKnots);

/* Releases a workspace from createWorkspace and everything it holds. NULL is ignored. */
void freeWorkspace(EmdWorkspace *workspace);

/*
 * The largest signal length runEmd accepts for an end condition (a
 * VELSIFT_BC_ value): knot positions are ints, and the end knots reach N + 1
 * slots (extrapolation) or position 2N - 3 (mirror). Returns 0 for an unknown
 * end condition.
 */
int maxSignalLength(int toModifyBC);

/*
 * Decomposes `signal` (N = signalLength doubles) into numIMF - 1 intrinsic mode
 * functions and a residue.
 *
 *   callGuard     VELSIFT_CALL_GUARD.
 *   toModifyBC    end condition: VELSIFT_BC_NONE (0), VELSIFT_BC_EXTRAPOLATE (1,
 *                 modified linear extrapolation) or VELSIFT_BC_MIRROR (2).
 *   typeSpline    envelope spline: VELSIFT_SPLINE_CLAMPED (1),
 *                 VELSIFT_SPLINE_NOT_A_KNOT (2) or VELSIFT_SPLINE_NATURAL (3).
 *   numIMF        number of output columns (IMFs plus the residue), at least 1.
 *   numIteration  sifting passes per IMF; exactly this many, no convergence test.
 *   autoIMF       1 when numIMF was chosen automatically because the user gave 0.
 *                 It only affects the early stop with VELSIFT_BC_EXTRAPOLATE.
 *   signal        in: the signal; out: the final residue. Pass a copy if the
 *                 input is needed afterwards.
 *   columnsWritten out: how many columns were written (the last holds the residue).
 *   imfColumns    numIMF pointers, each to N doubles. Columns after the last one
 *                 written are not touched.
 *   workspace     NULL to let the call create and release its own, or one made
 *                 by createWorkspace for exactly this N, with end knots unless
 *                 toModifyBC is VELSIFT_BC_NONE; it stays the caller's and may
 *                 serve any number of calls, one at a time. The result does
 *                 not depend on what its arrays held when the call began
 *                 (what earlier calls left, or anything the caller wrote):
 *                 the columns, *columnsWritten and the residue are the bits
 *                 of the same call with NULL. Within the call, an IMF whose
 *                 first pass has an envelope of fewer than two knots reuses
 *                 that envelope from the IMF before; at the first IMF it is
 *                 0.0 throughout.
 *
 * No two buffers may overlap: the signal, each of the numIMF columns and the
 * workspace's arrays must be separate memory (a column may not be the signal).
 * A NULL signal, columnsWritten or imfColumns, or a NULL among imfColumns[0 ..
 * numIMF - 1], is refused; other pointers must be valid for the sizes above.
 *
 * Returns 1 when the decomposition ran (also when it stopped early because the
 * residue had too few extrema); 0 when the call was refused: a NULL pointer
 * (above), wrong call guard,
 * toModifyBC or typeSpline not one of the codes above, numIMF below 1,
 * numIteration below 1, N below 1, N above maxSignalLength(toModifyBC), or a
 * workspace made for another N, or without end knots while toModifyBC is not
 * VELSIFT_BC_NONE; -1 when it could not
 * allocate its buffers. After 0 or -1 nothing was written: signal, the
 * columns, *columnsWritten and the workspace are as they were.
 */
int runEmd(int32_t callGuard, int toModifyBC, int typeSpline, int numIMF,
           int numIteration, int autoIMF, int signalLength, double *signal,
           int *columnsWritten, double **imfColumns, EmdWorkspace *workspace);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_H */
