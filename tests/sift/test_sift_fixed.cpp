// runSift against runEmd: whichever way the entry drives the kernel (runEmd's
// own call, a call per mode, a call per pass), a decomposition of the same
// passes has runEmd's bits, with its own workspace or a used one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sift/sift_call.h"
#include "tests/support/signals.h"

namespace {

struct Source {
    const char *name;
    std::vector<double> signal;
};

std::vector<double> chirp(int n)
{
    std::vector<double> x((size_t)n);
    double phase = 0.0;
    for (int k = 0; k < n; ++k) {
        phase += 0.02 + 1.5 * (double)k / (double)(n + 1);
        x[(size_t)k] = 0.001 * phase * phase - (phase - 3.0 * (double)(long long)(phase / 3.0));
    }
    return x;
}

std::vector<Source> sources()
{
    return {{"noise40", whiteNoise(40, 1)},   {"tones40", twoTones(40, 5.3, 17.0)},
            {"steps40", steppedNoise(40, 2)}, {"noise1000", whiteNoise(1000, 7)},
            {"tones1000", twoTones(1000)},    {"chirp700", chirp(700)},
            {"noise4097", whiteNoise(4097, 9)}, {"three", {1.0, -2.0, 0.5}},
            {"five", {0.0, 3.0, -1.0, 2.0, 0.25}}, {"one", {4.0}}};
}

// The ways through the entry (the last: a call for all passes of a mode
// but its last, which it measures by a call of its own), each set to run exactly numIteration
// passes per IMF.
enum Way { kOneCall, kCallPerMode, kCallPerPass, kMeasured };

SiftSettings settingsFor(Way way, int bc, int spline, int numIMF, int numIteration, int autoIMF)
{
    SiftSettings s = fixedSettings(bc, spline, numIMF, numIteration, autoIMF);
    if (way == kCallPerMode) {
        s.maxEnergyRatio = VELSIFT_MAX_ENERGY_RATIO;  // on, and never reached here
    } else if (way == kCallPerPass) {
        // An S above maxPasses is never reached: every IMF takes maxPasses.
        s.stopRule = VELSIFT_STOP_SNUMBER;
        s.sNumber = numIteration + 1;
        s.maxPasses = numIteration;
    } else if (way == kMeasured) {
        s.measureModes = 1;
    }
    return s;
}

void expectRunEmdBits(const Source &src, Way way, int bc, int spline, int numIMF, int numIteration,
                      int autoIMF, EmdWorkspace *ws)
{
    const std::string what = std::string(src.name) + " way " + std::to_string(way) + " bc " +
                             std::to_string(bc) + " spline " + std::to_string(spline) + " K " +
                             std::to_string(numIMF) + " passes " + std::to_string(numIteration) +
                             " auto " + std::to_string(autoIMF);
    const EmdResult want = decompose(src.signal, bc, spline, numIMF, numIteration, autoIMF);
    ASSERT_EQ(want.status, 1) << what;
    const SiftResult got =
        siftOf(src.signal, settingsFor(way, bc, spline, numIMF, numIteration, autoIMF), ws);
    ASSERT_EQ(got.status, 1) << what;
    ASSERT_EQ(got.report.columnsWritten, want.columnsWritten) << what;
    EXPECT_EQ(got.report.reason,
              want.columnsWritten < numIMF ? VELSIFT_END_FEW_KNOTS : VELSIFT_END_NUM_IMF)
        << what;
    EXPECT_TRUE(sameBits(got.residue, want.residue)) << what;
    for (int k = 0; k < numIMF; ++k) {
        EXPECT_TRUE(sameBits(got.columns[(size_t)k], want.columns[(size_t)k]))
            << what << " column " << k;
    }
    const int reason = way == kCallPerPass ? VELSIFT_MODE_MAX_PASSES : VELSIFT_MODE_FIXED_COUNT;
    for (int k = 0; k < want.columnsWritten - 1; ++k) {
        EXPECT_EQ(got.modes[(size_t)k].passes, numIteration) << what << " IMF " << k;
        EXPECT_EQ(got.modes[(size_t)k].reason, reason) << what << " IMF " << k;
    }
}

class SiftWay : public ::testing::TestWithParam<Way> {};

TEST_P(SiftWay, GivesRunEmdBitsForEveryEndConditionAndSpline)
{
    for (const Source &src : sources()) {
        for (int bc = 0; bc <= 2; ++bc) {
            for (int spline = 1; spline <= 3; ++spline) {
                expectRunEmdBits(src, GetParam(), bc, spline, 6, 10, 0, nullptr);
            }
        }
    }
}

TEST_P(SiftWay, GivesRunEmdBitsForTheCountsAndTheAutomaticStop)
{
    struct Counts {
        int numIMF, numIteration, autoIMF;
    };
    const Counts counts[] = {{1, 10, 0}, {2, 1, 0}, {3, 3, 0}, {9, 10, 1}, {12, 2, 0}};
    for (const Source &src : sources()) {
        for (const Counts &c : counts) {
            for (int bc = 0; bc <= 2; ++bc) {
                expectRunEmdBits(src, GetParam(), bc, 2, c.numIMF, c.numIteration, c.autoIMF,
                                 nullptr);
            }
        }
    }
}

TEST_P(SiftWay, DoesNotDependOnWhatTheWorkspaceHeld)
{
    const Source src{"noise1000", whiteNoise(1000, 11)};
    EmdWorkspace *ws = nullptr;
    ASSERT_EQ(createWorkspace(&ws, 1000, 1), 1);
    for (int k = 0; k < 1000; ++k) {
        ws->work[k] = ws->upper[k] = ws->lower[k] = 1e10 + k;
    }
    for (int bc = 0; bc <= 2; ++bc) {
        expectRunEmdBits(src, GetParam(), bc, 3, 7, 4, 0, ws);
    }
    // Signals whose envelopes have fewer than two knots read the arrays.
    const Source flat{"flat", {0.0, 1.0, 0.0, 0.0, 2.0, 0.0, 0.0, 3.0, -1.0, 0.0, 0.5, 0.0}};
    EmdWorkspace *small = nullptr;
    ASSERT_EQ(createWorkspace(&small, 12, 1), 1);
    for (int k = 0; k < 12; ++k) small->upper[k] = small->lower[k] = -7.0;
    for (int bc = 0; bc <= 2; ++bc) {
        expectRunEmdBits(flat, GetParam(), bc, 1, 4, 3, 0, small);
    }
    freeWorkspace(small);
    freeWorkspace(ws);
}

std::string wayName(const ::testing::TestParamInfo<Way> &info)
{
    static const char *const names[] = {"OneCall", "CallPerMode", "CallPerPass", "Measured"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Ways, SiftWay, ::testing::Values(kOneCall, kCallPerMode, kCallPerPass),
                         wayName);

}  // namespace
