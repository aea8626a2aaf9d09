// The sifting passes over AVX-512 vectors of eight doubles, built without
// FMA: -ffp-contract=off keeps the products and sums separate roundings,
// though the instruction set has fused forms. Only called when the processor
// and the operating system run AVX-512F, DQ and VL.
#include "core/passes/lanes/lanes_avx512.h"
#include "core/passes/pass_driver.h"
#include "core/passes/passes.h"

namespace velsift {

int siftPassesAvx512(const SiftCall &call)
{
    return siftWith<Avx512Lanes>(call);
}

}  // namespace velsift
