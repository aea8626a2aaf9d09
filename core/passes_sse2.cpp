// The sifting passes over SSE2 vectors of two doubles: the baseline on x86.
#include "lanes/lanes_sse2.h"
#include "passes.h"
#include "passes/pass_driver.h"

namespace velsift {

int siftPassesSse2(const SiftCall &call)
{
    return siftWith<Sse2Lanes>(call);
}

}  // namespace velsift
