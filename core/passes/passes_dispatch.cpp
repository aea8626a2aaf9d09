// The choice of the build of the passes, made once per process: the AVX2 one
// where the library has it and the processor runs it, else the baseline one.
#include <atomic>

#include "core/passes/passes.h"
#include "core/platform/portability.h"

namespace velsift {

// The builds this library leaves out run the baseline (VELSIFT_WITH_SSE2 and
// VELSIFT_WITH_AVX2 come from the build, which compiles only the units the
// target has).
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
std::atomic<PassesEntry> g_entry{nullptr};
}  // namespace

int siftHasAvx2()
{
#if defined(VELSIFT_WITH_AVX2)
    int has = g_hasAvx2.load(std::memory_order_relaxed);
    if (has < 0) {
        has = processorHasAvx2() ? 1 : 0;
        g_hasAvx2.store(has, std::memory_order_relaxed);
    }
    return has;
#else
    return 0;
#endif
}

int siftColumns(const SiftCall &call)
{
    PassesEntry entry = g_entry.load(std::memory_order_relaxed);
    if (entry == nullptr) {
        entry = siftHasAvx2() ? siftPassesAvx2 : siftPassesBaseline;
        g_entry.store(entry, std::memory_order_relaxed);
    }
    return entry(call);
}

}  // namespace velsift
