#include "core/passes/end_conditions.h"

namespace velsift {

namespace {

// Line through the knots in slots a and b, evaluated at the position of slot at:
// ((v[a] - v[b]) / (p[a] - p[b])) * (p[at] - p[a]) + v[a].
double lineThrough(const ExtremaSet *set, int a, int b, int at)
{
    const int *p = set->positions;
    const double *v = set->values;
    return ((v[a] - v[b]) / (double)(p[a] - p[b])) * (double)(p[at] - p[a]) + v[a];
}

// Modified linear extrapolation of one set with `interior` knots in slots
// 1 .. interior and the end samples in slots 0 and interior + 1. The upper
// envelope (raise 1) keeps the larger of end sample and line, the lower one
// (raise 0) the smaller; NaN compares false and keeps the end sample.
// The two ends are independent: each reads its own end slot and the two
// interior knots next to it.
void extrapolateLeft(ExtremaSet *set, int raise)
{
    double *v = set->values;
    double u = lineThrough(set, 1, 2, 0);
    if (raise ? (u > v[0]) : (u < v[0])) {
        v[0] = u;
    }
}

void extrapolateEnds(ExtremaSet *set, int interior, int raise)
{
    double *v = set->values;
    int last = interior + 1;
    extrapolateLeft(set, raise);
    double w = lineThrough(set, last - 1, last - 2, last);
    if (raise ? (w > v[last]) : (w < v[last])) {
        v[last] = w;
    }
}

int finishLinear(int signalLength, const double *work, int a, int b, int *maxCount,
                 int *minCount, ExtremaSet *maxima, ExtremaSet *minima)
{
    if (signalLength < 1) {
        // No end sample to place: report no knots at all.
        *maxCount = 0;
        *minCount = 0;
        return 0;
    }
    int lastSample = signalLength - 1;
    maxima->positions[a + 1] = lastSample;
    maxima->values[a + 1] = work[lastSample];
    minima->positions[b + 1] = lastSample;
    minima->values[b + 1] = work[lastSample];
    *maxCount = a + 2;
    *minCount = b + 2;
    if (a + 2 >= 4) {
        extrapolateEnds(maxima, a, 1);
    }
    if (b + 2 >= 4) {
        extrapolateEnds(minima, b, 0);
    }
    return (a + 2 >= 4 && b + 2 >= 4) ? 1 : 0;
}

// Mirror of the first interior knot about position 0 into slot 0.
void mirrorLeft(ExtremaSet *set)
{
    set->positions[0] = -set->positions[1];
    set->values[0] = set->values[1];
}

// Mirror of the last interior knot (slot last - 1) about the last sample into slot last.
// (N - 1) + (N - 1 - p) stays inside the int range where 2N - 2 - p would not.
void mirrorRight(ExtremaSet *set, int last, int signalLength)
{
    int p = set->positions[last - 1];
    set->positions[last] = (signalLength - 1) + (signalLength - 1 - p);
    set->values[last] = set->values[last - 1];
}

int finishMirror(int signalLength, int a, int b, int *maxCount, int *minCount,
                 ExtremaSet *maxima, ExtremaSet *minima)
{
    if (a >= 1 && b >= 1) {
        mirrorLeft(maxima);
        mirrorLeft(minima);
        mirrorRight(maxima, a + 1, signalLength);
        mirrorRight(minima, b + 1, signalLength);
        *maxCount = a + 2;
        *minCount = b + 2;
        return 1;
    }
    // One set (or both) has no interior knot: no end knots, but the reserved
    // slot 0 still counts. A set that has interior knots gets its mirrored
    // first knot there, so that slot 0 never depends on an earlier pass.
    if (a >= 1) {
        mirrorLeft(maxima);
    }
    if (b >= 1) {
        mirrorLeft(minima);
    }
    *maxCount = a + 1;
    *minCount = b + 1;
    return 1;
}

}  // namespace

void placeLeftEndKnots(int toModifyBC, int signalLength, const double *work,
                       ExtremaSet *maxima, ExtremaSet *minima)
{
    if (toModifyBC != 1 || signalLength < 1) {
        return;  // the mirror writes its left knots after the scan
    }
    maxima->positions[0] = 0;
    maxima->values[0] = work[0];
    minima->positions[0] = 0;
    minima->values[0] = work[0];
}

int placeEndKnots(int toModifyBC, int signalLength, const double *work, int interiorMaxima,
                  int interiorMinima, int *maxCount, int *minCount, ExtremaSet *maxima,
                  ExtremaSet *minima)
{
    if (toModifyBC == 1) {
        return finishLinear(signalLength, work, interiorMaxima, interiorMinima, maxCount,
                            minCount, maxima, minima);
    }
    return finishMirror(signalLength, interiorMaxima, interiorMinima, maxCount, minCount,
                        maxima, minima);
}

int placeLeftEndKnotsEarly(int toModifyBC, int signalLength, const double *work,
                           int interiorMaxima, int interiorMinima, ExtremaSet *maxima,
                           ExtremaSet *minima)
{
    if ((toModifyBC != 1 && toModifyBC != 2) || signalLength < 1 || interiorMaxima < 2 ||
        interiorMinima < 2) {
        return 0;
    }
    if (toModifyBC == 1) {
        // Two interior knots of a kind make at least four knots, so the end
        // will be extrapolated from the first two, as placeEndKnots does.
        placeLeftEndKnots(1, signalLength, work, maxima, minima);
        extrapolateLeft(maxima, 1);
        extrapolateLeft(minima, 0);
    } else {
        mirrorLeft(maxima);
        mirrorLeft(minima);
    }
    return 1;
}

}  // namespace velsift
