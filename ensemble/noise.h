// The generator behind ensembleNoise, for the ensembles' own members.
#ifndef VELSIFT_ENSEMBLE_NOISE_H
#define VELSIFT_ENSEMBLE_NOISE_H

#include <stdint.h>

namespace velsift {

// out[k] = w[k], or x[k] + a * w[k] when x is not NULL, for the n samples w
// of ensembleNoise(seed, member), each negated first when `negate`: one pass
// that makes a member's input with the operations (and bits) of making the
// noise, negating it and forming x + a * w one after the other. out may be x.
void memberNoiseInto(uint64_t seed, long long member, int n, bool negate, const double *x,
                     double a, double *out);

}  // namespace velsift

#endif
