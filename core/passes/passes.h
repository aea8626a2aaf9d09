/* The sifting passes of runEmd: one call's settings, the builds of the
 * passes (one per instruction set) and the choice among them. */
#ifndef VELSIFT_PASSES_H
#define VELSIFT_PASSES_H

#include <stdint.h>

#include <velsift/velsift.h>

namespace velsift {

// What a pass measures for a stop rule (PassRule::plan), bits as
// velsift_sift.h defines them.
enum PassPlan {
    kPassLast = 1,       // the mode's last pass, known before it runs: runEmd's own
    kPassSums = 2,       // S(h_prev - h) and S(h_prev)
    kPassCrossings = 4,  // Z(h)
    kPassThreshold = 8,  // the samples whose envelopes pass each threshold test
    kPassKeepPrev = 16,  // h_prev copied to PassRule::prev
};

// The measures of one pass that took h_prev to h; those its plan left out
// are 0. `extrema` is E(h) always: the scan for the next pass counts it.
struct PassMeasures {
    double difference;  // S(h_prev - h)
    double previous;    // S(h_prev)
    int extrema;
    int crossings;
    int above1;         // samples not below theta1
    int above2;         // ... not below theta2
};

// runSift's rules over one decomposition: the kernel asks before each pass
// what to measure and, unless the plan says the pass is the mode's last,
// after it whether the mode ends there. Such a pass runs as one that is not
// the last of its mode; its mode's column and the residue are then taken
// from its result, with the bits the fused last pass would give.
struct PassRule {
    void *context;
    double theta1;  // for kPassThreshold
    double theta2;
    double *prev;   // N doubles, for kPassKeepPrev
    // Before mode imf, whose signal r has E(r) = extrema: whether the
    // decomposition ends there, r its residue.
    bool (*modeBegins)(void *context, int imf, const double *r, int extrema);
    int (*plan)(void *context, int imf, int pass);  // kPass* flags
    bool (*modeEnds)(void *context, int imf, int pass, const PassMeasures &measures);
    // Mode imf took `passes` passes; its IMF is in `column`.
    void (*modeDone)(void *context, int imf, int passes, const double *column);
};

// The settings of one decomposition, as runEmd has checked them.
struct SiftCall {
    int toModifyBC;     // end condition, 0 .. 2
    int typeSpline;     // 1 clamped, 2 not-a-knot, 3 natural, 4 pchip
    int numIMF;         // columns to write, the residue last
    int numIteration;   // sifting passes per mode, unless a rule decides
    bool mayStopEarly;  // a mode may end the decomposition before its first pass
    int threshold;      // ... when its knots, end knots included, are at most this many
    int signalLength;
    double *signal;     // overwritten with what is left
    double **imfColumns;
    EmdWorkspace *ws;   // made for signalLength and the end condition
    // Whether upper and lower hold what the passes of this decomposition drew
    // before this call, which then goes on from them: an envelope of fewer
    // than two knots reads its array as it stands, even in the call's first
    // pass. The ensembles sift a member's decomposition in several calls;
    // runEmd's call is the whole decomposition, whose first pass reads zeros
    // there.
    bool arraysCarryOver = false;
    const PassRule *rule = nullptr;  // runSift's; runEmd's call has none
};

/*
 * Runs the decomposition of runEmd in call.ws. Writes the columns and the
 * residue exactly as the one-step-at-a-time loop would, and leaves ws->upper
 * and ws->lower holding what that loop leaves there. Returns the number of
 * columns written. With call.rule, the passes of each mode and the end of
 * the decomposition are the rule's, and ws->upper and ws->lower are scratch.
 */
int siftColumns(const SiftCall &call);

// The builds of the passes, bit for bit the same: the scalar one (the
// baseline where there is no SSE2), the SSE2 one (the baseline on x86), the
// AVX2 one and the AVX-512 one. A build the library lacks runs the baseline
// instead.
typedef int (*PassesEntry)(const SiftCall &call);
int siftPassesScalar(const SiftCall &call);
int siftPassesSse2(const SiftCall &call);
int siftPassesAvx2(const SiftCall &call);
int siftPassesAvx512(const SiftCall &call);
// The build siftColumns runs where the processor has neither AVX2 nor AVX-512.
int siftPassesBaseline(const SiftCall &call);

// 1 when siftPassesAvx2 is a real AVX2 build and this processor can run it.
int siftHasAvx2();
// 1 when siftPassesAvx512 is a real AVX-512 build and this processor and
// its operating system can run it.
int siftHasAvx512();

// The build siftColumns runs in this process (for the tests of the choice).
PassesEntry siftChosenPasses();

// runEmd with the passes of `kernel` (for the tests that compare the builds).
int runEmdWithKernel(PassesEntry kernel, int32_t callGuard, int toModifyBC, int typeSpline,
                     int numIMF, int numIteration, int autoIMF, int signalLength, double *signal,
                     int *columnsWritten, double **imfColumns, EmdWorkspace *workspace);

// The same with runSift's spline kinds, VELSIFT_SPLINE_PCHIP too: runSift's
// fixed rule with no decomposition-level rule, and the tests of the builds.
int runPassesWithKernel(PassesEntry kernel, int32_t callGuard, int toModifyBC, int typeSpline,
                        int numIMF, int numIteration, int autoIMF, int signalLength,
                        double *signal, int *columnsWritten, double **imfColumns,
                        EmdWorkspace *workspace);

}  // namespace velsift

#endif /* VELSIFT_PASSES_H */
