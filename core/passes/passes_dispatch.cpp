// The choice of the build of the passes, made once per process: the widest
// one the library has and the processor runs (AVX-512, then AVX2), else the
// baseline one.
#include <atomic>

#include "core/passes/passes.h"
#include "core/platform/portability.h"

namespace velsift {

// The builds this library leaves out run the baseline (VELSIFT_WITH_SSE2,
// VELSIFT_WITH_AVX2 and VELSIFT_WITH_AVX512 come from the build, which
// compiles only the units the target has).
#if !defined(VELSIFT_WITH_SSE2)
int siftPassesSse2(const SiftCall &call)
{
    return siftPassesScalar(call);
}
#endif
#if !defined(VELSIFT_WITH_AVX2)
int siftPassesAvx2(const SiftCall &call)
{
    return siftPassesBaseline(call);
}
#endif
#if !defined(VELSIFT_WITH_AVX512)
int siftPassesAvx512(const SiftCall &call)
{
    return siftPassesBaseline(call);
}
#endif

int siftPassesBaseline(const SiftCall &call)
{
#if defined(VELSIFT_WITH_SSE2)
    return siftPassesSse2(call);
#else
    return siftPassesScalar(call);
#endif
}

namespace {
// -1 until the processor was asked, and the build chosen, null until then.
// Constant-initialised atomics rather than function-local statics: the
// library is linked by C programs, which have no C++ runtime to guard a
// static's first initialisation. The answers are the same for the life of
// the process, so threads that ask at the same time may each store them.
std::atomic<int> g_hasAvx2{-1};
std::atomic<int> g_hasAvx512{-1};
std::atomic<PassesEntry> g_entry{nullptr};

#if defined(VELSIFT_WITH_AVX2) || defined(VELSIFT_WITH_AVX512)
int askOnce(std::atomic<int> &answer, bool (*ask)())
{
    int has = answer.load(std::memory_order_relaxed);
    if (has < 0) {
        has = ask() ? 1 : 0;
        answer.store(has, std::memory_order_relaxed);
    }
    return has;
}
#endif
}  // namespace

int siftHasAvx2()
{
#if defined(VELSIFT_WITH_AVX2)
    return askOnce(g_hasAvx2, processorHasAvx2);
#else
    return 0;
#endif
}

int siftHasAvx512()
{
#if defined(VELSIFT_WITH_AVX512)
    return askOnce(g_hasAvx512, processorHasAvx512);
#else
    return 0;
#endif
}

PassesEntry siftChosenPasses()
{
    PassesEntry entry = g_entry.load(std::memory_order_relaxed);
    if (entry == nullptr) {
        entry = siftHasAvx512() ? siftPassesAvx512
                : siftHasAvx2() ? siftPassesAvx2
                                : siftPassesBaseline;
        g_entry.store(entry, std::memory_order_relaxed);
    }
    return entry;
}

int siftColumns(const SiftCall &call)
{
    return siftChosenPasses()(call);
}

}  // namespace velsift
