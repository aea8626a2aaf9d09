/* The sifting passes of runEmd: one call's settings, the builds of the
 * passes (one per instruction set) and the choice among them. */
#ifndef VELSIFT_PASSES_H
#define VELSIFT_PASSES_H

#include <stdint.h>

#include <velsift/velsift.h>

namespace velsift {

// The settings of one decomposition, as runEmd has checked them.
struct SiftCall {
    int toModifyBC;     // end condition, 0 .. 2
    int typeSpline;     // 1 clamped, 2 not-a-knot, 3 natural, 4 pchip
    int numIMF;         // columns to write, the residue last
    int numIteration;   // sifting passes per mode
    bool mayStopEarly;  // a mode may end the decomposition before its first pass
    int threshold;      // ... when its knots, end knots included, are at most this many
    int signalLength;
    double *signal;     // overwritten with what is left
    double **imfColumns;
    EmdWorkspace *ws;   // made for signalLength and the end condition
    // Whether upper and lower hold what the passes of this decomposition drew
    // before this call, which then goes on from them: an envelope of fewer
    // than two knots reads its array as it stands, even in the call's first
    // pass. runSift sifts one decomposition in several calls; runEmd's call
    // is the whole decomposition, whose first pass reads zeros there.
    bool arraysCarryOver = false;
};

/*
 * Runs the decomposition of runEmd in call.ws. Writes the columns and the
 * residue exactly as the one-step-at-a-time loop would, and leaves ws->upper
 * and ws->lower holding what that loop leaves there. Returns the number of
 * columns written.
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
