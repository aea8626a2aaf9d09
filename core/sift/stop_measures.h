/* The quantities the stop rules of velsift_sift.h compare, each as that
 * header defines it to the bit. */
#ifndef VELSIFT_SIFT_STOP_MEASURES_H
#define VELSIFT_SIFT_STOP_MEASURES_H

namespace velsift {

// S(x): the sum of x[k] * x[k] in index order from +0.0.
double sumOfSquares(const double *x, int n);

// S(a - b) and S(a) in one walk, each sum in index order from +0.0.
void differenceSums(const double *a, const double *b, int n, double *difference,
                    double *energyOfA);

// E(x): strict interior maxima plus strict interior minima.
int countExtrema(const double *x, int n);

// Z(x): sign changes between consecutive samples that are < 0 or > 0.
int countZeroCrossings(const double *x, int n);

// The threshold rule on the envelopes upper and lower of one pass.
bool thresholdMet(const double *upper, const double *lower, int n, double theta1,
                  double theta2, double alpha);

// tenToThe(y) for y in (0, 30], by the header's fixed product and series.
double tenToThe(double y);

}  // namespace velsift

#endif /* VELSIFT_SIFT_STOP_MEASURES_H */
