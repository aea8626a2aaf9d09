// A build without FFTW: HILBERT and NHT are refused before they get here.
#include "hht/hht_internal.h"

namespace velsift {

struct AnalyticPlan {
    int n;
};

int haveFft() { return 0; }

int createAnalyticPlan(AnalyticPlan **, int) { return 0; }

void freeAnalyticPlan(AnalyticPlan *) {}

void analyticSignal(AnalyticPlan *, const double *, double *, double *) {}

}  // namespace velsift
