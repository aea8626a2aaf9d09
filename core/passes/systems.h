// The spline systems of a pass: solved in one go before the pass draws, or
// eliminated row by row under the drawing of the pass before (rows ahead).
#ifndef VELSIFT_PASSES_SYSTEMS_H
#define VELSIFT_PASSES_SYSTEMS_H

#include "core/passes/blocks.h"
#include "core/passes/end_knots.h"
#include "core/passes/lanes/lanes_scalar.h"
#include "core/platform/portability.h"
#include "core/spline/chain.h"
#include "core/spline/pchip_slopes.h"

namespace velsift {
namespace {

template <class Chain>
VELSIFT_NOINLINE void solveSets(int countU, int countL, const KnotHome &cur, double *mU, double *tU, double *mL,
               double *tL)
{
    Chain u{};
    u.x = cur.maxX;
    u.y = cur.maxY;
    u.m = mU;
    u.t = tU;
    u.n = countU;
    Chain l{};
    l.x = cur.minX;
    l.y = cur.minY;
    l.m = mL;
    l.t = tL;
    l.n = countL;
    u.out = mU;
    l.out = mL;
    if (countU > 3 && countL > 3) {
        u.start();
        l.start();
        finishTwo(u, l, u.firstRow());
    } else if (countU > 3) {
        u.start();
        finishOne(u, u.firstRow());
    } else if (countL > 3) {
        l.start();
        finishOne(l, l.firstRow());
    }
}

// The slopes of the pchip envelopes of three knots or more: each knot's from
// its own neighbours, no chain to overlap with the drawing.
inline void slopeSets(int countU, int countL, const KnotHome &cur, double *mU, double *mL)
{
    if (countU > 2) {
        pchipSlopes(cur.maxX, cur.maxY, countU, mU);
    }
    if (countL > 2) {
        pchipSlopes(cur.minX, cur.minY, countL, mL);
    }
}

// ---------------------------------------------------------------- rows ahead

// The forward elimination of the next pass's systems, run between
// the segments the current pass draws: the chain of divisions, which no
// reordering can shorten, then overlaps the drawing instead of following it.
// Row i needs the knots up to i + 1 (i + 2 for not-a-knot splines, whose
// last row is not an ordinary one), so it waits until the scan of the
// current pass has found them. Both envelopes of such a pass go through the
// block scratch, so the envelope arrays are free: each chain keeps its rows
// there, a row's two coefficients side by side, and the back substitution
// writes the second derivatives where the next pass reads them.

// The spacings x[k+1] - x[k] of segments from .. from + count - 1 into
// h[0 .. count-1] and their slopes (y[k+1] - y[k]) / (x[k+1] - x[k]) into s,
// or with kSixfold ((y[k+1] - y[k]) * 6) / (x[k+1] - x[k]), four (or two)
// divisions to an instruction: both chains and the drawing share the divider.
template <class L, bool kSixfold>
VELSIFT_ALWAYS_INLINE void rowInputsOf(const AliasInt *x, const double *y, int from, int count,
                                       double *s, double *h)
{
    overLanes<L>(count, [&](auto lanes, int k) {
        typedef decltype(lanes) F;
        const int i = from + k;
        const typename F::V hk = F::spacings(x + i);
        typename F::V dy = F::sub(F::load(y + i + 1), F::load(y + i));
        if (kSixfold) {
            dy = F::mul(dy, F::set1(6.0));
        }
        F::store(h + k, hk);
        F::store(s + k, F::div(dy, hk));
    });
}

// Both chains advance together: rows next .. ready are those whose knots are
// in for both. With end knots, slot 0 of each set holds the left one, placed
// as soon as the first interior knots fix it; the right one only enters the
// rows left for after the scan.
template <class Chain>
struct AheadRows {
    Chain u;
    Chain l;
    bool started;
    int next;   // next row of both chains
    int ready;  // last row whose knots are in for both
    int length;  // of the signal; the pairs of row i fill slots 2i, 2i + 1
    // the left end knots
    int toModifyBC;
    bool leftPlaced;
    const double *work;
    int capacity;

    void begin(const KnotHome &home, double *upper, double *lower, int n, int bc,
               const double *signal, int capacity)
    {
        u = Chain{};
        u.x = home.maxX;
        u.y = home.maxY;
        u.m = upper;
        u.t = upper + 1;
        l = Chain{};
        l.x = home.minX;
        l.y = home.minY;
        l.m = lower;
        l.t = lower + 1;
        started = false;
        next = 0;
        ready = -1;
        length = n;
        toModifyBC = bc;
        leftPlaced = (bc == 0);
        work = signal;
        this->capacity = capacity;
        // The counts, and with them the chains' n and out, are known only
        // once the scan is complete (finishAhead).
    }

    // With a and b interior knots of each kind found so far.
    void found(int a, int b)
    {
        if (!leftPlaced) {
            if (!placeLeftKnotsEarly(toModifyBC, length, work, a, b, const_cast<AliasInt *>(u.x),
                                     u.y, const_cast<AliasInt *>(l.x), l.y, capacity)) {
                return;
            }
            leftPlaced = true;
        }
        const int known = ((a < b) ? a : b) + (toModifyBC != 0 ? 1 : 0);
        if (!started) {
            if (known < 3) {
                return;
            }
            u.start();
            l.start();
            started = true;
            next = u.firstRow();
        }
        ready = known - Chain::kLag;
    }
};


// The rows left once the scan is complete, then the back substitution of
// each system with four knots or more into its second derivatives mU, mL.
// Returns 0, solving nothing, where the pairs of a set's last row would not
// fit its envelope array (end knots on a signal of odd length with a maximum
// or minimum at every second sample): the pass then solves as usual.
template <class Chain>
int finishAhead(AheadRows<Chain> &r, int countU, int countL, double *mU, double *mL)
{
    const bool solveU = countU > 3;
    const bool solveL = countL > 3;
    r.u.n = countU;
    r.u.out = mU;
    r.l.n = countL;
    r.l.out = mL;
    if ((solveU && 2LL * r.u.lastRow() + 1 >= r.length) ||
        (solveL && 2LL * r.l.lastRow() + 1 >= r.length)) {
        return 0;
    }
    if (!r.started) {
        if (solveU) {
            r.u.start();
        }
        if (solveL) {
            r.l.start();
        }
        r.started = true;
        r.next = r.u.firstRow();
    }
    // The chains in locals while their rows run: the arrays they write are
    // double arrays that could alias the record.
    Chain u = r.u;
    Chain l = r.l;
    if (solveU && solveL) {
        finishTwo(u, l, r.next);
    } else if (solveU) {
        finishOne(u, r.next);
    } else if (solveL) {
        finishOne(l, r.next);
    }
    return 1;
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_SYSTEMS_H
