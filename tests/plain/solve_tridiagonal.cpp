#include "tests/plain/plain_steps.h"

// Thomas elimination without pivoting: every system handed here is strictly
// diagonally dominant, so no pivot can vanish. After the first row the
// elimination multiplies by one reciprocal per row instead of dividing twice.
int solveTridiagonal(int count, const double *sub, const double *diag, double *super,
                     double *rhs, double *solution)
{
    super[0] = super[0] / diag[0];
    rhs[0] = rhs[0] / diag[0];
    for (int i = 1; i < count; ++i) {
        double r = 1.0 / (diag[i] - sub[i] * super[i - 1]);
        super[i] = super[i] * r;
        rhs[i] = (rhs[i] - sub[i] * rhs[i - 1]) * r;
    }
    solution[count - 1] = rhs[count - 1];
    for (int i = count - 2; i >= 0; --i) {
        solution[i] = rhs[i] - super[i] * solution[i + 1];
    }
    return 1;
}
