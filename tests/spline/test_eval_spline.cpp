/*
 * Checks how envelopes are drawn from knots: buildEnvelope as a whole, and evalSpline alone with
 * second derivatives given by hand. The envelope helper runs buildEnvelope on a scratch work area
 * and returns a buffer prefilled with -7, so a sample left unwritten stands out. Four or more
 * knots go through a spline system, while two or three give a line or a parabola whatever the
 * spline type. The remaining cases cover empty input, coincident knots and positions near the int
 * limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/plain/plain_steps.h"
#include "tests/support/spline_fixture.h"

namespace {

// Output is indexed from the start of the range, so out[0] is sample `first`. The buffer holds the
// longer of the range and the signal.
std::vector<double> envelope(int typeSpline, std::vector<int> x, std::vector<double> y,
                             int first, int last, int signalLength, double fill = -7.0)
{
    ScopedSplineWork spline((int)x.size() + 4);
    std::vector<double> out((size_t)(last - first + 1 > signalLength ? last - first + 1 : signalLength), fill);
    int range[2] = {first, last};
    EXPECT_EQ(buildEnvelope(spline.work, typeSpline, (int)x.size(), x.data(), y.data(),
                            signalLength, range, out.data()),
              1);
    return out;
}

}  // namespace

TEST(EvalSpline, NaturalFourKnotsWorkedExample)
{
    ScopedSplineWork spline(8);
    std::vector<int> x = {0, 2, 4, 6};
    std::vector<double> y = {0, 2, 0, 2};
    std::vector<double> out(9, -7.0);
    int range[2] = {0, 8};
    buildEnvelope(spline.work, 3, 4, x.data(), y.data(), 9, range, out.data());
    // With h = 2 the secants are 1, -1, 1, so the inner rows read 8 M1 + 2 M2 = -12 and 2 M1 + 8
    // M2 = 12, giving -2 and 2.
    const double m[4] = {0, -2, 2, 0};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(spline->m[k], m[k], 1e-15) << k;
    // Samples 7 and 8 lie past the last knot and continue the last segment's cubic: at t = 4 it
    // gives -4/3 + 16 - 32/3 = 4.
    const double want[9] = {0, 1.5, 2, 1, 0, 0.5, 2, 3.5, 4};
    for (int j = 0; j < 9; ++j) EXPECT_NEAR(out[j], want[j], 1e-14) << j;
    // Interior knots in the range take the knot value itself.
    EXPECT_EQ(out[2], 2.0);
    EXPECT_EQ(out[4], 0.0);
}

TEST(EvalSpline, StraightLineIsReproducedEverywhere)
{
    std::vector<double> out = envelope(3, {1, 3, 4, 7, 9}, {2, 6, 8, 14, 18}, 0, 11, 12);
    // Samples 0, 10 and 11 lie outside the knots 1 to 9, so extrapolation is held to the line as
    // well.
    for (int j = 0; j < 12; ++j) EXPECT_EQ(out[j], 2.0 * j) << j;
}

TEST(EvalSpline, TwoAndThreeKnotsGiveLineAndParabolaForEveryKind)
{
    for (int type = 1; type <= 3; ++type) {
        std::vector<double> line = envelope(type, {1, 3}, {1, 5}, 0, 5, 6);
        std::vector<double> parabola = envelope(type, {1, 2, 4}, {1, 4, 16}, 0, 5, 6);
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(line[j], 2.0 * j - 1.0) << type << " " << j;
            EXPECT_NEAR(parabola[j], (double)(j * j), 1e-13) << type << " " << j;
        }
    }
}

TEST(EvalSpline, SmallEnvelopesLeaveSecondDerivativesAlone)
{
    ScopedSplineWork spline(6);
    // With three knots no system is solved, so this marker must survive in m.
    for (int k = 0; k < 6; ++k) spline->m[k] = 42.0;
    std::vector<int> x = {1, 2, 4};
    std::vector<double> y = {1, 4, 16};
    std::vector<double> out(6);
    int range[2] = {0, 5};
    buildEnvelope(spline.work, 2, 3, x.data(), y.data(), 6, range, out.data());
    for (int k = 0; k < 6; ++k) EXPECT_EQ(spline->m[k], 42.0);
}

TEST(EvalSpline, NothingWrittenForOneKnotNoKnotOrEmptyRange)
{
    for (int n : {0, 1}) {
        std::vector<double> out = envelope(3, std::vector<int>(n, 2), std::vector<double>(n, 5.0), 0, 4, 5);
        for (double v : out) EXPECT_EQ(v, -7.0) << n;
    }
    ScopedSplineWork spline(8);
    std::vector<int> x = {0, 2, 4, 6};
    std::vector<double> y = {0, 2, 0, 2}, out(4, -7.0), m(4, 0.0);
    int reversed[2] = {3, 2};
    EXPECT_EQ(evalSpline(x.data(), y.data(), 4, reversed, 4, m.data(), out.data()), 0);
    for (double v : out) EXPECT_EQ(v, -7.0);
}

TEST(EvalSpline, OneSegmentRangeIsEvaluatedNotCopied)
{
    // Range {2, 3} lies in segment 1 (knots at 2 and 4): sample 2 sits on a knot
    // but, as the first sample of its own segment's range, is evaluated.
    std::vector<int> x = {0, 2, 4, 6};
    std::vector<double> y = {0, 2, 0, 2};
    std::vector<double> m = {0, -2, 2, 0};
    std::vector<double> out(2, -7.0);
    int range[2] = {2, 3};
    evalSpline(x.data(), y.data(), 4, range, 2, m.data(), out.data());
    // S_1(t) with h = 2: P = (0-2)/2 - ((-4+2)*2)/6, Q = -1, R = (4/6)/2.
    const double sixth = 1.0 / 6.0;
    // Written with the evaluator's own grouping of operations, since the comparisons below are
    // exact. At t = 1 the sum is 1/3 - 1 - 1/3 + 2 = 1.
    double p = (0.0 - 2.0) * (1.0 / 2.0) - ((-2.0 * 2.0 + 2.0) * 2.0) * sixth;
    double r = ((2.0 - -2.0) * sixth) * (1.0 / 2.0);
    EXPECT_EQ(out[0], ((r * 0.0 + -1.0) * 0.0 + p) * 0.0 + 2.0);
    EXPECT_EQ(out[1], ((r * 1.0 + -1.0) * 1.0 + p) * 1.0 + 2.0);
}

TEST(EvalSpline, CoincidentTwoKnotsGiveTheirValue)
{
    // A one-sample signal with extrapolated ends has both knots at 0.
    std::vector<double> out = envelope(1, {0, 0}, {3.25, 3.25}, 0, 0, 1);
    // The spacing is 0, so a plain secant would be 0/0 and turn the sample into NaN.
    EXPECT_EQ(out[0], 3.25);
}

TEST(EvalSpline, PositionsNearTheIntLimitStayDefined)
{
    // Mirrored end knots of the longest signal the mirror admits reach
    // -(2^30 - 1) and 2^31 - 3: spacings and sums must not overflow.
    std::vector<int> x = {-1073741823, 1, 2, 2147483645};
    std::vector<double> y = {1.0, 1.0, 1.0, 1.0};
    for (int type = 1; type <= 3; ++type) {
        std::vector<double> out = envelope(type, x, y, 0, 3, 4);
        for (double v : out) EXPECT_NEAR(v, 1.0, 1e-9) << type;
    }
    // The outer knots are 3221225468 apart, more than an int holds, so that distance cannot be
    // formed in int arithmetic.
    std::vector<double> parabola = envelope(3, {-1073741823, 1, 2147483645}, {1, 1, 1}, 0, 3, 4);
    for (double v : parabola) EXPECT_NEAR(v, 1.0, 1e-9);
}
