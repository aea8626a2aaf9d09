/*
 * Checks a decomposition call and runs it through a kernel of sifting passes. runEmd supplies
 * siftColumns to runEmdWithKernel, which turns away pchip and hands on to runPassesWithKernel.
 * There the arguments are checked before anything is allocated or written, then packed into a
 * SiftCall, and the kernel's result becomes *columnsWritten. The status is 1 after a run, 0 for a
 * refused call and -1 when no workspace could be created. The length limit and the workspace test
 * also serve runSift.
 */
#include <limits.h>
#include <stddef.h>

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>

#include "core/core_internal.h"
#include "core/passes/passes.h"

namespace velsift {

int earlyStopThreshold(int toModifyBC)
{
    switch (toModifyBC) {
    case VELSIFT_BC_EXTRAPOLATE:
        return 5;
    case VELSIFT_BC_MIRROR:
        return 3;
    default:
        return 2;
    }
}

// A workspace serves exactly the length it was made for; its sets hold the
// two end knots only when it was made with room for them.
bool workspaceServes(const EmdWorkspace *ws, int signalLength, int toModifyBC)
{
    // Room for end knots does not get in the way of a call without them, so such a workspace
    // serves VELSIFT_BC_NONE too; the reverse is refused.
    return ws->signalLength == signalLength &&
           (toModifyBC == VELSIFT_BC_NONE || ws->endKnots == 1);
}

}  // namespace velsift

int maxSignalLength(int toModifyBC)
{
    switch (toModifyBC) {
    case VELSIFT_BC_NONE:
        return INT_MAX;
    case VELSIFT_BC_EXTRAPOLATE:
        return INT_MAX - 2;  // capacity N + 2
    case VELSIFT_BC_MIRROR:
        // The sum is taken in long long because INT_MAX + 3 overflows int. With a 32-bit int the
        // limit is 1073741825, for which 2N - 3 is exactly INT_MAX.
        return (int)(((long long)INT_MAX + 3) / 2);  // right end knot up to 2N - 3
    default:
        return 0;
    }
}

int runEmd(int32_t callGuard, int toModifyBC, int typeSpline, int numIMF, int numIteration,
           int autoIMF, int signalLength, double *signal, int *columnsWritten,
           double **imfColumns, EmdWorkspace *workspace)
{
    return velsift::runEmdWithKernel(velsift::siftColumns, callGuard, toModifyBC, typeSpline,
                                     numIMF, numIteration, autoIMF, signalLength, signal,
                                     columnsWritten, imfColumns, workspace);
}

namespace velsift {

int runEmdWithKernel(PassesEntry kernel, int32_t callGuard, int toModifyBC, int typeSpline,
                     int numIMF, int numIteration, int autoIMF, int signalLength, double *signal,
                     int *columnsWritten, double **imfColumns, EmdWorkspace *workspace)
{
    // runEmd's own kinds; pchip is runSift's.
    if (typeSpline > VELSIFT_SPLINE_NATURAL) {
        return 0;
    }
    return runPassesWithKernel(kernel, callGuard, toModifyBC, typeSpline, numIMF, numIteration,
                               autoIMF, signalLength, signal, columnsWritten, imfColumns,
                               workspace);
}

int runPassesWithKernel(PassesEntry kernel, int32_t callGuard, int toModifyBC, int typeSpline,
                        int numIMF, int numIteration, int autoIMF, int signalLength,
                        double *signal, int *columnsWritten, double **imfColumns,
                        EmdWorkspace *workspace)
{
    if (callGuard != VELSIFT_CALL_GUARD) {
        return 0;
    }
    if (toModifyBC < VELSIFT_BC_NONE || toModifyBC > VELSIFT_BC_MIRROR ||
        typeSpline < VELSIFT_SPLINE_CLAMPED || typeSpline > VELSIFT_SPLINE_PCHIP || numIMF < 1 ||
        numIteration < 1 || signalLength < 1 || signalLength > maxSignalLength(toModifyBC)) {
        return 0;
    }
    if (signal == NULL || columnsWritten == NULL || imfColumns == NULL) {
        return 0;
    }
    // All numIMF columns must exist, even though the kernel may report fewer as written.
    for (int k = 0; k < numIMF; ++k) {
        if (imfColumns[k] == NULL) {
            return 0;
        }
    }
    // The passes index the workspace's arrays up to N (N + 2 with end knots)
    // without checking, so a workspace made for another call is refused.
    if (workspace != NULL && !workspaceServes(workspace, signalLength, toModifyBC)) {
        return 0;
    }
    const int threshold = velsift::earlyStopThreshold(toModifyBC);
    // autoIMF matters only under VELSIFT_BC_EXTRAPOLATE, where 0 turns the early stop off.
    const bool mayStopEarly = !(toModifyBC == VELSIFT_BC_EXTRAPOLATE && autoIMF == 0);

    EmdWorkspace *ws = workspace;
    // Without a workspace from the caller, one is made for this call and freed after the kernel
    // returns; the caller's own is left alive for reuse.
    if (ws == NULL && createWorkspace(&ws, signalLength, toModifyBC != VELSIFT_BC_NONE) != 1) {
        return -1;
    }
    const SiftCall call = {toModifyBC,   typeSpline,   numIMF, numIteration, mayStopEarly,
                           threshold,    signalLength, signal, imfColumns,   ws};
    *columnsWritten = kernel(call);
    if (workspace == NULL) {
        freeWorkspace(ws);
    }
    return 1;
}

}  // namespace velsift
