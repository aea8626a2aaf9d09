// runHht against signals whose instantaneous amplitude and frequency are
// known, its transform against the DFT's definition, its own arctangent
// against libm, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_hht.h>
#include "tests/hht/hht_cases.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"

namespace {

// Indexed by the method number. Methods start at 1, so entry 0 is only a filler.
const char *const kNames[] = {"", "hilbert", "nht", "dq", "gzc"};

// The bounds of the measured errors over the middle 90 % of the samples:
// amplitude relative to its peak, frequency relative to its mean.
struct Bound {
    const char *signal;
    // Both the method handed to runHht and the index into kNames.
    int method;
    double amplitude;
    double frequency;
};

struct Signal {
    // The key by which a row of kBounds finds its signal, so the two spellings must agree.
    const char *name;
    Truth truth;
};

std::vector<Signal> knownSignals()
{
    // In cycles per sample, the chirp climbs from 0.02 to nearly 0.06, fm swings by 5 * 0.002 =
    // 0.01 around 0.05, and stokes swings by 0.3 * 0.02 = 0.006 around 0.02.
    return {
        // 50 whole periods, extrema on samples.
        {"tone20", tone(1000, 20.0, 3.0)},
        // Extrema between samples, the record not a whole number of periods.
        {"tone20.3", tone(1000, 20.3, 3.0)},
        {"chirp", chirp(2000, 0.02, 0.04 / 2000)},
        {"fm", fmTone(2000, kTwoPi * 0.05, 5.0, kTwoPi * 0.002)},
        {"amSlow", amTone(2000, kTwoPi * 0.05, 0.5, kTwoPi * 0.002)},
        // Modulation faster than the carrier: the Bedrosian condition fails.
        {"amFast", amTone(2000, kTwoPi * 0.05, 0.5, kTwoPi * 0.07)},
        // cos(w k + 0.3 sin(w k)): an intra-wave modulated, Stokes-like wave.
        {"stokes", fmTone(2000, kTwoPi * 0.02, 0.3, kTwoPi * 0.02)},
    };
}

// The errors are relative, so 3e-4 for the amplitude of tone20.3, whose peak is 3, allows 9e-4 in
// absolute terms. A signal added to knownSignals is tested only once it has rows here.
const Bound kBounds[] = {
    {"tone20", 1, 1e-6, 1e-6}, {"tone20", 2, 1e-6, 1e-6},
    {"tone20", 3, 1e-6, 1e-6}, {"tone20", 4, 1e-6, 1e-6},
    {"tone20.3", 1, 0.04, 0.04}, {"tone20.3", 2, 3e-4, 0.04},
    {"tone20.3", 3, 3e-4, 5e-3}, {"tone20.3", 4, 3e-4, 4e-4},
    {"chirp", 1, 3e-3, 4e-3}, {"chirp", 2, 5e-4, 4e-3},
    {"chirp", 3, 5e-4, 8e-3}, {"chirp", 4, 5e-4, 5e-3},
    {"fm", 1, 1e-6, 1e-5}, {"fm", 2, 7e-4, 6e-5},
    {"fm", 3, 7e-4, 7e-3}, {"fm", 4, 7e-4, 1e-2},
    {"amSlow", 1, 1e-6, 1e-6}, {"amSlow", 2, 2e-4, 3e-6},
    {"amSlow", 3, 2e-4, 4e-3}, {"amSlow", 4, 2e-4, 8e-3},
    // No method recovers 1 + 0.5 cos(v k) and w here (docs/hilbert-huang.md).
    {"amFast", 1, 0.5, 0.7}, {"amFast", 2, 1.0, 0.7},
    {"amFast", 3, 1.0, 1.2}, {"amFast", 4, 1.0, 1.5},
    {"stokes", 1, 0.03, 0.035}, {"stokes", 2, 1e-6, 0.035},
    {"stokes", 3, 1e-6, 1.2e-3}, {"stokes", 4, 1e-6, 0.3},
};

// Gives 0 for an empty vector. The result serves as a divisor in middleError and as the scale of
// tolerances, so the signal must not be all zeros.
double peak(const std::vector<double> &x)
{
    double m = 0.0;
    for (double v : x) m = std::fmax(m, std::fabs(v));
    return m;
}

// Needs at least one sample, since it divides by the size.
double mean(const std::vector<double> &x)
{
    double s = 0.0;
    for (double v : x) s += v;
    return s / (double)x.size();
}

TEST(HhtKnownTruth, ErrorsStayWithinTheirBounds)
{
    const std::vector<Signal> signals = knownSignals();
    for (const Bound &b : kBounds) {
        const Signal *s = nullptr;
        for (const Signal &c : signals) {
            if (std::strcmp(c.name, b.signal) == 0) s = &c;
        }
        // A misspelled signal name leaves s null, and the assertion stops the test before s is
        // dereferenced.
        ASSERT_NE(s, nullptr) << b.signal;
        SCOPED_TRACE(std::string(b.signal) + " " + kNames[b.method]);
        const HhtRun r = runOne(b.method, s->truth.c);
        ASSERT_EQ(r.status, VELSIFT_STATUS_OK);
        EXPECT_LE(middleError(r.amplitude, s->truth.amplitude, peak(s->truth.amplitude), 0.9),
                  b.amplitude);
        EXPECT_LE(middleError(r.frequency, s->truth.frequency, mean(s->truth.frequency), 0.9),
                  b.frequency);
    }
}

TEST(HhtKnownTruth, FrequencyIsInHertzWithASampleRate)
{
    const Truth t = tone(1000, 20.0);
    for (int method = 1; method <= 4; ++method) {
        SCOPED_TRACE(kNames[method]);
        const HhtRun r = runOne(method, t.c, 250.0);
        ASSERT_EQ(r.status, VELSIFT_STATUS_OK);
        // A period of 20 samples at 250 samples a second is 12.5 Hz. Sample 500 lies in the middle
        // of the record, away from the effects of its ends.
        EXPECT_NEAR(r.frequency[500], 250.0 / 20.0, 1e-9);
        // The phase advances 2 pi a period, whatever the sample rate.
        EXPECT_NEAR(r.phase[520] - r.phase[500], kTwoPi, 1e-9);
    }
}

// Hilbert is shown to give a negative frequency on a plain tone, then the other methods are held
// to nonnegative frequencies on that tone and on a real IMF.
TEST(HhtKnownTruth, OnlyHilbertReportsABackwardPhase)
{
    // The record's ends are no whole period apart: the DFT's wrap-around
    // makes the analytic phase run backwards near them.
    const Truth t = tone(1000, 20.3, 3.0);
    // The record holds 1000 / 20.3, about 49.3 periods. The true frequency is about 0.049, so a
    // value below -0.1 at the last sample can't be mere rounding.
    EXPECT_LT(runOne(VELSIFT_HHT_HILBERT, t.c).frequency[999], -0.1);
    // Noise's first IMF, whose local waves ride on each other.
    const std::vector<double> noise = whiteNoise(3000, 5);
    // The signal goes to runEmd through a non-const pointer, so it gets a copy. Each of the two
    // columns asked for needs room for the full length.
    std::vector<double> work = noise, imf(noise.size()), rest(noise.size());
    double *columns[2] = {imf.data(), rest.data()};
    int written = 0;
    ASSERT_EQ(runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, 2, 10, 0,
                     (int)work.size(), work.data(), &written, columns, nullptr),
              VELSIFT_STATUS_OK);
    // Starts at 2 to leave out Hilbert, which has just been shown to break the rule.
    for (int method = 2; method <= 4; ++method) {
        SCOPED_TRACE(kNames[method]);
        const std::vector<double> *signals[] = {&t.c, &imf};
        for (const std::vector<double> *c : signals) {
            const HhtRun r = runOne(method, *c);
            ASSERT_EQ(r.status, VELSIFT_STATUS_OK);
            for (double f : r.frequency) ASSERT_GE(f, 0.0);
        }
    }
}

// The analytic signal by the DFT's own definition, in long double.
void dftAnalytic(const std::vector<double> &c, std::vector<double> &re, std::vector<double> &im)
{
    // The double loop costs n^2 steps for each direction, so it suits only short records such as
    // the 256 and 257 samples used below.
    const int n = (int)c.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> xr(n), xi(n);
    for (int m = 0; m < n; ++m) {
        for (int j = 0; j < n; ++j) {
            // The product m * j is reduced modulo n as an integer before it becomes an angle,
            // which keeps the angle within one turn and its rounding error small. For n = 257 and
            // m = j = 200, 40000 % 257 = 165, so the angle is that of 165/257 of a turn.
            const long double a = -2.0L * pi * (long double)((long long)m * j % n) / n;
            xr[m] += c[j] * std::cos(a);
            xi[m] += c[j] * std::sin(a);
        }
        // Positive frequencies are doubled and negative ones dropped, while the constant term and,
        // for even n, the middle term keep their weight. With n = 256, m = 0 and 128 weigh 1, 1 to
        // 127 weigh 2 and the rest 0. With n = 257 there is no middle term, and 1 to 128 weigh 2.
        const long double w = (m == 0 || 2 * m == n) ? 1.0L : (2 * m < n ? 2.0L : 0.0L);
        xr[m] *= w;
        xi[m] *= w;
    }
    re.assign(n, 0.0);
    im.assign(n, 0.0);
    for (int j = 0; j < n; ++j) {
        long double sr = 0.0L, si = 0.0L;
        for (int m = 0; m < n; ++m) {
            const long double a = 2.0L * pi * (long double)((long long)m * j % n) / n;
            sr += xr[m] * std::cos(a) - xi[m] * std::sin(a);
            si += xr[m] * std::sin(a) + xi[m] * std::cos(a);
        }
        // The forward sum is not scaled, so the inverse divides by n. The real part then gives
        // back the input up to rounding.
        re[j] = (double)(sr / n);
        im[j] = (double)(si / n);
    }
}

TEST(HhtHilbert, MatchesTheDftDefinition)
{
    // One even and one odd length, because only an even one has the middle term that is weighted
    // on its own.
    for (int n : {256, 257}) {
        SCOPED_TRACE(n);
        const std::vector<double> c = whiteNoise(n, 11);
        std::vector<double> re, im;
        dftAnalytic(c, re, im);
        const HhtRun r = runOne(VELSIFT_HHT_HILBERT, c);
        ASSERT_EQ(r.status, VELSIFT_STATUS_OK);
        double worst = 0.0;
        for (int j = 0; j < n; ++j) {
            worst = std::fmax(worst, std::fabs(r.amplitude[j] - std::hypot(re[j], im[j])));
            // The phase where the amplitude is not tiny.
            if (std::hypot(re[j], im[j]) > 1e-3) {
                // The reported phase may run on past a full turn while atan2 stays within half a
                // turn of zero, so whole turns are removed before comparing.
                const double d = std::remainder(r.phase[j] - std::atan2(im[j], re[j]), kTwoPi);
                // An angle error times the amplitude is a distance in the complex plane, so it can
                // share one bound with the amplitude error.
                worst = std::fmax(worst, std::fabs(d) * std::hypot(re[j], im[j]));
            }
        }
        EXPECT_LE(worst, 1e-12 * peak(c));
    }
}

// A caller's transform takes FFTW's place, and its failure ends the call.
TEST(HhtHilbert, TakesTheCallersTransformAndItsFailure)
{
    const std::vector<double> c = whiteNoise(257, 12);
    // The run without a caller's transform is the reference for the amplitudes below.
    const HhtRun fftw = runOne(VELSIFT_HHT_HILBERT, c);
    HhtSettings s;
    initHhtSettings(&s);
    int calls = 0;
    s.analytic = plainDftAnalytic;
    s.analyticContext = &calls;
    std::vector<double> a(257);
    const double *in[1] = {c.data()};
    double *ao[1] = {a.data()};
    // Passing null for the phase and frequency arrays asks for the amplitude alone.
    ASSERT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 1, 257, in, ao, nullptr, nullptr), VELSIFT_STATUS_OK);
    // One column needs exactly one transform.
    EXPECT_EQ(calls, 1);
    for (int j = 0; j < 257; ++j) ASSERT_NEAR(a[j], fftw.amplitude[j], 1e-12 * peak(c)) << j;
    struct Failure {
        int returned, status;
    };
    // The library's out-of-memory status comes back unchanged, while a value such as 7 is reported
    // as a refusal.
    for (const Failure &f : {Failure{VELSIFT_STATUS_OUT_OF_MEMORY, VELSIFT_STATUS_OUT_OF_MEMORY},
                             Failure{7, VELSIFT_STATUS_REFUSED}}) {
        // A lambda converts to a plain function pointer only without captures, so the status to
        // return travels through the context pointer.
        s.analytic = [](void *context, int, const double *, double *, double *) {
            return *static_cast<int *>(context);
        };
        int returned = f.returned;
        // The context must point at this round's variable before the call, as it still points at
        // the previous user's otherwise.
        s.analyticContext = &returned;
        EXPECT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 1, 257, in, ao, nullptr, nullptr), f.status);
    }
}

// The whole double range: a signal times 2^j has the amplitude times 2^j
// and the same frequency, for j from -1000 to 1000, by every method (dq,
// nht and gzc to the bit).
TEST(HhtRange, AScaleOfTwoScalesOnlyTheAmplitude)
{
    const Truth t = fmTone(600, kTwoPi * 0.05, 2.0, kTwoPi * 0.01);
    for (int method = 1; method <= 4; ++method) {
        SCOPED_TRACE(kNames[method]);
        const HhtRun one = runOne(method, t.c);
        // Squaring samples of these sizes would leave the double range: (2^600)^2 = 2^1200
        // overflows and (2^-600)^2 underflows to zero. An amplitude formed from plain squares
        // would therefore fail here.
        for (int j : {-1000, -600, 600, 1000}) {
            SCOPED_TRACE(j);
            std::vector<double> scaled = t.c;
            for (double &v : scaled) v = std::ldexp(v, j);
            const HhtRun r = runOne(method, scaled);
            ASSERT_EQ(r.status, VELSIFT_STATUS_OK);
            for (size_t k = 0; k < scaled.size(); ++k) {
                // The scale is taken out again, so the amplitude can be compared directly with
                // that of the unscaled run.
                const double a = std::ldexp(r.amplitude[k], -j);
                if (method == VELSIFT_HHT_HILBERT) {
                    ASSERT_NEAR(a, one.amplitude[k], 1e-12) << k;
                    ASSERT_NEAR(r.frequency[k], one.frequency[k], 1e-12) << k;
                } else {
                    ASSERT_EQ(bitsOf(a), bitsOf(one.amplitude[k])) << k;
                    ASSERT_EQ(bitsOf(r.frequency[k]), bitsOf(one.frequency[k])) << k;
                }
            }
        }
    }
}

// Columns far from an IMF, whose split divides by an envelope far below
// the samples: every output finite, and the call ran.
TEST(HhtRange, ColumnsFarFromAnImfStayFinite)
{
    std::vector<double> alternating;
    // Even samples are near -100 and odd ones are subnormal and negative, so the column turns at
    // every inner sample yet never crosses zero.
    for (int j = 0; j < 63; ++j) alternating.push_back(j % 2 ? -8.6916947597937554e-311 : -99.984375);
    std::vector<double> spikes = whiteNoise(400, 3);
    // Every 37th sample of unit-scale noise is replaced, with -3e199 at 0, 74 and so on and 1e200
    // at 37, 111 and so on.
    for (int j = 0; j < 400; j += 37) spikes[(size_t)j] = j % 2 ? 1e200 : -3e199;
    const std::vector<double> *columns[] = {&alternating, &spikes};
    for (const std::vector<double> *c : columns) {
        for (int method = 1; method <= 4; ++method) {
            for (int spline = 1; spline <= 4; ++spline) {
                SCOPED_TRACE(std::string(kNames[method]) + " spline " + std::to_string(spline));
                HhtSettings s;
                initHhtSettings(&s);
                s.method = method;
                s.typeSpline = spline;
                const int n = (int)c->size();
                std::vector<double> a(n), p(n), f(n);
                const double *in[1] = {c->data()};
                double *ao[1] = {a.data()}, *po[1] = {p.data()}, *fo[1] = {f.data()};
                ASSERT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 1, n, in, ao, po, fo), VELSIFT_STATUS_OK);
                for (int j = 0; j < n; ++j) {
                    ASSERT_TRUE(std::isfinite(a[j]) && std::isfinite(p[j]) && std::isfinite(f[j]))
                        << j << ": " << a[j] << " " << p[j] << " " << f[j];
                }
            }
        }
    }
}

// Distance in units in the last place between two doubles of one sign.
int64_t ulpsApart(double a, double b)
{
    // Read as integers, neighbouring doubles of one sign differ by 1, so the difference counts the
    // steps between them: 1.0 and 1.0000000000000002 are 1 apart. For negative values the order is
    // reversed, which the absolute difference hides.
    const int64_t x = (int64_t)bitsOf(a), y = (int64_t)bitsOf(b);
    return x > y ? x - y : y - x;
}

TEST(HhtTrig, Atan2IsWithinTwoUlpOfLibm)
{
    // A fixed seed makes every run draw the same points, so a failure can be repeated.
    uint64_t state = 3;
    int64_t worst = 0;
    for (int i = 0; i < 400000; ++i) {
        // Magnitudes over many binades, all four quadrants.
        const double u = (double)(nextRandom(state) >> 11) / 9007199254740992.0;
        // The shift keeps 53 random bits and the divisor is 2^53, which gives an exactly
        // represented value in [0, 1).
        const double v = (double)(nextRandom(state) >> 11) / 9007199254740992.0;
        // The exponent runs from -30 to 29. Scaling y alone spreads the ratio y / x over many
        // sizes.
        const double scale = std::ldexp(1.0, (int)(nextRandom(state) % 60) - 30);
        // The two lowest bits of i choose the signs of y and x, so any four consecutive rounds
        // visit all four quadrants.
        const double y = (i & 1 ? -1.0 : 1.0) * u * scale;
        const double x = (i & 2 ? -1.0 : 1.0) * v;
        const double mine = velsiftAtan2(y, x), libm = std::atan2(y, x);
        // Must come before ulpsApart, which is meaningful only for two values of the same sign.
        ASSERT_EQ(std::signbit(mine), std::signbit(libm)) << y << " " << x;
        worst = std::max(worst, ulpsApart(mine, libm));
    }
    EXPECT_LE(worst, 2);
    // These are the signed zeros, the axes, the infinities and a pair whose quotient, 1e-600, is
    // too small for a double.
    const double specials[][2] = {{0.0, 1.0}, {-0.0, 1.0}, {0.0, -1.0}, {-0.0, -1.0},
                                  {1.0, 0.0}, {-1.0, 0.0}, {0.0, 0.0}, {1.0, 1.0},
                                  {INFINITY, INFINITY}, {-INFINITY, -INFINITY}, {1.0, -INFINITY},
                                  {INFINITY, 1.0}, {1e-300, 1e300}};
    for (const auto &p : specials) {
        EXPECT_LE(ulpsApart(velsiftAtan2(p[0], p[1]), std::atan2(p[0], p[1])), 2)
            << p[0] << " " << p[1];
    }
    EXPECT_TRUE(std::isnan(velsiftAtan2(NAN, 1.0)));
}

TEST(HhtTrig, AcosIsWithinTwoUlpOfLibm)
{
    uint64_t state = 4;
    int64_t worst = 0;
    for (int i = 0; i < 400000; ++i) {
        const double u = (double)(nextRandom(state) >> 11) / 9007199254740992.0;
        // Half the draws within 2^-20 of an end, where arccos is steepest.
        const double x = (i & 1) ? u * 2.0 - 1.0 : (i & 2 ? 1.0 - u * 0x1p-20 : -1.0 + u * 0x1p-20);
        // Odd i covers the whole of [-1, 1), and even i alternates between the two ends.
        worst = std::max(worst, ulpsApart(velsiftAcos(x), std::acos(x)));
    }
    EXPECT_LE(worst, 2);
    // The ends are checked for exact equality, beyond the two-step bound of the random draws.
    EXPECT_EQ(velsiftAcos(1.0), 0.0);
    EXPECT_EQ(velsiftAcos(-1.0), std::acos(-1.0));
    // The argument is the next double above 1, the smallest step out of the domain.
    EXPECT_TRUE(std::isnan(velsiftAcos(1.0000000000000002)));
}

// One refused call: nothing written.
struct Refusal {
    const char *what;
    // Spoils a call that is valid beforehand. It gets references to the settings, the samples, the
    // length and the column count, so one function type serves every kind of refusal.
    void (*change)(HhtSettings &s, std::vector<double> &c, int &n, int &k);
};

const Refusal kRefusals[] = {
    {"NaN sample", [](HhtSettings &, std::vector<double> &c, int &, int &) { c[7] = NAN; }},
    {"Inf sample", [](HhtSettings &, std::vector<double> &c, int &, int &) { c[3] = -INFINITY; }},
    {"N < 3", [](HhtSettings &, std::vector<double> &, int &n, int &) { n = 2; }},
    {"constant", [](HhtSettings &, std::vector<double> &c, int &, int &) { c.assign(c.size(), 0.5); }},
    {"fs 0", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.sampleRate = 0.0; }},
    {"fs < 0", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.sampleRate = -2.0; }},
    {"fs inf", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.sampleRate = INFINITY; }},
    {"fs NaN", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.sampleRate = NAN; }},
    {"method 0", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.method = 0; }},
    {"method 5", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.method = 5; }},
    {"rounds 0", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.maxRounds = 0; }},
    {"rounds 101", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.maxRounds = 101; }},
    {"end condition 3", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.toModifyBC = 3; }},
    {"spline 5", [](HhtSettings &s, std::vector<double> &, int &, int &) { s.typeSpline = 5; }},
    {"no column", [](HhtSettings &, std::vector<double> &, int &, int &k) { k = 0; }},
};

TEST(HhtRefusals, WriteNothing)
{
    for (const Refusal &r : kRefusals) {
        SCOPED_TRACE(r.what);
        // Each change is tried with several methods, so a bad setting must be refused whichever
        // method runs. The two rows that change the method itself overwrite this choice.
        for (int method : {VELSIFT_HHT_HILBERT, VELSIFT_HHT_DQ, VELSIFT_HHT_GZC}) {
            HhtSettings s;
            initHhtSettings(&s);
            s.method = method;
            std::vector<double> c = tone(64, 9.0).c;
            int n = 64, k = 1;
            r.change(s, c, n, k);
            // The outputs are filled with 5.0 beforehand, so any write by a refused call shows.
            std::vector<double> a(64, 5.0), f(64, 5.0);
            // The pointer is taken after the change has run, since a change may reassign the
            // vector.
            const double *in[1] = {c.data()};
            double *out[1] = {a.data()}, *fo[1] = {f.data()};
            // The query and the call itself must agree that the arguments are refused.
            ASSERT_NE(hhtRefusal(VELSIFT_CALL_GUARD, &s, k, n, in), nullptr);
            EXPECT_EQ(runHht(VELSIFT_CALL_GUARD, &s, k, n, in, out, nullptr, fo),
                      VELSIFT_STATUS_REFUSED);
            for (int j = 0; j < 64; ++j) ASSERT_TRUE(a[j] == 5.0 && f[j] == 5.0);
        }
    }
    // The call guard and the NULLs.
    HhtSettings s;
    initHhtSettings(&s);
    std::vector<double> c = tone(64, 9.0).c;
    const double *in[1] = {c.data()};
    const double *none[1] = {nullptr};
    // A null in place of an output array is allowed, but an array holding a null column is
    // refused.
    double *nullOut[1] = {nullptr};
    EXPECT_EQ(runHht(0, &s, 1, 64, in, nullptr, nullptr, nullptr), VELSIFT_STATUS_REFUSED);
    EXPECT_EQ(runHht(VELSIFT_CALL_GUARD, nullptr, 1, 64, in, nullptr, nullptr, nullptr),
              VELSIFT_STATUS_REFUSED);
    EXPECT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 1, 64, none, nullptr, nullptr, nullptr),
              VELSIFT_STATUS_REFUSED);
    EXPECT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 1, 64, in, nullOut, nullptr, nullptr),
              VELSIFT_STATUS_REFUSED);
    // The same settings and input are accepted here, so the refusals above come from the one
    // argument each call changes.
    EXPECT_EQ(hhtRefusal(VELSIFT_CALL_GUARD, &s, 1, 64, in), nullptr);
}

// Calls on several threads at once, each planning its own transforms (the
// planner under the library's lock), give the bits of one call alone.
TEST(HhtThreads, ConcurrentCallsGiveTheBitsOfOne)
{
    const std::vector<double> c = whiteNoise(3001, 17);
    for (int method = 1; method <= 4; ++method) {
        SCOPED_TRACE(kNames[method]);
        const HhtRun alone = runOne(method, c);
        // The vector gets its full size before any thread starts, because each thread holds a
        // reference to its own element and growth would move the elements. The shared signal is
        // only read.
        std::vector<HhtRun> runs(4);
        std::vector<std::thread> threads;
        for (HhtRun &r : runs) threads.emplace_back([&r, &c, method] { r = runOne(method, c); });
        // Every thread must be joined before its result is read and before the vectors it refers
        // to go away.
        for (std::thread &t : threads) t.join();
        for (const HhtRun &r : runs) {
            ASSERT_EQ(r.status, alone.status);
            for (size_t j = 0; j < c.size(); ++j) {
                // Comparing bits is stricter than ==, as it also tells 0.0 from -0.0.
                ASSERT_EQ(bitsOf(r.amplitude[j]), bitsOf(alone.amplitude[j])) << j;
                ASSERT_EQ(bitsOf(r.frequency[j]), bitsOf(alone.frequency[j])) << j;
                ASSERT_EQ(bitsOf(r.phase[j]), bitsOf(alone.phase[j])) << j;
            }
        }
    }
}

}  // namespace
