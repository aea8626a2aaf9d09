// What every stage of the passes shares: the block size, the two homes of
// the knots, the signal-long buffers, and the loop shape over lanes.
#ifndef VELSIFT_PASSES_BLOCKS_H
#define VELSIFT_PASSES_BLOCKS_H

#include "core/passes/lanes/lanes_scalar.h"
#include "core/platform/portability.h"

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

// The t of each step of overLanes<L> from t0 on: t0 + i, t0 + i + 1, ... in
// the lanes of the step's form. The whole vectors step one vector by kWidth
// rather than forming it anew from i, which costs the loop a conversion and
// a lane insert each; the tail forms t0 + i. The offsets are whole numbers
// far below 2^53, exact either way. Call at() once per step, in order.
template <class L>
struct Counting {
    typename L::V t;
    double t0;

    explicit Counting(double from) : t(L::counting(from)), t0(from) {}

    template <class F>
    VELSIFT_ALWAYS_INLINE typename F::V at(int i)
    {
        if constexpr (F::kWidth > 1) {
            const typename F::V now = t;
            t = F::add(t, F::set1((double)F::kWidth));
            return now;
        } else {
            return t0 + (double)i;
        }
    }
};

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_BLOCKS_H
