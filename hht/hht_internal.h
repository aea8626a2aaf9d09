// The steps of runHht, each in its own source: the AM-FM split, the
// analytic signal, the phase and frequency of a complex curve, GZC.
#ifndef VELSIFT_HHT_INTERNAL_H
#define VELSIFT_HHT_INTERNAL_H

#include "hht/envelope.h"

namespace velsift {

// 1 / (2 pi) and pi, rounded to doubles.
const double kInverseTwoPi = 0.15915494309189533577;
const double kPi = 3.14159265358979311600;

// The AM-FM split of c (n samples): fm the FM part, clamped to [-1, 1],
// am the AM part, at most largestAmplitude; e and q are scratch of n
// doubles each.
void amFmSplit(EnvelopeScratch *scratch, int toModifyBC, int typeSpline, int maxRounds, int n,
               const double *c, double *fm, double *am, double *e, double *q,
               double largestAmplitude);

// The quadrature of DQ: q[k] = +-sqrt((1 - F) (1 + F)), + where F falls.
void directQuadrature(int n, const double *fm, double *q);

// DQ near its peaks, where the arccos magnifies every error of F: the
// phase of each run of samples with |F| > limit is the line between the
// samples on either side of the run (runs at an end are kept).
void bridgeNearPeaks(int n, const double *fm, double limit, double *phase);

// The frequency from a phase: central differences, one-sided at the ends,
// times fs over 2 pi; below 0 reported as 0.
void frequencyOfPhase(int n, const double *phase, double fs, double *frequency);

// phase[0 .. n-1] and frequency (times fs, cycles per sample times fs) of
// the curve re + i im; either output may be NULL. With nonNegative the
// frequencies below 0 are 0.
void phaseAndFrequency(int n, const double *re, const double *im, double fs, bool nonNegative,
                       double *phase, double *frequency);

// GZC's frequency of c, times fs, into frequency; phase its running sum.
int gzcFrequency(int n, const double *c, double fs, double *frequency, double *phase,
                 double *points);

// HILBERT's one-sided weights on the DFT of n real samples, bin j at
// re[j * stride], im[j * stride].
void oneSidedWeights(int n, double *re, double *im, int stride);

// The analytic signal by the DFT of length n, where the build has FFTW.
struct AnalyticPlan;
int haveFft();
// 1 and the plan in *plan; -1 when memory ran out; 0 without FFTW.
int createAnalyticPlan(AnalyticPlan **plan, int n);
void freeAnalyticPlan(AnalyticPlan *plan);
// re + i im, the analytic signal of c.
void analyticSignal(AnalyticPlan *plan, const double *c, double *re, double *im);

}  // namespace velsift

#endif  // VELSIFT_HHT_INTERNAL_H
