// The sifting passes over AVX2 vectors of four doubles, built without FMA (the
// products and sums stay separate roundings). Only called when the processor
// has AVX2.
#include "core/passes/lanes/lanes_avx2.h"
#include "core/passes/pass_driver.h"
#include "core/passes/passes.h"

namespace velsift {

int siftPassesAvx2(const SiftCall &call)
{
    return siftWith<Avx2Lanes>(call);
}

}  // namespace velsift
