// runSift: the decomposition under a stop rule, over the kernel's passes.
//
// The kernel knows at the start of a pass whether it is the last of its
// mode, and a blocked pass has no point between blocks where a rule could
// look at the whole mode. So the rules drive it from outside, one kernel
// call per decision: a call of one pass per adaptive pass, a call of
// numIteration passes per mode for the fixed rule with a decomposition-level
// rule on, and runEmd's own call when no rule needs anything between modes.
// Each call is the last mode of a two-column decomposition, whose pass draws
// the envelopes into the workspace's arrays (the threshold rule reads them)
// and leaves them there for the next call, as the passes of one runEmd call
// would (SiftCall::arraysCarryOver).
#include <stdlib.h>
#include <string.h>

#include <velsift/velsift_sift.h>

#include "core/core_internal.h"
#include "core/passes/passes.h"
#include "core/sift/sift_settings.h"
#include "core/sift/stop_measures.h"

namespace velsift {
namespace {

struct Sifter {
    const SiftSettings &s;
    int n;
    EmdWorkspace *ws;
    double *scratch[3];  // h before and after a pass, and the kernel's second column
    bool carry;          // a kernel call of this decomposition ran before

    // `count` passes from `in` (then holding in - h), h into `out`. False when
    // the first pass found too few knots: `out` is `in` then.
    bool sift(double *in, double *out, int count, bool firstOfMode)
    {
        double *columns[2] = {out, scratch[2]};
        const bool mayStopEarly =
            firstOfMode && !(s.toModifyBC == VELSIFT_BC_EXTRAPOLATE && s.autoIMF == 0);
        SiftCall call = {s.toModifyBC, s.typeSpline,        2,  count,   mayStopEarly,
                         earlyStopThreshold(s.toModifyBC), n,  in,      columns,
                         ws,           carry};
        carry = true;
        return siftColumns(call) == 2;
    }

    // Whether the rule is met after pass `pass`, which left d = h_prev - h
    // in `d` and h in `h`. `state` carries what the rule keeps between passes.
    struct RuleState {
        double energy;  // S(h_prev), kept for the Cauchy rule and the measures
        int extrema;    // E(h_prev), Z(h_prev)
        int crossings;
        int streak;
    };
    bool ruleMet(const double *d, const double *h, RuleState &state)
    {
        switch (s.stopRule) {
        case VELSIFT_STOP_CAUCHY:
            return sumOfSquares(d, n) / state.energy < s.tolerance;
        case VELSIFT_STOP_SNUMBER: {
            const int e = countExtrema(h, n);
            const int z = countZeroCrossings(h, n);
            const bool counts = e - z <= 1 && z - e <= 1 && e == state.extrema &&
                                z == state.crossings;
            state.streak = counts ? state.streak + 1 : 0;
            state.extrema = e;
            state.crossings = z;
            return state.streak >= s.sNumber;
        }
        default:
            return thresholdMet(ws->upper, ws->lower, n, s.theta1, s.theta2, s.alpha);
        }
    }

    // Ends a mode whose last pass left h in `h` and d in `d`, from an h_prev
    // of energy `energy`: the IMF into `column`, r then what is left.
    void finish(double *r, double *column, const double *h, const double *d, double energy,
                SiftModeReport &report)
    {
        memcpy(column, h, (size_t)n * sizeof(double));
        for (int k = 0; k < n; ++k) {
            r[k] = r[k] - h[k];
        }
        if (s.measureModes == 0) {
            report.extrema = -1;
            report.crossings = -1;
            report.meanEnvelopeEnergy = -1.0;
            report.relativeTolerance = -1.0;
            return;
        }
        report.extrema = countExtrema(h, n);
        report.crossings = countZeroCrossings(h, n);
        report.meanEnvelopeEnergy = sumOfSquares(d, n);
        report.relativeTolerance = report.meanEnvelopeEnergy / energy;
    }

    // One IMF of r into `column` under an adaptive rule. False when its first
    // pass found too few knots (nothing written then).
    bool adaptiveMode(double *r, double *column, SiftModeReport &report)
    {
        double *prev = scratch[0];
        double *next = scratch[1];
        memcpy(prev, r, (size_t)n * sizeof(double));
        const bool keepEnergy = s.stopRule == VELSIFT_STOP_CAUCHY || s.measureModes == 1;
        RuleState state = {0.0, 0, 0, 0};
        if (keepEnergy) {
            state.energy = sumOfSquares(prev, n);
        }
        if (s.stopRule == VELSIFT_STOP_SNUMBER) {
            state.extrema = countExtrema(prev, n);
            state.crossings = countZeroCrossings(prev, n);
        }
        static const int kMet[4] = {VELSIFT_MODE_FIXED_COUNT, VELSIFT_MODE_TOLERANCE,
                                    VELSIFT_MODE_SNUMBER, VELSIFT_MODE_THRESHOLD};
        int reason = VELSIFT_MODE_MAX_PASSES;
        int pass = 1;
        for (;; ++pass) {
            if (!sift(prev, next, 1, pass == 1)) {
                return false;
            }
            // prev holds d now, next h.
            if (ruleMet(prev, next, state)) {
                reason = kMet[s.stopRule];
                break;
            }
            if (pass == s.maxPasses) {
                break;
            }
            if (keepEnergy) {
                state.energy = sumOfSquares(next, n);
            }
            double *h = next;
            next = prev;
            prev = h;
        }
        finish(r, column, next, prev, state.energy, report);
        report.passes = pass;
        report.reason = reason;
        return true;
    }

    // One IMF of r under the fixed rule, measured: the passes but the last
    // in one kernel call, the last in one of its own, which leaves its d.
    bool measuredFixedMode(double *r, double *column, SiftModeReport &report)
    {
        const int p = s.numIteration;
        double *prev = scratch[0];
        double *next = scratch[1];
        if (p == 1) {
            memcpy(prev, r, (size_t)n * sizeof(double));
        } else {
            memcpy(next, r, (size_t)n * sizeof(double));
            if (!sift(next, prev, p - 1, true)) {
                return false;
            }
        }
        const double energy = sumOfSquares(prev, n);
        if (!sift(prev, next, 1, p == 1)) {
            return false;
        }
        finish(r, column, next, prev, energy, report);
        report.passes = p;
        report.reason = VELSIFT_MODE_FIXED_COUNT;
        return true;
    }

    // One IMF of r into `column`, r then what is left. False when its first
    // pass found too few knots (column then holds r).
    bool mode(double *r, double *column, SiftModeReport &report)
    {
        if (s.stopRule != VELSIFT_STOP_FIXED) {
            return adaptiveMode(r, column, report);
        }
        if (s.measureModes == 1) {
            return measuredFixedMode(r, column, report);
        }
        if (!sift(r, column, s.numIteration, true)) {
            return false;
        }
        report.passes = s.numIteration;
        report.reason = VELSIFT_MODE_FIXED_COUNT;
        report.extrema = -1;
        report.crossings = -1;
        report.meanEnvelopeEnergy = -1.0;
        report.relativeTolerance = -1.0;
        return true;
    }

    // The decomposition of `signal` into columns by the header's rules.
    // Returns the columns written; *end says why it ended.
    int run(double *signal, double **columns, SiftModeReport *modes, int *end)
    {
        const bool ratioOn = s.maxEnergyRatio > 0.0;
        const double signalEnergy = ratioOn ? sumOfSquares(signal, n) : 0.0;
        const double ratio = ratioOn ? tenToThe(s.maxEnergyRatio / 10.0) : 0.0;
        *end = VELSIFT_END_NUM_IMF;
        int k = 0;
        for (; k < s.numIMF - 1; ++k) {
            if (s.maxNumExtrema >= 0 && countExtrema(signal, n) <= s.maxNumExtrema) {
                *end = VELSIFT_END_MAX_EXTREMA;
                break;
            }
            if (ratioOn && signalEnergy > sumOfSquares(signal, n) * ratio) {
                *end = VELSIFT_END_ENERGY_RATIO;
                break;
            }
            if (!mode(signal, columns[k], modes[k])) {
                *end = VELSIFT_END_FEW_KNOTS;
                break;
            }
        }
        memcpy(columns[k], signal, (size_t)n * sizeof(double));
        return k + 1;
    }
};

// The doubles of scratch per sample a call allocates beside a workspace:
// the fixed rule unmeasured needs only the kernel's second column; the
// adaptive rules and the measures h before and after a pass as well.
int scratchBuffers(const SiftSettings &s)
{
    if (siftIsPlainRunEmd(s)) {
        return 0;
    }
    return s.stopRule == VELSIFT_STOP_FIXED && s.measureModes == 0 ? 1 : 3;
}

bool callRefused(int32_t callGuard, const SiftSettings *s, int n, const double *signal,
                 double *const *columns, const SiftReport *report, const EmdWorkspace *ws)
{
    if (callGuard != VELSIFT_CALL_GUARD || s == NULL || report == NULL || signal == NULL ||
        columns == NULL || !siftSettingsValid(*s)) {
        return true;
    }
    if (n < 1 || n > maxSignalLength(s->toModifyBC) || report->capacity < s->numIMF - 1 ||
        (s->numIMF > 1 && report->modes == NULL)) {
        return true;
    }
    for (int k = 0; k < s->numIMF; ++k) {
        if (columns[k] == NULL) {
            return true;
        }
    }
    return ws != NULL && !workspaceServes(ws, n, s->toModifyBC);
}

}  // namespace
}  // namespace velsift

int runSift(int32_t callGuard, const SiftSettings *settings, int signalLength, double *signal,
            double **imfColumns, SiftReport *report, EmdWorkspace *workspace)
{
    using namespace velsift;
    if (callRefused(callGuard, settings, signalLength, signal, imfColumns, report, workspace)) {
        return VELSIFT_STATUS_REFUSED;
    }
    const SiftSettings &s = *settings;
    if (siftIsPlainRunEmd(s)) {
        int written = 0;
        const int status = runPassesWithKernel(siftColumns, callGuard, s.toModifyBC,
                                               s.typeSpline, s.numIMF, s.numIteration, s.autoIMF,
                                               signalLength, signal, &written, imfColumns,
                                               workspace);
        if (status != VELSIFT_STATUS_OK) {
            return status;
        }
        for (int k = 0; k < written - 1; ++k) {
            report->modes[k] = SiftModeReport{s.numIteration, VELSIFT_MODE_FIXED_COUNT, -1, -1,
                                              -1.0, -1.0};
        }
        report->columnsWritten = written;
        report->reason = written < s.numIMF ? VELSIFT_END_FEW_KNOTS : VELSIFT_END_NUM_IMF;
        return VELSIFT_STATUS_OK;
    }

    // Nothing is written before everything is allocated.
    const size_t n = (size_t)signalLength;
    const int buffers = scratchBuffers(s);
    double *block = (double *)malloc((size_t)buffers * n * sizeof(double));
    EmdWorkspace *ws = workspace;
    if (block == NULL ||
        (ws == NULL && createWorkspace(&ws, signalLength, s.toModifyBC != VELSIFT_BC_NONE) != 1)) {
        free(block);
        return VELSIFT_STATUS_OUT_OF_MEMORY;
    }
    Sifter sifter = {s, signalLength, ws, {block, block, block}, false};
    if (buffers == 3) {
        sifter.scratch[1] = block + n;
        sifter.scratch[2] = block + 2 * n;
    }
    int end = VELSIFT_END_NUM_IMF;
    report->columnsWritten = sifter.run(signal, imfColumns, report->modes, &end);
    report->reason = end;
    free(block);
    if (workspace == NULL) {
        freeWorkspace(ws);
    }
    return VELSIFT_STATUS_OK;
}

long long siftBytes(const SiftSettings *settings, int signalLength)
{
    using namespace velsift;
    if (settings == NULL || !siftSettingsValid(*settings) || signalLength < 1 ||
        signalLength > maxSignalLength(settings->toModifyBC)) {
        return -1;
    }
    return (long long)scratchBuffers(*settings) * signalLength * (long long)sizeof(double);
}
