// A call of EEMD or CEEMDAN as the C entries hand it to the methods, and
// what both methods do with it.
#ifndef VELSIFT_ENSEMBLE_CALL_H
#define VELSIFT_ENSEMBLE_CALL_H

#include <stdint.h>

#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_sift.h>

namespace velsift {

// The settings of one accepted call (entries.cpp checks them). With a sift
// record, bc, spline, columns and autoIMF are the record's.
struct Call {
    int bc;
    int spline;
    int columns;  // K
    int passes;
    int autoIMF;
    bool sifted;       // the members are runSift's, by `sift`
    SiftSettings sift; // the record, unmeasured (measureModes 0)
    double ratio;      // tenToThe(maxEnergyRatio / 10), 0 with that rule off
    int n;
    int members;  // E
    double strength;
    uint64_t seed;
    const double *noise;
    int pairs;
    EnsembleProgress progress;
    void *progressContext;
};

// The methods behind runEemd and runCeemdan, on an accepted call with
// n >= 1: a VELSIFT_STATUS_* value, or -1 when memory ran out.
int eemd(const Call &c, const EnsembleSettings *s, const double *x, double **out);
int ceemdan(const Call &c, const EnsembleSettings *s, const double *x, double **out);
// Their peak bytes for eemdBytes and ceemdanBytes, -1 when the blocks cannot
// be addressed; beside the code that allocates.
long long eemdPeakBytes(const EnsembleSettings *s, const Call &c);
long long ceemdanPeakBytes(const EnsembleSettings *s, const Call &c);

// Member i's noise vector w_i into dst; with x, x + a * w_i instead, in the
// same pass.
void memberNoise(const Call &c, int i, double *dst, const double *x = nullptr, double a = 0.0);

// strength * std(y); exactly 0 for a strength of 0, whatever std(y) is.
double noiseScale(double strength, const double *y, int n);

// Whether every sample of the K columns is finite: a finite input whose
// members or sums overflowed ends in VELSIFT_STATUS_NOT_FINITE, never 1.
bool columnsFinite(double *const *out, int columns, int n);

// The worker count for `work` members: numThreads, or the machine's, capped.
int threadCount(const EnsembleSettings *s, int work);

// Whether E x N doubles (and a little more) can be addressed at all.
bool sizeFits(long long count, long long n);

// The workers and ring slots of a method's call.
struct RunShape {
    int threads;
    int slots;
    bool fits;  // the blocks can be addressed
};

}  // namespace velsift

#endif
