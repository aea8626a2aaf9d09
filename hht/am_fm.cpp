#include <cmath>

#include "hht/hht_internal.h"

namespace velsift {

namespace {

double magnitude(double v) { return v < 0.0 ? -v : v; }

const double kLargest = 1.7976931348623157e308;

bool withinUnit(int n, const double *f)
{
    for (int j = 0; j < n; ++j) {
        if (magnitude(f[j]) > 1.0) return false;
    }
    return true;
}

}  // namespace

void amFmSplit(EnvelopeScratch *scratch, int toModifyBC, int typeSpline, int maxRounds, int n,
               const double *c, double *fm, double *am, double *e, double *q,
               double largestAmplitude)
{
    for (int j = 0; j < n; ++j) {
        fm[j] = c[j];
        am[j] = 1.0;
    }
    for (int round = 0; round < maxRounds; ++round) {
        if (round > 0 && withinUnit(n, fm)) break;
        drawAmplitudeEnvelope(scratch, toModifyBC, typeSpline, n, fm, e);
        // The divisors first: a spline may dip to 0 or below between knots,
        // or so far below the sample that the quotient overflows, and there
        // the sample itself is the envelope. A round that would still take
        // F beyond the double range, or the amplitude beyond
        // largestAmplitude (a column far from an IMF, whose rounds
        // diverge), is not taken, and the split ends.
        bool finite = true;
        for (int j = 0; j < n; ++j) {
            double ej = e[j];
            double f = fm[j] / ej;
            if (!(ej > 0.0) || !(magnitude(f) <= kLargest)) {
                ej = (fm[j] != 0.0) ? magnitude(fm[j]) : 1.0;
                f = fm[j] / ej;
            }
            q[j] = f;
            e[j] = am[j] * ej;
            if (!(magnitude(e[j]) <= largestAmplitude)) finite = false;
        }
        if (!finite) break;
        for (int j = 0; j < n; ++j) {
            fm[j] = q[j];
            am[j] = e[j];
        }
    }
    for (int j = 0; j < n; ++j) {
        if (fm[j] > 1.0) fm[j] = 1.0;
        if (fm[j] < -1.0) fm[j] = -1.0;
    }
}

void directQuadrature(int n, const double *fm, double *q)
{
    bool falling = true;
    for (int j = 0; j < n; ++j) {
        const double before = fm[j > 0 ? j - 1 : j];
        const double after = fm[j + 1 < n ? j + 1 : j];
        if (after < before) falling = true;
        if (after > before) falling = false;
        const double s = std::sqrt((1.0 - fm[j]) * (1.0 + fm[j]));
        q[j] = falling ? s : -s;
    }
}

void bridgeNearPeaks(int n, const double *fm, double limit, double *phase)
{
    int left = -1;  // the last sample with |F| <= limit
    for (int k = 0; k < n; ++k) {
        if (!(magnitude(fm[k]) > limit)) {
            if (left >= 0 && k - left > 1) {
                const double step = (phase[k] - phase[left]) / (double)(k - left);
                for (int j = left + 1; j < k; ++j) phase[j] = phase[left] + step * (double)(j - left);
            }
            left = k;
        }
    }
}

void frequencyOfPhase(int n, const double *phase, double fs, double *frequency)
{
    for (int k = 0; k < n; ++k) {
        const int a = k > 0 ? k - 1 : k;
        const int b = k + 1 < n ? k + 1 : k;
        double f = (((phase[b] - phase[a]) / (double)(b - a)) * kInverseTwoPi) * fs;
        if (f < 0.0) f = 0.0;
        frequency[k] = f;
    }
}

}  // namespace velsift
