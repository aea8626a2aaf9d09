/*
 * Scans work once from left to right for strict interior peaks and troughs, so knots come out in
 * increasing position, and calls the end-condition helpers before and after the scan when
 * toModifyBC is nonzero.
 */
#include "core/passes/end_conditions.h"
#include "tests/plain/plain_steps.h"

int findExtrema(int toModifyBC, int signalLength, const double *work, int *maxCount,
                int *minCount, ExtremaSet *maxima, ExtremaSet *minima)
{
    // With end knots, slot 0 of both sets is kept for the left end knot.
    const int firstSlot = (toModifyBC == 0) ? 0 : 1;
    if (toModifyBC != 0) {
        velsift::placeLeftEndKnots(toModifyBC, signalLength, work, maxima, minima);
    }

    // The shifted pointers let a and b count from 0 in either mode: with firstSlot 1, the first
    // maximum lands in slot 1.
    int *maxPositions = maxima->positions + firstSlot;
    double *maxValues = maxima->values + firstSlot;
    int *minPositions = minima->positions + firstSlot;
    double *minValues = minima->values + firstSlot;
    // Samples {0, 2, 1, 3} give a = 1 (position 1) and b = 1 (position 2); under three samples
    // both stay 0.
    int a = 0;
    int b = 0;
    // Strict, ordered comparisons: plateaus and NaN never make an extremum.
    for (int i = 1; i < signalLength - 1; ++i) {
        double left = work[i - 1];
        double x = work[i];
        double right = work[i + 1];
        if (x > left && x > right) {
            maxPositions[a] = i;
            maxValues[a] = x;
            ++a;
        }
        if (x < left && x < right) {
            minPositions[b] = i;
            minValues[b] = x;
            ++b;
        }
    }

    if (toModifyBC == 0) {
        *maxCount = a;
        *minCount = b;
        return 1;
    }
    // a and b still exclude end knots here; this call sets the final counts.
    return velsift::placeEndKnots(toModifyBC, signalLength, work, a, b, maxCount, minCount,
                                  maxima, minima);
}
