// The Hilbert spectrum: MATLAB's bins, a tone's energy in one bin, the
// energy of the columns inside the limits conserved, the marginal, and
// the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <velsift/velsift_hht.h>
#include "tests/hht/hht_cases.h"

namespace {

// Exercises the Hilbert spectrum, marginal and energy calls on signals whose frequency and
// amplitude are known, then on settings they must refuse. Columns holds the frequency and
// amplitude series of one or more runs together with the pointer arrays the C calls take. add
// copies a run in and point rebuilds the pointers, so point has to follow the last add or the new
// columns are missing from f and a. The spectrum buffer is laid out with all bins of one sample
// next to each other, which the tests index as m + bins * n.
struct Columns {
    std::vector<std::vector<double>> freq, amp;
    std::vector<const double *> f, a;
    void add(const HhtRun &r)
    {
        freq.push_back(r.frequency);
        amp.push_back(r.amplitude);
    }
    void point()
    {
        f.clear();
        a.clear();
        for (size_t i = 0; i < freq.size(); ++i) {
            f.push_back(freq[i].data());
            a.push_back(amp[i].data());
        }
    }
};

TEST(HhtSpectrum, DefaultBinsAreMatlabs)
{
    HhtSpectrumSettings s;
    initHhtSpectrumSettings(&s, 1000.0);
    EXPECT_EQ(s.fmin, 0.0);
    EXPECT_EQ(s.fmax, 500.0);
    EXPECT_EQ(s.resolution, 5.0);
    // 500 / 5 gives 100 steps, and a bin sits at both ends, hence 101.
    EXPECT_EQ(hhtBinCount(&s), 101);
    // A limit that is no whole number of resolutions away: the bins stop short of it.
    s.resolution = 7.0;
    // 500 / 7 is 71.4, so 71 whole steps and 72 bins, the last one at 497.
    EXPECT_EQ(hhtBinCount(&s), 72);
    // A resolution whose quotient rounds just below a whole number.
    s.fmin = 0.1;
    s.fmax = 0.7;
    s.resolution = 0.1;
    // From 0.1 to 0.7 there are 6 steps and so 7 bins; plain truncation of the quotient would give
    // 6.
    EXPECT_EQ(hhtBinCount(&s), 7);
}

TEST(HhtSpectrum, ToneEnergyFallsInOneBin)
{
    // 12.5 Hz at 250 Hz: bin 10 of the default 1.25 Hz bins.
    const Truth t = tone(1000, 20.0, 2.0);
    for (int method = 1; method <= 4; ++method) {
        SCOPED_TRACE(method);
        Columns c;
        c.add(runOne(method, t.c, 250.0));
        c.point();
        HhtSpectrumSettings s;
        initHhtSpectrumSettings(&s, 250.0);
        const int bins = hhtBinCount(&s);
        // The fill of -1 makes a cell that was not written fail both checks below, since neither 4
        // nor 0 matches it.
        std::vector<double> hs((size_t)bins * 1000, -1.0);
        ASSERT_EQ(hhtSpectrum(&s, 1, 1000, c.f.data(), c.a.data(), hs.data()), 1);
        for (int n = 0; n < 1000; ++n) {
            for (int m = 0; m < bins; ++m) {
                const double v = hs[(size_t)m + (size_t)bins * n];
                if (m == 10) {
                    // The amplitude is 2, so its energy is 4 at each sample, the ends included.
                    ASSERT_NEAR(v, 4.0, 1e-9) << n;
                } else {
                    ASSERT_EQ(v, 0.0) << n << " " << m;
                }
            }
        }
    }
}

// Three columns, the third's frequency partly above a limit of 0.08.
Columns threeColumns(HhtSpectrumSettings &s)
{
    Columns c;
    c.add(runOne(VELSIFT_HHT_HILBERT, chirp(800, 0.01, 0.1 / 800).c));
    c.add(runOne(VELSIFT_HHT_HILBERT, tone(800, 40.0, 3.0).c));
    c.add(runOne(VELSIFT_HHT_HILBERT, fmTone(800, kTwoPi * 0.05, 4.0, kTwoPi * 0.005).c));
    c.point();
    initHhtSpectrumSettings(&s, 1.0);
    // Set after the initialiser, which would otherwise overwrite it with half the sampling rate.
    // With a step of 0.001 the range 0 to 0.08 has 81 bins.
    s.fmax = 0.08;
    s.resolution = 0.001;
    // The pointers in f and a stay valid when c is moved out, because the vectors keep their heap
    // buffers. A copy would still point into the buffers of the original.
    return c;
}

TEST(HhtSpectrum, EnergyInsideTheLimitsIsConserved)
{
    HhtSpectrumSettings s;
    Columns c = threeColumns(s);
    const int n = 800, bins = hhtBinCount(&s);
    ASSERT_EQ(bins, 81);
    std::vector<double> hs((size_t)bins * n);
    ASSERT_EQ(hhtSpectrum(&s, 3, n, c.f.data(), c.a.data(), hs.data()), 1);
    int outside = 0;
    for (int j = 0; j < n; ++j) {
        double inside = 0.0, spectrum = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double f = c.freq[k][j];
            // Both limits count as inside; a sample exactly on fmax has to be in the last bin for
            // the sums to agree.
            if (f >= s.fmin && f <= s.fmax) {
                inside += c.amp[k][j] * c.amp[k][j];
            } else {
                ++outside;
            }
        }
        for (int m = 0; m < bins; ++m) spectrum += hs[(size_t)m + (size_t)bins * j];
        // The tolerance scales with the energy, and the added 1 keeps it above zero at a sample
        // where no column is inside.
        ASSERT_NEAR(spectrum, inside, 1e-12 * (inside + 1.0)) << j;
    }
    EXPECT_GT(outside, 50);  // the limit does cut
}

TEST(HhtSpectrum, MarginalSumsTheSpectrumOverTime)
{
    HhtSpectrumSettings s;
    Columns c = threeColumns(s);
    // Minus infinity drops no cell; 3 dB drops the weak ones. A cell of energy 1 is 0 dB and goes,
    // one of energy 9 is about 9.5 dB and stays.
    for (double threshold : {-HUGE_VAL, 3.0}) {
        s.minThresholdDb = threshold;
        const int n = 800, bins = hhtBinCount(&s);
        std::vector<double> hs((size_t)bins * n), marginal(bins, -1.0);
        ASSERT_EQ(hhtSpectrum(&s, 3, n, c.f.data(), c.a.data(), hs.data()), 1);
        ASSERT_EQ(hhtMarginal(&s, 3, n, c.f.data(), c.a.data(), marginal.data()), 1);
        int cleared = 0;
        for (int m = 0; m < bins; ++m) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) {
                const double v = hs[(size_t)m + (size_t)bins * j];
                sum += v;
                // 3 dB: every cell left is at least 10^0.3.
                if (threshold > 0.0) {
                    ASSERT_TRUE(v == 0.0 || v >= std::pow(10.0, 0.3));
                }
            }
            // Compared exactly, so the marginal must apply the threshold to each cell before
            // summing and must round as this loop over time does.
            EXPECT_EQ(marginal[m], sum) << m;
            if (threshold > 0.0 && sum == 0.0) ++cleared;
        }
        if (threshold > 0.0) {
            EXPECT_GT(cleared, 0);
        }
    }
}

TEST(HhtSpectrum, EnergyIsTheSquaredAmplitude)
{
    std::vector<double> a = {1.5, -2.0, 0.0}, e(3, 9.0);
    const double *in[1] = {a.data()};
    double *out[1] = {e.data()};
    ASSERT_EQ(hhtEnergy(1, 3, in, out), 1);
    // The sign is lost in the square, and the fill of 9 would show an element that was not
    // written, even where the result is 0.
    EXPECT_EQ(e, (std::vector<double>{2.25, 4.0, 0.0}));
    EXPECT_EQ(hhtEnergy(0, 3, in, out), 0);
}

TEST(HhtSpectrum, RefusesBadLimitsAndValues)
{
    struct Case {
        const char *what;
        double fmin, fmax, resolution, threshold;
    };
    const Case cases[] = {
        {"limits out of order", 0.3, 0.1, 0.01, -HUGE_VAL},
        {"equal limits", 0.2, 0.2, 0.01, -HUGE_VAL},
        {"negative fmin", -0.1, 0.5, 0.01, -HUGE_VAL},
        {"infinite fmax", 0.0, HUGE_VAL, 0.01, -HUGE_VAL},
        {"NaN limit", NAN, 0.5, 0.01, -HUGE_VAL},
        {"resolution 0", 0.0, 0.5, 0.0, -HUGE_VAL},
        {"negative resolution", 0.0, 0.5, -0.01, -HUGE_VAL},
        {"over 100000 bins", 0.0, 0.5, 0.5 / 100000, -HUGE_VAL},
        {"NaN threshold", 0.0, 0.5, 0.01, NAN},
        {"+inf threshold", 0.0, 0.5, 0.01, HUGE_VAL},
    };
    const Truth t = tone(100, 20.0);
    Columns c;
    c.add(runOne(VELSIFT_HHT_DQ, t.c));
    c.point();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Filled by position, so the order of the struct's members matters: fmin, fmax,
        // resolution, minThresholdDb.
        const HhtSpectrumSettings s = {k.fmin, k.fmax, k.resolution, k.threshold};
        EXPECT_EQ(hhtBinCount(&s), 0);
        std::vector<double> hs(1000, 7.0);
        EXPECT_EQ(hhtSpectrum(&s, 1, 10, c.f.data(), c.a.data(), hs.data()), 0);
        EXPECT_EQ(hhtMarginal(&s, 1, 10, c.f.data(), c.a.data(), hs.data()), 0);
        // A refused call must leave the output alone, so the fill of 7 has to survive both calls.
        for (double v : hs) ASSERT_EQ(v, 7.0);
    }
    // 100000 bins is the most.
    const HhtSpectrumSettings most = {0.0, 0.5, 0.5 / 99999, -HUGE_VAL};
    // 99999 steps make 100000 bins. The refused case above has one step more, which makes 100001.
    EXPECT_EQ(hhtBinCount(&most), 100000);
    // A frequency that is not finite.
    HhtSpectrumSettings s;
    initHhtSpectrumSettings(&s, 1.0);
    // c.f points into this same buffer, so the calls see the NaN without another point().
    c.freq[0][3] = NAN;
    std::vector<double> marginal(101, 7.0);
    EXPECT_EQ(hhtMarginal(&s, 1, 100, c.f.data(), c.a.data(), marginal.data()), 0);
    EXPECT_EQ(marginal[0], 7.0);
}

}  // namespace
