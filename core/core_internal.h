/* Internal operations of the sifting core, shared by its sources and the tests. */
#ifndef VELSIFT_CORE_INTERNAL_H
#define VELSIFT_CORE_INTERNAL_H

#include "velsift.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A set of `capacity` zero-filled slots. 1, or -1 (nothing stored) when memory ran out. */
int createExtremaSet(ExtremaSet **set, int capacity);
void freeExtremaSet(ExtremaSet *set);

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

/* The end-knot work of toModifyBC 1 and 2, run by findExtrema around its interior scan. */
void placeLeftEndKnots(int toModifyBC, int signalLength, const double *work,
                       ExtremaSet *maxima, ExtremaSet *minima);
int placeEndKnots(int toModifyBC, int signalLength, const double *work, int interiorMaxima,
                  int interiorMinima, int *maxCount, int *minCount, ExtremaSet *maxima,
                  ExtremaSet *minima);

/*
 * The left end knots (slot 0 of both sets) while the scan is still running,
 * once the first interior knots found fix them: with toModifyBC 1 or 2 and at
 * least two interior knots of each kind. Their values are those placeEndKnots
 * gives them at the end of the scan. Returns 1 when placed, else 0.
 */
int placeLeftEndKnotsEarly(int toModifyBC, int signalLength, const double *work,
                           int interiorMaxima, int interiorMinima, ExtremaSet *maxima,
                           ExtremaSet *minima);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_CORE_INTERNAL_H */
