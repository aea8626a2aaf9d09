// The library's runEmd against the plain one-step-at-a-time loop of
// tests/plain/plain_loop.cpp: the same bits in every output, in the residue
// and in the envelopes a supplied workspace keeps, over many random calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <velsift/velsift.h>
#include "core/passes/passes.h"
#include "tests/plain/plain_loop.h"
#include "tests/support/signals.h"

using velsift::runEmdWithKernel;
using velsift::siftHasAvx2;

namespace {

const double kSentinel = -12345.678;

struct Rng {
    uint64_t state;
    uint64_t next() { return nextRandom(state); }
    int below(int n) { return (int)(next() % (uint64_t)n); }
    double uniform() { return (double)(next() >> 11) * 0x1.0p-53; }
};

bool sameBits(const double *a, const double *b, size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// A signal of one of several families, with unusual values sprinkled in.
std::vector<double> makeSignal(Rng &rng, int n)
{
    std::vector<double> x;
    const int family = rng.below(8);
    switch (family) {
    case 0:
        x = whiteNoise(n, rng.next());
        break;
    case 1:
        x = twoTones(n, 3.0 + 20.0 * rng.uniform(), 30.0 + 200.0 * rng.uniform());
        break;
    case 2:
        x = steppedNoise(n, rng.next());  // plateaus everywhere
        break;
    case 3: {
        // Denormal amplitudes: the envelopes underflow to and through zero.
        x = whiteNoise(n, rng.next());
        for (double &v : x) v *= 0x1.0p-1060;
        break;
    }
    case 4: {
        // Long flat runs broken by single spikes, signed zeros on the flats.
        x.assign((size_t)n, 0.0);
        for (int k = 0; k < n; ++k) {
            if (rng.below(9) == 0) x[(size_t)k] = rng.uniform() * 4.0 - 2.0;
            else if (rng.below(2) == 0) x[(size_t)k] = -0.0;
        }
        break;
    }
    case 5: {
        // Slow chirp: segments from one sample to hundreds.
        x.resize((size_t)n);
        double phase = 0.0;
        for (int k = 0; k < n; ++k) {
            phase += 0.02 + 1.5 * (double)k / (double)(n + 1);
            x[(size_t)k] = std::sin(phase) + 0.3 * std::sin(0.05 * k);
        }
        break;
    }
    case 6:
        x.assign((size_t)n, rng.uniform());  // constant
        break;
    default: {
        // Huge and tiny magnitudes mixed: overflowing envelopes.
        x = whiteNoise(n, rng.next());
        for (double &v : x) v = v * (rng.below(4) == 0 ? 1e300 : 1e-300);
        break;
    }
    }
    // Unusual values (NaN, infinities, signed zeros, denormals) in about a third of the signals.
    if (rng.below(3) == 0 && n > 0) {
        const double oddities[] = {std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   -0.0,
                                   0.0,
                                   std::numeric_limits<double>::denorm_min(),
                                   -0x1.0p-1070,
                                   std::numeric_limits<double>::max()};
        const int count = 1 + rng.below(3);
        for (int c = 0; c < count; ++c) {
            x[(size_t)rng.below(n)] = oddities[rng.below(8)];
        }
    }
    return x;
}

struct Outcome {
    int status;
    int columnsWritten;
    std::vector<double> residue;
    std::vector<double> columns;  // numIMF x n, sentinel where unwritten
};

typedef int (*EmdFunction)(int32_t, int, int, int, int, int, int, double *, int *, double **,
                           EmdWorkspace *);

template <velsift::PassesEntry kEntry>
int runWith(int32_t guard, int bc, int spline, int numIMF, int numIteration, int autoIMF, int n,
            double *signal, int *written, double **columns, EmdWorkspace *ws)
{
    return velsift::runEmdWithKernel(kEntry, guard, bc, spline, numIMF, numIteration, autoIMF, n,
                                     signal, written, columns, ws);
}

// runEmd as shipped, and each build of its passes that this processor runs:
// the scalar one (what a target without SSE2 runs) is built everywhere.
std::vector<std::pair<const char *, EmdFunction>> fastPaths()
{
    std::vector<std::pair<const char *, EmdFunction>> paths = {
        {"runEmd", runEmd},
        {"baseline", runWith<velsift::siftPassesBaseline>},
        {"scalar", runWith<velsift::siftPassesScalar>},
        {"sse2", runWith<velsift::siftPassesSse2>}};
    if (velsift::siftHasAvx2()) paths.push_back({"avx2", runWith<velsift::siftPassesAvx2>});
    if (velsift::siftHasAvx512()) paths.push_back({"avx512", runWith<velsift::siftPassesAvx512>});
    return paths;
}

template <velsift::PassesEntry kEntry>
int runPchipWith(int32_t guard, int bc, int spline, int numIMF, int numIteration, int autoIMF,
                 int n, double *signal, int *written, double **columns, EmdWorkspace *ws)
{
    return velsift::runPassesWithKernel(kEntry, guard, bc, spline, numIMF, numIteration, autoIMF,
                                        n, signal, written, columns, ws);
}

// The same builds with the kinds runSift takes beyond runEmd's: pchip.
std::vector<std::pair<const char *, EmdFunction>> pchipPaths()
{
    std::vector<std::pair<const char *, EmdFunction>> paths = {
        {"baseline", runPchipWith<velsift::siftPassesBaseline>},
        {"scalar", runPchipWith<velsift::siftPassesScalar>},
        {"sse2", runPchipWith<velsift::siftPassesSse2>}};
    if (velsift::siftHasAvx2()) paths.push_back({"avx2", runPchipWith<velsift::siftPassesAvx2>});
    if (velsift::siftHasAvx512()) {
        paths.push_back({"avx512", runPchipWith<velsift::siftPassesAvx512>});
    }
    return paths;
}

const int kPchip = 4;

Outcome call(EmdFunction f, const std::vector<double> &signal, int bc, int spline, int numIMF,
             int numIteration, int autoIMF, EmdWorkspace *ws)
{
    const int n = (int)signal.size();
    Outcome o;
    o.residue = signal;
    o.columns.assign((size_t)numIMF * (size_t)n, kSentinel);
    std::vector<double *> pointers((size_t)numIMF);
    for (int c = 0; c < numIMF; ++c) pointers[(size_t)c] = o.columns.data() + (size_t)c * n;
    o.columnsWritten = -1;
    o.status = f(VELSIFT_CALL_GUARD, bc, spline, numIMF, numIteration, autoIMF, n,
                 o.residue.data(), &o.columnsWritten, pointers.data(), ws);
    return o;
}

// Fills every array of a workspace with the same junk in both copies.
void fillWorkspaces(Rng &rng, EmdWorkspace *a, EmdWorkspace *b, int n)
{
    for (int k = 0; k < n; ++k) {
        double u = rng.uniform() - 0.5;
        double l = rng.uniform() - 0.5;
        a->upper[k] = b->upper[k] = u;
        a->lower[k] = b->lower[k] = l;
        a->work[k] = b->work[k] = rng.uniform();
    }
}

struct Tally {
    int calls = 0;
    int sifted = 0;     // calls that wrote at least one mode
    int keptEnvelope = 0;  // calls where a supplied upper or lower changed
};

// One random call on every path; with pchip set, the pchip paths instead.
void compareOne(Rng &rng, int n, Tally &tally, const std::string &label, bool pchip = false)
{
    const int bc = rng.below(3);
    const int drawnSpline = 1 + rng.below(3);
    const int spline = pchip ? kPchip : drawnSpline;
    const int numIMF = 1 + rng.below(8);
    const int numIteration = rng.below(13) == 0 ? 0 : 1 + rng.below(12);
    const int autoIMF = rng.below(2);
    const int workspaceMode = rng.below(3);  // 0 none, 1 fresh, 2 filled, reused twice
    const std::vector<double> signal = makeSignal(rng, n);
    const std::string what = label + " n=" + std::to_string(n) + " bc=" + std::to_string(bc) +
                             " spline=" + std::to_string(spline) +
                             " numIMF=" + std::to_string(numIMF) +
                             " iter=" + std::to_string(numIteration) +
                             " auto=" + std::to_string(autoIMF) +
                             " ws=" + std::to_string(workspaceMode);

    for (const auto &path : pchip ? pchipPaths() : fastPaths()) {
        const std::string where = what + " path=" + path.first;
        EmdWorkspace *wsPlain = nullptr;
        EmdWorkspace *wsFast = nullptr;
        Rng fill = rng;  // the same junk for every path
        if (workspaceMode != 0) {
            ASSERT_EQ(createWorkspace(&wsPlain, n, bc != 0), 1);
            ASSERT_EQ(createWorkspace(&wsFast, n, bc != 0), 1);
            if (workspaceMode == 2) fillWorkspaces(fill, wsPlain, wsFast, n);
        }
        const int rounds = workspaceMode == 2 ? 2 : 1;
        for (int round = 0; round < rounds; ++round) {
            std::vector<double> before;
            if (wsPlain != nullptr) before.assign(wsPlain->upper, wsPlain->upper + n);
            Outcome plain =
                call(plainRunEmd, signal, bc, spline, numIMF, numIteration, autoIMF, wsPlain);
            Outcome fast =
                call(path.second, signal, bc, spline, numIMF, numIteration, autoIMF, wsFast);
            ++tally.calls;
            // No pass at all is refused by every path, leaving everything as it was.
            ASSERT_EQ(plain.status, numIteration >= 1 ? 1 : 0) << where;
            ASSERT_EQ(fast.status, plain.status) << where;
            ASSERT_EQ(fast.columnsWritten, plain.columnsWritten) << where;
            if (plain.columnsWritten > 1) ++tally.sifted;
            ASSERT_TRUE(sameBits(fast.residue.data(), plain.residue.data(), (size_t)n)) << where;
            for (int c = 0; c < numIMF; ++c) {
                ASSERT_TRUE(sameBits(fast.columns.data() + (size_t)c * n,
                                     plain.columns.data() + (size_t)c * n, (size_t)n))
                    << where << " column " << c << " round " << round;
            }
            if (wsPlain != nullptr) {
                ASSERT_TRUE(sameBits(wsFast->upper, wsPlain->upper, (size_t)n)) << where << " upper";
                ASSERT_TRUE(sameBits(wsFast->lower, wsPlain->lower, (size_t)n)) << where << " lower";
                if (!sameBits(before.data(), wsPlain->upper, (size_t)n)) ++tally.keptEnvelope;
            }
        }
        freeWorkspace(wsPlain);
        freeWorkspace(wsFast);
    }
    rng.next();
}

TEST(SiftPaths, SmallSignalsMatchThePlainLoop)
{
    Rng rng{0x51F7ULL};
    Tally tally;
    for (int seed = 0; seed < 2500; ++seed) {
        const int n = 1 + rng.below(400);
        compareOne(rng, n, tally, "seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
    // The comparison is only worth something if most calls really sifted.
    EXPECT_GT(tally.sifted, tally.calls / 2);
    EXPECT_GT(tally.keptEnvelope, 100);
}

TEST(SiftPaths, LargerSignalsMatchThePlainLoop)
{
    Rng rng{0xB16ULL};
    Tally tally;
    const int lengths[] = {511, 512, 513, 1023, 1024, 1025, 1500, 4095, 4096, 4097, 4099, 8193, 20000, 70001};
    for (int n : lengths) {
        for (int repeat = 0; repeat < 6; ++repeat) {
            compareOne(rng, n, tally, "repeat " + std::to_string(repeat));
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.sifted, tally.calls / 2);
}

// Every end condition and spline kind on white noise, with the options the
// benchmarks use, so the common paths are covered whatever the random draws.
TEST(SiftPaths, EveryKindOnNoiseMatchesThePlainLoop)
{
    const std::vector<double> x = whiteNoise(9000, 77);
    for (int bc = 0; bc <= 2; ++bc) {
        for (int spline = 1; spline <= 3; ++spline) {
            Outcome plain = call(plainRunEmd, x, bc, spline, 9, 10, 1, nullptr);
            ASSERT_EQ(plain.columnsWritten, 9) << bc << spline;
            for (const auto &path : fastPaths()) {
                Outcome fast = call(path.second, x, bc, spline, 9, 10, 1, nullptr);
                ASSERT_EQ(fast.columnsWritten, plain.columnsWritten);
                EXPECT_TRUE(
                    sameBits(fast.columns.data(), plain.columns.data(), fast.columns.size()))
                    << bc << " " << spline << " " << path.first;
                EXPECT_TRUE(sameBits(fast.residue.data(), plain.residue.data(), x.size()))
                    << bc << " " << spline << " " << path.first;
            }
        }
    }
}

// Slow waves, whose extrema lie hundreds of samples apart from the first pass
// on, so that the envelopes are evaluated inside the mean update. One wave
// has a maximum on the first sample of the second block; one has an infinite
// sample, whose knot makes every segment polynomial of its envelope NaN, so
// that a knot sample only keeps its value if it is taken from the knot.
TEST(SiftPaths, SlowWavesMatchThePlainLoop)
{
    const int n = 3 * 4096 + 17;
    const double pi = 3.141592653589793;
    const int periods[] = {300, 777, 2900};
    for (int period : periods) {
        for (int variant = 0; variant < 3; ++variant) {
            std::vector<double> x((size_t)n);
            for (int k = 0; k < n; ++k) {
                const double phase = 2.0 * pi * (double)(k - 4096) / (double)period;
                x[(size_t)k] = std::cos(phase) + 0.25 * std::sin(0.37 * phase);
            }
            if (variant == 1) x[(size_t)(n / 2)] = std::numeric_limits<double>::infinity();
            if (variant == 2) x[(size_t)(n / 3)] = -std::numeric_limits<double>::infinity();
            for (int bc = 0; bc <= 2; ++bc) {
                for (int spline = 1; spline <= 3; ++spline) {
                    const std::string what = "period " + std::to_string(period) + " variant " +
                                             std::to_string(variant) + " bc " +
                                             std::to_string(bc) + " spline " +
                                             std::to_string(spline);
                    Outcome plain = call(plainRunEmd, x, bc, spline, 4, 10, 0, nullptr);
                    ASSERT_EQ(plain.status, 1) << what;
                    for (const auto &path : fastPaths()) {
                        Outcome fast = call(path.second, x, bc, spline, 4, 10, 0, nullptr);
                        ASSERT_EQ(fast.columnsWritten, plain.columnsWritten) << what;
                        EXPECT_TRUE(sameBits(fast.columns.data(), plain.columns.data(),
                                             fast.columns.size()))
                            << what << " " << path.first;
                        EXPECT_TRUE(sameBits(fast.residue.data(), plain.residue.data(), x.size()))
                            << what << " " << path.first;
                    }
                }
            }
        }
    }
}

// A maximum or minimum at every second sample of a signal of odd length,
// with end knots: the next pass's natural systems have as many rows as the
// envelope arrays that would keep their coefficients can hold, and one more.
TEST(SiftPaths, AlternatingSignalsOfOddLengthMatchThePlainLoop)
{
    for (int n : {9, 4097, 8193}) {
        std::vector<double> x((size_t)n);
        for (int k = 0; k < n; ++k) {
            x[(size_t)k] = (k % 2 == 0 ? -1.0 : 1.0) * (1.0 + 0.1 * std::sin(0.01 * k));
        }
        for (int bc = 0; bc <= 2; ++bc) {
            for (int spline = 1; spline <= 3; ++spline) {
                Outcome plain = call(plainRunEmd, x, bc, spline, 2, 4, 0, nullptr);
                ASSERT_EQ(plain.columnsWritten, 2) << n << " " << bc << " " << spline;
                for (const auto &path : fastPaths()) {
                    Outcome fast = call(path.second, x, bc, spline, 2, 4, 0, nullptr);
                    EXPECT_TRUE(sameBits(fast.columns.data(), plain.columns.data(),
                                         fast.columns.size()))
                        << n << " " << bc << " " << spline << " " << path.first;
                }
            }
        }
    }
}

// Noise and then a ramp over the last two blocks: the knots of a pass are all
// found blocks before its end, and the last rows of each system wait for the
// end knots of the scan, or for nothing.
TEST(SiftPaths, SignalsEndingWithoutExtremaMatchThePlainLoop)
{
    const int n = 3 * 4096 + 100;
    std::vector<double> x = whiteNoise(n, 5);
    for (int k = 4096 + 50; k < n; ++k) x[(size_t)k] = 1e-3 * (double)k;
    for (int bc = 0; bc <= 2; ++bc) {
        for (int spline = 1; spline <= 3; ++spline) {
            Outcome plain = call(plainRunEmd, x, bc, spline, 3, 6, 0, nullptr);
            for (const auto &path : fastPaths()) {
                Outcome fast = call(path.second, x, bc, spline, 3, 6, 0, nullptr);
                ASSERT_EQ(fast.columnsWritten, plain.columnsWritten) << bc << " " << spline;
                EXPECT_TRUE(
                    sameBits(fast.columns.data(), plain.columns.data(), fast.columns.size()))
                    << bc << " " << spline << " " << path.first;
            }
        }
    }
}

// A slow wave with a maximum and a minimum side by side near its end, at
// every distance from the end: the stretch between them is one sample long,
// and the vectors that finish a stretch reach up to a few samples past it,
// so this finds any of them that would run past the end of the signal (under
// the address sanitizer) or write a sample they should have left alone.
TEST(SiftPaths, ShortStretchesNearTheEndMatchThePlainLoop)
{
    const int n = 2000;
    const double pi = 3.141592653589793;
    for (int at = n - 20; at <= n - 3; ++at) {
        std::vector<double> x((size_t)n);
        for (int k = 0; k < n; ++k) {
            x[(size_t)k] = std::cos(2.0 * pi * (double)k / 400.0);
        }
        x[(size_t)at] += 0.5;
        x[(size_t)at + 1] -= 0.5;
        for (int bc = 0; bc <= 2; ++bc) {
            Outcome plain = call(plainRunEmd, x, bc, 3, 3, 2, 0, nullptr);
            ASSERT_EQ(plain.status, 1);
            for (const auto &path : fastPaths()) {
                Outcome fast = call(path.second, x, bc, 3, 3, 2, 0, nullptr);
                EXPECT_TRUE(sameBits(fast.columns.data(), plain.columns.data(), fast.columns.size()))
                    << "at " << at << " bc " << bc << " " << path.first;
                EXPECT_TRUE(sameBits(fast.residue.data(), plain.residue.data(), x.size()))
                    << "at " << at << " bc " << bc << " " << path.first;
            }
        }
    }
}

// A fast wave on a slope: the first mode's knots lie close together, and the
// slope it leaves has so few extrema that the next mode stops before its
// first pass. The workspace must then keep the first mode's last envelopes,
// redrawn from its knots and second derivatives: its passes drew through
// block scratch and left the rows of their systems in those arrays.
TEST(SiftPaths, ModesStoppingAfterADenseModeKeepItsEnvelopes)
{
    const int n = 2 * 4096 + 300;
    const double pi = 3.141592653589793;
    std::vector<double> x((size_t)n);
    for (int k = 0; k < n; ++k) {
        x[(size_t)k] = 0.01 * (double)k + std::sin(2.0 * pi * (double)k / 9.0);
    }
    int stopped = 0;
    for (int bc = 0; bc <= 2; ++bc) {
        for (int spline = 1; spline <= 3; ++spline) {
            const std::string what = "bc " + std::to_string(bc) + " spline " + std::to_string(spline);
            EmdWorkspace *wsPlain = nullptr;
            ASSERT_EQ(createWorkspace(&wsPlain, n, bc != 0), 1);
            Outcome plain = call(plainRunEmd, x, bc, spline, 6, 10, 1, wsPlain);
            ASSERT_EQ(plain.status, 1) << what;
            if (plain.columnsWritten < 6) ++stopped;
            for (const auto &path : fastPaths()) {
                EmdWorkspace *wsFast = nullptr;
                ASSERT_EQ(createWorkspace(&wsFast, n, bc != 0), 1);
                Outcome fast = call(path.second, x, bc, spline, 6, 10, 1, wsFast);
                EXPECT_EQ(fast.columnsWritten, plain.columnsWritten) << what;
                EXPECT_TRUE(sameBits(fast.columns.data(), plain.columns.data(), fast.columns.size()))
                    << what << " " << path.first;
                EXPECT_TRUE(sameBits(wsFast->upper, wsPlain->upper, (size_t)n)) << what << " " << path.first;
                EXPECT_TRUE(sameBits(wsFast->lower, wsPlain->lower, (size_t)n)) << what << " " << path.first;
                freeWorkspace(wsFast);
            }
            freeWorkspace(wsPlain);
        }
    }
    EXPECT_GE(stopped, 6);
}

// The plain loop itself, on a case worked out by hand: maxima at 1 and 5 draw
// a line, the single minimum draws nothing and the fresh lower envelope is 0.
TEST(SiftPaths, PlainLoopGivesTheHandWorkedPass)
{
    const std::vector<double> x = {0, 3, 1, 4, 5, 6, 5, 4, 3};
    Outcome o = call(plainRunEmd, x, 0, 3, 2, 1, 0, nullptr);
    ASSERT_EQ(o.status, 1);
    ASSERT_EQ(o.columnsWritten, 2);
    for (int k = 0; k < 9; ++k) {
        double upper = (double)(k - 1) * ((6.0 - 3.0) / 4.0) + 3.0;
        EXPECT_EQ(o.columns[(size_t)k], x[(size_t)k] - (0.0 + upper) * 0.5) << k;
    }
}

}  // namespace

namespace {

// The pchip envelopes through every build: random calls of every length up
// to a few hundred, block-sized lengths, slow waves (their envelopes drawn
// inside the mean update), noise and alternating samples.
TEST(SiftPaths, PchipMatchesThePlainLoop)
{
    Rng rng{0x9C41ULL};
    Tally tally;
    for (int seed = 0; seed < 1500; ++seed) {
        compareOne(rng, 1 + rng.below(400), tally, "seed " + std::to_string(seed), true);
        if (HasFatalFailure()) return;
    }
    for (int n : {4095, 4097, 8193, 20000}) {
        compareOne(rng, n, tally, "long", true);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(tally.sifted, tally.calls / 2);
    EXPECT_GT(tally.keptEnvelope, 50);

    const double pi = 3.141592653589793;
    const int n = 3 * 4096 + 17;
    std::vector<std::vector<double>> signals = {whiteNoise(9000, 77)};
    for (int period : {300, 2900}) {
        std::vector<double> x((size_t)n);
        for (int k = 0; k < n; ++k) {
            const double phase = 2.0 * pi * (double)(k - 4096) / (double)period;
            x[(size_t)k] = std::cos(phase) + 0.25 * std::sin(0.37 * phase);
        }
        signals.push_back(x);
    }
    std::vector<double> alternating(4097);
    for (int k = 0; k < 4097; ++k) {
        alternating[(size_t)k] = (k % 2 == 0 ? -1.0 : 1.0) * (1.0 + 0.1 * std::sin(0.01 * k));
    }
    signals.push_back(alternating);
    for (size_t s = 0; s < signals.size(); ++s) {
        for (int bc = 0; bc <= 2; ++bc) {
            Outcome plain = call(plainRunEmd, signals[s], bc, kPchip, 6, 10, 1, nullptr);
            ASSERT_EQ(plain.status, 1);
            ASSERT_GT(plain.columnsWritten, 1);
            for (const auto &path : pchipPaths()) {
                Outcome fast = call(path.second, signals[s], bc, kPchip, 6, 10, 1, nullptr);
                ASSERT_EQ(fast.columnsWritten, plain.columnsWritten);
                EXPECT_TRUE(
                    sameBits(fast.columns.data(), plain.columns.data(), fast.columns.size()))
                    << "signal " << s << " bc " << bc << " " << path.first;
                EXPECT_TRUE(sameBits(fast.residue.data(), plain.residue.data(), fast.residue.size()))
                    << "signal " << s << " bc " << bc << " " << path.first;
            }
        }
    }
}

// Whether the kernel reports each of `names` among this processor's flags:
// it leaves out a feature whose register state it does not save.
bool cpuinfoHasAll(const std::vector<std::string> &names)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 5, "flags") != 0) continue;
        std::istringstream words(line);
        std::set<std::string> flags;
        for (std::string w; words >> w;) flags.insert(w);
        for (const std::string &name : names) {
            if (flags.count(name) == 0) return false;
        }
        return true;
    }
    return false;
}

// runEmd runs the widest build that this processor and its system run; the
// AVX-512 one where the kernel reports AVX-512F, DQ and VL.
TEST(SiftPaths, DispatchTakesTheWidestBuildThisMachineRuns)
{
#if defined(VELSIFT_WITH_AVX512) && defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(velsift::siftHasAvx512() == 1, cpuinfoHasAll({"avx512f", "avx512dq", "avx512vl"}));
#endif
    const velsift::PassesEntry chosen = velsift::siftChosenPasses();
    if (velsift::siftHasAvx512()) {
        EXPECT_EQ(chosen, &velsift::siftPassesAvx512);
    } else if (velsift::siftHasAvx2()) {
        EXPECT_EQ(chosen, &velsift::siftPassesAvx2);
    } else {
        EXPECT_EQ(chosen, &velsift::siftPassesBaseline);
    }
    if (!velsift::siftHasAvx512()) {
        GTEST_SKIP() << "no AVX-512 build or no AVX-512F, DQ and VL here: "
                        "the AVX-512 passes were not compared with the others";
    }
}

// runEmd and its builds keep refusing the kind only runSift offers.
TEST(SiftPaths, RunEmdRefusesPchip)
{
    const std::vector<double> x = whiteNoise(64, 3);
    for (const auto &path : fastPaths()) {
        Outcome o = call(path.second, x, 2, kPchip, 3, 4, 0, nullptr);
        EXPECT_EQ(o.status, 0) << path.first;
        EXPECT_EQ(o.columnsWritten, -1) << path.first;
        EXPECT_TRUE(sameBits(o.residue.data(), x.data(), x.size())) << path.first;
    }
}

}  // namespace
