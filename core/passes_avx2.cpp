// The sifting passes over AVX2 vectors of four doubles, built without FMA (the
// products and sums stay separate roundings). Only called when the processor
// has AVX2.
#include "lanes/lanes_avx2.h"
#include "passes.h"
#include "passes/pass_driver.h"

namespace velsift {

int siftPassesAvx2(const SiftCall &call)
{
    return siftWith<Avx2Lanes>(call);
}

}  // namespace velsift
