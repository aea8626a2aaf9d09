/*
 * Checks the knots found for the maxima and minima of short signals, above all those added at the
 * two ends, in mode 1 (linear) and mode 2 (mirror). Each test hands a mode and samples to
 * extremaOf and compares the lists of (position, value) pairs it returns, the table also its
 * status. Only the last test passes sets of its own, so that two calls share them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/extrema_fixture.h"

namespace {

struct Case {
    const char *name;
    int toModifyBC;
    std::vector<double> x;
    Knots maxima, minima;
    int status;
};

}  // namespace

// For wave, the line through maxima (2, 4) and (4, 2) gives 6 at position 0, above the sample 5,
// so 6 is taken; at 6 it gives 0, below the sample 1, which stays. Mirroring instead reflects 2
// about 0 to -2, and 4 about 6 to 8.
TEST(EndConditions, KnotsCountsAndResults)
{
    const std::vector<double> wave = {5, 0, 4, 0, 2, 0, 1};
    const std::vector<Case> cases = {
        {"linear, worked example", 1, wave, {{0, 6}, {2, 4}, {4, 2}, {6, 1}},
         {{0, 0}, {1, 0}, {3, 0}, {5, 0}, {6, 0}}, 1},
        {"mirror, worked example", 2, wave, {{-2, 4}, {2, 4}, {4, 2}, {8, 2}},
         {{-1, 0}, {1, 0}, {3, 0}, {5, 0}, {7, 0}}, 1},
        {"linear, one interior maximum", 1, {0, 1, 0}, {{0, 0}, {1, 1}, {2, 0}}, {{0, 0}, {2, 0}}, 0},
        {"linear, two samples", 1, {3, 7}, {{0, 3}, {1, 7}}, {{0, 3}, {1, 7}}, 0},
        {"linear, one sample", 1, {3}, {{0, 3}, {0, 3}}, {{0, 3}, {0, 3}}, 0},
        {"mirror, one sample", 2, {3}, {{0, 0}}, {{0, 0}}, 1},
        {"mirror, two samples", 2, {3, 4}, {{0, 0}}, {{0, 0}}, 1},
        // A set with interior knots but a partner without: slot 0 gets the mirrored first knot.
        {"mirror, no interior minimum", 2, {0, 1, 2, 3, 2}, {{-3, 3}, {3, 3}}, {{0, 0}}, 1},
        {"mirror, one knot each", 2, {0, 2, 1, 3}, {{-1, 2}, {1, 2}, {5, 2}}, {{-2, 1}, {2, 1}, {4, 1}}, 1},
    };
    for (const Case &c : cases) {
        ExtremaResult r = extremaOf(c.toModifyBC, c.x);
        EXPECT_EQ(r.maxima, c.maxima) << c.name;
        EXPECT_EQ(r.minima, c.minima) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

TEST(EndConditions, LinearExtrapolationOnlyRaisesMaximaAndLowersMinima)
{
    // Both kinds of end move only outward: maxima up, minima down.
    std::vector<double> x = {10, 0, 1, -1, 2, -2, 3, -3, -10};
    ExtremaResult r = extremaOf(1, x);
    ASSERT_GE(r.maxima.size(), 4u);
    ASSERT_GE(r.minima.size(), 4u);
    EXPECT_GE(r.maxima.front().second, x.front());
    EXPECT_GE(r.maxima.back().second, x.back());
    EXPECT_LE(r.minima.front().second, x.front());
    EXPECT_LE(r.minima.back().second, x.back());
    // The maxima line (2,1)-(4,2) at 0 gives 0 < 10: kept. At 8: (4,2),(6,3) gives 4 > -10: raised.
    EXPECT_EQ(r.maxima.front(), std::make_pair(0, 10.0));
    EXPECT_EQ(r.maxima.back(), std::make_pair(8, 4.0));
}

// Comparisons with NaN are false, so the line's 6 at position 0 must not replace the NaN sample.
TEST(EndConditions, NaNLineOrEndSampleKeepsTheEndValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ExtremaResult r = extremaOf(1, {nan, 0, 4, 0, 2, 0, 1});
    ASSERT_EQ(r.maxima.size(), 4u);
    EXPECT_TRUE(std::isnan(r.maxima.front().second));
    EXPECT_EQ(r.maxima.back().second, 1.0);
}

// The second signal has one peak, at 3, so slot 0 must become (-3, 3); a leftover (-2, 4) would
// show.
TEST(EndConditions, MirrorSlotZeroNeverDependsOnAnEarlierPass)
{
    ScopedSets sets(9);
    extremaOf(2, {5, 0, 4, 0, 2, 0, 1}, sets);  // leaves (-2, 4) in maxima slot 0
    ExtremaResult r = extremaOf(2, {0, 1, 2, 3, 2, 1, 0}, sets);
    EXPECT_EQ(r.maxima, (Knots{{-3, 3}, {3, 3}}));
    EXPECT_EQ(r.minima.size(), 1u);
}
