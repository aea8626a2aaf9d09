/*
 * Checks the second derivatives of the clamped, not-a-knot and natural splines against values
 * known from theory: straight lines, constants, single cubics and small systems solved by hand.
 * Most knots go both through the plain builders, which leave their result in the work area's m,
 * and through chainDerivatives at strides 1 and 2. Some tests also look at the work arrays
 * afterwards, to pin down the coefficients and which arrays a builder may touch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/plain/plain_steps.h"
#include "tests/spline/spline_chains.h"
#include "tests/support/spline_fixture.h"

namespace {

using Builder = std::function<void(SplineWork *, int, const int *, const double *)>;

// Runs one builder on a work area sized exactly to the knots and copies m out before that area
// goes out of scope.
std::vector<double> secondDerivatives(const Builder &build, const std::vector<int> &x,
                                      const std::vector<double> &y)
{
    ScopedSplineWork spline((int)x.size());
    build(spline.work, (int)x.size(), x.data(), y.data());
    return std::vector<double>(spline->m, spline->m + x.size());
}

// Fixes both end slopes at zero so that the clamped builder fits the same signature as the other
// two.
const Builder kClamped = [](SplineWork *s, int n, const int *x, const double *y) {
    splineClamped(s, n, x, y, 0.0, 0.0);
};
const Builder kNotAKnot = [](SplineWork *s, int n, const int *x, const double *y) {
    splineNotAKnot(s, n, x, y);
};
const Builder kNatural = [](SplineWork *s, int n, const int *x, const double *y) {
    splineNatural(s, n, x, y);
};

void expectNear(const std::vector<double> &got, const std::vector<double> &want, double tol)
{
    // ASSERT leaves this helper on a size mismatch, so the loop cannot index past the end of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << "knot " << k;
}

}  // namespace

TEST(SplineClamped, ZeroEndSlopesBendAStraightLine)
{
    ScopedSplineWork spline(4);
    std::vector<int> x = {0, 1, 2, 3};
    std::vector<double> y = {0, 1, 2, 3};
    splineClamped(spline.work, 4, x.data(), y.data(), 0.0, 0.0);
    // Zero end slopes contradict the line's slope 1, so the ends must bend. Row 0 is 2 M0 + M1 = 6
    // (1 - 0), and 7.2 - 1.2 = 6; row 1 is 3.6 - 4.8 + 1.2 = 0.
    expectNear(std::vector<double>(spline->m, spline->m + 4), {3.6, -1.2, 1.2, -3.6}, 1e-14);
    for (int stride : {1, 2}) expectNear(chainDerivatives(kClampedKind, stride, x, y), {3.6, -1.2, 1.2, -3.6}, 1e-14);
    EXPECT_EQ(std::vector<double>(spline->diag, spline->diag + 4), (std::vector<double>{2, 4, 4, 2}));
    EXPECT_EQ(std::vector<double>(spline->sub + 1, spline->sub + 4), (std::vector<double>{1, 1, 1}));
}

TEST(SplineClamped, UnevenSpacingEntersAsExactIntegers)
{
    ScopedSplineWork spline(4);
    std::vector<int> x = {0, 3, 5, 9};
    std::vector<double> y = {1, -2, 0.5, 4};
    splineClamped(spline.work, 4, x.data(), y.data(), 0.0, 0.0);
    // Spacings 3, 2, 4 give 2 * 3, 2 * (3 + 2), 2 * (2 + 4) and 2 * 4. Small integers are exact in
    // a double, so no tolerance is needed, and the solve must leave the diagonal as it was built.
    EXPECT_EQ(std::vector<double>(spline->diag, spline->diag + 4), (std::vector<double>{6, 10, 12, 8}));
    EXPECT_EQ(std::vector<double>(spline->sub + 1, spline->sub + 4), (std::vector<double>{3, 2, 4}));
}

TEST(SplineClamped, LineWithMatchingEndSlopesHasNoCurvature)
{
    ScopedSplineWork spline(5);
    std::vector<int> x = {-2, 1, 3, 4, 8};
    std::vector<double> y;
    for (int p : x) y.push_back(0.5 * p + 1.0);
    // The end slopes equal the line's own 0.5, so the right-hand side vanishes in each row and so
    // does the solution.
    splineClamped(spline.work, 5, x.data(), y.data(), 0.5, 0.5);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(spline->m[k], 0.0) << k;
}

TEST(SplineSystems, ConstantValuesGiveZeroCurvatureForEveryKind)
{
    std::vector<int> x = {-3, 0, 2, 7, 8, 12};
    // Equal values make all secants zero, which leaves a zero right-hand side whatever the end
    // conditions.
    std::vector<double> y(6, 2.5);
    for (const Builder *b : {&kClamped, &kNotAKnot, &kNatural}) {
        for (double v : secondDerivatives(*b, x, y)) EXPECT_EQ(v, 0.0);
    }
    for (int kind = kClampedKind; kind <= kNaturalKind; ++kind) {
        for (int stride : {1, 2}) {
            for (double v : chainDerivatives(kind, stride, x, y)) EXPECT_EQ(v, 0.0) << kind << " " << stride;
        }
    }
}

TEST(SplineNotAKnot, ReproducesOneCubic)
{
    // A cubic and its exact second derivative. Not-a-knot ends let one cubic span the first two
    // segments and another the last two, so data taken from a single cubic must come back as that
    // cubic. For the first case f'' is 2 * 0.5 + 6 * 0.07 t = 1 + 0.42 t.
    struct Case {
        std::vector<int> x;
        std::function<double(double)> f;
        std::function<double(double)> secondDerivative;
    };
    const std::vector<Case> cases = {
        {{0, 2, 5, 6}, [](double t) { return 0.3 - 1.2 * t + 0.5 * t * t + 0.07 * t * t * t; },
         [](double t) { return 1.0 + 0.42 * t; }},
        {{0, 1, 2, 3, 4}, [](double t) { return t * t * t; }, [](double t) { return 6 * t; }},
        {{0, 1, 3, 4, 7, 9}, [](double t) { return t * t * t - 2 * t; }, [](double t) { return 6 * t; }},
        {{0, 1, 3, 4, 7, 9}, [](double t) { return 4.0 - 0.25 * t; }, [](double) { return 0.0; }},
    };
    for (const Case &c : cases) {
        std::vector<double> y, want;
        for (int p : c.x) {
            y.push_back(c.f(p));
            want.push_back(c.secondDerivative(p));
        }
        expectNear(secondDerivatives(kNotAKnot, c.x, y), want, 1e-11);
        expectNear(chainDerivatives(kNotAKnotKind, 1, c.x, y), want, 1e-11);
        expectNear(chainDerivatives(kNotAKnotKind, 2, c.x, y), want, 1e-11);
    }
}

TEST(SplineNotAKnot, TouchesOnlySuperRhsAndM)
{
    ScopedSplineWork spline(5);
    for (int k = 0; k < 5; ++k) {
        // Markers to show that this builder, unlike the clamped one, keeps its coefficients out of
        // sub and diag.
        spline->sub[k] = 11.0;
        spline->diag[k] = 13.0;
    }
    std::vector<int> x = {0, 1, 3, 4, 7};
    std::vector<double> y = {1, -1, 2, 0, 5};
    splineNotAKnot(spline.work, 5, x.data(), y.data());
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(spline->sub[k], 11.0);
        EXPECT_EQ(spline->diag[k], 13.0);
    }
}

TEST(SplineNatural, EndsAreZeroAndTwoEquationsSolveTheMiddle)
{
    std::vector<int> x = {0, 1, 3, 4};
    std::vector<double> y = {0, 2, -1, 1};
    for (const std::vector<double> &m : {secondDerivatives(kNatural, x, y),
                                         chainDerivatives(kNaturalKind, 1, x, y),
                                         chainDerivatives(kNaturalKind, 2, x, y)}) {
        EXPECT_EQ(m[0], 0.0);
        EXPECT_EQ(m[3], 0.0);
        // Rows 1 and 2: h0 M0 + 2(h0+h1) M1 + h1 M2 = 6 (s1 - s0), and likewise.
        double s0 = 2.0, s1 = -1.5, s2 = 2.0;
        // Spacings 1, 2, 1 and M0 = M3 = 0 leave 6 M1 + 2 M2 = -21 and 2 M1 + 6 M2 = 21, so M1 =
        // -5.25 and M2 = 5.25.
        EXPECT_NEAR(6.0 * m[1] + 2.0 * m[2], 6.0 * (s1 - s0), 1e-12);
        EXPECT_NEAR(2.0 * m[1] + 6.0 * m[2], 6.0 * (s2 - s1), 1e-12);
    }
}
