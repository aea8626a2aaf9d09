// The sifting passes over SSE2 vectors of two doubles: the baseline on x86.
#include "core/passes/lanes/lanes_sse2.h"
#include "core/passes/pass_driver.h"
#include "core/passes/passes.h"

namespace velsift {

int siftPassesSse2(const SiftCall &call)
{
    return siftWith<Sse2Lanes>(call);
}

}  // namespace velsift
