/*
 * velsift's extended entry: the decomposition of velsift.h with a choice of
 * stop rules for the sifting of each IMF, the decomposition-level rules of
 * MATLAB's emd, and a report of what the call did.
 *
 * Part of the core library (libvelsift, target velsift::core); plain C
 * records and functions, no global state, no C++ runtime.
 *
 * Typical call:
 *
 *     SiftSettings s;
 *     initSiftSettings(&s);               // Cauchy rule 0.2, at most 100 passes, 11 columns
 *     SiftModeReport modes[10];
 *     SiftReport report = { 0, 0, 10, modes };
 *     double *columns[11] = { ... };      // 11 x N doubles
 *     int status = runSift(VELSIFT_CALL_GUARD, &s, n, signalCopy, columns, &report, NULL);
 *     // columns[0 .. report.columnsWritten - 2]: the IMFs, modes[k].passes
 *     // the passes IMF k took; columns[report.columnsWritten - 1]: the residue.
 *
 * Definitions. Every quantity below is computed with +, -, *, / and
 * comparisons only, in the order written, so that every build gives the
 * same bits. For N doubles x:
 *   S(x)  = the sum of x[k] * x[k] over k = 0 .. N-1 in index order, from
 *           +0.0 (s = s + x[k] * x[k]).
 *   E(x)  = the number of extrema of x as the envelopes' knots count them:
 *           the k in 1 .. N-2 with x[k] > x[k-1] and x[k] > x[k+1], plus
 *           those with x[k] < x[k-1] and x[k] < x[k+1] (plateaus and NaN
 *           make none; no end knots).
 *   Z(x)  = the number of zero crossings: the sign changes between
 *           consecutive samples that are < 0.0 or > 0.0, the others (zeros
 *           and NaN) skipped, so -1, 0, 1 is one crossing.
 *
 * A pass takes h_prev to h = h_prev - (lower + upper) * 0.5, exactly as a
 * pass of runEmd (upper and lower its envelopes). Pass p of an IMF starts
 * from h_{p-1} (h_0 is what is left of the signal) and ends at h_p; after
 * each pass the stop rule looks at what the pass computed, and the IMF is
 * h_p of its last pass:
 *   VELSIFT_STOP_FIXED      exactly numIteration passes (runEmd's rule).
 *   VELSIFT_STOP_CAUCHY     the Cauchy-type criterion of Huang et al. 1998,
 *                           MATLAB's SiftRelativeTolerance: with d[k] =
 *                           h_{p-1}[k] - h_p[k], stop when
 *                           S(d) / S(h_{p-1}) < tolerance (a NaN quotient,
 *                           as 0 / 0, never stops).
 *   VELSIFT_STOP_SNUMBER    the S-number of Huang et al. 2003: pass p
 *                           counts when |E(h_p) - Z(h_p)| <= 1, E(h_p) ==
 *                           E(h_{p-1}) and Z(h_p) == Z(h_{p-1}); stop after
 *                           sNumber consecutive passes that count.
 *   VELSIFT_STOP_THRESHOLD  Rilling, Flandrin and Goncalves 2003: with u, l
 *                           the envelopes of pass p, m[k] = (l[k] + u[k]) *
 *                           0.5 and a[k] = (u[k] - l[k]) * 0.5, sample k is
 *                           below a threshold t when |m[k]| < t * a[k]
 *                           (never where a[k] <= 0 or NaN). Stop when every
 *                           sample is below theta2 and the F samples not
 *                           below theta1 have (double)F <= alpha * (double)N.
 * The adaptive rules (all but the fixed one) stop at maxPasses passes when
 * the rule is not met by then; a rule met at pass maxPasses is reported as
 * met.
 *
 * The decomposition. Before each IMF k (k = 0 .. numIMF - 2), with r what is
 * left of the signal x (r = x at k = 0), the decomposition ends, r becoming
 * the residue in column k, when first of these holds:
 *   maxNumExtrema >= 0 and E(r) <= maxNumExtrema     (MATLAB's MaxNumExtrema);
 *   maxEnergyRatio > 0 and S(x) > S(r) * t, with t = tenToThe(maxEnergyRatio
 *     / 10.0): the signal-to-residue energy ratio above maxEnergyRatio dB
 *     (MATLAB's MaxEnergyRatio);
 *   the first pass of IMF k finds too few knots, as runEmd's (its numIMF,
 *     end condition and autoIMF decide, as there).
 * Else the IMF is sifted, goes to column k, and r becomes r[i] - h[i]. After
 * numIMF - 1 IMFs, r is the residue in column numIMF - 1.
 *   tenToThe(y), y in (0, 30]: with i = (int)y and f = y - i, the product
 *   1.0 * 10.0 * ... * 10.0 (i factors 10.0, left to right) times
 *   e = the Horner sum e = 1.0 + e * z / j for j = 27, 26, .., 1 from e = 1.0,
 *   z = f * 2.302585092994046; i.e. 10^y to within a few ulps, the same bits
 *   everywhere.
 *
 * Bits and cost. Each pass has the bits of a pass of runEmd, an envelope of
 * fewer than two knots reusing the last one drawn, as there: the
 * decomposition is runEmd's with each IMF sifted for its own number of
 * passes. With the fixed rule, maxNumExtrema -1, maxEnergyRatio 0 and
 * measureModes 0, runSift is runEmd's own call: its bits (columns, residue,
 * count) at its speed; with pchip, the same passes with pchip envelopes.
 * Otherwise the kernel runs the whole decomposition in one call, as for
 * runEmd, and asks the rule after each pass: a pass costs what a pass of
 * runEmd costs plus the rule's sums and counts, which it takes block by
 * block as it goes, and a decomposition-level rule adds S(r) once per IMF
 * (E(r) is the scan's count). docs/stop-rules.md gives the measured costs.
 */
#ifndef VELSIFT_SIFT_H
#define VELSIFT_SIFT_H

#include <stdint.h>

#include <velsift/velsift.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The envelope kind runSift offers besides runEmd's three splines
 * (SiftSettings.typeSpline; runEmd refuses it): the shape-preserving
 * piecewise cubic Hermite interpolant of Fritsch and Carlson 1980 and
 * Fritsch and Butland 1984, with the slopes of MATLAB's pchip. With knots
 * x[k], y[k], k = 0 .. n-1, h_k = x[k+1] - x[k], s_k = (y[k+1] - y[k]) / h_k:
 *   interior slopes d_k = 0 unless s_{k-1} and s_k are both > 0 or both < 0,
 *     else (w1 + w2) / (w1 / s_{k-1} + w2 / s_k) with w1 = 2 h_k + h_{k-1},
 *     w2 = h_k + 2 h_{k-1};
 *   end slopes, with a, g the end segment's secant and spacing and b, e the
 *     next segment's: d = ((2 g + e) a - g b) / (g + e); 0 when d and a
 *     differ in sign, a * 3.0 when a and b differ in sign and |d| > |a * 3.0|
 *     (two values have one sign when both are > 0, < 0 or == 0);
 *   segment k at t = j - x[k]: ((r t + q) t + p) t + y[k], with inv = 1.0 /
 *     h_k, c = (y[k+1] - y[k]) * inv, p = d_k, q = ((c * 3.0 - d_k * 2.0) -
 *     d_{k+1}) * inv, r = (((d_k + d_{k+1}) - c * 2.0) * inv) * inv; a
 *     sample on a knot takes the knot's value.
 * An envelope of two knots is the line through them, of fewer none, as with
 * the splines. Between two knots the envelope is monotone and so, but for
 * rounding, within their values.
 */
#define VELSIFT_SPLINE_PCHIP 4

/* Stop rules of the sifting of one IMF: SiftSettings.stopRule. */
#define VELSIFT_STOP_FIXED 0
#define VELSIFT_STOP_CAUCHY 1
#define VELSIFT_STOP_SNUMBER 2
#define VELSIFT_STOP_THRESHOLD 3

/* Why the sifting of an IMF stopped: SiftModeReport.reason. */
#define VELSIFT_MODE_FIXED_COUNT 1 /* numIteration passes (the fixed rule) */
#define VELSIFT_MODE_TOLERANCE 2   /* the Cauchy criterion was met */
#define VELSIFT_MODE_SNUMBER 3     /* sNumber counting passes in a row */
#define VELSIFT_MODE_THRESHOLD 4   /* the threshold test was met */
#define VELSIFT_MODE_MAX_PASSES 5  /* maxPasses passes without the rule met */

/* Why the decomposition ended: SiftReport.reason. */
#define VELSIFT_END_NUM_IMF 1      /* numIMF - 1 IMFs were sifted */
#define VELSIFT_END_FEW_KNOTS 2    /* runEmd's early stop: too few knots */
#define VELSIFT_END_MAX_EXTREMA 3  /* the residue had at most maxNumExtrema extrema */
#define VELSIFT_END_ENERGY_RATIO 4 /* the energy ratio passed maxEnergyRatio */

/* The largest maxEnergyRatio, in dB: an energy ratio of 10^30. */
#define VELSIFT_MAX_ENERGY_RATIO 300.0

/*
 * The settings of one call. Every field is checked, those of the rules not
 * chosen too, so that a record is taken or refused as a whole.
 */
typedef struct SiftSettings {
    int toModifyBC;        /* VELSIFT_BC_*, as runEmd's */
    int typeSpline;        /* VELSIFT_SPLINE_*: runEmd's, or VELSIFT_SPLINE_PCHIP */
    int numIMF;            /* output columns (IMFs plus the residue), at least 1 */
    int autoIMF;           /* as runEmd's */
    int stopRule;          /* VELSIFT_STOP_* */
    int numIteration;      /* fixed rule: passes per IMF, at least 1 */
    int maxPasses;         /* adaptive rules: passes per IMF at most, at least 1 */
    double tolerance;      /* Cauchy rule: positive and finite */
    int sNumber;           /* S-number rule: S, at least 1 */
    double theta1;         /* threshold rule: 0 < theta1 <= theta2, finite */
    double theta2;
    double alpha;          /* threshold rule: 0 <= alpha < 1 */
    int maxNumExtrema;     /* at least 0; -1 turns the rule off */
    double maxEnergyRatio; /* dB, in (0, VELSIFT_MAX_ENERGY_RATIO]; 0 turns the rule off */
    int measureModes;      /* 1: measure each IMF (SiftModeReport); 0: passes and reason only */
} SiftSettings;

/*
 * The defaults, MATLAB's emd's where it has them: mirror ends, not-a-knot
 * splines, numIMF 11 (ten IMFs and the residue), autoIMF 0, the Cauchy
 * rule with tolerance 0.2 and maxPasses 100, numIteration 10, sNumber 4
 * (Huang et al. 2003 suggest 4 to 8), theta1 0.05, theta2 0.5, alpha 0.05,
 * maxNumExtrema 1, maxEnergyRatio 20, measureModes 1. Writes every field.
 */
void initSiftSettings(SiftSettings *settings);

/*
 * What the sifting of one IMF did. With h the IMF (h_p of its last pass p)
 * and d = h_{p-1} - h_p, the mean envelope that pass took away, as the
 * Cauchy rule computes it:
 *   extrema             E(h)        MATLAB's NumExtrema
 *   crossings           Z(h)        MATLAB's NumZerocrossing
 *   meanEnvelopeEnergy  S(d)        MATLAB's MeanEnvelopeEnergy
 *   relativeTolerance   S(d) / S(h_{p-1})   MATLAB's RelativeTolerance
 * measured when settings->measureModes is 1; with 0 they are written as -1
 * (never a measured value). Measuring costs, once per IMF, the sums of S
 * over its last pass (the Cauchy rule has them anyway) and Z(h); the
 * S-number and threshold rules keep h_{p-1} of every pass for them.
 */
typedef struct SiftModeReport {
    int passes;                /* passes taken, at least 1 */
    int reason;                /* VELSIFT_MODE_* */
    int extrema;
    int crossings;
    double meanEnvelopeEnergy;
    double relativeTolerance;
} SiftModeReport;

/*
 * The report of one call, which the caller owns. `capacity` (read) is the
 * number of entries at `modes`, at least numIMF - 1; `modes` may be NULL
 * when numIMF is 1. runSift writes columnsWritten, reason and modes[0 ..
 * columnsWritten - 2], one entry per IMF written; it leaves the other
 * entries as they were.
 */
typedef struct SiftReport {
    int columnsWritten;     /* the last column written holds the residue */
    int reason;             /* VELSIFT_END_* */
    int capacity;
    SiftModeReport *modes;
} SiftReport;

/*
 * Decomposes `signal` (N = signalLength doubles; in: the signal, out: the
 * residue, as runEmd's) into at most settings->numIMF columns, by the
 * definitions above, and reports in *report.
 *
 *   imfColumns  numIMF pointers, each to N doubles; columns after the last
 *               one written are not touched.
 *   workspace   NULL, or one from createWorkspace that serves the call as
 *               runEmd's would; the result does not depend on what it held.
 * The S-number and threshold rules with measureModes 1 allocate N doubles
 * of scratch of their own besides a workspace, the other settings none.
 * No two buffers may overlap (as runEmd's).
 *
 * Returns 1 when the decomposition ran; 0 when refused: a NULL settings,
 * report, signal, imfColumns or column among the first numIMF, a report's
 * capacity below numIMF - 1 or NULL modes with numIMF above 1, a wrong call
 * guard, anything runEmd refuses for the same end condition, spline kind
 * (VELSIFT_SPLINE_PCHIP taken besides), numIMF, N and workspace, an unknown stop rule, numIteration, maxPasses or
 * sNumber below 1, a tolerance not positive or not finite, theta1 or theta2
 * not positive or not finite, theta1 above theta2, alpha not in [0, 1),
 * maxNumExtrema below -1, maxEnergyRatio negative, NaN or above
 * VELSIFT_MAX_ENERGY_RATIO, measureModes not 0 or 1; -1 when memory ran out. After 0 or -1 nothing
 * was written: signal, columns, report and workspace are as they were.
 */
int runSift(int32_t callGuard, const SiftSettings *settings, int signalLength, double *signal,
            double **imfColumns, SiftReport *report, EmdWorkspace *workspace);

/*
 * The bytes runSift allocates for these settings and length beside a
 * workspace: its scratch of N doubles for the S-number and threshold rules
 * with measureModes 1, else 0. A call without a workspace makes one too, of
 * workspaceBytes(N, toModifyBC != VELSIFT_BC_NONE). -1 for settings runSift
 * refuses or N outside 1 .. maxSignalLength(toModifyBC).
 */
long long siftBytes(const SiftSettings *settings, int signalLength);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_SIFT_H */
