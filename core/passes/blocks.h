// What every stage of the passes shares: the block size, the two homes of
// the knots, the signal-long buffers, and the loop shape over lanes.
#ifndef VELSIFT_PASSES_BLOCKS_H
#define VELSIFT_PASSES_BLOCKS_H

#include "lanes/lanes_scalar.h"
#include "portability.h"

namespace velsift {
namespace {

// Samples per block: the two envelope blocks (64 KiB of stack) and the work
// block stay in L2, and the segments that straddle block ends, which take the
// slower general path, are few.
const int kBlock = 4096;

// One home of the knots of both envelopes: positions and values of the maxima
// and of the minima.
struct KnotHome {
    AliasInt *maxX;
    double *maxY;
    AliasInt *minX;
    double *minY;
};

struct Buffers {
    double *work;
    double *upper;
    double *lower;
};

// The one tail convention: step(L(), i) over the whole vectors of L from 0
// on, then step(ScalarLanes(), i) for each sample left, i < count.
template <class L, class Step>
VELSIFT_ALWAYS_INLINE void overLanes(int count, Step step)
{
    int i = 0;
    for (; i + L::kWidth <= count; i += L::kWidth) {
        step(L(), i);
    }
    for (; i < count; ++i) {
        step(ScalarLanes(), i);
    }
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_BLOCKS_H
