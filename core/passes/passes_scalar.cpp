// The sifting passes over the width-1 lane form: the baseline where the
// processor has no SSE2, and built everywhere so that the tests compare it.
#include "core/passes/lanes/lanes_scalar.h"
#include "core/passes/pass_driver.h"
#include "core/passes/passes.h"

namespace velsift {

int siftPassesScalar(const SiftCall &call)
{
    return siftWith<ScalarLanes>(call);
}

}  // namespace velsift
