// Entry point of the sifting passes for the baseline instruction set, and the
// run-time choice of the AVX2 build of the same passes where the processor
// has AVX2.
#include "sift_fast.h"

#if defined(VELSIFT_WITH_AVX2)
#include <atomic>
#endif

#define VELSIFT_SIFT_ENTRY siftColumnsBaseline
#include "sift_passes.inc"

namespace velsift {

#if !defined(VELSIFT_WITH_AVX2)
int siftColumnsAvx2(int toModifyBC, int typeSpline, int numIMF, int numIteration,
                    int mayStopEarly, int threshold, int signalLength, double *signal,
                    double **imfColumns, EmdWorkspace *ws)
{
    return siftColumnsBaseline(toModifyBC, typeSpline, numIMF, numIteration, mayStopEarly,
                               threshold, signalLength, signal, imfColumns, ws);
}
#endif

#if defined(VELSIFT_WITH_AVX2)
namespace {
// -1 until the processor was asked. A constant-initialised atomic rather than
// a function-local static: the library is linked by C programs, which have no
// C++ runtime to guard a static's first initialisation.
std::atomic<int> g_hasAvx2{-1};
}  // namespace
#endif

int siftHasAvx2(void)
{
#if defined(VELSIFT_WITH_AVX2)
    // The answer is the same for the life of the process, so threads that ask
    // at the same time may each store it.
    int has = g_hasAvx2.load(std::memory_order_relaxed);
    if (has < 0) {
        __builtin_cpu_init();
        has = __builtin_cpu_supports("avx2") ? 1 : 0;
        g_hasAvx2.store(has, std::memory_order_relaxed);
    }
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

}  // namespace velsift
