// The extrema scan: the strict interior maxima and minima of a signal, block
// by block as its samples become final, into one home of the knots.
#ifndef VELSIFT_PASSES_SCAN_H
#define VELSIFT_PASSES_SCAN_H

#include <stddef.h>
#include <stdint.h>

#include "core/passes/blocks.h"
#include "core/passes/lanes/lanes_scalar.h"
#include "core/platform/portability.h"

namespace velsift {
namespace {

// One group of F::kWidth samples from i on, checked with no branch on the
// data: the marked samples of each kind are appended with packMarked. x is
// the first operand of every comparison, so the neighbours are compared
// straight from memory rather than loaded into registers of their own.
template <class F>
VELSIFT_ALWAYS_INLINE void packGroup(const double *w, int i, typename F::Positions pos,
                                     AliasInt *maxX, double *maxY, AliasInt *minX, double *minY,
                                     ptrdiff_t &a, ptrdiff_t &b)
{
    const typename F::V left = F::load(w + i - 1);
    const typename F::V x = F::load(w + i);
    const typename F::V right = F::load(w + i + 1);
    const int mx = F::bits(F::both(F::greater(x, left), F::greater(x, right)));
    const int mn = F::bits(F::both(F::less(x, left), F::less(x, right)));
    a += F::packMarked(mx, pos, x, maxX, maxY, a);
    b += F::packMarked(mn, pos, x, minX, minY, b);
}

// Interior extrema of w over i in [from, to), a vector of samples at a time
// with no branch on the data. Each group writes a vector's worth of slots
// from the next free one of each kind; the slots it writes in vain are
// rewritten by the next group or left unused after the count. They always
// fit: a kind has at most one extremum in two samples, so the next free slot
// is at most half the group's first sample.
template <class L>
VELSIFT_NOINLINE void scanRangePacked(const double *w, int from, int to, AliasInt *maxX,
                                      double *maxY, AliasInt *minX, double *minY, int &aRef,
                                      int &bRef)
{
    // The slots as wide as pointers, and the positions stepped in a
    // vector: the loop then spends no instruction widening or forming them.
    ptrdiff_t a = aRef;
    ptrdiff_t b = bRef;
    int i = from;
    typename L::Positions pos = L::positionsFrom(i);
    for (; i + L::kWidth <= to; i += L::kWidth) {
        packGroup<L>(w, i, pos, maxX, maxY, minX, minY, a, b);
        pos = L::nextPositions(pos);
    }
    for (; i < to; ++i) {
        packGroup<ScalarLanes>(w, i, i, maxX, maxY, minX, minY, a, b);
    }
    aRef = (int)a;
    bRef = (int)b;
}

// Bit k: whether sample from + k rises above the one before it (x[k] >
// x[k-1], ordered: not on a plateau or a NaN), for k < count <= 64.
template <class L>
VELSIFT_ALWAYS_INLINE uint64_t markRises(const double *w, int from, int count)
{
    uint64_t rise = 0;
    overLanes<L>(count, [&](auto lanes, int k) {
        typedef decltype(lanes) F;
        const double *p = w + from + k;
        rise |= (uint64_t)F::bits(F::greater(F::load(p), F::load(p - 1))) << k;
    });
    return rise;
}

// Interior extrema of w over i in [from, to), appended at slots a and b of
// the arrays (already offset past any reserved slot 0). A maximum rises into
// its sample and does not rise out of it, a minimum the other way round, so
// only where one sample rises and the next does not, or the reverse, can
// there be an extremum: the rises of 64 samples are compared at a time into
// a bit mask, and only the samples where it changes are looked at. Each of
// those is stored in both arrays at the next free slot, and the slot taken
// only for its kind, without a branch on which it is.
template <class L>
VELSIFT_NOINLINE void scanRange(const double *w, int from, int to, AliasInt *maxX, double *maxY,
                                AliasInt *minX, double *minY, int &aRef, int &bRef)
{
    ptrdiff_t a = aRef;
    ptrdiff_t b = bRef;
    for (int i = from; i < to; i += 64) {
        const int count = (to - i < 64) ? to - i : 64;
        const uint64_t rise = (count == 64) ? markRises<L>(w, i, 64)  // no bound checks
                                            : markRises<L>(w, i, count);
        const uint64_t riseAfter = (uint64_t)(w[i + count] > w[i + count - 1]);
        const uint64_t riseNext = (rise >> 1) | (riseAfter << (count - 1));
        uint64_t turns = rise ^ riseNext;
        if (count < 64) {
            turns &= ((uint64_t)1 << count) - 1;
        }
        while (turns != 0) {
            const int k = i + lowestBit(turns);
            packGroup<ScalarLanes>(w, k, k, maxX, maxY, minX, minY, a, b);
            turns &= turns - 1;
        }
    }
    aRef = (int)a;
    bRef = (int)b;
}

// Block-wise scan of one signal into one home, fed block after block once the
// block's samples are final. The sample after a block is needed to judge the
// block's last sample, so each block scans up to its second-to-last sample.
template <class L>
struct Scanner {
    const double *w;
    int n;
    int next;  // first sample not yet judged
    AliasInt *maxX;
    double *maxY;
    AliasInt *minX;
    double *minY;
    int a;
    int b;
    bool packed;  // dense extrema expected: pack without branches

    void begin(const double *signal, int length, const KnotHome &home, int firstSlot,
               bool dense = false)
    {
        packed = dense;
        w = signal;
        n = length;
        next = 1;
        maxX = home.maxX + firstSlot;
        maxY = home.maxY + firstSlot;
        minX = home.minX + firstSlot;
        minY = home.minY + firstSlot;
        a = 0;
        b = 0;
    }

    // Samples 0 .. end-1 are final.
    void advance(int end)
    {
        const int to = (end < n) ? end - 1 : n - 1;
        if (to <= next) {
            return;
        }
        if constexpr (L::kPackedScan) {
            if (packed) {
                scanRangePacked<L>(w, next, to, maxX, maxY, minX, minY, a, b);
                next = to;
                return;
            }
        }
        scanRange<L>(w, next, to, maxX, maxY, minX, minY, a, b);
        next = to;
    }
};

// Whether the extrema are dense enough for the branch-free scan (more than
// one sample in eight): the next pass's are about as many as this pass's.
inline bool denseExtrema(int maxCount, int minCount, int n)
{
    return (long long)maxCount + minCount > n / 8;
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_SCAN_H
