// EEMD and CEEMDAN written out as their definitions read: one member after
// another on one thread, through the public runEmd (runSift with a record) only, every sum in the
// order written from +0.0. The threaded library must give the same bits.
#ifndef VELSIFT_PLAIN_ENSEMBLE_H
#define VELSIFT_PLAIN_ENSEMBLE_H

#include <vector>

#include <velsift/velsift_ensemble.h>

using Columns = std::vector<std::vector<double>>;

// std(y) with the mean and the sums in sample order; 0.0 for one sample.
double plainStd(const std::vector<double> &y);

// D(y, K): runEmd with the settings' end condition, spline, passes and
// autoIMF (runSift with the settings' record, K its numIMF), normalized so that the residue is in column K - 1 and the columns
// between it and the last IMF are +0.0. Returns runEmd's status.
int plainDecomposition(const EnsembleSettings &s, const std::vector<double> &y, Columns &out);

// Member i's noise vector of n samples: supplied, generated, or the negation
// of member i - 1's generated vector for an odd i with pairs.
std::vector<double> plainMemberNoise(const EnsembleSettings &s, int n, int member);

// The settings must be valid and the signal not empty; returns runEmd's
// first status other than 1, or 1 with K columns in `out`.
int plainEemd(const EnsembleSettings &s, const std::vector<double> &x, Columns &out);
int plainCeemdan(const EnsembleSettings &s, const std::vector<double> &x, Columns &out);

#endif
