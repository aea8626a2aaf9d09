// The end knots of the scan's sets, placed by the end conditions of
// end_conditions.cpp: the left ones as soon as the first interior knots fix
// them, and both when the scan of a pass is complete.
#ifndef VELSIFT_PASSES_END_KNOTS_H
#define VELSIFT_PASSES_END_KNOTS_H

#include <velsift/velsift.h>
#include "core/passes/blocks.h"
#include "core/passes/end_conditions.h"

namespace velsift {
namespace {

// The slot of the first interior knot: slot 0 holds the left end knot.
inline int firstInteriorSlot(int toModifyBC)
{
    return (toModifyBC == 0) ? 0 : 1;
}

// The end knots and the counts, as findExtrema finishes its scan, from the
// interior a maxima and b minima the scan found.
inline void finishScan(int toModifyBC, int n, const double *work, int a, int b,
                       const KnotHome &home, int capacity, int *maxCount, int *minCount)
{
    if (toModifyBC == 0) {
        *maxCount = a;
        *minCount = b;
        return;
    }
    ExtremaSet maxima = {capacity, (int *)home.maxX, home.maxY};
    ExtremaSet minima = {capacity, (int *)home.minX, home.minY};
    placeLeftEndKnots(toModifyBC, n, work, &maxima, &minima);
    placeEndKnots(toModifyBC, n, work, a, b, maxCount, minCount, &maxima, &minima);
}

// The left end knots while the scan still runs, once a maxima and b minima
// fix them; whether they are placed.
inline bool placeLeftKnotsEarly(int toModifyBC, int n, const double *work, int a, int b,
                                AliasInt *maxX, const double *maxY, AliasInt *minX,
                                const double *minY, int capacity)
{
    // Sets of locals: the caller's record must not escape, or the chains'
    // state could no longer stay in registers.
    ExtremaSet maxima = {capacity, (int *)maxX, const_cast<double *>(maxY)};
    ExtremaSet minima = {capacity, (int *)minX, const_cast<double *>(minY)};
    return placeLeftEndKnotsEarly(toModifyBC, n, work, a, b, &maxima, &minima) == 1;
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_END_KNOTS_H
