// The ensembles' standard deviation.
#ifndef VELSIFT_ENSEMBLE_DEVIATION_H
#define VELSIFT_ENSEMBLE_DEVIATION_H

namespace velsift {

// std(y) of n samples, 0.0 for one: two passes in index order from +0.0
// (the mean, then the squares about it). Where those sums overflow, the
// same passes on y scaled by a power of two near max |y|, and the result
// scaled back, so that std(y) of finite samples is finite unless it is
// itself beyond the double range. Samples that are not finite give NaN or
// Inf as the plain passes do.
double standardDeviation(const double *y, int n);

}  // namespace velsift

#endif
