/* The sifting loop of runEmd, fused over cache-sized blocks of samples. */
#ifndef VELSIFT_SIFT_FAST_H
#define VELSIFT_SIFT_FAST_H

#include "velsift.h"

namespace velsift {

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

/* The builds of the passes: the baseline one, and the AVX2 one where the
 * library has it (else it is the baseline one again). siftColumns picks. */
typedef int (*SiftKernel)(int toModifyBC, int typeSpline, int numIMF, int numIteration,
                          int mayStopEarly, int threshold, int signalLength, double *signal,
                          double **imfColumns, EmdWorkspace *ws);
int siftColumnsBaseline(int toModifyBC, int typeSpline, int numIMF, int numIteration,
                        int mayStopEarly, int threshold, int signalLength, double *signal,
                        double **imfColumns, EmdWorkspace *ws);
int siftColumnsAvx2(int toModifyBC, int typeSpline, int numIMF, int numIteration,
                    int mayStopEarly, int threshold, int signalLength, double *signal,
                    double **imfColumns, EmdWorkspace *ws);
/* 1 when siftColumnsAvx2 is a real AVX2 build and this processor can run it. */
int siftHasAvx2(void);

/* runEmd with the passes of `kernel` (for the tests that compare the builds). */
int runEmdWithKernel(SiftKernel kernel, int32_t callGuard, int toModifyBC, int typeSpline,
                     int numIMF, int numIteration, int autoIMF, int signalLength, double *signal,
                     int *columnsWritten, double **imfColumns, EmdWorkspace *workspace);

}  // namespace velsift

#endif /* VELSIFT_SIFT_FAST_H */
