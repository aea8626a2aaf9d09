// The sifting passes built with AVX2 (and without FMA: the products and sums
// stay separate roundings). Only called when the processor has AVX2.
#include "sift_fast.h"

#define VELSIFT_SIFT_ENTRY siftColumnsAvx2
#include "sift_passes.inc"
