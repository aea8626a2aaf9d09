// The stop rules and the decomposition-level rules of runSift: each against
// its definition in velsift_sift.h, recomputed from runEmd's passes, and on
// signals whose behaviour under it is known.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/sift/stop_measures.h"
#include "tests/sift/sift_call.h"
#include "tests/support/signals.h"

using velsift::countExtrema;
using velsift::countZeroCrossings;
using velsift::sumOfSquares;
using velsift::tenToThe;

namespace {

const double kTwoPi = 6.283185307179586;

std::vector<double> tone(int n, double period, double amplitude = 1.0, double phase = 0.5)
{
    std::vector<double> x((size_t)n);
    for (int k = 0; k < n; ++k) x[(size_t)k] = amplitude * std::sin(kTwoPi * (k + phase) / period);
    return x;
}

std::vector<double> plus(std::vector<double> a, const std::vector<double> &b)
{
    for (size_t k = 0; k < a.size(); ++k) a[k] += b[k];
    return a;
}

SiftSettings ruleSettings(int rule)
{
    SiftSettings s;
    initSiftSettings(&s);
    s.stopRule = rule;
    s.numIMF = 2;
    s.maxNumExtrema = -1;
    s.maxEnergyRatio = 0.0;
    return s;
}

// h_p, the first IMF after exactly p passes, with the envelopes of pass p.
struct Pass {
    std::vector<double> h, upper, lower;
};
Pass runEmdPasses(const std::vector<double> &x, const SiftSettings &s, int p)
{
    const int n = (int)x.size();
    EmdWorkspace *ws = nullptr;
    createWorkspace(&ws, n, 1);
    const EmdResult r = decompose(x, s.toModifyBC, s.typeSpline, 2, p, 0, ws);
    Pass pass{r.columns[0], std::vector<double>(ws->upper, ws->upper + n),
              std::vector<double>(ws->lower, ws->lower + n)};
    freeWorkspace(ws);
    return pass;
}

// The passes IMF 0 takes, why, and its measures, by the header's definitions,
// from runEmd's passes.
SiftModeReport byDefinition(const std::vector<double> &x, const SiftSettings &s)
{
    const int n = (int)x.size();
    std::vector<double> prev = x;
    int streak = 0;
    for (int p = 1; p <= s.maxPasses; ++p) {
        const Pass now = runEmdPasses(x, s, p);
        std::vector<double> d((size_t)n);
        for (int k = 0; k < n; ++k) d[(size_t)k] = prev[(size_t)k] - now.h[(size_t)k];
        const auto measured = [&](int reason) {
            const double energy = sumOfSquares(d.data(), n);
            return SiftModeReport{p, reason, countExtrema(now.h.data(), n),
                                  countZeroCrossings(now.h.data(), n), energy,
                                  energy / sumOfSquares(prev.data(), n)};
        };
        bool met = false;
        if (s.stopRule == VELSIFT_STOP_FIXED) {
            met = p == s.numIteration;
        } else if (s.stopRule == VELSIFT_STOP_CAUCHY) {
            met = sumOfSquares(d.data(), n) / sumOfSquares(prev.data(), n) < s.tolerance;
        } else if (s.stopRule == VELSIFT_STOP_SNUMBER) {
            const int e = countExtrema(now.h.data(), n), z = countZeroCrossings(now.h.data(), n);
            const bool counts = std::abs(e - z) <= 1 && e == countExtrema(prev.data(), n) &&
                                z == countZeroCrossings(prev.data(), n);
            streak = counts ? streak + 1 : 0;
            met = streak >= s.sNumber;
        } else {
            int above1 = 0, above2 = 0;
            for (int k = 0; k < n; ++k) {
                const double m = (now.lower[(size_t)k] + now.upper[(size_t)k]) * 0.5;
                const double a = (now.upper[(size_t)k] - now.lower[(size_t)k]) * 0.5;
                above1 += !(std::fabs(m) < s.theta1 * a);
                above2 += !(std::fabs(m) < s.theta2 * a);
            }
            met = above2 == 0 && (double)above1 <= s.alpha * (double)n;
        }
        if (met) {
            const int reasons[] = {VELSIFT_MODE_FIXED_COUNT, VELSIFT_MODE_TOLERANCE,
                                   VELSIFT_MODE_SNUMBER, VELSIFT_MODE_THRESHOLD};
            return measured(reasons[s.stopRule]);
        }
        if (p == s.maxPasses) {
            return measured(VELSIFT_MODE_MAX_PASSES);
        }
        prev = now.h;
    }
    return kUntouchedMode;
}

struct RuleCase {
    const char *name;
    int rule;
    double tolerance;  // Cauchy
    int sNumber;
    double theta1, theta2, alpha;
    int maxPasses;
    int bc;
};

TEST(SiftRules, StopAtThePassTheirDefinitionGives)
{
    const std::vector<double> x = plus(twoTones(1000, 9.0, 41.0), whiteNoise(1000, 5));
    const RuleCase cases[] = {
        {"cauchy 0.2", VELSIFT_STOP_CAUCHY, 0.2, 4, 0.05, 0.5, 0.05, 100, 2},
        {"cauchy 0.01", VELSIFT_STOP_CAUCHY, 0.01, 4, 0.05, 0.5, 0.05, 100, 0},
        {"cauchy 1e-4", VELSIFT_STOP_CAUCHY, 1e-4, 4, 0.05, 0.5, 0.05, 100, 1},
        {"cauchy capped", VELSIFT_STOP_CAUCHY, 1e-30, 4, 0.05, 0.5, 0.05, 7, 2},
        {"S 1", VELSIFT_STOP_SNUMBER, 0.2, 1, 0.05, 0.5, 0.05, 100, 2},
        {"S 3", VELSIFT_STOP_SNUMBER, 0.2, 3, 0.05, 0.5, 0.05, 100, 0},
        {"S 6", VELSIFT_STOP_SNUMBER, 0.2, 6, 0.05, 0.5, 0.05, 100, 2},
        {"threshold", VELSIFT_STOP_THRESHOLD, 0.2, 4, 0.05, 0.5, 0.05, 100, 2},
        {"threshold tight", VELSIFT_STOP_THRESHOLD, 0.2, 4, 0.01, 0.1, 0.01, 100, 0},
        {"fixed", VELSIFT_STOP_FIXED, 0.2, 4, 0.05, 0.5, 0.05, 100, 2},
    };
    for (const RuleCase &c : cases) {
        SiftSettings s = ruleSettings(c.rule);
        s.tolerance = c.tolerance;
        s.sNumber = c.sNumber;
        s.theta1 = c.theta1;
        s.theta2 = c.theta2;
        s.alpha = c.alpha;
        s.maxPasses = c.maxPasses;
        s.toModifyBC = c.bc;
        const SiftModeReport want = byDefinition(x, s);
        const SiftResult got = siftOf(x, s);
        ASSERT_EQ(got.status, 1) << c.name;
        ASSERT_EQ(got.report.columnsWritten, 2) << c.name;
        EXPECT_EQ(got.modes[0].passes, want.passes) << c.name;
        EXPECT_EQ(got.modes[0].reason, want.reason) << c.name;
        EXPECT_TRUE(sameBits(got.columns[0], runEmdPasses(x, s, want.passes).h)) << c.name;
        EXPECT_EQ(got.modes[0].extrema, want.extrema) << c.name;
        EXPECT_EQ(got.modes[0].crossings, want.crossings) << c.name;
        EXPECT_EQ(got.modes[0].meanEnvelopeEnergy, want.meanEnvelopeEnergy) << c.name;
        EXPECT_EQ(got.modes[0].relativeTolerance, want.relativeTolerance) << c.name;
        // Unmeasured, the same IMF, and no measure in the report.
        s.measureModes = 0;
        const SiftResult plain = siftOf(x, s);
        EXPECT_TRUE(sameBits(plain.columns[0], got.columns[0])) << c.name;
        EXPECT_EQ(plain.modes[0].passes, want.passes) << c.name;
        EXPECT_EQ(plain.modes[0].extrema, -1) << c.name;
        EXPECT_EQ(plain.modes[0].crossings, -1) << c.name;
        EXPECT_EQ(plain.modes[0].meanEnvelopeEnergy, -1.0) << c.name;
        EXPECT_EQ(plain.modes[0].relativeTolerance, -1.0) << c.name;
    }
}

TEST(SiftRules, PureToneStopsAfterOneOrTwoPassesUnderCauchy)
{
    // Its envelopes are nearly flat: the first pass takes off almost nothing.
    for (double period : {12.0, 50.0, 333.0}) {
        const std::vector<double> x = tone(2000, period);
        const SiftResult r = siftOf(x, ruleSettings(VELSIFT_STOP_CAUCHY));
        ASSERT_EQ(r.status, 1);
        EXPECT_LE(r.modes[0].passes, 2) << period;
        EXPECT_EQ(r.modes[0].reason, VELSIFT_MODE_TOLERANCE) << period;
    }
}

TEST(SiftRules, SNumberOfAPureToneIsReachedInSPasses)
{
    // 1000 samples of a tone of period 50, off its zeros: 20 maxima, 20
    // minima and 39 sign changes, which no pass changes, so every pass counts.
    const std::vector<double> x = tone(1000, 50.0, 1.0, 0.25);
    ASSERT_EQ(countExtrema(x.data(), 1000), 40);
    ASSERT_EQ(countZeroCrossings(x.data(), 1000), 39);
    for (int s : {1, 3, 6}) {
        SiftSettings settings = ruleSettings(VELSIFT_STOP_SNUMBER);
        settings.sNumber = s;
        const SiftResult r = siftOf(x, settings);
        ASSERT_EQ(r.status, 1);
        EXPECT_EQ(r.modes[0].passes, s);
        EXPECT_EQ(r.modes[0].reason, VELSIFT_MODE_SNUMBER);
        EXPECT_EQ(countExtrema(r.columns[0].data(), 1000), 40);
        EXPECT_EQ(countZeroCrossings(r.columns[0].data(), 1000), 39);
    }
    // Riding waves: 100 extrema but few crossings until the sifting has
    // taken the slow wave off, so it takes passes that do not count first.
    const std::vector<double> riding = plus(tone(1000, 20.0, 0.3), tone(1000, 250.0));
    ASSERT_GT(countExtrema(riding.data(), 1000) - countZeroCrossings(riding.data(), 1000), 1);
    SiftSettings settings = ruleSettings(VELSIFT_STOP_SNUMBER);
    settings.sNumber = 3;
    const SiftResult r = siftOf(riding, settings);
    EXPECT_GT(r.modes[0].passes, 3);
    EXPECT_EQ(r.modes[0].reason, VELSIFT_MODE_SNUMBER);
}

TEST(SiftRules, ThresholdRuleSeparatesTwoTones)
{
    // Two tones of equal amplitude and frequency ratio 1/4, a pair well
    // inside the region where Rilling et al.'s two-tone study finds EMD
    // separating them.
    const int n = 4000;
    const std::vector<double> fast = tone(n, 16.0), slow = tone(n, 64.0, 1.0, 7.0);
    const SiftResult r = siftOf(plus(fast, slow), ruleSettings(VELSIFT_STOP_THRESHOLD));
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.modes[0].reason, VELSIFT_MODE_THRESHOLD);
    double worst = 0.0;
    for (int k = n / 4; k < 3 * n / 4; ++k) {
        worst = std::fmax(worst, std::fabs(r.columns[0][(size_t)k] - fast[(size_t)k]));
    }
    EXPECT_LT(worst, 0.05);
}

TEST(SiftRules, MonotonicTrendIsTheResidueAlone)
{
    std::vector<double> trend(500);
    for (int k = 0; k < 500; ++k) trend[(size_t)k] = 0.002 * k * k - 3.0 * k;  // turns at k = 750
    SiftSettings s;
    initSiftSettings(&s);  // maxNumExtrema 1
    const SiftResult r = siftOf(trend, s);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.report.columnsWritten, 1);
    EXPECT_EQ(r.report.reason, VELSIFT_END_MAX_EXTREMA);
    EXPECT_TRUE(sameBits(r.columns[0], trend));
    EXPECT_EQ(r.columns[1][0], kUnwritten);
}

TEST(SiftRules, ResidueKeepsAtMostMaxNumExtrema)
{
    // A trend under a tone: the decomposition ends at the first residue with
    // at most maxNumExtrema extrema, every residue before having more.
    const int n = 1500;
    std::vector<double> trend(n);
    for (int k = 0; k < n; ++k) trend[(size_t)k] = 1e-6 * k * k;
    const std::vector<double> x = plus(plus(trend, tone(n, 30.0)), tone(n, 170.0, 0.5));
    for (int most : {0, 1, 4}) {
        SiftSettings s;
        initSiftSettings(&s);
        s.maxNumExtrema = most;
        s.maxEnergyRatio = 0.0;
        const SiftResult r = siftOf(x, s);
        ASSERT_EQ(r.status, 1);
        ASSERT_EQ(r.report.reason, VELSIFT_END_MAX_EXTREMA) << most;
        const int last = r.report.columnsWritten - 1;
        EXPECT_GE(last, 2) << most;
        EXPECT_LE(countExtrema(r.columns[(size_t)last].data(), n), most);
        // The residue one IMF earlier: the same call with one column less.
        s.numIMF = last;
        const SiftResult before = siftOf(x, s);
        ASSERT_EQ(before.report.reason, VELSIFT_END_NUM_IMF);
        EXPECT_GT(countExtrema(before.columns[(size_t)last - 1].data(), n), most);
    }
}

TEST(SiftRules, EnergyRatioEndsTheDecompositionOfTrendAndTones)
{
    // A strong tone, a weaker slow one and a faint trend: the residue drops
    // below the signal by about 3 dB after the first IMF, by about 30 dB
    // after the second.
    const int n = 3000;
    std::vector<double> trend(n);
    for (int k = 0; k < n; ++k) trend[(size_t)k] = 0.05 * k / n;
    const std::vector<double> x = plus(plus(tone(n, 20.0), tone(n, 150.0, 0.9)), trend);
    struct Case {
        double ratio;
        int columns;
    };
    for (const Case c : {Case{2.0, 2}, Case{20.0, 3}}) {
        SiftSettings s;
        initSiftSettings(&s);
        s.maxNumExtrema = -1;
        s.maxEnergyRatio = c.ratio;
        const SiftResult r = siftOf(x, s);
        ASSERT_EQ(r.status, 1);
        EXPECT_EQ(r.report.reason, VELSIFT_END_ENERGY_RATIO) << c.ratio;
        ASSERT_EQ(r.report.columnsWritten, c.columns) << c.ratio;
        const double t = tenToThe(c.ratio / 10.0);
        const double signal = sumOfSquares(x.data(), n);
        EXPECT_GT(signal, sumOfSquares(r.columns[(size_t)c.columns - 1].data(), n) * t);
        s.numIMF = c.columns - 1;
        const SiftResult before = siftOf(x, s);
        EXPECT_LE(signal, sumOfSquares(before.columns[(size_t)c.columns - 2].data(), n) * t);
    }
    // Off, the decomposition goes on past the trend's few extrema.
    SiftSettings off;
    initSiftSettings(&off);
    off.maxNumExtrema = -1;
    off.maxEnergyRatio = 0.0;
    EXPECT_GT(siftOf(x, off).report.columnsWritten, 3);
}

}  // namespace
