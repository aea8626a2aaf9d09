// The spline chains of core/spline, which the passes solve their systems
// with, against the plain systems of tests/plain: the same second
// derivatives to the bit, for every kind, in both layouts the passes use
// and with two chains run side by side.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/plain/plain_steps.h"
#include "tests/spline/spline_chains.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"
#include "tests/support/spline_fixture.h"

namespace {

// Positions and values run in parallel: x[i] belongs to y[i], and x rises strictly.
struct Knots {
    std::vector<int> x;
    std::vector<double> y;
};

// n knots with spacings from 1 up to `widest`, values of mixed magnitudes.
Knots randomKnots(uint64_t &state, int n, int widest)
{
    Knots k;
    // Starts between -999 and 0, so negative positions are covered too.
    int at = -(int)(nextRandom(state) % 1000);
    for (int i = 0; i < n; ++i) {
        k.x.push_back(at);
        at += 1 + (int)(nextRandom(state) % (uint64_t)widest);
        // The top 53 bits scaled by 2^-53 give a value in [0, 1), shifted here to [-0.5, 0.5).
        const double unit = (double)(nextRandom(state) >> 11) * 0x1.0p-53 - 0.5;
        const int scale = (int)(nextRandom(state) % 4);
        k.y.push_back(unit * (scale == 0 ? 1e-3 : scale == 1 ? 1.0 : scale == 2 ? 1e3 : 1e12));
    }
    return k;
}

// Reference result for one kind, returned as a copy because the work area is scoped to this call.
// The clamped kind is solved with zero end slopes, the case the chains are compared on.
std::vector<double> plainDerivatives(int kind, const Knots &k)
{
    const int n = (int)k.x.size();
    ScopedSplineWork spline(n);
    if (kind == kClampedKind) splineClamped(spline.work, n, k.x.data(), k.y.data(), 0.0, 0.0);
    if (kind == kNotAKnotKind) splineNotAKnot(spline.work, n, k.x.data(), k.y.data());
    if (kind == kNaturalKind) splineNatural(spline.work, n, k.x.data(), k.y.data());
    return std::vector<double>(spline->m, spline->m + n);
}

// Indexed by kind, so the order must follow the kind constants; slot 0 is a filler.
const char *const kKindNames[] = {"", "clamped", "not-a-knot", "natural"};

}  // namespace

TEST(SplineChains, EveryKindGivesThePlainSystemsBits)
{
    // One generator state runs through all the loops, so each case draws fresh knots while the
    // sequence stays the same from run to run. Adding or reordering cases changes the knots of
    // those after it.
    uint64_t state = 0x5EEDULL;
    int compared = 0;
    for (int kind = kClampedKind; kind <= kNaturalKind; ++kind) {
        for (int n = 4; n <= 70; ++n) {
            for (int widest : {1, 3, 40, 100000}) {
                const Knots k = randomKnots(state, n, widest);
                const std::vector<double> want = plainDerivatives(kind, k);
                const std::string what = std::string(kKindNames[kind]) + " n " + std::to_string(n) +
                                         " spacing up to " + std::to_string(widest);
                // Bits are compared rather than values, so even 0.0 against -0.0 counts as a
                // difference.
                EXPECT_TRUE(sameBits(chainDerivatives(kind, 1, k.x, k.y), want)) << what << ", stride 1";
                EXPECT_TRUE(sameBits(chainDerivatives(kind, 2, k.x, k.y), want)) << what << ", stride 2";
                ++compared;
            }
        }
    }
    // 3 kinds, 67 sizes (4 to 70) and 4 spacings make 804 cases; a changed loop bound shows up
    // here.
    EXPECT_EQ(compared, 3 * 67 * 4);
}

TEST(SplineChains, TwoChainsSideBySideGiveEachOnesBits)
{
    uint64_t state = 0x7A1EULL;
    for (int kind = kClampedKind; kind <= kNaturalKind; ++kind) {
        // The sizes pair equal chains (4 and 4) with uneven ones (33 and 4, 4 and 40), so either
        // chain may be the one that ends first. Neither may disturb the other's result.
        for (int nu : {4, 5, 9, 33}) {
            for (int nl : {4, 6, 9, 40}) {
                const Knots u = randomKnots(state, nu, 50);
                const Knots l = randomKnots(state, nl, 50);
                std::vector<double> mu, ml;
                chainPairDerivatives(kind, u.x, u.y, l.x, l.y, &mu, &ml);
                const std::string what = std::string(kKindNames[kind]) + " " + std::to_string(nu) +
                                         " and " + std::to_string(nl) + " knots";
                EXPECT_TRUE(sameBits(mu, plainDerivatives(kind, u))) << what << ", upper";
                EXPECT_TRUE(sameBits(ml, plainDerivatives(kind, l))) << what << ", lower";
            }
        }
    }
}
