/*
 * Turns a complex curve into phase and frequency from the angle between neighbouring samples, and
 * separately weights DFT bins in place for a one-sided spectrum; the two functions share no state.
 */
#include <velsift/velsift_hht.h>
#include "hht/hht_internal.h"

namespace velsift {

void phaseAndFrequency(int n, const double *re, const double *im, double fs, bool nonNegative,
                       double *phase, double *frequency)
{
    // d[k], the angle of z[k+1] conj(z[k]), already wrapped into (-pi, pi]:
    // no unwrapping to go wrong, and no large phase to subtract.
    double running = velsiftAtan2(im[0], re[0]);
    double before = 0.0;
    for (int k = 0; k < n; ++k) {
        // The last sample has no successor and keeps the previous step; for n = 1 that is 0.
        double d = before;
        if (k + 1 < n) {
            d = velsiftAtan2(im[k + 1] * re[k] - re[k + 1] * im[k],
                             re[k + 1] * re[k] + im[k + 1] * im[k]);
        }
        if (phase) {
            phase[k] = running;
            running = running + d;
        }
        if (frequency) {
            // Steps of 0.2 and 0.4 around an inner sample give 0.3.
            const double slope = (k == 0) ? d : (k + 1 == n ? before : (before + d) * 0.5);
            double f = (slope * kInverseTwoPi) * fs;
            if (nonNegative && f < 0.0) f = 0.0;
            frequency[k] = f;
        }
        before = d;
    }
}

void oneSidedWeights(int n, double *re, double *im, int stride)
{
    // n = 8 doubles bins 1 to 3, keeps 0 and 4 and zeroes 5 to 7; n = 7 zeroes 4 to 6.
    const int positiveEnd = (n + 1) / 2;  // ceil(n / 2)
    for (int j = 1; j < positiveEnd; ++j) {
        re[j * stride] = re[j * stride] * 2.0;
        im[j * stride] = im[j * stride] * 2.0;
    }
    for (int j = (n % 2 == 0) ? n / 2 + 1 : positiveEnd; j < n; ++j) {
        re[j * stride] = 0.0;
        im[j * stride] = 0.0;
    }
}

}  // namespace velsift
