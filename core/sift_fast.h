/* The sifting loop of runEmd, fused over cache-sized blocks of samples. */
#ifndef VELSIFT_SIFT_FAST_H
#define VELSIFT_SIFT_FAST_H

#include "velsift.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Runs the decomposition of runEmd on arguments it has already checked, in
 * the workspace `ws` (made for signalLength and the end condition). Writes the
 * columns and the residue exactly as the one-step-at-a-time loop would, and
 * leaves ws->upper and ws->lower holding what that loop leaves there.
 * Returns the number of columns written.
 */
int siftColumns(int toModifyBC, int typeSpline, int numIMF, int numIteration, int mayStopEarly,
                int threshold, int signalLength, double *signal, double **imfColumns,
                EmdWorkspace *ws);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_SIFT_FAST_H */
