/*
 * Cubic spline envelopes: the scratch record of the second-derivative systems
 * and the operations that turn the knots of one envelope into a value at every
 * sample index. None of these functions allocates; all arithmetic is double,
 * positions and spacings are ints, and every result is defined to the bit by
 * the order of operations written in the sources.
 */
#ifndef VELSIFT_SPLINE_H
#define VELSIFT_SPLINE_H

#include "velsift.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Row i of a system stands for sub[i]*M[i-1] + diag[i]*M[i] + super[i]*M[i+1] = rhs[i].
 * `count` is the capacity of each array; `m` receives the second derivatives
 * at the knots. One record serves both envelopes of every pass and is never
 * cleared between builds.
 */
struct SplineWork {
    int count;
    double *rhs;
    double *sub;
    double *diag;
    double *super;
    double *m;
};

/* Zero-filled scratch of `capacity` entries per array. 1, or -1 (nothing stored) when memory ran out. */
int createSplineWork(SplineWork **spline, int capacity);
void freeSplineWork(SplineWork *spline);

/*
 * Draws the envelope through n knots (positions strictly increasing) into
 * `output`, which receives sample j at entry j - sampleRange[0].
 * n > 3: cubic spline of typeSpline (1 clamped with zero end slopes,
 * 2 not-a-knot, 3 natural), then evalSpline. n = 3: parabola; n = 2: line;
 * n <= 1: output is not touched. Returns 1.
 */
int buildEnvelope(SplineWork *spline, int typeSpline, int n, const int *positions,
                  const double *values, int signalLength, const int *sampleRange,
                  double *output);

/*
 * Samples the curve through the knots. n > 3: the cubic spline with second
 * derivatives m, at samples sampleRange[0] .. sampleRange[1]; n = 3 and n = 2:
 * the parabola and the line, at signalLength samples from sampleRange[0].
 * Returns 1 when it wrote the output, 0 when it wrote nothing.
 */
int evalSpline(const int *positions, const double *values, int n, const int *sampleRange,
               int signalLength, const double *m, double *output);

/*
 * Solves a tridiagonal system of `count` (>= 1) equations without pivoting,
 * into solution[0 .. count-1]. Reads sub[1 ..], diag; overwrites super and rhs
 * with the eliminated coefficients. Returns 1.
 */
int solveTridiagonal(int count, const double *sub, const double *diag, double *super,
                     double *rhs, double *solution);

/* Second derivatives of the natural spline (M[0] = M[n-1] = 0) into spline->m, n >= 4. Returns 1. */
int splineNatural(SplineWork *spline, int n, const int *positions, const double *values);

/* Second derivatives of the spline with first derivatives startSlope, endSlope at the ends, n >= 4. Returns 1. */
int splineClamped(SplineWork *spline, int n, const int *positions, const double *values,
                  double startSlope, double endSlope);

/* Second derivatives of the not-a-knot spline, n >= 4. Touches only super, rhs and m. Returns 1. */
int splineNotAKnot(SplineWork *spline, int n, const int *positions, const double *values);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_SPLINE_H */
