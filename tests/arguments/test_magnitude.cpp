// The safe magnitude that the overflow message names: signals built to make
// the envelope arithmetic grow the most stay finite at that magnitude, for
// every end condition and spline kind, and the same shapes a little larger,
// like the huge signals users met, overflow and are caught.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arguments/emd_arguments.h"
#include "tests/support/emd_call.h"
#include "tests/support/expected_messages.h"
#include "tests/support/signals.h"

namespace {

using expected::kSafeMagnitude;

struct Shape {
    const char *what;
    std::vector<double> samples;  // within [-1, 1], with 1 reached
};

std::vector<double> scaled(const std::vector<double> &x, double scale)
{
    std::vector<double> y = x;
    for (double &v : y) v *= scale;
    return y;
}

// A few tight oscillations of uneven height, then a stretch of `gap` samples
// without an extremum: the spline through knots 2 apart, continued over the
// stretch, grows with the square of its length in one pass (and faster over
// several). With `endExtremum`, one more maximum closes the stretch;
// without, the cubic of the last segment runs on to the end of the signal.
std::vector<double> longStretch(int gap, bool endExtremum)
{
    std::vector<double> x = {-1, 1, -1, -0.9, -1, 1, -1, -0.9, -1, 1, -1};
    for (int i = 0; i < gap; ++i) x.push_back(-1.0 + (endExtremum ? 1e-9 : 2.0 / gap) * i);
    if (endExtremum) {
        x.push_back(1.0);
        x.push_back(-1.0);
    }
    return x;
}

std::vector<Shape> adversarialShapes()
{
    std::vector<Shape> shapes;
    std::vector<double> alternating(101);
    for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = (i % 2) ? 1.0 : -1.0;
    shapes.push_back({"alternating", alternating});
    std::vector<double> spike = scaled(whiteNoise(1000, 3), 1e-3);
    spike[500] = 1.0;
    shapes.push_back({"one spike in noise", spike});
    std::vector<double> edges = scaled(whiteNoise(300, 4), 1e-6);
    edges.front() = 1.0;
    edges.back() = -1.0;
    edges[1] = -1.0;  // steep lines through the first and last extrema
    edges[298] = 1.0;
    shapes.push_back({"extremes at both ends", edges});
    shapes.push_back({"long stretch closed by an extremum", longStretch(200000, true)});
    shapes.push_back({"long stretch to the end", longStretch(200000, false)});
    return shapes;
}

// Whether the decomposition with these options comes out finite, as the front
// ends decide it.
bool finiteDecomposition(const std::vector<double> &signal, int bc, int spline, int imfs,
                         int iterations)
{
    const EmdResult r = decompose(signal, bc, spline, imfs, iterations);
    EXPECT_EQ(r.status, 1);
    std::vector<const double *> columns;
    for (const auto &c : r.columns) columns.push_back(c.data());
    return decompositionIsFinite(samplesAreFinite(signal.data(), signal.size()), columns.data(),
                                 r.columnsWritten, signal.size()) == 1;
}

}  // namespace

TEST(Magnitude, AdversarialSignalsAtTheSafeMagnitudeStayFinite)
{
    for (const Shape &shape : adversarialShapes()) {
        for (double sign : {1.0, -1.0}) {
            const std::vector<double> signal = scaled(shape.samples, sign * kSafeMagnitude);
            for (int bc = 0; bc <= 2; ++bc) {
                for (int spline = 1; spline <= 3; ++spline) {
                    for (int iterations : {1, 10}) {
                        EXPECT_TRUE(finiteDecomposition(signal, bc, spline, 4, iterations))
                            << shape.what << ", sign " << sign << ", bc " << bc << ", spline "
                            << spline << ", " << iterations << " passes";
                    }
                }
            }
        }
    }
}

TEST(Magnitude, OverflowOfAFiniteSignalIsCaught)
{
    struct Case {
        const char *what;
        std::vector<double> signal;
        int bc, spline, imfs;
    };
    std::vector<double> noise = whiteNoise(1000, 9);
    noise[400] = 3e306;
    const Case cases[] = {
        {"alternating 1.5e308", {0, 1.5e308, 0, -1.5e308, 0, 1.5e308, 0}, 0, 3, 2},
        {"one outlier of 3e306 in noise", noise, 2, 2, 9},
        // Far below the largest double, yet beyond what a long stretch without
        // extrema lets through: the safe magnitude needs its margin.
        {"long stretch at 1e300", scaled(longStretch(200000, false), 1e300), 0, 1, 3},
        {"closed long stretch at 1e300", scaled(longStretch(200000, true), 1e300), 0, 3, 3},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(finiteDecomposition(c.signal, c.bc, c.spline, c.imfs, 10)) << c.what;
    }
}
