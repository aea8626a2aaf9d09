// The pchip slopes of core/spline, which the passes draw their pchip
// envelopes from, against the plain knot-by-knot slopes of tests/plain: the
// same bits for every count of knots and the layouts that take each branch;
// and both on knots worked out by hand.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "core/spline/pchip_slopes.h"
#include "tests/plain/plain_steps.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"
#include "tests/support/spline_fixture.h"

namespace {

struct Knots {
    std::vector<int> x;
    std::vector<double> y;
};

// The value layouts: random, flat runs (zero secants and flat stretches),
// alternating (a sign change at every knot), monotone with jumps (the
// harmonic mean of very different secants), and a NaN or infinity among
// random values.
enum Layout { kRandom, kFlatRuns, kAlternating, kMonotone, kOddValues, kLayouts };
const char *const kLayoutNames[] = {"random", "flat runs", "alternating", "monotone", "odd values"};

Knots knotsOf(uint64_t &state, int n, int widest, Layout layout)
{
    Knots k;
    int at = -(int)(nextRandom(state) % 1000);
    double level = 0.0;
    for (int i = 0; i < n; ++i) {
        k.x.push_back(at);
        at += 1 + (int)(nextRandom(state) % (uint64_t)widest);
        const double unit = (double)(nextRandom(state) >> 11) * 0x1.0p-53 - 0.5;
        switch (layout) {
        case kFlatRuns:
            if (nextRandom(state) % 3 == 0) level = unit;
            k.y.push_back(level);
            break;
        case kAlternating:
            k.y.push_back((i % 2 == 0 ? 1.0 : -1.0) * (0.5 + unit));
            break;
        case kMonotone:
            level += (nextRandom(state) % 4 == 0) ? 1e6 * (unit + 0.5) : (unit + 0.5);
            k.y.push_back(level);
            break;
        default:
            k.y.push_back(unit * (nextRandom(state) % 2 == 0 ? 1e-3 : 1e3));
            break;
        }
    }
    if (layout == kOddValues) {
        const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -0.0, 1e308};
        k.y[(size_t)(nextRandom(state) % (uint64_t)n)] = odd[nextRandom(state) % 4];
    }
    return k;
}

std::vector<double> plainSlopes(const Knots &k)
{
    const int n = (int)k.x.size();
    ScopedSplineWork spline(n);
    pchipSlopes(spline.work, n, k.x.data(), k.y.data());
    return std::vector<double>(spline->m, spline->m + n);
}

// NaN-filled first, so that a slope left unwritten shows.
std::vector<double> sweptSlopes(const Knots &k)
{
    std::vector<double> d(k.x.size(), std::numeric_limits<double>::quiet_NaN());
    velsift::pchipSlopes(k.x.data(), k.y.data(), (int)k.x.size(), d.data());
    return d;
}

}  // namespace

TEST(PchipSlopes, SweepGivesThePlainSlopesBits)
{
    uint64_t state = 0x9C41ULL;
    int compared = 0;
    for (int layout = kRandom; layout < kLayouts; ++layout) {
        for (int n = 3; n <= 300; ++n) {
            for (int widest : {1, 3, 40, 100000}) {
                const Knots k = knotsOf(state, n, widest, (Layout)layout);
                EXPECT_TRUE(sameBits(sweptSlopes(k), plainSlopes(k)))
                    << kLayoutNames[layout] << " n " << n << " spacing up to " << widest;
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, kLayouts * 298 * 4);
}

// Each case takes one branch of the definition at each knot; the expected
// slopes are the definition's values, formed the way it forms them.
TEST(PchipSlopes, HandWorkedKnotsGiveTheDefinitionsSlopes)
{
    struct Case {
        const char *what;
        Knots knots;
        std::vector<double> slopes;
    };
    const Case cases[] = {
        // Secants 1, 0, -1: zero at both interior knots; the ends keep
        // ((2 + 1) * 1 - 0) / 2, the sign of their own secant.
        {"a hump", {{0, 1, 2, 3}, {0.0, 1.0, 1.0, 0.0}}, {1.5, 0.0, 0.0, -1.5}},
        // Secants 1 and 0.5 over spacings 1 and 2: w1 = 5, w2 = 4.
        {"unequal spacings", {{0, 1, 3}, {0.0, 1.0, 2.0}}, {3.5 / 3.0, 9.0 / 13.0, 0.5 / 3.0}},
        // Secants 1 and -11: the left end's 7 clipped to 3, the right end's
        // -17 kept (|-17| <= 33), the interior knot flat.
        {"a sharp turn", {{0, 1, 2}, {0.0, 1.0, -10.0}}, {3.0, 0.0, -17.0}},
        // Secants 0.25 and 1: the left end's -0.125 has the wrong sign.
        {"a steepening ramp", {{0, 1, 2}, {0.0, 0.25, 1.25}}, {0.0, 6.0 / 15.0, 1.375}},
        {"flat", {{-3, 0, 7, 8}, {2.0, 2.0, 2.0, 2.0}}, {0.0, 0.0, 0.0, 0.0}},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(sameBits(sweptSlopes(c.knots), c.slopes)) << c.what;
        EXPECT_TRUE(sameBits(plainSlopes(c.knots), c.slopes)) << c.what;
    }
}
