// The pieces of call.h both methods share.
#include "ensemble/call.h"

#include <stddef.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <thread>

#include "ensemble/deviation.h"
#include "ensemble/noise.h"

namespace velsift {

void memberNoise(const Call &c, int i, double *dst, const double *x, double a)
{
    const size_t n = (size_t)c.n;
    if (c.noise != nullptr) {
        // Supplied noise lies member after member, n samples each; the seed and pairs play no part
        // here.
        const double *w = c.noise + (size_t)i * n;
        if (x == nullptr) {
            memcpy(dst, w, n * sizeof(double));
        } else {
            for (size_t k = 0; k < n; ++k) {
                dst[k] = x[k] + a * w[k];
            }
        }
    } else if (c.pairs && (i & 1)) {
        // An odd member passes the even index before it with the flag set: member 5 asks for 4
        // with true, member 4 for 4 with false.
        memberNoiseInto(c.seed, (long long)i - 1, c.n, true, x, a, dst);
    } else {
        memberNoiseInto(c.seed, i, c.n, false, x, a, dst);
    }
}

double noiseScale(double strength, const double *y, int n)
{
    // Tested first, since 0.0 times an infinite deviation would be NaN, which beginStage rejects.
    return strength == 0.0 ? 0.0 : strength * standardDeviation(y, n);
}

bool columnsFinite(double *const *out, int columns, int n)
{
    bool finite = true;
    for (int k = 0; k < columns; ++k) {
        for (int i = 0; i < n; ++i) {
            finite &= std::isfinite(out[k][i]);
        }
    }
    return finite;
}

int threadCount(const EnsembleSettings *s, int work)
{
    long long t = s->numThreads;
    if (t <= 0) {
        // May return 0 when the count is unknown; the next test makes that 1.
        t = (long long)std::thread::hardware_concurrency();
    }
    if (t < 1) {
        t = 1;
    }
    if (t > VELSIFT_MAX_THREADS) {
        t = VELSIFT_MAX_THREADS;
    }
    if (t > work) {
        t = work;
    }
    return (int)t;
}

bool sizeFits(long long count, long long n)
{
    // Dividing the limit keeps the byte size from wrapping: with 32-bit size_t and 8-byte doubles,
    // the product must stay below 134217727.
    return (unsigned long long)count * (unsigned long long)n <
           (unsigned long long)(std::numeric_limits<size_t>::max() / sizeof(double) / 4);
}

}  // namespace velsift
