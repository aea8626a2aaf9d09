// runSift: the decomposition under a stop rule, over the kernel's passes.
//
// One kernel call runs the whole decomposition, as runEmd's does; the rule
// rides along as a PassRule (core/passes/passes.h). The kernel asks it
// before each mode whether the decomposition ends there, before each pass
// what to measure, and after each pass whether its mode ends; the measures
// are taken inside the pass, block by block. runEmd's own call serves when
// no rule needs anything between modes.
#include <stdlib.h>
#include <string.h>

#include <velsift/velsift_sift.h>

#include "core/core_internal.h"
#include "core/passes/passes.h"
#include "core/sift/sift_kernel.h"
#include "core/sift/sift_settings.h"
#include "core/sift/stop_measures.h"

namespace velsift {
namespace {

struct Sifter {
    const SiftSettings *s;
    int n;
    double signalEnergy;  // S(x), for the energy ratio
    double ratio;         // tenToThe(maxEnergyRatio / 10), 0 with the rule off
    SiftModeReport *modes;
    double *prev;  // h_prev of every pass, when the measures need it at the end
    int end;       // VELSIFT_END_* when a decomposition-level rule ended it, else 0
    // The rule's state within a mode: what the last pass measured, E and Z
    // of h_prev (the S-number rule), the counting passes in a row, and why
    // the mode ended.
    PassMeasures last;
    int extrema;
    int crossings;
    int streak;
    int reason;

    static Sifter &of(void *context) { return *(Sifter *)context; }

    static bool modeBegins(void *context, int, const double *r, int extremaOfR)
    {
        Sifter &f = of(context);
        const SiftSettings &s = *f.s;
        if (s.maxNumExtrema >= 0 && extremaOfR <= s.maxNumExtrema) {
            f.end = VELSIFT_END_MAX_EXTREMA;
            return true;
        }
        if (f.ratio > 0.0 && f.signalEnergy > sumOfSquares(r, f.n) * f.ratio) {
            f.end = VELSIFT_END_ENERGY_RATIO;
            return true;
        }
        if (s.stopRule == VELSIFT_STOP_SNUMBER) {
            f.extrema = extremaOfR;
            f.crossings = countZeroCrossings(r, f.n);
        }
        f.streak = 0;
        return false;
    }

    static int plan(void *context, int, int pass)
    {
        const SiftSettings &s = *of(context).s;
        const int keep = s.measureModes == 1 ? kPassKeepPrev : 0;
        switch (s.stopRule) {
        case VELSIFT_STOP_FIXED:
            if (pass < s.numIteration) {
                return 0;
            }
            // Measured, the last pass counts Z as well, in the passes' own
            // build (AVX2 where the processor has it).
            return s.measureModes == 1 ? kPassSums | kPassCrossings : kPassLast;
        case VELSIFT_STOP_CAUCHY:
            return kPassSums;
        case VELSIFT_STOP_SNUMBER:
            return kPassCrossings | keep;
        default:
            return kPassThreshold | keep;
        }
    }

    // Whether the rule is met by a pass that measured m.
    bool ruleMet(const PassMeasures &m)
    {
        switch (s->stopRule) {
        case VELSIFT_STOP_CAUCHY:
            return m.difference / m.previous < s->tolerance;
        case VELSIFT_STOP_SNUMBER: {
            const int e = m.extrema;
            const int z = m.crossings;
            const bool counts = e - z <= 1 && z - e <= 1 && e == extrema && z == crossings;
            streak = counts ? streak + 1 : 0;
            extrema = e;
            crossings = z;
            return streak >= s->sNumber;
        }
        default:
            return m.above2 == 0 && (double)m.above1 <= s->alpha * (double)n;
        }
    }

    static bool modeEnds(void *context, int, int pass, const PassMeasures &m)
    {
        Sifter &f = of(context);
        const SiftSettings &s = *f.s;
        f.last = m;
        if (s.stopRule == VELSIFT_STOP_FIXED) {
            f.reason = VELSIFT_MODE_FIXED_COUNT;
            return pass == s.numIteration;
        }
        static const int kMet[4] = {VELSIFT_MODE_FIXED_COUNT, VELSIFT_MODE_TOLERANCE,
                                    VELSIFT_MODE_SNUMBER, VELSIFT_MODE_THRESHOLD};
        if (f.ruleMet(m)) {
            f.reason = kMet[s.stopRule];
            return true;
        }
        f.reason = VELSIFT_MODE_MAX_PASSES;
        return pass == s.maxPasses;
    }

    static void modeDone(void *context, int imf, int passes, const double *column)
    {
        Sifter &f = of(context);
        const SiftSettings &s = *f.s;
        SiftModeReport &report = f.modes[imf];
        report.passes = passes;
        report.reason = s.stopRule == VELSIFT_STOP_FIXED ? VELSIFT_MODE_FIXED_COUNT : f.reason;
        if (s.measureModes == 0) {
            report.extrema = -1;
            report.crossings = -1;
            report.meanEnvelopeEnergy = -1.0;
            report.relativeTolerance = -1.0;
            return;
        }
        // The last pass ran as an inner one: its scan counted E(h).
        report.extrema = f.last.extrema;
        const bool counted = s.stopRule == VELSIFT_STOP_SNUMBER || s.stopRule == VELSIFT_STOP_FIXED;
        report.crossings = counted ? f.last.crossings : countZeroCrossings(column, f.n);
        double difference = f.last.difference;
        double previous = f.last.previous;
        if (s.stopRule == VELSIFT_STOP_SNUMBER || s.stopRule == VELSIFT_STOP_THRESHOLD) {
            differenceSums(f.prev, column, f.n, &difference, &previous);
        }
        report.meanEnvelopeEnergy = difference;
        report.relativeTolerance = difference / previous;
    }
};

// The doubles of scratch per sample a call allocates beside a workspace:
// h_prev of every pass, for the measures of the rules that do not sum each
// pass anyway.
int scratchBuffers(const SiftSettings &s)
{
    const bool keepsPrev = s.measureModes == 1 && (s.stopRule == VELSIFT_STOP_SNUMBER ||
                                                   s.stopRule == VELSIFT_STOP_THRESHOLD);
    return keepsPrev ? 1 : 0;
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
    return velsift::runSiftWithKernel(velsift::siftColumns, callGuard, settings, signalLength,
                                      signal, imfColumns, report, workspace);
}

int velsift::runSiftWithKernel(PassesEntry kernel, int32_t callGuard,
                               const SiftSettings *settings, int signalLength, double *signal,
                               double **imfColumns, SiftReport *report, EmdWorkspace *workspace)
{
    using namespace velsift;
    if (callRefused(callGuard, settings, signalLength, signal, imfColumns, report, workspace)) {
        return VELSIFT_STATUS_REFUSED;
    }
    const SiftSettings &s = *settings;
    if (siftIsPlainRunEmd(s)) {
        int written = 0;
        const int status = runPassesWithKernel(kernel, callGuard, s.toModifyBC,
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
    double *block = buffers > 0 ? (double *)malloc((size_t)buffers * n * sizeof(double)) : NULL;
    EmdWorkspace *ws = workspace;
    if ((buffers > 0 && block == NULL) ||
        (ws == NULL && createWorkspace(&ws, signalLength, s.toModifyBC != VELSIFT_BC_NONE) != 1)) {
        free(block);
        return VELSIFT_STATUS_OUT_OF_MEMORY;
    }
    const bool ratioOn = s.maxEnergyRatio > 0.0;
    Sifter sifter = {&s, signalLength, ratioOn ? sumOfSquares(signal, signalLength) : 0.0,
                     ratioOn ? tenToThe(s.maxEnergyRatio / 10.0) : 0.0, report->modes, block,
                     0, PassMeasures{}, 0, 0, 0, 0};
    const PassRule rule = {&sifter,           s.theta1,       s.theta2,
                           block,             Sifter::modeBegins, Sifter::plan,
                           Sifter::modeEnds,  Sifter::modeDone};
    SiftCall call = {s.toModifyBC,
                     s.typeSpline,
                     s.numIMF,
                     s.numIteration,
                     !(s.toModifyBC == VELSIFT_BC_EXTRAPOLATE && s.autoIMF == 0),
                     earlyStopThreshold(s.toModifyBC),
                     signalLength,
                     signal,
                     imfColumns,
                     ws};
    call.rule = &rule;
    const int written = kernel(call);
    report->columnsWritten = written;
    report->reason = sifter.end != 0            ? sifter.end
                     : written < s.numIMF ? VELSIFT_END_FEW_KNOTS
                                          : VELSIFT_END_NUM_IMF;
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
