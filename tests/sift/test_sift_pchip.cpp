// runSift with pchip envelopes: whichever way the entry drives the kernel,
// the decomposition of the plain loop built from the plain pchip; and the
// envelopes keep pchip's shape, within their knots' values between knots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/plain/plain_loop.h"
#include "tests/sift/sift_call.h"
#include "tests/support/signals.h"

namespace {

EmdResult plainPchip(const std::vector<double> &signal, int bc, int numIMF, int numIteration,
                     int autoIMF)
{
    EmdResult r;
    r.residue = signal;
    r.columns.assign((size_t)numIMF, std::vector<double>(signal.size(), kUnwritten));
    std::vector<double *> pointers;
    for (auto &c : r.columns) pointers.push_back(c.data());
    r.status = plainRunEmd(VELSIFT_CALL_GUARD, bc, VELSIFT_SPLINE_PCHIP, numIMF, numIteration,
                           autoIMF, (int)signal.size(), r.residue.data(), &r.columnsWritten,
                           pointers.data(), nullptr);
    return r;
}

TEST(SiftPchip, EveryWayGivesThePlainPchipDecomposition)
{
    const std::vector<std::vector<double>> signals = {
        whiteNoise(40, 1), twoTones(1000), steppedNoise(300, 2), whiteNoise(4097, 9),
        {1.0, -2.0, 0.5}, {0.0, 3.0, -1.0, 2.0, 0.25}, {4.0}};
    // runEmd's passes in one call, a call per mode (a decomposition-level
    // rule on that is never reached), a call per pass (an S never reached).
    const char *const ways[] = {"one call", "call per mode", "call per pass"};
    int sifted = 0;
    for (size_t i = 0; i < signals.size(); ++i) {
        for (int way = 0; way < 3; ++way) {
            for (int bc = 0; bc <= 2; ++bc) {
                const std::string what = "signal " + std::to_string(i) + " " + ways[way] +
                                         " bc " + std::to_string(bc);
                SiftSettings s = fixedSettings(bc, VELSIFT_SPLINE_PCHIP, 6, 8, 1);
                if (way == 1) s.maxEnergyRatio = VELSIFT_MAX_ENERGY_RATIO;
                if (way == 2) {
                    s.stopRule = VELSIFT_STOP_SNUMBER;
                    s.sNumber = 9;
                    s.maxPasses = 8;
                }
                const EmdResult want = plainPchip(signals[i], bc, 6, 8, 1);
                const SiftResult got = siftOf(signals[i], s);
                ASSERT_EQ(want.status, 1) << what;
                ASSERT_EQ(got.status, 1) << what;
                ASSERT_EQ(got.report.columnsWritten, want.columnsWritten) << what;
                if (want.columnsWritten > 1) ++sifted;
                EXPECT_TRUE(sameBits(got.residue, want.residue)) << what;
                for (size_t k = 0; k < want.columns.size(); ++k) {
                    EXPECT_TRUE(sameBits(got.columns[k], want.columns[k])) << what << " column " << k;
                }
            }
        }
    }
    EXPECT_GE(sifted, 45);
}

// The largest distance, relative to the knots' largest magnitude, by which
// an envelope leaves the range of the two knots around each sample between
// its first and its last knot (the strict extrema of kind `sign`, +1 maxima).
double worstExcursion(const std::vector<double> &x, const double *envelope, int sign)
{
    std::vector<int> knots;
    double scale = 0.0;
    for (size_t k = 1; k + 1 < x.size(); ++k) {
        if (sign * x[k] > sign * x[k - 1] && sign * x[k] > sign * x[k + 1]) {
            knots.push_back((int)k);
            scale = std::max(scale, std::abs(x[k]));
        }
    }
    double worst = 0.0;
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        const double a = x[(size_t)knots[i]];
        const double b = x[(size_t)knots[i + 1]];
        for (int j = knots[i]; j <= knots[i + 1]; ++j) {
            const double e = envelope[j];
            const double out = std::max(e - std::max(a, b), std::min(a, b) - e);
            worst = std::max(worst, out / scale);
        }
    }
    return worst;
}

TEST(SiftPchip, EnvelopesStayWithinTheirKnotsBetweenKnots)
{
    // Tones with spikes and flat stretches: knots of very different heights
    // and spacings, over which a spline swings past its knots.
    std::vector<double> x = twoTones(3000, 9.1, 83.0);
    for (size_t k = 0; k < x.size(); k += 97) x[k] += 5.0;
    for (size_t k = 1500; k < 1700; ++k) x[k] = (k % 40 < 20) ? 0.25 : -0.25;
    struct Kind {
        int spline;
        bool staysWithin;
    };
    for (const Kind kind : {Kind{VELSIFT_SPLINE_PCHIP, true}, Kind{VELSIFT_SPLINE_NATURAL, false},
                            Kind{VELSIFT_SPLINE_NOT_A_KNOT, false}}) {
        // One pass of one IMF draws the envelopes of x into the workspace,
        // which keeps them.
        EmdWorkspace *ws = nullptr;
        ASSERT_EQ(createWorkspace(&ws, (int)x.size(), 0), 1);
        const SiftResult r = siftOf(x, fixedSettings(VELSIFT_BC_NONE, kind.spline, 2, 1, 0), ws);
        ASSERT_EQ(r.status, 1);
        ASSERT_EQ(r.report.columnsWritten, 2);
        const double upper = worstExcursion(x, ws->upper, 1);
        const double lower = worstExcursion(x, ws->lower, -1);
        if (kind.staysWithin) {
            EXPECT_LE(upper, 1e-15) << kind.spline;
            EXPECT_LE(lower, 1e-15) << kind.spline;
        } else {
            EXPECT_GT(upper, 1e-3) << kind.spline;
            EXPECT_GT(lower, 1e-3) << kind.spline;
        }
        freeWorkspace(ws);
    }
}

}  // namespace
