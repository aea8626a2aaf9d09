// Entry point of the sifting passes for the baseline instruction set, and the
// run-time choice of the AVX2 build of the same passes where the processor
// has AVX2.
#include "sift_fast.h"

#define VELSIFT_SIFT_ENTRY siftColumnsBaseline
#include "sift_passes.inc"

#if !defined(VELSIFT_WITH_AVX2)
int siftColumnsAvx2(int toModifyBC, int typeSpline, int numIMF, int numIteration,
                    int mayStopEarly, int threshold, int signalLength, double *signal,
                    double **imfColumns, EmdWorkspace *ws)
{
    return siftColumnsBaseline(toModifyBC, typeSpline, numIMF, numIteration, mayStopEarly,
                               threshold, signalLength, signal, imfColumns, ws);
}
#endif

int siftHasAvx2(void)
{
#if defined(VELSIFT_WITH_AVX2)
    // Asked once; the answer is the same for the life of the process.
    static const int has = []() {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? 1 : 0;
    }();
    return has;
#else
    return 0;
#endif
}

int siftColumns(int toModifyBC, int typeSpline, int numIMF, int numIteration, int mayStopEarly,
                int threshold, int signalLength, double *signal, double **imfColumns,
                EmdWorkspace *ws)
{
    SiftKernel kernel = siftHasAvx2() ? siftColumnsAvx2 : siftColumnsBaseline;
    return kernel(toModifyBC, typeSpline, numIMF, numIteration, mayStopEarly, threshold,
                  signalLength, signal, imfColumns, ws);
}
