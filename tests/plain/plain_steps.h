/*
 * The plain steps of one sifting pass, each over the whole signal and one
 * operation at a time: the extrema scan, the three second-derivative
 * systems, the tridiagonal solver and the envelope evaluation. The library's
 * passes compute exactly these values in another arrangement; the plain loop
 * (plain_loop.h) strings these steps together so that the tests can compare
 * the two bit for bit. Not part of the library.
 *
 * No function here allocates; all arithmetic is double, positions and
 * spacings are ints, and every result is defined to the bit by the order of
 * operations written in the sources. The end knots come from the library's
 * own end conditions (core/passes/end_conditions.cpp), which the passes share.
 */
#ifndef VELSIFT_PLAIN_STEPS_H
#define VELSIFT_PLAIN_STEPS_H

#include <velsift/velsift.h>
#include "core/spline/velsift_spline.h"

/*
 * Finds the strict interior maxima and minima of work[0 .. signalLength-1] and
 * writes them as knots, in increasing position, into the two sets; with
 * toModifyBC 1 or 2 it adds the end knots as well (interior knots then start
 * at slot 1). The numbers of knots, end knots included, go to *maxCount and
 * *minCount. Returns 1; 0 with toModifyBC 1 when a set had fewer than two
 * interior knots to extrapolate from.
 */
int findExtrema(int toModifyBC, int signalLength, const double *work, int *maxCount,
                int *minCount, ExtremaSet *maxima, ExtremaSet *minima);

/*
 * Draws the envelope through n knots (positions strictly increasing) into
 * `output`, which receives sample j at entry j - sampleRange[0].
 * n > 3: cubic spline of typeSpline (1 clamped with zero end slopes,
 * 2 not-a-knot, 3 natural), then evalSpline. n = 3: parabola; n = 2: line;
 * n <= 1: output is not touched. typeSpline 4, pchip: n > 2 the slopes
 * (pchipSlopes) and evalHermite, else as the splines. Returns 1.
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
 * Samples the piecewise cubic Hermite curve through n >= 3 knots with slopes
 * d at samples sampleRange[0] .. sampleRange[1], as evalSpline samples a
 * spline. Returns 1 when it wrote the output, 0 when it wrote nothing.
 */
int evalHermite(const int *positions, const double *values, int n, const int *sampleRange,
                const double *d, double *output);

/*
 * Solves a tridiagonal system of `count` (>= 1) equations without pivoting,
 * into solution[0 .. count-1]. Row i stands for
 * sub[i]*M[i-1] + diag[i]*M[i] + super[i]*M[i+1] = rhs[i]. Reads sub[1 ..],
 * diag; overwrites super and rhs with the eliminated coefficients. Returns 1.
 */
int solveTridiagonal(int count, const double *sub, const double *diag, double *super,
                     double *rhs, double *solution);

/*
 * The second-derivative systems, n >= 4, into spline->m; the other arrays of
 * `spline` hold the rows of the system (sub, diag, super, rhs) and are never
 * cleared between builds.
 */
/* Natural spline, M[0] = M[n-1] = 0. Returns 1. */
int splineNatural(SplineWork *spline, int n, const int *positions, const double *values);

/* First derivatives startSlope, endSlope at the end knots. Returns 1. */
int splineClamped(SplineWork *spline, int n, const int *positions, const double *values,
                  double startSlope, double endSlope);

/* Not-a-knot spline. Touches only super, rhs and m. Returns 1. */
int splineNotAKnot(SplineWork *spline, int n, const int *positions, const double *values);

/*
 * The slopes of MATLAB's pchip at n >= 3 knots (velsift_sift.h defines
 * them) into spline->m; touches nothing else. Returns 1.
 */
int pchipSlopes(SplineWork *spline, int n, const int *positions, const double *values);

#endif /* VELSIFT_PLAIN_STEPS_H */
