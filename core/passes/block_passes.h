// The passes over blocks: each block's envelopes, its mean update, and then
// either the scan of the block for the next pass or, in the last pass of a
// mode, the residue update, while the block is still in cache.
#ifndef VELSIFT_PASSES_BLOCK_PASSES_H
#define VELSIFT_PASSES_BLOCK_PASSES_H

#include <stddef.h>
#include <string.h>

#include "core/passes/blocks.h"
#include "core/passes/draw.h"
#include "core/passes/mean_update.h"
#include "core/passes/pass_tally.h"
#include "core/passes/scan.h"
#include "core/passes/sparse_mean.h"
#include "core/platform/portability.h"

namespace velsift {
namespace {

// One pass over blocks that is not the last of its mode: both envelopes, the
// mean update, then the scan of the updated work for the next pass. Nothing
// after the pass reads its envelopes, so each block of them is drawn into a
// block-sized scratch that stays in cache, sparing the traffic of two
// signal-long arrays. An envelope with fewer than two knots draws nothing and
// its mean update reads the array as it stands, as the plain loop does; the
// caller keeps that array holding the last envelope drawn (LastDrawn).
// With `ahead`, the rows of the next pass's systems run under the drawing;
// with `tally`, a stop rule's measures of each block.
template <class L, class Ahead>
void siftPass(const Buffers &b, int n, EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el,
              Scanner<L> &scan, Ahead *ahead, PassTally *tally)
{
    double scratchU[kBlock];
    double scratchL[kBlock];
    const bool ownU = (eu.kind != 0);
    const bool ownL = (el.kind != 0);
    const UpdateWork update{b.work, kHalfAtRunTime};
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        const double *upper = b.upper + s;
        const double *lower = b.lower + s;
        if (ownU) {
            eu.draw(s, e, scratchU, s, ahead);
            upper = scratchU;
        }
        if (ownL) {
            el.draw(s, e, scratchL, s, ahead);
            lower = scratchL;
        }
        if (tally != NULL) {
            tally->before(b.work, s, e);
        }
        updateBlock<L>(update, s, e - s, lower, upper);
        if (tally != NULL) {
            tally->after(b.work, s, e, lower, upper);
        }
        scan.advance(e);
        if (ahead != NULL) {
            ahead->found(scan.a, scan.b);
        }
    }
}

// Whether a pass goes the sparse way: both envelopes cubic, their knots far
// apart.
template <class L>
inline bool sparseCubics(const EnvelopeCursor<L> &eu, const EnvelopeCursor<L> &el, int n)
{
    return eu.kind == 4 && el.kind == 4 && sparseKnots(eu.n, el.n, n);
}

// A pass of sparse cubic envelopes (meanOfCubics), block by block, each block
// scanned for the next pass once it is final. Without a column it is a pass
// that is not the last of its mode; with one, the last pass of a mode that is
// not the last mode. A tally takes no envelopes here (no kPassThreshold).
template <class L>
void sparsePass(const Buffers &b, int n, EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el,
                Scanner<L> &scan, double *signal, double *column, PassTally *tally)
{
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        if (column == NULL) {
            if (tally != NULL) {
                tally->before(b.work, s, e);
            }
            meanOfCubics(eu, el, s, e, UpdateWork{b.work, kHalfAtRunTime});
            if (tally != NULL) {
                tally->after(b.work, s, e, NULL, NULL);
            }
        } else {
            meanOfCubics(eu, el, s, e, UpdateResidue<false>{b.work, signal, column, NULL, kHalfAtRunTime});
        }
        scan.advance(e);
    }
}

// Draws a whole envelope into its signal-long array: for an envelope that
// went through the scratch when the next pass needs the array itself.
template <class L>
void redrawEnvelope(int count, const AliasInt *x, const double *y, const double *m, bool hermite,
                    int n, double *out)
{
    EnvelopeCursor<L> c;
    c.begin(count, x, y, m, n, hermite);
    c.draw(0, n, out, 0);
}

// What upper and lower hold. The plain loop leaves in them the last
// envelope it drew, and an envelope with fewer than two knots reads its
// array as it stands; the passes that draw through the block scratch leave
// the arrays behind, so the last envelopes are drawn there again when needed.
template <class L>
struct LastDrawn {
    bool freshU;  // upper holds the last upper envelope drawn
    bool freshL;
    int countU;   // the knots of the last envelopes drawn
    int countL;
    bool hermite;  // the envelopes are pchip's, drawn from slopes

    // Redraws the last envelopes, from `drawn` and the derivatives mU and mL,
    // where they are needed and their arrays do not hold them.
    void keep(bool needU, bool needL, const KnotHome &drawn, const double *mU, const double *mL,
              int n, const Buffers &b)
    {
        if (needU && !freshU) {
            redrawEnvelope<L>(countU, drawn.maxX, drawn.maxY, mU, hermite, n, b.upper);
            freshU = true;
        }
        if (needL && !freshL) {
            redrawEnvelope<L>(countL, drawn.minX, drawn.minY, mL, hermite, n, b.lower);
            freshL = true;
        }
    }

    // After a pass that drew its envelopes through the block scratch.
    void drewThrough(const EnvelopeCursor<L> &eu, const EnvelopeCursor<L> &el, int maxCount,
                     int minCount)
    {
        countU = maxCount;
        countL = minCount;
        freshU = freshU && (eu.kind == 0);
        freshL = freshL && (el.kind == 0);
    }
};

// The last pass of a mode: its mean update, then the residue update and the
// mode's column. With `scan`, the new residue goes to work, scanned for the
// first pass of the next mode; without, it is the last column,
// `residueColumn`. The last mode draws its envelopes into upper and lower,
// which keep them; the others draw through the block scratch, as siftPass
// does.
template <class L>
void lastPass(const Buffers &b, int n, EnvelopeCursor<L> &eu, EnvelopeCursor<L> &el,
              double *signal, double *column, Scanner<L> *scan, double *residueColumn)
{
    double scratchU[kBlock];
    double scratchL[kBlock];
    const bool ownU = (scan != NULL && eu.kind != 0);
    const bool ownL = (scan != NULL && el.kind != 0);
    const UpdateResidue<false> toWork{b.work, signal, column, NULL, kHalfAtRunTime};
    const UpdateResidue<true> toResidue{b.work, signal, column, residueColumn, kHalfAtRunTime};
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        // Sample s + j of each envelope at upper[j] and lower[j].
        const double *upper = b.upper + s;
        const double *lower = b.lower + s;
        if (ownU) {
            eu.draw(s, e, scratchU, s);
            upper = scratchU;
        } else {
            eu.draw(s, e, b.upper, 0);
        }
        if (ownL) {
            el.draw(s, e, scratchL, s);
            lower = scratchL;
        } else {
            el.draw(s, e, b.lower, 0);
        }
        if (scan != NULL) {
            updateBlock<L>(toWork, s, e - s, lower, upper);
            scan->advance(e);
        } else {
            updateBlock<L>(toResidue, s, e - s, lower, upper);
        }
    }
}

// The end of a mode whose last pass ran as an inner one, a rule deciding
// after it: work holds the IMF. It goes to `column`, and the residue update
// of lastPass follows from it (the same operation on the same values): to
// work, scanned for the next mode, or with no scan to `residueColumn`.
template <class L>
void endModeFromWork(const Buffers &b, int n, double *signal, double *column, Scanner<L> *scan,
                     double *residueColumn)
{
    double *to = (scan != NULL) ? b.work : residueColumn;
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        for (int k = s; k < e; ++k) {
            const double w = b.work[k];
            const double rest = signal[k] - w;
            column[k] = w;
            signal[k] = rest;
            to[k] = rest;
        }
        if (scan != NULL) {
            scan->advance(e);
        }
    }
}

// work = signal, scanned for the first pass. No pass before tells how dense
// its extrema are, so the first block does: the rest is scanned the way
// that suits it.
template <class L>
void copyAndScan(double *work, const double *signal, int n, Scanner<L> &scan)
{
    for (int s = 0; s < n; s += kBlock) {
        const int e = (n - s > kBlock) ? s + kBlock : n;
        memcpy(work + s, signal + s, (size_t)(e - s) * sizeof(double));
        scan.advance(e);
        if (s == 0) {
            scan.packed = denseExtrema(scan.a, scan.b, e);
        }
    }
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_BLOCK_PASSES_H
