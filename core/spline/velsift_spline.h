/*
 * The spline scratch of a workspace: its record and how it is made and
 * released. Internal to the library (public users see SplineWork only as an
 * incomplete type in velsift.h); shared by the core's sources and the tests.
 */
#ifndef VELSIFT_SPLINE_H
#define VELSIFT_SPLINE_H

#include <velsift/velsift.h>

/*
 * Five arrays of `count` doubles each, zero-filled at creation and never
 * cleared between passes. Two users read them differently:
 *
 * - The plain steps of the tests store a tridiagonal system in them, row i
 *   standing for sub[i]*M[i-1] + diag[i]*M[i] + super[i]*M[i+1] = rhs[i],
 *   and receive the second derivatives at the knots in `m`.
 * - The library's passes use the record as a second home for the knots the
 *   scan finds while the previous knots are still drawn: `super` holds that
 *   home's positions as ints (the maxima in its first `count` ints, the
 *   minima in the next `count`), `rhs` the values of its maxima and `sub`
 *   those of its minima; `m` and `diag` receive the second derivatives of
 *   the upper and the lower envelope.
 */
struct SplineWork {
    int count;
    double *rhs;
    double *sub;
    double *diag;
    double *super;
    double *m;
};

namespace velsift {

/*
 * Allocates a zero-filled record of `capacity` (>= 1) entries per array.
 * Returns 1 and stores it in *spline; -1, with nothing stored or leaked, when
 * the capacity is below 1 or memory ran out.
 */
int createSplineWork(SplineWork **spline, int capacity);

/* Releases a record from createSplineWork and its arrays. NULL is ignored. */
void freeSplineWork(SplineWork *spline);

}  // namespace velsift

#endif /* VELSIFT_SPLINE_H */
