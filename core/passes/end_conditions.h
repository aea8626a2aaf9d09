/* The end conditions of the knot sets, shared by the passes and the plain
 * steps of the tests. */
#ifndef VELSIFT_PASSES_END_CONDITIONS_H
#define VELSIFT_PASSES_END_CONDITIONS_H

#include <velsift/velsift.h>

namespace velsift {

/*
 * The end knots of toModifyBC 1 and 2 around a scan of the interior extrema,
 * which writes the interior knots from slot 1 of both sets.
 *
 * placeLeftEndKnots, before the scan: with toModifyBC 1, the first sample in
 * slot 0 of both sets; the mirror writes its left knots afterwards.
 *
 * placeEndKnots, after the scan found interiorMaxima and interiorMinima
 * knots: writes the remaining end knots and the numbers of knots, end knots
 * included, to *maxCount and *minCount. Returns 1; 0 with toModifyBC 1 when a
 * set had fewer than two interior knots to extrapolate from.
 */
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

}  // namespace velsift

#endif /* VELSIFT_PASSES_END_CONDITIONS_H */
