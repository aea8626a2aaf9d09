/*
 * Checks the extrema scan with end condition 0, where only samples strictly above or below both
 * neighbours become knots. Each test feeds short signals to extremaOf and compares the returned
 * position and value pairs. The last one reuses its sets across two calls, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support/extrema_fixture.h"

namespace {
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(FindExtrema, InteriorScanWithoutEndKnots)
{
    struct Case {
        const char *name;
        std::vector<double> x;
        Knots maxima, minima;
    };
    // Comparisons with NaN are false, so samples 1 and 3 beside it do not qualify either; -0.0 and
    // 0.0 compare equal and act as a plateau.
    const std::vector<Case> cases = {
        {"empty", {}, {}, {}},
        {"one sample", {4}, {}, {}},
        {"two samples", {4, 1}, {}, {}},
        {"three samples", {0, 5, 0}, {{1, 5}}, {}},
        {"mixed", {3, 1, 4, 1, 5, 9, 2, 6}, {{2, 4}, {5, 9}}, {{1, 1}, {3, 1}, {6, 2}}},
        {"plateau max", {0, 1, 1, 0}, {}, {}},
        {"plateau min", {1, 0, 0, 1}, {}, {}},
        {"two peaks", {0, 2, 1, 2, 0}, {{1, 2}, {3, 2}}, {{2, 1}}},
        {"NaN and its neighbours", {0, 1, kNaN, 1, 0}, {}, {}},
        {"infinity", {0, kInf, 0}, {{1, kInf}}, {}},
        {"minus infinity", {0, -kInf, 0}, {}, {{1, -kInf}}},
        {"signed zeros", {-0.0, 0.0, -0.0}, {}, {}},
        {"constant", {2, 2, 2, 2, 2}, {}, {}},
        {"monotone", {-1, 0, 3, 3.5, 10}, {}, {}},
        {"denormals", {0, 5e-324, 0, -5e-324, 0}, {{1, 5e-324}}, {{3, -5e-324}}},
    };
    for (const Case &c : cases) {
        ExtremaResult r = extremaOf(0, c.x);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.maxima, c.maxima) << c.name;
        EXPECT_EQ(r.minima, c.minima) << c.name;
    }
}

TEST(FindExtrema, KnotValuesAreCopiedBitForBit)
{
    const double third = 0.1 + 0.2;
    ExtremaResult r = extremaOf(0, {0, third, -0.0, 1, 0});
    ASSERT_EQ(r.maxima, (Knots{{1, third}, {3, 1.0}}));
    ASSERT_EQ(r.minima.size(), 1u);
    EXPECT_EQ(r.minima[0].first, 2);
    // An equality check would accept 0.0 here, since -0.0 == 0.0.
    EXPECT_TRUE(std::signbit(r.minima[0].second));
    double got = r.maxima[0].second;
    EXPECT_EQ(std::memcmp(&got, &third, sizeof got), 0);
}

TEST(FindExtrema, CountsAreWrittenOnEveryCallAndSlotsPersist)
{
    ScopedSets sets(8);
    // Maxima at 1, 3 and 5 fill slots 0 to 2; the rising second signal has no knots to overwrite
    // them.
    extremaOf(0, {0, 3, 0, 3, 0, 3, 0}, sets);
    ExtremaResult second = extremaOf(0, {0, 1, 2, 3, 4, 5, 6}, sets);
    EXPECT_TRUE(second.maxima.empty());
    EXPECT_TRUE(second.minima.empty());
    // The slots beyond the reported counts keep what the earlier call left.
    EXPECT_EQ(sets.maxima->positions[2], 5);
    // Still the 8 slots requested, not a number of knots found.
    EXPECT_EQ(sets.maxima->count, 8);
}
