/*
 * Fits a curve through the n knots by the rule typeSpline selects, leaving the solver's result in
 * spline->m for the evaluator that fills output.
 */
#include "tests/plain/plain_steps.h"

int buildEnvelope(SplineWork *spline, int typeSpline, int n, const int *positions,
                  const double *values, int signalLength, const int *sampleRange,
                  double *output)
{
    // With three knots pchip still takes the Hermite path, while the other types get evalSpline's
    // parabola, which reads no m.
    if (typeSpline == 4 && n > 2) {
        pchipSlopes(spline, n, positions, values);
        evalHermite(positions, values, n, sampleRange, spline->m, output);
        return 1;
    }
    if (n > 3) {
        switch (typeSpline) {
        case 1:
            splineClamped(spline, n, positions, values, 0.0, 0.0);
            break;
        case 2:
            splineNotAKnot(spline, n, positions, values);
            break;
        case 3:
            splineNatural(spline, n, positions, values);
            break;
        default:
            break;
        }
    }
    evalSpline(positions, values, n, sampleRange, signalLength, spline->m, output);
    return 1;
}
