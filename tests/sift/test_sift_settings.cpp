// What runSift refuses: every setting out of its range, the pointers and the
// report, with status 0 and nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/sift/sift_call.h"
#include "tests/support/signals.h"

namespace {

// Spoils one part of an otherwise usable call at a time and reads back marker values to see that
// the refusal left the outputs alone. Settings go through siftOf, and expectNothingWritten judges
// the result. Bad pointers, lengths and workspaces go straight to runSift, on buffers that live
// through the whole test. Accepted calls stand beside the refused ones, so a runSift that refused
// everything would fail too. The last test asks siftBytes how much scratch a record needs, with -1
// as its answer to a refused one.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Works by markers: the -1 fields and kUnwritten must still be there after the call, and the
// residue must equal the signal x bit for bit. Only the first sample of each column and the first
// mode entry are looked at.
void expectNothingWritten(const SiftResult &r, const std::vector<double> &x, const std::string &what)
{
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.report.columnsWritten, -1) << what;
    EXPECT_EQ(r.report.reason, -1) << what;
    EXPECT_EQ(r.modes[0].passes, -1) << what;
    EXPECT_TRUE(sameBits(r.residue, x)) << what;
    for (const auto &c : r.columns) {
        EXPECT_EQ(c[0], kUnwritten) << what;
    }
}

TEST(SiftSettings, DefaultsAreMatlabsAndTaken)
{
    SiftSettings s;
    initSiftSettings(&s);
    EXPECT_EQ(s.stopRule, VELSIFT_STOP_CAUCHY);
    EXPECT_EQ(s.tolerance, 0.2);
    EXPECT_EQ(s.maxPasses, 100);
    EXPECT_EQ(s.numIMF, 11);
    EXPECT_EQ(s.maxNumExtrema, 1);
    EXPECT_EQ(s.maxEnergyRatio, 20.0);
    EXPECT_EQ(s.theta1, 0.05);
    EXPECT_EQ(s.theta2, 0.5);
    EXPECT_EQ(s.alpha, 0.05);
    EXPECT_EQ(s.typeSpline, VELSIFT_SPLINE_NOT_A_KNOT);
    // The defaults must also run, not just read back right: at least two columns means at least
    // one IMF besides the residue.
    const SiftResult r = siftOf(twoTones(600), s);
    EXPECT_EQ(r.status, 1);
    EXPECT_GE(r.report.columnsWritten, 2);
}

TEST(SiftSettings, RefusesEverySettingOutOfRange)
{
    struct Bad {
        const char *name;
        std::function<void(SiftSettings &)> spoil;
    };
    // Each row changes one field of a default record, so that field alone explains the refusal. A
    // theta1 of 0.6 is wrong only against the default theta2 of 0.5. NaN has rows of its own
    // because every ordered comparison with it is false, so a check such as value <= 0 would let
    // it through.
    const Bad bad[] = {
        {"toModifyBC -1", [](SiftSettings &s) { s.toModifyBC = -1; }},
        {"toModifyBC 3", [](SiftSettings &s) { s.toModifyBC = 3; }},
        {"typeSpline 0", [](SiftSettings &s) { s.typeSpline = 0; }},
        {"typeSpline 5", [](SiftSettings &s) { s.typeSpline = 5; }},
        {"numIMF 0", [](SiftSettings &s) { s.numIMF = 0; }},
        {"stopRule -1", [](SiftSettings &s) { s.stopRule = -1; }},
        {"stopRule 4", [](SiftSettings &s) { s.stopRule = 4; }},
        {"numIteration 0", [](SiftSettings &s) { s.numIteration = 0; }},
        {"maxPasses 0", [](SiftSettings &s) { s.maxPasses = 0; }},
        {"sNumber 0", [](SiftSettings &s) { s.sNumber = 0; }},
        {"tolerance 0", [](SiftSettings &s) { s.tolerance = 0.0; }},
        {"tolerance -0.1", [](SiftSettings &s) { s.tolerance = -0.1; }},
        {"tolerance NaN", [](SiftSettings &s) { s.tolerance = kNaN; }},
        {"tolerance inf", [](SiftSettings &s) { s.tolerance = kInf; }},
        {"theta1 0", [](SiftSettings &s) { s.theta1 = 0.0; }},
        {"theta1 NaN", [](SiftSettings &s) { s.theta1 = kNaN; }},
        {"theta1 above theta2", [](SiftSettings &s) { s.theta1 = 0.6; }},
        {"theta2 inf", [](SiftSettings &s) { s.theta2 = kInf; }},
        {"theta2 NaN", [](SiftSettings &s) { s.theta2 = kNaN; }},
        {"alpha -0.01", [](SiftSettings &s) { s.alpha = -0.01; }},
        {"alpha 1", [](SiftSettings &s) { s.alpha = 1.0; }},
        {"alpha NaN", [](SiftSettings &s) { s.alpha = kNaN; }},
        {"maxNumExtrema -2", [](SiftSettings &s) { s.maxNumExtrema = -2; }},
        {"maxEnergyRatio -1", [](SiftSettings &s) { s.maxEnergyRatio = -1.0; }},
        {"maxEnergyRatio NaN", [](SiftSettings &s) { s.maxEnergyRatio = kNaN; }},
        {"maxEnergyRatio above", [](SiftSettings &s) { s.maxEnergyRatio = 300.5; }},
        {"maxEnergyRatio inf", [](SiftSettings &s) { s.maxEnergyRatio = kInf; }},
        {"measureModes 2", [](SiftSettings &s) { s.measureModes = 2; }},
        {"measureModes -1", [](SiftSettings &s) { s.measureModes = -1; }},
    };
    const std::vector<double> x = twoTones(300);
    for (const Bad &b : bad) {
        // The rule the setting belongs to, and another: a record is refused as a whole.
        for (int rule : {VELSIFT_STOP_FIXED, VELSIFT_STOP_CAUCHY, VELSIFT_STOP_THRESHOLD}) {
            SiftSettings s;
            initSiftSettings(&s);
            s.numIMF = 4;
            s.stopRule = rule;
            // Must come after numIMF and stopRule are set: the rows that spoil those two fields
            // would otherwise be overwritten with good values, and the call would be accepted.
            b.spoil(s);
            expectNothingWritten(siftOf(x, s), x, b.name + std::string(" rule ") + std::to_string(rule));
        }
    }
    // The edges that are in range.
    SiftSettings edge;
    initSiftSettings(&edge);
    edge.numIMF = 4;
    // Equal thetas are allowed, only theta1 above theta2 is refused. Likewise alpha may be 0 but
    // not 1, and maxNumExtrema may be -1 but not -2.
    edge.theta1 = edge.theta2 = 0.3;
    edge.alpha = 0.0;
    edge.maxNumExtrema = -1;
    edge.maxEnergyRatio = VELSIFT_MAX_ENERGY_RATIO;
    edge.stopRule = VELSIFT_STOP_THRESHOLD;
    EXPECT_EQ(siftOf(x, edge).status, 1);
}

TEST(SiftSettings, RefusesBadCallsWithNothingWritten)
{
    const std::vector<double> x = twoTones(300);
    SiftSettings s;
    initSiftSettings(&s);
    s.numIMF = 4;
    std::vector<double> signal = x;
    // These buffers are never refilled between the calls below. Each refusal has to leave them as
    // they were, so a stray write shows at the check right after the call that made it.
    std::vector<std::vector<double>> out(4, std::vector<double>(300, kUnwritten));
    double *columns[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    // Three entries serve four columns, since the residue, as the last column, has no mode entry.
    // The capacity needed is numIMF - 1, which is why 2 is refused further down.
    SiftModeReport modes[3] = {kUntouchedMode, kUntouchedMode, kUntouchedMode};
    SiftReport report = {-1, -1, 3, modes};
    // Captures by reference, so each call sees the buffers and the report as they are at that
    // moment.
    auto untouched = [&](const char *what) {
        EXPECT_TRUE(sameBits(signal, x)) << what;
        EXPECT_EQ(out[0][0], kUnwritten) << what;
        EXPECT_EQ(report.columnsWritten, -1) << what;
        EXPECT_EQ(modes[0].passes, -1) << what;
    };
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD + 1, &s, 300, signal.data(), columns, &report, nullptr), 0);
    untouched("call guard");
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, nullptr, 300, signal.data(), columns, &report, nullptr), 0);
    untouched("settings");
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, nullptr, columns, &report, nullptr), 0);
    untouched("signal");
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), nullptr, &report, nullptr), 0);
    untouched("columns");
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), columns, nullptr, nullptr), 0);
    untouched("report");
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 0, signal.data(), columns, &report, nullptr), 0);
    untouched("length 0");
    columns[3] = nullptr;
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), columns, &report, nullptr), 0);
    untouched("a NULL column");
    // Each spoiled argument is put back before the next case, otherwise a later refusal could come
    // from the earlier fault.
    columns[3] = out[3].data();
    report.capacity = 2;
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), columns, &report, nullptr), 0);
    untouched("capacity");
    report.capacity = 3;
    report.modes = nullptr;
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), columns, &report, nullptr), 0);
    untouched("NULL modes");
    report.modes = modes;
    EmdWorkspace *other = nullptr;
    ASSERT_EQ(createWorkspace(&other, 299, 1), 1);
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), columns, &report, other), 0);
    untouched("workspace of another length");
    freeWorkspace(other);
    // The length now matches the signal, which leaves the missing end knots as the only reason to
    // refuse. The previous workspace is freed first because this call reuses the pointer.
    ASSERT_EQ(createWorkspace(&other, 300, 0), 1);
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), columns, &report, other), 0);
    untouched("workspace without end knots");
    freeWorkspace(other);
    // One column needs no entry at all.
    s.numIMF = 1;
    // With numIMF 1 the needed capacity is 1 - 1 = 0, so a null modes pointer is accepted here,
    // though it was refused for four columns.
    SiftReport none = {-1, -1, 0, nullptr};
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, 300, signal.data(), columns, &none, nullptr), 1);
    EXPECT_EQ(none.columnsWritten, 1);
    EXPECT_EQ(none.reason, VELSIFT_END_NUM_IMF);
}

}  // namespace

TEST(SiftSettings, BytesAreTheScratchOfEachWay)
{
    const int n = 1000;
    // The cast keeps the product in signed 64 bits, the type of the expected byte counts. With
    // 8-byte doubles it is 1000 * 8 = 8000.
    const long long doubles = n * (long long)sizeof(double);
    const SiftSettings plain = fixedSettings(VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, 5, 10, 0);
    SiftSettings withExtrema = plain;
    withExtrema.maxNumExtrema = 1;
    SiftSettings measured = plain;
    measured.measureModes = 1;
    SiftSettings cauchy;
    initSiftSettings(&cauchy);
    SiftSettings threshold = cauchy;
    threshold.stopRule = VELSIFT_STOP_THRESHOLD;
    // Differs from the record above only in measureModes, which shows that the threshold rule
    // needs its n doubles only when the modes are measured as well.
    SiftSettings thresholdUnmeasured = threshold;
    thresholdUnmeasured.measureModes = 0;
    SiftSettings refused = cauchy;
    // A tolerance of 0 is out of range, so the answer is -1, distinct from the 0 of a valid record
    // that needs no scratch.
    refused.tolerance = 0.0;
    const struct {
        const char *what;
        const SiftSettings *s;
        long long bytes;
    } cases[] = {
        {"runEmd's own call", &plain, 0},
        {"fixed with MaxNumExtrema", &withExtrema, 0},
        {"fixed, measured", &measured, 0},
        {"cauchy, measured", &cauchy, 0},
        {"threshold, measured", &threshold, doubles},
        {"threshold", &thresholdUnmeasured, 0},
        {"refused", &refused, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(siftBytes(c.s, n), c.bytes) << c.what;
    }
    EXPECT_EQ(siftBytes(&cauchy, 0), -1);
    EXPECT_EQ(siftBytes(nullptr, n), -1);
}
