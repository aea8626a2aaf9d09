// The pass driver: one decomposition as a sequence of passes over blocks,
// chosen once per call for the spline kind and the end condition.
//
// Every value is computed with exactly the operations, in exactly the order,
// of the plain steps (findExtrema, the spline systems, evalSpline,
// the mean update). What changes is when and where:
//
// - A pass runs over blocks of kBlock samples: both envelopes of the block,
//   the mean update of the block, and then either the extrema scan of the
//   block for the next pass or, in the last pass of a mode, the residue update
//   and the copy of the next signal, while the block is still in cache
//   (block_passes.h).
// - The scan compares 64 samples at a time with their left neighbours into a
//   bit mask of rises and then looks only at the samples where the mask
//   turns, storing each without a branch on its kind, so noise costs one
//   mispredicted branch per 64 samples rather than one per extremum; where
//   the extrema are dense it packs them a vector of samples at a time with
//   shuffle tables and no branch (scan.h).
// - The knots the scan finds must not overwrite the knots the pass is still
//   drawing, so the knots alternate between two homes inside the workspace:
//   the two ExtremaSets, and the spline scratch (`super` holds the positions
//   of both envelopes as ints, `rhs` and `sub` the values).
// - The spline systems are built and eliminated in one sweep, both envelopes
//   in the same loop so that the division of one chain overlaps the other.
//   Each row divides for its own segment slope as well: that division does
//   not wait on the chain, so it fills the divider while the chain's waits,
//   and no array of slopes goes through memory (core/spline/chain.h).
//   The eliminated super-diagonal is kept in the array of second derivatives
//   and overwritten by the back substitution; the eliminated right-hand side
//   goes to a scratch array that the next scan overwrites anyway.
// - Each block of both envelopes is drawn into a block-sized scratch; only
//   the last mode's last pass writes the signal-long envelope arrays, which
//   keep the last envelopes drawn. Where an envelope of fewer than two knots
//   or an early stop needs them sooner, they are drawn there again from the
//   knots and second derivatives, which are still intact (LastDrawn).
// - The pchip envelopes solve no system: each knot's slope comes from its
//   two segments (core/spline/pchip_slopes.h), taken where the splines
//   solve, and the same drawing evaluates Hermite segments from them.
// - The forward elimination of the next pass's systems runs during this
//   pass's drawing, a row of each envelope every second segment, once the
//   scan has found the row's knots: its chain of divisions then overlaps the
//   drawing instead of following it (systems.h).
// - The segments that lie inside a block are drawn whole, two vectors a
//   round from the knot on, the last round spilling into the next segment,
//   which rewrites those samples; their coefficients are made a vector of
//   segments at a time first. No branch depends on a segment's length unless
//   it is longer than two vectors (draw.h).
// - Where the knots of both envelopes lie far apart (the later modes), the
//   envelopes are not stored at all: the mean update evaluates both segment
//   polynomials itself, a stretch between two knots of either set at a time
//   (sparse_mean.h).
// - Under runSift's rules (SiftCall::rule) a pass after which its mode may
//   end runs as one that is not the last, the rule's measures taken block
//   by block (pass_tally.h); when the rule ends the mode there, the column
//   and the residue follow from work in one sweep that scans the residue,
//   and the rows begun for a next pass on h are dropped (endModeAfterPass).
// - The segment polynomials of the general path take 1.0 / h from a table
//   for short segments; the table holds the same correctly rounded quotients
//   the division gives.
//
// The code is generic over a lane form (lanes/): each instruction set's unit
// instantiates it once. The wider vectors only change how many samples an
// instruction works on; each lane does the same operations as the scalar code.
#ifndef VELSIFT_PASSES_PASS_DRIVER_H
#define VELSIFT_PASSES_PASS_DRIVER_H

#include <stddef.h>
#include <string.h>

#include <type_traits>

#include <velsift/velsift.h>
#include "core/passes/block_passes.h"
#include "core/passes/end_knots.h"
#include "core/passes/passes.h"
#include "core/passes/systems.h"
#include "core/spline/clamped_chain.h"
#include "core/spline/natural_chain.h"
#include "core/spline/not_a_knot_chain.h"
#include "core/spline/velsift_spline.h"

namespace velsift {
namespace {

// The calls that run no pass: every mode is the signal itself when there are
// no passes, and a single column is the signal. Returns the columns written,
// or 0 when the call does run passes.
inline int columnsWithoutPasses(const SiftCall &c)
{
    const int n = c.signalLength;
    const size_t bytes = (size_t)n * sizeof(double);
    if (c.numIteration < 1) {
        // No pass: every mode is the residue itself, and the residue what is left.
        int imf = 0;
        for (; imf < c.numIMF - 1; ++imf) {
            double *column = c.imfColumns[imf];
            for (int k = 0; k < n; ++k) {
                const double w = c.signal[k];
                column[k] = w;
                c.signal[k] = c.signal[k] - w;
            }
        }
        memcpy(c.imfColumns[imf], c.signal, bytes);
        return c.numIMF;
    }
    if (c.numIMF == 1) {
        memcpy(c.imfColumns[0], c.signal, bytes);
        return 1;
    }
    return 0;
}

// The pchip envelopes in the place of a spline chain: the driver then takes
// slopes (slopeSets) where it would solve a system, and runs no rows ahead.
template <int Stride>
struct PchipSlopeSets {};

template <template <int> class Chain>
struct DrawsFromSlopes : std::false_type {};
template <>
struct DrawsFromSlopes<PchipSlopeSets> : std::true_type {};

// One decomposition with the spline chain Chain and the end condition kEnds.
template <class L, template <int> class Chain, int kEnds>
struct PassDriver {
    static const bool kSlopes = DrawsFromSlopes<Chain>::value;
    // The pchip driver never begins its rows; they keep a chain's type so
    // that the drawing compiles as for the splines.
    typedef AheadRows<typename std::conditional<kSlopes, NaturalChain<2>, Chain<2>>::type> Rows;

    const SiftCall &call;
    int n;
    int capacity;
    KnotHome homes[2];
    int cur;  // the home of this pass's knots
    double *mU;
    double *mL;
    Buffers buf;
    Scanner<L> scan;
    int maxCount;
    int minCount;
    // Whether upper and lower hold the last envelope drawn.
    LastDrawn<L> last;
    // Whether this pass's systems were solved under the last pass's drawing.
    bool solvedAhead;
    Rows rows;

    explicit PassDriver(const SiftCall &c) : call(c) {}

    // The knot homes in the workspace, and the scan of the signal for the first pass.
    void setUp()
    {
        EmdWorkspace *ws = call.ws;
        SplineWork *spline = ws->spline;
        n = call.signalLength;
        capacity = ws->maxima->count;
        homes[0] = KnotHome{ws->maxima->positions, ws->maxima->values, ws->minima->positions,
                            ws->minima->values};
        AliasInt *positions = (AliasInt *)(void *)spline->super;
        homes[1] = KnotHome{positions, spline->rhs, positions + capacity, spline->sub};
        mU = spline->m;
        mL = spline->diag;
        buf = Buffers{ws->work, ws->upper, ws->lower};
        cur = 0;
        last = LastDrawn<L>{true, true, 0, 0, kSlopes};
        solvedAhead = false;
        scan.begin(buf.work, n, homes[cur], firstInteriorSlot(kEnds));
        copyAndScan(buf.work, call.signal, n, scan);
        finishScan(kEnds, n, buf.work, scan.a, scan.b, homes[cur], capacity, &maxCount,
                   &minCount);
    }

    // The second derivatives of this pass's envelopes, unless the last pass
    // eliminated them already. The eliminated right-hand sides go to the
    // other home's values, rewritten by the scan only after the systems are
    // solved.
    void solveSystems()
    {
        const KnotHome &other = homes[1 - cur];
        if constexpr (kSlopes) {
            slopeSets(maxCount, minCount, homes[cur], mU, mL);
        } else if (!solvedAhead) {
            solveSets<Chain<1>>(maxCount, minCount, homes[cur], mU, other.maxY, mL, other.minY);
        }
        solvedAhead = false;
    }

    // The scan of the pass just run is complete: its knots become this pass's.
    // An envelope of the next pass with fewer than two knots reads its array,
    // so the last envelope is drawn there now, while the knots and
    // derivatives it was drawn from are intact (kept first by finishRows).
    void takeScan(const EnvelopeCursor<L> &eu, const EnvelopeCursor<L> &el, bool withRows)
    {
        const KnotHome &drawn = homes[cur];
        last.drewThrough(eu, el, maxCount, minCount);
        cur = 1 - cur;
        finishScan(kEnds, n, buf.work, scan.a, scan.b, homes[cur], capacity, &maxCount,
                   &minCount);
        if (withRows) {
            // A redraw below only rewrites the array of a set with fewer
            // than two knots, whose rows are not needed, and reads this
            // pass's second derivatives, which the back substitution leaves
            // alone for such a set.
            solvedAhead = finishAhead(rows, maxCount, minCount, mU, mL) == 1;
        }
        last.keep(maxCount < 2, minCount < 2, drawn, mU, mL, n, buf);
    }

    // A pass that is not the last of its mode, up to its complete scan; true
    // when the next pass's systems were begun under its drawing (takeScan
    // finishes them). They are when both envelopes go through the block
    // scratch (upper and lower then hold the rows); sparse passes have too
    // few rows to gain from it, and a tally of the envelopes needs the
    // drawn blocks.
    bool innerPassOnly(EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el, PassTally *tally)
    {
        const KnotHome &other = homes[1 - cur];
        scan.begin(buf.work, n, other, firstInteriorSlot(kEnds),
                   denseExtrema(maxCount, minCount, n));
        const bool envelopes = tally != NULL && (tally->plan & kPassThreshold) != 0;
        const bool sparse = !envelopes && sparseCubics(eu, el, n);
        const bool rowsAhead = !kSlopes && !sparse && eu.kind == 4 && el.kind == 4;
        if (sparse) {
            sparsePass(buf, n, eu, el, scan, NULL, NULL, tally);
        } else if (rowsAhead) {
            rows.begin(other, buf.upper, buf.lower, n, kEnds, buf.work, capacity);
            siftPass(buf, n, eu, el, scan, &rows, tally);
        } else {
            siftPass<L, Rows>(buf, n, eu, el, scan, NULL, tally);
        }
        return rowsAhead;
    }

    void innerPass(EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el)
    {
        takeScan(eu, el, innerPassOnly(eu, el, NULL));
    }

    // The last pass of a mode that is not the last: the column, the residue,
    // and the scan of the residue for the next mode.
    void modeEndPass(EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el, double *column)
    {
        scan.begin(buf.work, n, homes[1 - cur], firstInteriorSlot(kEnds),
                   denseExtrema(maxCount, minCount, n));
        if (sparseCubics(eu, el, n)) {
            sparsePass(buf, n, eu, el, scan, call.signal, column, (PassTally *)NULL);
        } else {
            lastPass(buf, n, eu, el, call.signal, column, &scan, (double *)NULL);
        }
        takeScan(eu, el, false);
    }

    // Whether the decomposition ends before the first pass of a mode. upper
    // and lower then keep the last envelopes drawn: those of the last mode's
    // last pass, whose knots and derivatives are intact.
    bool stopsEarly(int imf)
    {
        if (!call.mayStopEarly || maxCount + minCount > call.threshold) {
            return false;
        }
        last.keep(true, true, homes[1 - cur], mU, mL, n, buf);
        memcpy(call.imfColumns[imf], call.signal, (size_t)n * sizeof(double));
        return true;
    }

    // The first pass of the call: an envelope of fewer than two knots reads
    // its array, which holds whatever the caller's workspace held. It reads
    // zeros instead, as from a fresh workspace, so that no call's result
    // depends on the calls before it. Later passes read only what this
    // call drew.
    void clearUnreadArrays(const EnvelopeCursor<L> &eu, const EnvelopeCursor<L> &el)
    {
        if (eu.kind == 0) {
            memset(buf.upper, 0, (size_t)n * sizeof(double));
        }
        if (el.kind == 0) {
            memset(buf.lower, 0, (size_t)n * sizeof(double));
        }
    }

    // The last pass of mode imf, known before it runs.
    void finalPass(EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el, int imf)
    {
        if (imf + 1 < call.numIMF - 1) {
            modeEndPass(eu, el, call.imfColumns[imf]);
        } else {
            lastPass(buf, n, eu, el, call.signal, call.imfColumns[imf], (Scanner<L> *)NULL,
                     call.imfColumns[imf + 1]);
        }
    }

    // The cursors of this pass's envelopes, its systems solved.
    void beginPass(EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el, bool first)
    {
        solveSystems();
        const KnotHome &home = homes[cur];
        eu.begin(maxCount, home.maxX, home.maxY, mU, n, kSlopes);
        el.begin(minCount, home.minX, home.minY, mL, n, kSlopes);
        if (first) {
            clearUnreadArrays(eu, el);
        }
    }

    int run()
    {
        if (call.rule != NULL) {
            return runRule(*call.rule);
        }
        setUp();
        const int modes = call.numIMF;
        for (int imf = 0; imf < modes - 1; ++imf) {
            if (stopsEarly(imf)) {
                return imf + 1;
            }
            for (int pass = 1; pass <= call.numIteration; ++pass) {
                EnvelopeCursor<L> eu;
                EnvelopeCursor<L> el;
                beginPass(eu, el, imf == 0 && pass == 1 && !call.arraysCarryOver);
                if (pass < call.numIteration) {
                    innerPass(eu, el);
                } else {
                    finalPass(eu, el, imf);
                }
            }
        }
        return modes;
    }

    // The end of mode imf after a pass run as an inner one, its scan of h
    // unused: the column and residue from work, the residue scanned for the
    // next mode, the state as modeEndPass leaves it. The rows begun under
    // the pass are dropped unfinished, so mU and mL still hold the
    // derivatives of the envelopes just drawn, which a redraw may need.
    void endModeAfterPass(const EnvelopeCursor<L> &eu, const EnvelopeCursor<L> &el, int imf)
    {
        const KnotHome &drawn = homes[cur];
        last.drewThrough(eu, el, maxCount, minCount);
        cur = 1 - cur;
        if (imf + 1 == call.numIMF - 1) {
            endModeFromWork<L>(buf, n, call.signal, call.imfColumns[imf], (Scanner<L> *)NULL,
                               call.imfColumns[imf + 1]);
            return;
        }
        scan.begin(buf.work, n, homes[cur], firstInteriorSlot(kEnds),
                   denseExtrema(maxCount, minCount, n));
        endModeFromWork<L>(buf, n, call.signal, call.imfColumns[imf], &scan, (double *)NULL);
        finishScan(kEnds, n, buf.work, scan.a, scan.b, homes[cur], capacity, &maxCount,
                   &minCount);
        last.keep(maxCount < 2, minCount < 2, drawn, mU, mL, n, buf);
    }

    // The decomposition under a rule: runEmd's passes, each mode as long as
    // the rule has it, and its end where the rule or the knots put it.
    int runRule(const PassRule &rule)
    {
        setUp();
        const int modes = call.numIMF;
        PassTally tally;
        for (int imf = 0; imf < modes - 1; ++imf) {
            if (rule.modeBegins(rule.context, imf, call.signal, scan.a + scan.b)) {
                memcpy(call.imfColumns[imf], call.signal, (size_t)n * sizeof(double));
                return imf + 1;
            }
            if (stopsEarly(imf)) {
                return imf + 1;
            }
            int pass = 1;
            for (;; ++pass) {
                const int plan = rule.plan(rule.context, imf, pass);
                EnvelopeCursor<L> eu;
                EnvelopeCursor<L> el;
                beginPass(eu, el, imf == 0 && pass == 1 && !call.arraysCarryOver);
                if ((plan & kPassLast) != 0) {
                    finalPass(eu, el, imf);
                    break;
                }
                tally.start(plan, rule);
                const bool rowsAhead = innerPassOnly(eu, el, &tally);
                tally.m.extrema = scan.a + scan.b;
                if (rule.modeEnds(rule.context, imf, pass, tally.m)) {
                    endModeAfterPass(eu, el, imf);
                    break;
                }
                takeScan(eu, el, rowsAhead);
            }
            rule.modeDone(rule.context, imf, pass, call.imfColumns[imf]);
        }
        return modes;
    }
};

template <class L, template <int> class Chain, int kEnds>
int runDriver(const SiftCall &call)
{
    PassDriver<L, Chain, kEnds> driver(call);
    return driver.run();
}

// The passes of one call over the lane form L: the driver for its spline
// kind and end condition, chosen here once.
template <class L>
int siftWith(const SiftCall &call)
{
    const int written = columnsWithoutPasses(call);
    if (written != 0) {
        return written;
    }
    switch (3 * (call.typeSpline - 1) + call.toModifyBC) {
    case 0:
        return runDriver<L, ClampedChain, 0>(call);
    case 1:
        return runDriver<L, ClampedChain, 1>(call);
    case 2:
        return runDriver<L, ClampedChain, 2>(call);
    case 3:
        return runDriver<L, NotAKnotChain, 0>(call);
    case 4:
        return runDriver<L, NotAKnotChain, 1>(call);
    case 5:
        return runDriver<L, NotAKnotChain, 2>(call);
    case 6:
        return runDriver<L, NaturalChain, 0>(call);
    case 7:
        return runDriver<L, NaturalChain, 1>(call);
    case 8:
        return runDriver<L, NaturalChain, 2>(call);
    case 9:
        return runDriver<L, PchipSlopeSets, 0>(call);
    case 10:
        return runDriver<L, PchipSlopeSets, 1>(call);
    default:
        return runDriver<L, PchipSlopeSets, 2>(call);
    }
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_PASS_DRIVER_H
