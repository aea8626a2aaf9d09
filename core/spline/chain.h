// The spline chains of the passes: the production form of the natural, clamped
// and not-a-knot systems of the plain steps (tests/plain), built and eliminated
// in one sweep.
//
// A chain is a record over one set of knots, x[0 .. n-1] (positions) and
// y[0 .. n-1] (values), with n >= 4; m, t and out are the caller's arrays.
// Each chain provides:
//
//   kLag, kSixfold      rows ahead: row i runs once knots up to i + kLag - 1
//                       are in; its input is the segment slope (six times
//                       the slope with kSixfold)
//   start()             the first row(s), from knots 0 .. 2
//   firstRow(), lastRow()
//                       the ordinary rows, run in increasing order
//   row(i)              row i, forming its own input
//   rowAfter(i, sBefore, hBefore, s, h)
//                       row i from the inputs of segments i - 1 and i given
//   setPrevious(s, h), previousSlope(), previousSpacing()
//                       the segment-before state rowAfter's callers carry
//   top()               the last row, which sets the last unknown
//   backFrom(), backTo(), back(i, next)
//                       the back substitution, from backFrom() down
//   bottom()            the unknowns the reduced system leaves out
//
// Row i's two eliminated coefficients go to m[i * Stride] and to
// t[i * Stride] (m[i * Stride + 1] with Stride 2, see rhsOf); the back
// substitution writes the second derivatives to out. Every value is formed
// with the operations, in the order, of the plain systems.
// The per-row functions are forced inline: a call per row would take the
// chain's state out of registers.
#ifndef VELSIFT_SPLINE_CHAIN_H
#define VELSIFT_SPLINE_CHAIN_H

#include "core/platform/portability.h"
#include "core/spline/spline_math.h"

namespace velsift {
namespace {

// The eliminated right-hand sides of a chain: with Stride 2 they always sit
// just after the super-diagonal, which lets the loops reach both from one
// register.
template <int Stride>
inline double *rhsOf(double *m, double *t)
{
    return (Stride == 2) ? m + 1 : t;
}

// The rows of one chain from row `from` on, then its back substitution.
template <class Chain>
void finishOne(Chain &c, int from)
{
    const int last = c.lastRow();
    for (int i = from; i <= last; ++i) {
        c.row(i);
    }
    double next = c.top();
    for (int i = c.backFrom(); i >= c.backTo(); --i) {
        next = c.back(i, next);
    }
    c.bottom();
}

// The same for two independent chains in one loop: their divisions overlap.
template <class Chain>
void finishTwo(Chain &u, Chain &l, int from)
{
    const int lastU = u.lastRow();
    const int lastL = l.lastRow();
    const int common = (lastU < lastL) ? lastU : lastL;
    int i = from;
    for (; i <= common; ++i) {
        u.row(i);
        l.row(i);
    }
    for (int k = i; k <= lastU; ++k) {
        u.row(k);
    }
    for (int k = i; k <= lastL; ++k) {
        l.row(k);
    }
    double nextU = u.top();
    double nextL = l.top();
    // The two back substitutions, also side by side, their common steps
    // counted first: the loop then tests one counter, not both ends.
    int iu = u.backFrom();
    int il = l.backFrom();
    const int toU = u.backTo();
    const int toL = l.backTo();
    const int stepsU = iu - toU + 1;
    const int stepsL = il - toL + 1;
    const int both = (stepsU < stepsL) ? stepsU : stepsL;
    for (int k = 0; k < both; ++k, --iu, --il) {
        nextU = u.back(iu, nextU);
        nextL = l.back(il, nextL);
    }
    for (; iu >= toU; --iu) {
        nextU = u.back(iu, nextU);
    }
    for (; il >= toL; --il) {
        nextL = l.back(il, nextL);
    }
    u.bottom();
    l.bottom();
}
}  // namespace
}  // namespace velsift

#endif  // VELSIFT_SPLINE_CHAIN_H
