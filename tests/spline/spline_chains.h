// The spline chains of core/spline run the way the passes run them, for the
// tests of tests/spline.
#ifndef VELSIFT_TEST_SPLINE_CHAINS_H
#define VELSIFT_TEST_SPLINE_CHAINS_H

#include <limits>
#include <vector>

#include "core/spline/chain.h"
#include "core/spline/clamped_chain.h"
#include "core/spline/natural_chain.h"
#include "core/spline/not_a_knot_chain.h"

// The spline kinds, as runEmd's typeSpline.
const int kClampedKind = 1;
const int kNotAKnotKind = 2;
const int kNaturalKind = 3;

namespace {

// Stride 1 as solveSets runs a chain (the derivatives overwrite the
// eliminated coefficients in m), stride 2 as the rows ahead do (both
// coefficients side by side in one array, t = m + 1, the derivatives to an
// array of their own).
// Every scratch entry starts as a NaN, so that a read before a write shows.
template <class Chain>
struct ChainRun {
    std::vector<double> m, t, out;
    Chain c{};

    ChainRun(const std::vector<int> &x, const std::vector<double> &y, int stride)
    {
        const size_t n = x.size();
        m.assign(2 * n + 2, std::numeric_limits<double>::quiet_NaN());
        t.assign(n + 1, std::numeric_limits<double>::quiet_NaN());
        out.assign(n, std::numeric_limits<double>::quiet_NaN());
        c.x = x.data();
        c.y = y.data();
        c.m = m.data();
        c.t = stride == 1 ? t.data() : m.data() + 1;
        c.out = stride == 1 ? m.data() : out.data();
        c.n = (int)n;
        c.start();
    }

    std::vector<double> derivatives(int stride) const
    {
        return stride == 1 ? std::vector<double>(m.begin(), m.begin() + (long)out.size()) : out;
    }
};

template <template <int> class Chain, int Stride>
std::vector<double> runChain(const std::vector<int> &x, const std::vector<double> &y)
{
    ChainRun<Chain<Stride>> r(x, y, Stride);
    velsift::finishOne(r.c, r.c.firstRow());
    return r.derivatives(Stride);
}

template <template <int> class Chain>
void runChainPair(const std::vector<int> &xu, const std::vector<double> &yu,
                  const std::vector<int> &xl, const std::vector<double> &yl,
                  std::vector<double> *mu, std::vector<double> *ml)
{
    ChainRun<Chain<1>> u(xu, yu, 1);
    ChainRun<Chain<1>> l(xl, yl, 1);
    velsift::finishTwo(u.c, l.c, u.c.firstRow());
    *mu = u.derivatives(1);
    *ml = l.derivatives(1);
}

// The second derivatives at n >= 4 knots from the chain of `kind`, with
// stride 1 or 2.
inline std::vector<double> chainDerivatives(int kind, int stride, const std::vector<int> &x,
                                            const std::vector<double> &y)
{
    if (kind == kClampedKind) {
        return stride == 1 ? runChain<velsift::ClampedChain, 1>(x, y)
                           : runChain<velsift::ClampedChain, 2>(x, y);
    }
    if (kind == kNotAKnotKind) {
        return stride == 1 ? runChain<velsift::NotAKnotChain, 1>(x, y)
                           : runChain<velsift::NotAKnotChain, 2>(x, y);
    }
    return stride == 1 ? runChain<velsift::NaturalChain, 1>(x, y)
                       : runChain<velsift::NaturalChain, 2>(x, y);
}

// Two chains of one kind in one loop (finishTwo), as the passes solve the
// upper and the lower envelope.
inline void chainPairDerivatives(int kind, const std::vector<int> &xu, const std::vector<double> &yu,
                                 const std::vector<int> &xl, const std::vector<double> &yl,
                                 std::vector<double> *mu, std::vector<double> *ml)
{
    if (kind == kClampedKind) {
        runChainPair<velsift::ClampedChain>(xu, yu, xl, yl, mu, ml);
    } else if (kind == kNotAKnotKind) {
        runChainPair<velsift::NotAKnotChain>(xu, yu, xl, yl, mu, ml);
    } else {
        runChainPair<velsift::NaturalChain>(xu, yu, xl, yl, mu, ml);
    }
}

}  // namespace

#endif
