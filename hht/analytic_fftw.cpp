// The analytic signal by FFTW: one in-place plan each way per call, made
// with FFTW_ESTIMATE (no timing, so the same plan, and bits, on every run)
// under a lock, FFTW's planner not being thread-safe; executing a plan is.
#include <mutex>
#include <new>

#include <fftw3.h>

#include "hht/hht_internal.h"

namespace velsift {

struct AnalyticPlan {
    int n;
    fftw_complex *buffer;
    fftw_plan forward;
    fftw_plan backward;
};

namespace {

std::mutex &plannerLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

int haveFft() { return 1; }

int createAnalyticPlan(AnalyticPlan **plan, int n)
{
    AnalyticPlan *p = new (std::nothrow) AnalyticPlan();
    if (!p) return -1;
    p->n = n;
    {
        std::lock_guard<std::mutex> hold(plannerLock());
        p->buffer = fftw_alloc_complex((size_t)n);
        if (p->buffer) {
            p->forward = fftw_plan_dft_1d(n, p->buffer, p->buffer, FFTW_FORWARD, FFTW_ESTIMATE);
            p->backward = fftw_plan_dft_1d(n, p->buffer, p->buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
        }
    }
    if (!p->buffer || !p->forward || !p->backward) {
        freeAnalyticPlan(p);
        return -1;
    }
    *plan = p;
    return 1;
}

void freeAnalyticPlan(AnalyticPlan *plan)
{
    if (!plan) return;
    {
        std::lock_guard<std::mutex> hold(plannerLock());
        if (plan->forward) fftw_destroy_plan(plan->forward);
        if (plan->backward) fftw_destroy_plan(plan->backward);
        if (plan->buffer) fftw_free(plan->buffer);
    }
    delete plan;
}

void analyticSignal(AnalyticPlan *plan, const double *c, double *re, double *im)
{
    const int n = plan->n;
    fftw_complex *z = plan->buffer;
    for (int j = 0; j < n; ++j) {
        z[j][0] = c[j];
        z[j][1] = 0.0;
    }
    fftw_execute(plan->forward);
    // The one-sided spectrum, then the 1 / n of the inverse transform.
    oneSidedWeights(n, &z[0][0], &z[0][1], 2);
    fftw_execute(plan->backward);
    const double scale = (double)n;
    for (int j = 0; j < n; ++j) {
        re[j] = z[j][0] / scale;
        im[j] = z[j][1] / scale;
    }
}

}  // namespace velsift
