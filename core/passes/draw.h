// The drawing of the envelopes: each segment polynomial over its samples,
// block by block, the short segments drawn blindly a few at a time.
#ifndef VELSIFT_PASSES_DRAW_H
#define VELSIFT_PASSES_DRAW_H

#include <stddef.h>

#include "core/passes/blocks.h"
#include "core/passes/lanes/lanes_scalar.h"
#include "core/passes/segment_math.h"
#include "core/passes/systems.h"
#include "core/platform/portability.h"
#include "core/spline/natural_chain.h"
#include "core/spline/spline_math.h"

namespace velsift {
namespace {

// Segment of sample a, as evalSpline chooses it.
int segmentOf(const AliasInt *x, int n, int a)
{
    if (a >= x[n - 1]) {
        return n - 2;
    }
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (x[mid] <= a) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The segment polynomial at t = t0, t0 + 1, ... into o[0 .. count-1]: rounds
// of two vectors, then one more vector and the samples left. The sample
// offsets are integers far below 2^53, so t0 + i is exact, whether formed
// once per sample or by stepping a vector.
template <class L>
VELSIFT_ALWAYS_INLINE void drawRun(double *o, double t0, int count, double r, double q, double p, double y)
{
    typedef typename L::V V;
    const int W = L::kWidth;
    int i = 0;
    if (count >= W) {
        const V vr = L::set1(r);
        const V vq = L::set1(q);
        const V vp = L::set1(p);
        const V vy = L::set1(y);
        const V step = L::set1((double)(2 * W));
        V ta = L::counting(t0);
        V tb = L::counting(t0 + (double)W);
        for (; i + 2 * W <= count; i += 2 * W) {
            L::store(o + i, cubicAt<L>(vr, vq, vp, vy, ta));
            L::store(o + i + W, cubicAt<L>(vr, vq, vp, vy, tb));
            ta = L::add(ta, step);
            tb = L::add(tb, step);
        }
        if (i + W <= count) {
            L::store(o + i, cubicAt<L>(vr, vq, vp, vy, ta));
            i += W;
        }
    }
    for (; i < count; ++i) {
        o[i] = cubicAt<ScalarLanes>(r, q, p, y, t0 + (double)i);
    }
}

// The line, or with kParabola the parabola, of an envelope of two or three
// knots at t = t0, t0 + 1, ... into o[0 .. count-1]; t stays a whole number.
template <class L, bool kParabola>
inline void drawLowOrder(double *o, double t0, int count, double c1, double c2, double y0)
{
    Counting<L> t(t0);
    overLanes<L>(count, [&](auto lanes, int i) {
        typedef decltype(lanes) F;
        F::store(o + i, lowOrderAt<F, kParabola>(F::set1(c1), F::set1(c2), F::set1(y0),
                                                 t.template at<F>(i)));
    });
}

// Short segments are drawn blindly: two vectors of samples from the knot on,
// the knot's own sample taking the knot value, whatever the segment's length;
// the samples past the segment's end are rewritten by the segments after it.
// With AVX2 eight samples cost two vectors, enough for nearly every segment
// of a noisy mode without a branch on its length.
template <class L>
constexpr int blindWidth()
{
    return 2 * L::kWidth;
}

// Segments drawn per round: their coefficients are made first, in vectors,
// and kept in three small arrays for the drawing loop.
const int kChunk = 64;

// The coefficients of segments 0 .. count-1 of x, y, m (knot k+1 of each
// segment read as well), as segmentPolynomial makes them lane by lane; m
// holds slopes with kHermite. Each segment lies inside one block, so its
// spacing is a small positive int.
template <class L, bool kHermite>
inline void segmentCoefficients(const AliasInt *x, const double *y, const double *m, int count,
                                double *cr, double *cq, double *cp)
{
    overLanes<L>(count, [&](auto lanes, int i) {
        typedef decltype(lanes) F;
        typedef typename F::V V;
        const V hk = F::spacings(x + i);
        const V inv = F::div(F::set1(1.0), hk);
        V p, q, r;
        if (kHermite) {
            hermiteCoefficientsOf<F>(F::load(y + i), F::load(y + i + 1), F::load(m + i),
                                     F::load(m + i + 1), inv, p, q, r);
        } else {
            segmentCoefficientsOf<F>(F::load(y + i), F::load(y + i + 1), F::load(m + i),
                                     F::load(m + i + 1), hk, inv, p, q, r);
        }
        F::store(cp + i, p);
        F::store(cq + i, q);
        F::store(cr + i, r);
    });
}

// One round of blindWidth samples of a segment polynomial at the whole
// numbers ta, tb into d; with `knot` the first sample takes the knot value
// y instead.
template <class L>
VELSIFT_ALWAYS_INLINE void polynomialRound(double *d, typename L::V r, typename L::V q,
                                           typename L::V p, typename L::V y, typename L::V ta,
                                           typename L::V tb, bool knot)
{
    const typename L::V a = cubicAt<L>(r, q, p, y, ta);
    const typename L::V b = cubicAt<L>(r, q, p, y, tb);
    L::store(d, knot ? L::withFirst(a, y) : a);
    L::store(d + L::kWidth, b);
}

// Draws segment i from its knot into o (sample j at o[j]): the knot value,
// then its polynomial, blindWidth samples at a time, the last round spilling
// past the segment's end into samples that the segments after it rewrite.
template <class L>
VELSIFT_ALWAYS_INLINE void drawSegment(const AliasInt *x, const double *y, const double *cr,
                                       const double *cq, const double *cp, int i, double *o)
{
    typedef typename L::V V;
    const int width = blindWidth<L>();
    double *d = o + x[i];
    const int h = x[i + 1] - x[i];
    const V step = L::set1((double)width);
    const V vr = L::set1(cr[i]);
    const V vq = L::set1(cq[i]);
    const V vp = L::set1(cp[i]);
    const V vy = L::set1(y[i]);
    V ta = L::counting(0.0);
    V tb = L::counting((double)L::kWidth);
    polynomialRound<L>(d, vr, vq, vp, vy, ta, tb, true);
    for (int c = width; c < h; c += width) {
        ta = L::add(ta, step);
        tb = L::add(tb, step);
        polynomialRound<L>(d + c, vr, vq, vp, vy, ta, tb, false);
    }
}

// Draws segments 0 .. count-1 of x, y, m (count <= kChunk) into out (sample
// i at out[i - base]), their coefficients made first. With rows ahead, every
// second segment is followed by one row of each of the next pass's chains,
// as long as their knots are in; the loop that takes them has no branch
// between the segments and the rows, so the rows' divisions run under the
// drawing.
template <class L, class Ahead>
inline void drawWholeSegments(const AliasInt *x, const double *y, const double *m, int count,
                              bool hermite, double *out, long long base, Ahead *ahead)
{
    // One array for the three, and one below for the rows' inputs: each is
    // then reached from one register, of which the loop is short.
    double coefficients[3 * kChunk];
    double *cr = coefficients;
    double *cq = coefficients + kChunk;
    double *cp = coefficients + 2 * kChunk;
    if (hermite) {
        segmentCoefficients<L, true>(x, y, m, count, cr, cq, cp);
    } else {
        segmentCoefficients<L, false>(x, y, m, count, cr, cq, cp);
    }
    double *o = out - base;
    int i = 0;
    if (ahead != NULL) {
        const int room = ahead->ready - ahead->next + 1;
        const int pairs = (count / 2 < room) ? count / 2 : room;
        if (pairs > 0) {
            // Slot 0 holds the inputs of the row before, so that a row reads
            // both its own and those of the one before from memory: fewer
            // values for the loop to keep in registers.
            const int kRows = kChunk / 2 + 1;
            double inputs[4 * kRows];
            double *su = inputs;
            double *hu = inputs + kRows;
            double *sl = inputs + 2 * kRows;
            double *hl = inputs + 3 * kRows;
            // The chains live in locals while the loop runs: out is a double
            // array and could alias the record.
            auto u = ahead->u;
            auto l = ahead->l;
            const int row = ahead->next;
            constexpr bool sixfold = decltype(u)::kSixfold;
            su[0] = u.previousSlope();
            hu[0] = u.previousSpacing();
            sl[0] = l.previousSlope();
            hl[0] = l.previousSpacing();
            rowInputsOf<L, sixfold>(u.x, u.y, row, pairs, su + 1, hu + 1);
            rowInputsOf<L, sixfold>(l.x, l.y, row, pairs, sl + 1, hl + 1);
            for (int k = 0; k < pairs; ++k, i += 2) {
                drawSegment<L>(x, y, cr, cq, cp, i, o);
                drawSegment<L>(x, y, cr, cq, cp, i + 1, o);
                u.rowAfter(row + k, su[k], hu[k], su[k + 1], hu[k + 1]);
                l.rowAfter(row + k, sl[k], hl[k], sl[k + 1], hl[k + 1]);
            }
            u.setPrevious(su[pairs], hu[pairs]);
            l.setPrevious(sl[pairs], hl[pairs]);
            ahead->u = u;
            ahead->l = l;
            ahead->next = row + pairs;
        }
    }
    for (; i < count; ++i) {
        drawSegment<L>(x, y, cr, cq, cp, i, o);
    }
}

// The first segment from seg on that cannot be drawn whole in a block ending
// at `to`: the last segment, or one whose knot after it lies so near the
// block's end that its spill would pass it. The test is monotone in the
// segment, so a binary search finds it.
template <class L>
inline int blindStop(const AliasInt *x, int seg, int last, long long to)
{
    // Branch-free: the outcome of each probe is data, not a jump to predict.
    int lo = seg;
    int len = last - seg;
    while (len > 0) {
        const int half = len / 2;
        const bool fits = (long long)x[lo + half + 1] + (blindWidth<L>() - 1) <= to;
        lo = fits ? lo + half + 1 : lo;
        len = fits ? len - half - 1 : half;
    }
    return lo;
}

// A cubic envelope walked sample by sample: its current segment and that
// segment's polynomial. The loops that walk it keep a copy in a local, since
// they store to double arrays that could alias a record.
struct SegmentWalk {
    const AliasInt *x;
    const double *y;
    const double *m;  // second derivatives, or with `hermite` slopes
    bool hermite;
    int seg;
    int last;
    long long length;
    long long x0;
    long long x1;  // the segment's end: its next knot, or the signal's end
    double p, q, r, yk;
    bool pending;  // sample x0 is next and takes the knot value

    // What load() takes from segment k: where it starts and ends, and its
    // polynomial.
    struct Segment {
        long long x0, x1;
        double p, q, r, yk;
    };

    Segment segment(int k) const
    {
        Segment c;
        const long long next = x[k + 1];
        c.x0 = x[k];
        segmentPolynomial(x, y, m, k, hermite, c.p, c.q, c.r);
        c.yk = y[k];
        c.x1 = (k == last) ? length : next;
        return c;
    }

    void take(const Segment &c)
    {
        x0 = c.x0;
        x1 = c.x1;
        p = c.p;
        q = c.q;
        r = c.r;
        yk = c.yk;
    }

    void load() { take(segment(seg)); }

    // The segment after this one, or this one again at the last.
    Segment following() const { return segment(seg < last ? seg + 1 : seg); }

    // On to the segment that holds sample j, past any of no length, taking
    // each next segment from `ahead`, which then holds the one after it: its
    // division and products were made while the segment before was
    // evaluated, not between the two.
    void reachAhead(long long j, Segment &ahead)
    {
        while (j == x1 && seg < last) {
            ++seg;
            take(ahead);
            pending = true;
            ahead = following();
        }
    }

    double at(long long j) const
    {
        if (pending) {
            return yk;
        }
        const double t = (double)(j - x0);
        return cubicAt<ScalarLanes>(r, q, p, yk, t);
    }
};

// Draws one envelope block by block over samples 0 .. length-1, the way
// evalSpline draws it in one go.
template <class L>
struct EnvelopeCursor {
    int kind;  // 0 none (fewer than two knots), 2 line, 3 parabola, 4 cubic
    bool hermite;  // pchip: m holds slopes, and three knots draw two cubics
    const AliasInt *x;
    const double *y;
    const double *m;
    int n;
    int length;
    // line and parabola
    double y0;
    double c1;
    double c2;
    bool flat;
    SegmentWalk cubic;

    void begin(int count, const AliasInt *px, const double *py, const double *pm, int len,
               bool withSlopes)
    {
        n = count;
        x = px;
        y = py;
        m = pm;
        length = len;
        hermite = withSlopes;
        if (count >= 4 || (withSlopes && count == 3)) {
            kind = 4;
            cubic = SegmentWalk{};
            cubic.x = px;
            cubic.y = py;
            cubic.m = pm;
            cubic.hermite = withSlopes;
            cubic.seg = segmentOf(px, count, 0);
            cubic.last = segmentOf(px, count, len - 1);
            cubic.length = len;
            cubic.pending = false;
            cubic.load();
        } else if (count == 3) {
            kind = 3;
            double dx1 = positionDifference(px[1], px[0]);
            double dx2 = positionDifference(px[2], px[0]);
            double dy1 = py[1] - py[0];
            double dy2 = py[2] - py[0];
            c2 = (dy2 / dx2 - dy1 / dx1) / (dx2 - dx1);
            c1 = ((dx2 / dx1) * dy1 - (dx1 / dx2) * dy2) * (1.0 / (dx2 - dx1));
            y0 = py[0];
        } else if (count == 2) {
            kind = 2;
            flat = (px[1] == px[0]);
            y0 = py[0];
            if (!flat) {
                c1 = (py[1] - py[0]) / positionDifference(px[1], px[0]);
            }
        } else {
            kind = 0;
        }
    }

    // Writes samples from .. to-1 into out, sample i at out[i - base].
    template <class Ahead = AheadRows<NaturalChain<2>>>
    VELSIFT_NOINLINE void draw(int from, int to, double *out, int base, Ahead *ahead = NULL)
    {
        switch (kind) {
        case 4:
            drawCubic(from, to, out, base, ahead);
            break;
        case 3:
            if (to > from) {
                drawLowOrder<L, true>(out + (from - base), (double)((long long)from - x[0]),
                                   to - from, c1, c2, y0);
            }
            break;
        case 2:
            if (flat) {
                for (int i = from; i < to; ++i) {
                    out[i - base] = y0;
                }
            } else if (to > from) {
                drawLowOrder<L, false>(out + (from - base), (double)((long long)from - x[0]),
                                    to - from, c1, 0.0, y0);
            }
            break;
        default:
            break;
        }
    }

    // The walk lives in a local here: `out` is a double array and could
    // alias the record, which would reload every coefficient after every
    // store.
    template <class Ahead>
    void drawCubic(int from, int to, double *out, long long base, Ahead *ahead)
    {
        SegmentWalk w = cubic;
        long long j = from;
        for (;;) {
            if (w.pending) {
                // The whole short segments that follow, drawn blindly: each
                // ends inside the block and its blind samples do too.
                int stop = w.seg;
                if (w.seg < w.last && (long long)w.x[w.seg + 1] + (blindWidth<L>() - 1) <= to) {
                    stop = blindStop<L>(w.x, w.seg + 1, w.last, to);
                }
                if (stop > w.seg) {
                    do {
                        const int count = (stop - w.seg < kChunk) ? stop - w.seg : kChunk;
                        drawWholeSegments<L>(w.x + w.seg, w.y + w.seg, w.m + w.seg, count,
                                             w.hermite, out, base, ahead);
                        w.seg += count;
                    } while (w.seg < stop);
                    w.load();
                }
                j = w.x0;
                if (j >= to) {
                    break;
                }
                out[j - base] = w.yk;
                ++j;
                w.pending = false;
            }
            const long long stop = (w.x1 < to) ? w.x1 : (long long)to;
            if (stop > j) {
                drawRun<L>(out + (j - base), (double)(j - w.x0), (int)(stop - j), w.r, w.q, w.p,
                        w.yk);
                j = stop;
            }
            if (j == w.x1 && w.seg < w.last) {
                ++w.seg;
                w.load();
                w.pending = true;
                continue;
            }
            break;
        }
        cubic = w;
    }
};

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_DRAW_H
