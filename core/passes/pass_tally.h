// The measures a stop rule takes of a pass (PassPlan), block by block as
// the pass makes its samples final, so that h_prev is read while the block
// is in cache and no array of d = h_prev - h is written. Each sum runs in
// index order over the whole signal, carried from block to block.
#ifndef VELSIFT_PASSES_PASS_TALLY_H
#define VELSIFT_PASSES_PASS_TALLY_H

#include <math.h>
#include <string.h>

#include "core/passes/blocks.h"
#include "core/passes/crossings.h"
#include "core/passes/passes.h"
#include "core/platform/portability.h"

namespace velsift {
namespace {

struct PassTally {
    int plan;
    double theta1;
    double theta2;
    double *keep;  // PassRule::prev with kPassKeepPrev, else NULL
    PassMeasures m;
    int sign;      // of the last sample that had one, for Z
    double block[kBlock];  // h_prev of the block, when it is not kept

    void start(int passPlan, const PassRule &rule)
    {
        plan = passPlan;
        theta1 = rule.theta1;
        theta2 = rule.theta2;
        keep = (passPlan & kPassKeepPrev) != 0 ? rule.prev : NULL;
        m = PassMeasures{0.0, 0.0, 0, 0, 0, 0};
        sign = 0;
    }

    double *prevOf(int s) { return keep != NULL ? keep + s : block; }

    // Samples s .. e-1 of work still hold h_prev.
    VELSIFT_ALWAYS_INLINE void before(const double *work, int s, int e)
    {
        if ((plan & (kPassSums | kPassKeepPrev)) != 0) {
            memcpy(prevOf(s), work + s, (size_t)(e - s) * sizeof(double));
        }
    }

    // Samples s .. e-1 of work hold h now; lower[j] and upper[j] are the
    // envelopes at sample s + j.
    VELSIFT_NOINLINE void after(const double *work, int s, int e, const double *lower,
                                const double *upper)
    {
        const int count = e - s;
        const double *h = work + s;
        if ((plan & kPassSums) != 0) {
            const double *p = prevOf(s);
            double difference = m.difference;
            double previous = m.previous;
            for (int j = 0; j < count; ++j) {
                const double d = p[j] - h[j];
                difference = difference + d * d;
                previous = previous + p[j] * p[j];
            }
            m.difference = difference;
            m.previous = previous;
        }
        if ((plan & kPassCrossings) != 0) {
            m.crossings += crossingsOf(h, count, &sign);
        }
        if ((plan & kPassThreshold) != 0) {
            int above1 = m.above1;
            int above2 = m.above2;
            for (int j = 0; j < count; ++j) {
                const double mean = (lower[j] + upper[j]) * 0.5;
                const double a = (upper[j] - lower[j]) * 0.5;
                // fabs only clears the sign bit, exact on every build.
                const double size = fabs(mean);
                above1 += (int)!(size < theta1 * a);
                above2 += (int)!(size < theta2 * a);
            }
            m.above1 = above1;
            m.above2 = above2;
        }
    }
};

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_PASS_TALLY_H
