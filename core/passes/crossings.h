// Z, the zero crossings of velsift_sift.h, over one stretch of samples.
#ifndef VELSIFT_PASSES_CROSSINGS_H
#define VELSIFT_PASSES_CROSSINGS_H

namespace velsift {
namespace {

// The sign changes in x[0 .. count-1] after a stretch whose last sample
// with a sign had *sign (0: none yet); *sign becomes that of this stretch.
// Where every sample has a sign, as nearly always, the changes are the
// pairs of neighbours of opposite signs, which a loop with no carried state
// counts; a zero or NaN takes the sample-by-sample walk that skips it.
inline int crossingsOf(const double *x, int count, int *sign)
{
    if (count < 1) {
        return 0;
    }
    // Between two samples that both have a sign, a change is a change of
    // x < 0.0.
    int signedSamples = (int)(x[0] > 0.0) | (int)(x[0] < 0.0);
    int pairChanges = 0;
    for (int k = 1; k < count; ++k) {
        signedSamples += (int)(x[k] > 0.0) | (int)(x[k] < 0.0);
        pairChanges += (int)(x[k] < 0.0) ^ (int)(x[k - 1] < 0.0);
    }
    if (signedSamples == count) {
        const int first = (int)(x[0] > 0.0) - (int)(x[0] < 0.0);
        const int before = *sign;
        *sign = (int)(x[count - 1] > 0.0) - (int)(x[count - 1] < 0.0);
        return pairChanges + (int)(first * before < 0);
    }
    int changes = 0;
    int last = *sign;
    for (int k = 0; k < count; ++k) {
        const int now = (int)(x[k] > 0.0) - (int)(x[k] < 0.0);
        // A change is a product of -1; a zero keeps the sign before it.
        changes += (int)(now * last < 0);
        last = (now != 0) ? now : last;
    }
    *sign = last;
    return changes;
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_CROSSINGS_H
