// The rules' measures on samples whose values can be counted by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/sift/stop_measures.h"

using namespace velsift;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(StopMeasures, CountExtremaAndZeroCrossingsByHand)
{
    struct Case {
        std::vector<double> x;
        int extrema, crossings;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{1.0}, 0, 0},
        {{1.0, -1.0}, 0, 1},
        {{0.0, 1.0, 0.0, -1.0, 0.0}, 2, 1},        // a zero between signs is one crossing
        {{-1.0, 0.0, 0.0, 1.0, 2.0, 2.0, 1.0}, 0, 1},  // plateaus make no extremum
        {{1.0, -2.0, 3.0, -4.0, 5.0}, 3, 4},
        {{1.0, kNaN, 1.0, 3.0, 1.0, -0.0, 0.0, -1.0}, 1, 1},  // NaN and zeros are skipped
        {{-0.5, -1.0, -0.5, -1.0, -0.5}, 3, 0},
    };
    for (const Case &c : cases) {
        const int n = (int)c.x.size();
        EXPECT_EQ(countExtrema(c.x.data(), n), c.extrema) << n;
        EXPECT_EQ(countZeroCrossings(c.x.data(), n), c.crossings) << n;
    }
}

TEST(StopMeasures, SumOfSquaresGoesInIndexOrder)
{
    // After the 1, each 2^-54 rounds away; before it, four make 2^-52.
    const double x[] = {1.0, 0x1.0p-27, 0x1.0p-27, 0x1.0p-27, 0x1.0p-27};
    EXPECT_EQ(sumOfSquares(x, 5), 1.0);
    const double y[] = {0x1.0p-27, 0x1.0p-27, 0x1.0p-27, 0x1.0p-27, 1.0};
    EXPECT_EQ(sumOfSquares(y, 5), 1.0 + 0x1.0p-52);
    EXPECT_EQ(sumOfSquares(x, 0), 0.0);
    EXPECT_FALSE(std::signbit(sumOfSquares(x, 0)));
}

TEST(StopMeasures, ThresholdTestAtItsEdges)
{
    // Envelopes +-1 around a mean m: a = 1, sample k passes t when |m| < t.
    auto met = [](const std::vector<double> &mean, double theta1, double theta2, double alpha) {
        std::vector<double> upper, lower;
        for (double m : mean) {
            upper.push_back(m + 1.0);
            lower.push_back(m - 1.0);
        }
        return thresholdMet(upper.data(), lower.data(), (int)mean.size(), theta1, theta2, alpha);
    };
    const std::vector<double> small(20, 0.01);
    EXPECT_TRUE(met(small, 0.05, 0.5, 0.05));
    EXPECT_FALSE(met(small, 0.01, 0.5, 0.05));  // |m| == theta1 * a is not below
    std::vector<double> one = small;
    one[7] = 0.25;  // 1 of 20 above theta1: allowed with alpha 0.05, not with 0.04
    EXPECT_TRUE(met(one, 0.05, 0.5, 0.05));
    EXPECT_FALSE(met(one, 0.05, 0.5, 0.04));
    one[3] = -0.25;  // 2 of 20
    EXPECT_FALSE(met(one, 0.05, 0.5, 0.05));
    std::vector<double> far = small;
    far[0] = 0.75;  // above theta2 anywhere fails, whatever alpha
    EXPECT_FALSE(met(far, 0.05, 0.5, 0.5));
    // Crossed or NaN envelopes never pass.
    const double upper[] = {1.0, -1.0, kNaN};
    const double lower[] = {-1.0, 1.0, 0.0};
    EXPECT_TRUE(thresholdMet(upper, lower, 1, 0.05, 0.5, 0.0));
    EXPECT_FALSE(thresholdMet(upper, lower, 2, 0.05, 0.5, 0.9));
    EXPECT_FALSE(thresholdMet(upper + 2, lower + 2, 1, 0.05, 0.5, 0.9));
}

TEST(StopMeasures, TenToTheIsTheDecibelFactor)
{
    EXPECT_EQ(tenToThe(1.0), 10.0);
    EXPECT_EQ(tenToThe(2.0), 100.0);
    EXPECT_EQ(tenToThe(22.0), 1e22);
    for (double y : {0.001, 0.3, 0.5, 1.7, 2.0, 9.99, 17.25, 30.0}) {
        EXPECT_NEAR(tenToThe(y) / std::pow(10.0, y), 1.0, 1e-15) << y;
    }
}

}  // namespace
