/*
 * Checks the statistics of single columns and the text tables built from them, with no
 * decomposition run. The first tests give summarizeColumn short arrays and look at its crossing
 * count and rms, for ordinary values and for those at the ends of the double range. The later ones
 * pass hand-made columns and reports to formatSummary and formatSiftSummary and compare the whole
 * text, so a change of spacing or wording fails as surely as a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cli/summary.h"

namespace {

struct Crossings {
    std::vector<double> x;
    size_t expected;
};

// Zeros of either sign and NaN are passed over: a crossing is a nonzero sample whose sign differs
// from that of the last nonzero one. {0, 0, -2, 0, 3, 0} has one, from -2 to 3, and {1, 0, 0, 1}
// has none. The pair of 1e-300 needs the signs compared, since the product of the two samples
// underflows to zero.
TEST(cliSummary, CountsSignChangesBetweenNonzeroSamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Crossings cases[] = {
        {{}, 0},
        {{1, 2, 3}, 0},
        {{1, -1, 1, -1}, 3},
        {{1, 0, -1}, 1},
        {{1, 0, 0, 1}, 0},
        {{0, 0, -2, 0, 3, 0}, 1},
        {{-0.0, 1, -0.0, 1}, 0},
        {{1, nan, -1}, 1},
        {{-1e-300, 1e-300}, 1},
    };
    for (const Crossings &c : cases) {
        EXPECT_EQ(summarizeColumn(c.x.data(), c.x.size()).zeroCrossings, c.expected);
    }
}

TEST(cliSummary, RmsIsTheRootOfTheMeanSquare)
{
    // The squares sum to 25, the mean over 4 is 6.25 and its root 2.5, all exact in binary, hence
    // the exact comparison. With a length of 1 only the 3 counts.
    const double x[] = {3, -4, 0, 0};
    EXPECT_EQ(summarizeColumn(x, 4).rms, 2.5);
    EXPECT_EQ(summarizeColumn(x, 1).rms, 3.0);
}

struct Rms {
    std::vector<double> x;
    double expected;
};

// The squares of values near the ends of the range would overflow to inf or
// underflow to 0: the sum is scaled by the largest magnitude.
TEST(cliSummary, RmsNeitherOverflowsNorUnderflows)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double most = std::numeric_limits<double>::max();
    // In the subnormal cases the expected value is itself rounded: 2.5 * tiny is no double and
    // becomes 2 * tiny.
    const Rms cases[] = {
        {{1e200, -1e200}, 1e200},
        {{3e200, -4e200, 0, 0}, 2.5e200},
        {{most, most, -most}, most},
        {{3e-200, 4e-200, 0, 0}, 2.5e-200},
        {{tiny, -tiny, tiny, tiny}, tiny},
        {{3 * tiny, -4 * tiny, 0, 0}, 2.5 * tiny},
        {{1e-320, 0, 0, 0}, 5e-321},
    };
    for (const Rms &c : cases) {
        SCOPED_TRACE(c.expected);
        const double rms = summarizeColumn(c.x.data(), c.x.size()).rms;
        // The ratio makes one relative tolerance serve for all magnitudes. Among the subnormals
        // here neighbouring doubles are much further apart than 1e-15 of their value, so only the
        // exact result passes.
        EXPECT_NEAR(rms / c.expected, 1.0, 1e-15) << rms;
    }
    // Scaling by the largest magnitude would give 0/0 here and inf/inf on the next line, so both
    // need a result of their own. NaN wins over inf.
    EXPECT_EQ(summarizeColumn(std::vector<double>{0, -0.0}.data(), 2).rms, 0.0);
    EXPECT_EQ(summarizeColumn(std::vector<double>{1, inf, -inf}.data(), 3).rms, inf);
    EXPECT_TRUE(std::isnan(summarizeColumn(std::vector<double>{1, nan, inf}.data(), 3).rms));
}

TEST(cliSummary, ListsTheWrittenColumnsOnly)
{
    // Four samples with 3 crossings, two to a period, make a mean period of 2 * 4 / 3 = 2.66667.
    // The constant residue has no crossing and so shows a dash.
    const double imf[] = {1, -1, 1, -1};
    const double residue[] = {2, 2, 2, 2};
    const double unused[] = {0, 0, 0, 0};
    const double *columns[] = {imf, residue, unused};
    EXPECT_EQ(formatSummary(columns, 2, 3, 4),
              "4 samples, 2 of 3 columns written (stopped early; the rest are zeros)\n"
              "kind                 rms  zero crossings  mean period\n"
              "IMF 1                  1               3      2.66667\n"
              "residue                2               0            -\n");
    // The last column is the residue by its place, not its shape: the same oscillating column is
    // now labelled so.
    EXPECT_EQ(formatSummary(columns, 1, 1, 4),
              "4 samples, 1 of 1 columns written\n"
              "kind                 rms  zero crossings  mean period\n"
              "residue                1               3      2.66667\n");
    EXPECT_EQ(formatSummary(nullptr, 0, 3, 0), "0 samples, nothing to decompose\n");
}

// A runSift call's table: why the decomposition ended on the second line,
// and each IMF's passes and why its sifting stopped.
TEST(cliSummary, SaysWhatEachRuleDid)
{
    const double imf[] = {1, -1, 1, -1};
    const double residue[] = {2, 2, 2, 2};
    const double *columns[] = {imf, imf, residue};
    SiftSettings s;
    initSiftSettings(&s);
    // The column count and the two limits are set because the expected texts quote them: 3 of 4
    // columns, 3 extrema, 12.5 dB.
    s.numIMF = 4;
    s.maxNumExtrema = 3;
    s.maxEnergyRatio = 12.5;
    SiftModeReport modes[] = {{7, VELSIFT_MODE_TOLERANCE, -1, -1, -1.0, -1.0}, {100, VELSIFT_MODE_MAX_PASSES, -1, -1, -1.0, -1.0}};
    const std::string head = "4 samples, 3 of 4 columns written (stopped early; the rest are zeros)\n";
    const std::string rows =
        "kind                 rms  zero crossings  mean period  passes  stopped by\n"
        "IMF 1                  1               3      2.66667       7  tolerance met\n"
        "IMF 2                  1               3      2.66667     100  maximum passes\n"
        "residue                2               0            -\n";
    const struct {
        int reason;
        const char *line;
    } ends[] = {
        {VELSIFT_END_FEW_KNOTS, "ended: the residue had too few extrema for another IMF\n"},
        {VELSIFT_END_MAX_EXTREMA, "ended: the residue had at most 3 extrema (--max-extrema)\n"},
        {VELSIFT_END_ENERGY_RATIO, "ended: the signal's energy was more than 12.5 dB above the "
                                   "residue's (--max-energy-ratio)\n"},
    };
    for (const auto &e : ends) {
        const SiftReport report = {3, e.reason, 3, modes};
        EXPECT_EQ(formatSiftSummary(columns, report, s, 4), head + e.line + rows);
    }
    modes[0] = {4, VELSIFT_MODE_SNUMBER, -1, -1, -1.0, -1.0};
    modes[1] = {2, VELSIFT_MODE_THRESHOLD, -1, -1, -1.0, -1.0};
    SiftModeReport third = {10, VELSIFT_MODE_FIXED_COUNT, -1, -1, -1.0, -1.0};
    // The entries are copied, so modes must have its new values before this line.
    SiftModeReport all[] = {modes[0], modes[1], third};
    const double *four[] = {imf, imf, imf, residue};
    const SiftReport full = {4, VELSIFT_END_NUM_IMF, 3, all};
    EXPECT_EQ(formatSiftSummary(four, full, s, 4),
              "4 samples, 4 of 4 columns written\n"
              "ended: 3 IMFs, as many as the columns hold\n"
              "kind                 rms  zero crossings  mean period  passes  stopped by\n"
              "IMF 1                  1               3      2.66667       4  S-number met\n"
              "IMF 2                  1               3      2.66667       2  thresholds met\n"
              "IMF 3                  1               3      2.66667      10  fixed count\n"
              "residue                2               0            -\n");
}

}  // namespace
