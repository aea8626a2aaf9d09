/* The workspace's extrema sets and the call rules runEmd and runSift share,
 * for the core's sources and the tests. */
#ifndef VELSIFT_CORE_INTERNAL_H
#define VELSIFT_CORE_INTERNAL_H

#include <velsift/velsift.h>

namespace velsift {

/*
 * Allocates a set of `capacity` (>= 1) zero-filled slots. Returns 1 and stores
 * it in *set; -1, with nothing stored or leaked, when the capacity is below 1
 * or memory ran out.
 */
int createExtremaSet(ExtremaSet **set, int capacity);

/* Releases a set from createExtremaSet. NULL is ignored. */
void freeExtremaSet(ExtremaSet *set);

/*
 * The first pass of an IMF ends the decomposition when maxima and minima
 * together, end knots included, number at most this many.
 */
int earlyStopThreshold(int toModifyBC);

/*
 * A workspace as createWorkspace's (same arguments, results and release)
 * whose two sets and spline scratch hold knotBoundCapacity slots rather
 * than N (+ 2): a strict interior extremum of one kind is at most one in two
 * samples, the end knots add one slot at each end, and the packed scan
 * writes less than kKnotSlack slots past the next free one. Every pass
 * gives the bits it gives in createWorkspace's; the ensembles' workers keep
 * one each, at 7 doubles a sample instead of 11.
 */
const int kKnotSlack = 16;
int knotBoundCapacity(int signalLength, int endKnots);
int createKnotBoundWorkspace(EmdWorkspace **workspace, int signalLength, int endKnots);
/* Its bytes, or -1 where createWorkspace returns 0. */
long long knotBoundWorkspaceBytes(int signalLength, int endKnots);

/* Whether `ws` can serve a call of this length and end condition. */
bool workspaceServes(const EmdWorkspace *ws, int signalLength, int toModifyBC);

}  // namespace velsift

#endif /* VELSIFT_CORE_INTERNAL_H */
