/*
 * Checks solveTridiagonal on a single equation and on a 4x4 system built from a known solution,
 * including which of its input arrays it overwrites.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/plain/plain_steps.h"

TEST(SolveTridiagonal, OneEquationDividesRhsByDiagonal)
{
    // 99 and 7 lie outside a 1x1 matrix; letting either in would spoil 3/4.
    double sub[1] = {99.0}, diag[1] = {4.0}, super[1] = {7.0}, rhs[1] = {3.0}, x[1] = {0.0};
    EXPECT_EQ(solveTridiagonal(1, sub, diag, super, rhs, x), 1);
    EXPECT_EQ(x[0], 3.0 / 4.0);
}

TEST(SolveTridiagonal, SolvesSystemAndKeepsSubAndDiagonal)
{
    // 4x4 system with the known solution (1, -2, 3, 0.5).
    std::vector<double> sub = {123.0, 1.0, 2.0, 1.5};
    // Row i is sub[i], diag[i], super[i], so sub[0] and super[3] are unused fillers. Row 0 gives
    // rhs 4 * 1 + 1 * -2 = 2.
    std::vector<double> diag = {4.0, 5.0, 6.0, 4.0};
    std::vector<double> super = {1.0, 2.0, 1.0, 77.0};
    const double want[4] = {1.0, -2.0, 3.0, 0.5};
    std::vector<double> rhs(4);
    for (int i = 0; i < 4; ++i) {
        double r = diag[i] * want[i];
        if (i > 0) r += sub[i] * want[i - 1];
        if (i < 3) r += super[i] * want[i + 1];
        rhs[i] = r;
    }
    const std::vector<double> subBefore = sub, diagBefore = diag;
    std::vector<double> x(4, 0.0);
    solveTridiagonal(4, sub.data(), diag.data(), super.data(), rhs.data(), x.data());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], want[i], 1e-13) << i;
    EXPECT_EQ(sub, subBefore);
    EXPECT_EQ(diag, diagBefore);
    // The elimination leaves its scaled coefficients behind: super[0] / diag[0] first.
    EXPECT_EQ(super[0], 1.0 / 4.0);
    // super and rhs are scratch space: a caller that needs them afterwards must keep copies.
    EXPECT_EQ(rhs[3], x[3]);
}
