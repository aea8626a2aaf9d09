// The known-truth signals of the Hilbert-Huang tests and the runs over them.
#ifndef VELSIFT_TEST_HHT_CASES_H
#define VELSIFT_TEST_HHT_CASES_H

#include <cmath>
#include <vector>

#include <velsift/velsift_hht.h>

const double kTwoPi = 6.283185307179586;

// One column through runHht: amplitude, phase and frequency; status too.
struct HhtRun {
    int status = 0;
    std::vector<double> amplitude, phase, frequency;
};

inline HhtRun runOne(int method, const std::vector<double> &c, double fs = 1.0)
{
    HhtSettings s;
    initHhtSettings(&s);
    s.method = method;
    s.sampleRate = fs;
    HhtRun r;
    const int n = (int)c.size();
    r.amplitude.assign(n, -7.0);
    r.phase.assign(n, -7.0);
    r.frequency.assign(n, -7.0);
    const double *in[1] = {c.data()};
    double *a[1] = {r.amplitude.data()};
    double *p[1] = {r.phase.data()};
    double *f[1] = {r.frequency.data()};
    r.status = runHht(VELSIFT_CALL_GUARD, &s, 1, n, in, a, p, f);
    return r;
}

// A signal and its instantaneous amplitude and frequency (cycles per sample).
struct Truth {
    std::vector<double> c, amplitude, frequency;
};

// a(n) cos(theta(n)) from the amplitude and the phase and its derivative.
template <class A, class Theta, class Rate>
Truth makeTruth(int n, A a, Theta theta, Rate rate)
{
    Truth t;
    for (int k = 0; k < n; ++k) {
        t.c.push_back(a(k) * std::cos(theta(k)));
        t.amplitude.push_back(a(k));
        t.frequency.push_back(rate(k) / kTwoPi);
    }
    return t;
}

inline Truth tone(int n, double period, double amplitude = 1.0)
{
    const double w = kTwoPi / period;
    return makeTruth(n, [=](int) { return amplitude; }, [=](int k) { return w * k; },
                     [=](int) { return w; });
}

// cos(w k + e sin(v k)): frequency (w + e v cos(v k)) / 2 pi; with v = w,
// the intra-wave modulation of a Stokes-like wave.
inline Truth fmTone(int n, double w, double e, double v)
{
    return makeTruth(n, [](int) { return 1.0; }, [=](int k) { return w * k + e * std::sin(v * k); },
                     [=](int k) { return w + e * v * std::cos(v * k); });
}

// cos(2 pi (f0 k + beta k^2 / 2)).
inline Truth chirp(int n, double f0, double beta)
{
    return makeTruth(n, [](int) { return 1.0; },
                     [=](int k) { return kTwoPi * (f0 * k + 0.5 * beta * k * k); },
                     [=](int k) { return kTwoPi * (f0 + beta * k); });
}

// (1 + m cos(v k)) cos(w k).
inline Truth amTone(int n, double w, double m, double v)
{
    return makeTruth(n, [=](int k) { return 1.0 + m * std::cos(v * k); },
                     [=](int k) { return w * k; }, [=](int) { return w; });
}

// The largest |x[k] - truth[k]| / scale over the middle `share` of the samples.
inline double middleError(const std::vector<double> &x, const std::vector<double> &truth,
                          double scale, double share)
{
    const int n = (int)x.size();
    const int skip = (int)(n * (1.0 - share) / 2.0);
    double worst = 0.0;
    for (int k = skip; k < n - skip; ++k) {
        worst = std::fmax(worst, std::fabs(x[k] - truth[k]) / scale);
    }
    return worst;
}

// A plain DFT as a caller's transform for HILBERT and NHT: the DFT, the
// library's one-sided weights, the inverse DFT; `context` counts the calls.
inline int plainDftAnalytic(void *context, int n, const double *x, double *re, double *im)
{
    ++*static_cast<int *>(context);
    std::vector<double> xr(n), xi(n);
    for (int m = 0; m < n; ++m) {
        for (int j = 0; j < n; ++j) {
            const double a = -kTwoPi * (double)((long long)m * j % n) / n;
            xr[m] += x[j] * std::cos(a);
            xi[m] += x[j] * std::sin(a);
        }
    }
    hhtOneSided(n, xr.data(), xi.data());
    for (int j = 0; j < n; ++j) {
        double sr = 0.0, si = 0.0;
        for (int m = 0; m < n; ++m) {
            const double a = kTwoPi * (double)((long long)m * j % n) / n;
            sr += xr[m] * std::cos(a) - xi[m] * std::sin(a);
            si += xr[m] * std::sin(a) + xi[m] * std::cos(a);
        }
        re[j] = sr / n;
        im[j] = si / n;
    }
    return VELSIFT_STATUS_OK;
}

#endif
