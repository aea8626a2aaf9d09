// The sparse passes: in the later modes the envelopes are not stored at all,
// the mean update evaluates both segment polynomials itself.
#ifndef VELSIFT_PASSES_SPARSE_MEAN_H
#define VELSIFT_PASSES_SPARSE_MEAN_H

#include "core/passes/draw.h"
#include "core/passes/lanes/lanes_scalar.h"
#include "core/passes/mean_update.h"
#include "core/passes/segment_math.h"
#include "core/platform/portability.h"

namespace velsift {
namespace {

// In the later modes the knots lie far apart, and drawing both envelopes into
// the block scratch, to read them back for the mean update, costs more than
// evaluating them. There the envelopes and the mean update run in one loop
// and no envelope sample is stored: between two knots of either set both
// segment polynomials are fixed, so each such stretch is one vector loop
// that evaluates them and hands the pair to the update.

// A pass goes this way when its stretches average at least this many
// samples: each stretch costs a few mispredicted branches and a scalar
// sample or two, which only long ones make up for (measured: the blocked
// drawing is as fast or faster up to 100 to 200 samples a stretch).
const int kSparseStretch = 128;

inline bool sparseKnots(int maxCount, int minCount, int n)
{
    return ((long long)maxCount + minCount) * kSparseStretch <= n;
}

// Both envelopes over the stretch of count samples from j on, between two
// knots of either set, which lies so far from the signal's end that whole
// vectors fit: the first starts at the stretch's first sample, taking the
// knot value there for each walk still pending on it, and the last two cover
// what is left with the lanes past the stretch written back unchanged, so
// that no branch depends on the stretch's length. tu and tl are the t of j.
template <class L, class Update>
VELSIFT_ALWAYS_INLINE void meanOfStretch(const SegmentWalk &u, const SegmentWalk &l, long long j,
                                         int count, double tu, double tl, const Update &update)
{
    typedef typename L::V V;
    const int W = L::kWidth;
    const V ur = L::set1(u.r), uq = L::set1(u.q), up = L::set1(u.p), uy = L::set1(u.yk);
    const V lr = L::set1(l.r), lq = L::set1(l.q), lp = L::set1(l.p), ly = L::set1(l.yk);
    const V step = L::set1((double)W);
    const V step2 = L::set1((double)(2 * W));
    V ta = L::counting(tu);
    V tb = L::counting(tl);
    V vu = cubicAt<L>(ur, uq, up, uy, ta);
    V vl = cubicAt<L>(lr, lq, lp, ly, tb);
    vu = u.pending ? L::withFirst(vu, uy) : vu;
    vl = l.pending ? L::withFirst(vl, ly) : vl;
    update.template masked<L>(j, vl, vu, L::below(count));
    ta = L::add(ta, step);
    tb = L::add(tb, step);
    V tc = L::add(ta, step);
    V td = L::add(tb, step);
    int i = W;
    for (; i + 2 * W <= count; i += 2 * W) {
        const V au = cubicAt<L>(ur, uq, up, uy, ta);
        const V al = cubicAt<L>(lr, lq, lp, ly, tb);
        const V bu = cubicAt<L>(ur, uq, up, uy, tc);
        const V bl = cubicAt<L>(lr, lq, lp, ly, td);
        update.template at<L>(j + i, al, au);
        update.template at<L>(j + i + W, bl, bu);
        ta = L::add(ta, step2);
        tb = L::add(tb, step2);
        tc = L::add(tc, step2);
        td = L::add(td, step2);
    }
    const int left = count - i;
    const V au = cubicAt<L>(ur, uq, up, uy, ta);
    const V al = cubicAt<L>(lr, lq, lp, ly, tb);
    const V bu = cubicAt<L>(ur, uq, up, uy, tc);
    const V bl = cubicAt<L>(lr, lq, lp, ly, td);
    update.template masked<L>(j + i, al, au, L::below(left));
    update.template masked<L>(j + i + W, bl, bu, L::below(left - W));
}

// The same near the signal's end, where those vectors would pass it, for a
// stretch whose first sample is no pending knot: whole vectors and then
// sample by sample. The last stretch can be long, so its t steps (Counting).
template <class L, class Update>
VELSIFT_ALWAYS_INLINE void meanNearEnd(const SegmentWalk &u, const SegmentWalk &l, long long j,
                                       int count, double tu, double tl, const Update &update)
{
    Counting<L> su(tu);
    Counting<L> sl(tl);
    overLanes<L>(count, [&](auto lanes, int i) {
        typedef decltype(lanes) F;
        const typename F::V lower = cubicAt<F>(F::set1(l.r), F::set1(l.q), F::set1(l.p),
                                               F::set1(l.yk), sl.template at<F>(i));
        const typename F::V upper = cubicAt<F>(F::set1(u.r), F::set1(u.q), F::set1(u.p),
                                               F::set1(u.yk), su.template at<F>(i));
        update.template at<F>(j + i, lower, upper);
    });
}

// Both envelopes over samples from .. to-1, each sample's pair (lower,
// upper) handed to `update`, a stretch between two knots of either set at a
// time; the cursors move on as draw would move them. Near the signal's end a
// pending knot sample goes on its own.
template <class L, class Update>
VELSIFT_NOINLINE void meanOfCubics(EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el, int from, int to,
                                   const Update update)
{
    // The walks live in locals: the update stores to double arrays that
    // could alias the cursors.
    SegmentWalk u = eu.cubic;
    SegmentWalk l = el.cubic;
    SegmentWalk::Segment nextU = u.following();
    SegmentWalk::Segment nextL = l.following();
    long long j = from;
    while (j < to) {
        u.reachAhead(j, nextU);
        l.reachAhead(j, nextL);
        long long stop = (u.x1 < l.x1) ? u.x1 : l.x1;
        stop = (stop < to) ? stop : (long long)to;
        const double tu = (double)(j - u.x0);
        const double tl = (double)(j - l.x0);
        const int count = (int)(stop - j);
        if (stop + 3 * L::kWidth <= u.length) {
            meanOfStretch<L>(u, l, j, count, tu, tl, update);
        } else if (u.pending || l.pending) {
            update.template at<ScalarLanes>(j, l.at(j), u.at(j));
            stop = j + 1;
        } else {
            meanNearEnd<L>(u, l, j, count, tu, tl, update);
        }
        u.pending = false;
        l.pending = false;
        j = stop;
    }
    eu.cubic = u;
    el.cubic = l;
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_SPARSE_MEAN_H
