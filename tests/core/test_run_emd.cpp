#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/spline/velsift_spline.h"
#include "tests/support/bits.h"
#include "tests/support/emd_call.h"
#include "tests/support/extrema_fixture.h"
#include "tests/support/signals.h"

namespace {

std::vector<double> ramp(int n)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) x[(size_t)i] = 0.5 * i - 3.0;
    return x;
}

}  // namespace

TEST(RunEmd, ColumnsAddUpToTheSignalForEveryOption)
{
    const std::vector<double> x = twoTones(300);
    for (int bc = 0; bc <= 2; ++bc) {
        for (int type = 1; type <= 3; ++type) {
            EmdResult r = decompose(x, bc, type, 6, 8);
            ASSERT_EQ(r.status, 1);
            ASSERT_GE(r.columnsWritten, 2) << bc << type;
            for (size_t k = 0; k < x.size(); ++k) {
                double sum = 0.0;
                for (int c = 0; c < r.columnsWritten; ++c) sum += r.columns[(size_t)c][k];
                EXPECT_NEAR(sum, x[k], 1e-9) << "bc " << bc << " spline " << type << " sample " << k;
            }
            EXPECT_TRUE(sameBits(r.residue, r.columns[(size_t)r.columnsWritten - 1]));
        }
    }
}

TEST(RunEmd, OneColumnIsTheSignalUnchanged)
{
    const std::vector<double> x = whiteNoise(50, 3);
    EmdResult r = decompose(x, 2, 2, 1, 10);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.columnsWritten, 1);
    EXPECT_TRUE(sameBits(r.columns[0], x));
    EXPECT_TRUE(sameBits(r.residue, x));
}

TEST(RunEmd, EarlyStopThresholdsPerEndCondition)
{
    // Interior extrema, maxima and minima together, that the residue has at the
    // first pass; the decomposition stops at IMF 0 when they are at most 2
    // (no end knots) or at most 1 (mirror, and linear extrapolation with an
    // automatic count).
    struct Case {
        int bc, autoIMF;
        std::vector<double> x;
        int columnsWritten;
    };
    const std::vector<double> line = ramp(20);
    const std::vector<double> onePeak = {0, 1, 2, 3, 2, 1, 0};
    const std::vector<double> twoExtrema = {0, 2, 1, 1.5, 2, 3, 4};
    const std::vector<double> threeExtrema = {0, 2, 1, 3, 2.5, 2.4, 2.3};
    const std::vector<Case> cases = {
        {0, 0, line, 1}, {0, 0, twoExtrema, 1}, {0, 1, twoExtrema, 1},
        {2, 0, line, 1}, {2, 0, onePeak, 1},    {1, 1, line, 1}, {1, 1, onePeak, 1},
        // Above the threshold the first IMF is extracted.
        {2, 0, twoExtrema, 2}, {1, 1, twoExtrema, 2}, {0, 0, threeExtrema, 2},
    };
    for (const Case &c : cases) {
        EmdResult r = decompose(c.x, c.bc, 3, 4, 1, c.autoIMF);
        ASSERT_EQ(r.status, 1);
        EXPECT_LE(r.columnsWritten, 4);
        EXPECT_GE(r.columnsWritten, c.columnsWritten) << "bc " << c.bc;
        if (c.columnsWritten == 1) {
            EXPECT_EQ(r.columnsWritten, 1) << "bc " << c.bc << " auto " << c.autoIMF;
            EXPECT_TRUE(sameBits(r.columns[0], c.x));
            for (int col = 1; col < 4; ++col)
                for (double v : r.columns[(size_t)col]) EXPECT_EQ(v, kUnwritten);
        }
    }
}

TEST(RunEmd, LinearExtrapolationWithAGivenCountNeverStopsEarly)
{
    EmdResult r = decompose(ramp(20), 1, 3, 5, 3, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.columnsWritten, 5);
    EmdResult automatic = decompose(ramp(20), 1, 3, 5, 3, 1);
    EXPECT_EQ(automatic.columnsWritten, 1);
}

TEST(RunEmd, EarlyStopAtALaterImfLeavesTheRestUntouched)
{
    EmdResult r = decompose(twoTones(200, 5.0, 40.0), 0, 3, 12, 10);
    ASSERT_EQ(r.status, 1);
    ASSERT_GT(r.columnsWritten, 1);
    ASSERT_LT(r.columnsWritten, 12);
    for (size_t c = (size_t)r.columnsWritten; c < 12; ++c)
        for (double v : r.columns[c]) EXPECT_EQ(v, kUnwritten);
    EXPECT_TRUE(sameBits(r.residue, r.columns[(size_t)r.columnsWritten - 1]));
}

TEST(RunEmd, ExactlyNumIterationPassesPerImf)
{
    // k passes then one more equals k + 1 passes: the IMF of numIteration k + 1
    // is the IMF of numIteration k sifted once more, and it differs from it.
    const std::vector<double> x = whiteNoise(120, 11);
    for (int bc = 0; bc <= 2; ++bc) {
        EmdResult four = decompose(x, bc, 2, 2, 4);
        EmdResult five = decompose(x, bc, 2, 2, 5);
        EmdResult onceMore = decompose(four.columns[0], bc, 2, 2, 1, 0);
        // Not equal in general: the envelope arrays carry the previous pass
        // only where a set has fewer than two knots, which noise never has.
        EXPECT_TRUE(sameBits(onceMore.columns[0], five.columns[0])) << bc;
        EXPECT_FALSE(sameBits(four.columns[0], five.columns[0])) << bc;
    }
}

TEST(RunEmd, EnvelopeKeptWhenASetHasTooFewKnots)
{
    // Maxima at 1 and 5, one minimum at 2: in a fresh workspace the first pass
    // keeps the zeros of `lower` and subtracts half of the upper envelope alone.
    const std::vector<double> x = {0, 3, 1, 4, 5, 6, 5, 4, 3};
    EmdResult r = decompose(x, 0, 3, 2, 1);
    ASSERT_EQ(r.status, 1);
    ASSERT_EQ(r.columnsWritten, 2);
    for (int k = 0; k < (int)x.size(); ++k) {
        double upper = (double)(k - 1) * ((6.0 - 3.0) / 4.0) + 3.0;
        EXPECT_EQ(r.columns[0][(size_t)k], x[(size_t)k] - (0.0 + upper) * 0.5) << k;
    }
    // Whatever a supplied workspace's lower held, the pass reads a fresh one's zeros.
    EmdWorkspace *ws = nullptr;
    ASSERT_EQ(createWorkspace(&ws, 9, 0), 1);
    for (int k = 0; k < 9; ++k) ws->lower[k] = 1.0;
    EmdResult supplied = decompose(x, 0, 3, 2, 1, 0, ws);
    for (int k = 0; k < 9; ++k) {
        double upper = (double)(k - 1) * ((6.0 - 3.0) / 4.0) + 3.0;
        EXPECT_EQ(supplied.columns[0][(size_t)k], x[(size_t)k] - (0.0 + upper) * 0.5) << k;
    }
    freeWorkspace(ws);
}

// What a workspace held when the call began: NaN, garbage, or what the call
// before left, which for the calls before each case is another signal's.
void poison(EmdWorkspace *ws, int kind, uint64_t &state)
{
    const int n = ws->signalLength;
    const int slots = ws->maxima->count;
    auto junk = [&]() {
        return kind == 0 ? std::nan("") : ((double)(nextRandom(state) >> 11) - 4e15) * 1e290;
    };
    for (double *a : {ws->work, ws->upper, ws->lower}) {
        for (int k = 0; k < n; ++k) a[k] = junk();
    }
    for (ExtremaSet *set : {ws->maxima, ws->minima}) {
        for (int k = 0; k < slots; ++k) {
            set->positions[k] = (int)(nextRandom(state) % (uint64_t)n);
            set->values[k] = junk();
        }
    }
    for (double *a : {ws->spline->rhs, ws->spline->sub, ws->spline->diag, ws->spline->super,
                      ws->spline->m}) {
        for (int k = 0; k < slots; ++k) a[k] = junk();
    }
}

TEST(RunEmd, ResultDoesNotDependOnWhatTheWorkspaceHeld)
{
    const std::vector<std::vector<double>> signals = {
        {0, 3, 1, 4, 5, 6, 5, 4, 3},              // one minimum
        {0, 1, 2, 3, 2.5, 2, 1, 0, -1},           // one maximum, no minimum
        {4, 4, 4, 4, 4, 4, 4, 4, 4},              // no extremum
        {1, 0, 1, 0, 1, 0, 1, 0, 1},
        {2, 0, 1, 5, 1, 0, 2, 3, 0.5},
    };
    int reads = 0;  // cases whose first pass reads an envelope array
    uint64_t state = 0xC0FFEEULL;
    for (int bc = 0; bc <= 2; ++bc) {
        EmdWorkspace *ws = nullptr;
        ASSERT_EQ(createWorkspace(&ws, 9, bc != 0), 1);
        for (size_t s = 0; s < signals.size(); ++s) {
            const ExtremaResult knots = extremaOf(bc, signals[s]);
            for (int spline = 1; spline <= 3; ++spline) {
                for (int numIMF : {2, 4}) {
                    for (int passes : {1, 3}) {
                        for (int autoIMF : {0, 1}) {
                            const EmdResult fresh = decompose(signals[s], bc, spline, numIMF, passes, autoIMF);
                            const int threshold = bc == 1 ? 5 : bc == 2 ? 3 : 2;
                            const bool stops = !(bc == 1 && autoIMF == 0) &&
                                               knots.maxima.size() + knots.minima.size() <= (size_t)threshold;
                            if (!stops && (knots.maxima.size() < 2 || knots.minima.size() < 2)) ++reads;
                            for (int kind = 0; kind <= 2; ++kind) {
                                if (kind < 2) {
                                    poison(ws, kind, state);
                                } else {
                                    decompose(whiteNoise(9, state), bc, spline, 3, 2, 0, ws);
                                }
                                const EmdResult got = decompose(signals[s], bc, spline, numIMF, passes, autoIMF, ws);
                                const std::string what = "signal " + std::to_string(s) + " bc " + std::to_string(bc) +
                                                         " spline " + std::to_string(spline) + " numIMF " +
                                                         std::to_string(numIMF) + " passes " + std::to_string(passes) +
                                                         " auto " + std::to_string(autoIMF) + " held " +
                                                         (kind == 0 ? "NaN" : kind == 1 ? "garbage" : "a call's");
                                ASSERT_EQ(got.status, 1) << what;
                                EXPECT_EQ(got.columnsWritten, fresh.columnsWritten) << what;
                                EXPECT_TRUE(sameBits(got.residue, fresh.residue)) << what;
                                for (int c = 0; c < numIMF; ++c) {
                                    EXPECT_TRUE(sameBits(got.columns[(size_t)c], fresh.columns[(size_t)c]))
                                        << what << " column " << c;
                                }
                            }
                        }
                    }
                }
            }
        }
        freeWorkspace(ws);
    }
    // The comparison is worth something only where the arrays are read.
    EXPECT_GE(reads, 20);
}

TEST(RunEmd, RefusedCallsChangeNothing)
{
    const std::vector<double> x = whiteNoise(30, 5);
    struct Case {
        const char *name;
        int guard, bc, type, numIMF, passes, n;
    };
    const std::vector<Case> cases = {
        {"wrong guard", VELSIFT_CALL_GUARD + 1, 0, 3, 3, 10, 30},
        {"bc out of range", VELSIFT_CALL_GUARD, 3, 3, 3, 10, 30},
        {"spline out of range", VELSIFT_CALL_GUARD, 0, 0, 3, 10, 30},
        {"no column", VELSIFT_CALL_GUARD, 0, 3, 0, 10, 30},
        {"no sample", VELSIFT_CALL_GUARD, 0, 3, 3, 10, 0},
        {"no pass", VELSIFT_CALL_GUARD, 2, 2, 3, 0, 30},
        {"negative passes", VELSIFT_CALL_GUARD, 0, 3, 3, -4, 30},
        {"fewest passes", VELSIFT_CALL_GUARD, 1, 1, 3, INT_MIN, 30},
    };
    for (const Case &c : cases) {
        std::vector<double> signal = x;
        std::vector<double> column(30, kUnwritten);
        double *columns[3] = {column.data(), column.data(), column.data()};
        int written = -5;
        int status = runEmd(c.guard, c.bc, c.type, c.numIMF, c.passes, 0, c.n, signal.data(),
                            &written, columns, nullptr);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(written, -5) << c.name;
        EXPECT_TRUE(sameBits(signal, x)) << c.name;
        for (double v : column) EXPECT_EQ(v, kUnwritten) << c.name;
    }
}

TEST(RunEmd, LengthsBeyondTheIntPositionsAreRefused)
{
    EXPECT_EQ(maxSignalLength(0), 2147483647);
    EXPECT_EQ(maxSignalLength(1), 2147483645);
    EXPECT_EQ(maxSignalLength(2), 1073741825);  // 2N - 3 = 2^31 - 1
    EXPECT_EQ(maxSignalLength(3), 0);
    double sample = 1.0, out = kUnwritten;
    double *columns[1] = {&out};
    int written = -5;
    // Refused before anything is read or allocated.
    EXPECT_EQ(runEmd(VELSIFT_CALL_GUARD, 2, 3, 1, 1, 0, 1073741826, &sample, &written, columns, nullptr), 0);
    EXPECT_EQ(runEmd(VELSIFT_CALL_GUARD, 1, 3, 1, 1, 0, 2147483646, &sample, &written, columns, nullptr), 0);
    EXPECT_EQ(written, -5);
    EXPECT_EQ(out, kUnwritten);
}

TEST(RunEmd, OneSampleSignals)
{
    for (int bc = 0; bc <= 2; ++bc) {
        for (int autoIMF = 0; autoIMF <= 1; ++autoIMF) {
            EmdResult r = decompose({2.5}, bc, 1, 3, 4, autoIMF);
            ASSERT_EQ(r.status, 1);
            // Every IMF is zero and the residue is the sample.
            for (int c = 0; c + 1 < r.columnsWritten; ++c) EXPECT_EQ(r.columns[(size_t)c][0], 0.0);
            EXPECT_EQ(r.columns[(size_t)r.columnsWritten - 1][0], 2.5) << bc << autoIMF;
        }
    }
    // Linear extrapolation with a given count runs every pass on the two
    // coincident end knots.
    EXPECT_EQ(decompose({2.5}, 1, 3, 3, 4, 0).columnsWritten, 3);
}

TEST(RunEmd, SuppliedWorkspaceGivesTheSameBitsAndIsReusable)
{
    for (int bc = 0; bc <= 2; ++bc) {
        EmdWorkspace *ws = nullptr;
        ASSERT_EQ(createWorkspace(&ws, 256, bc != 0), 1);
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            const std::vector<double> x = whiteNoise(256, seed);
            for (int type = 1; type <= 3; ++type) {
                EmdResult own = decompose(x, bc, type, 8, 10);
                EmdResult supplied = decompose(x, bc, type, 8, 10, 0, ws);
                ASSERT_EQ(supplied.status, 1);
                EXPECT_EQ(own.columnsWritten, supplied.columnsWritten);
                for (size_t c = 0; c < 8; ++c) EXPECT_TRUE(sameBits(own.columns[c], supplied.columns[c]));
            }
        }
        freeWorkspace(ws);
    }
}

TEST(RunEmd, WorkspaceThatCannotServeTheCallIsRefused)
{
    // The passes index the workspace up to N, or N + 2 with end knots: one made
    // for a shorter signal, or without end knots for toModifyBC 1 or 2, would
    // be written past its end. Any other length is refused as well.
    struct Case {
        int madeFor, endKnots, bc, n;
        bool serves;
    };
    const std::vector<Case> cases = {
        {10, 1, 1, 40, false}, {39, 1, 2, 40, false}, {40, 0, 1, 40, false},
        {40, 0, 2, 40, false}, {41, 1, 0, 40, false}, {400, 1, 2, 40, false},
        {40, 0, 0, 40, true},  {40, 1, 0, 40, true},  {40, 2, 2, 40, true},
    };
    for (const Case &c : cases) {
        const std::vector<double> x = whiteNoise(c.n, 9);
        EmdWorkspace *ws = nullptr;
        ASSERT_EQ(createWorkspace(&ws, c.madeFor, c.endKnots), 1);
        const EmdResult r = decompose(x, c.bc, 2, 4, 6, 0, ws);
        const std::string what = "made for " + std::to_string(c.madeFor) + " with end knots " +
                                 std::to_string(c.endKnots) + ", bc " + std::to_string(c.bc);
        if (c.serves) {
            const EmdResult own = decompose(x, c.bc, 2, 4, 6);
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(r.columnsWritten, own.columnsWritten) << what;
            for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(sameBits(r.columns[k], own.columns[k])) << what;
        } else {
            EXPECT_EQ(r.status, 0) << what;
            EXPECT_EQ(r.columnsWritten, -1) << what;
            EXPECT_TRUE(sameBits(r.residue, x)) << what;
            for (const auto &column : r.columns)
                for (double v : column) ASSERT_EQ(v, kUnwritten) << what;
            // Nothing of the workspace was touched either: it is still zero.
            for (int i = 0; i < c.madeFor; ++i) ASSERT_EQ(ws->work[i], 0.0) << what;
        }
        freeWorkspace(ws);
    }
}

TEST(RunEmd, NullPointersAreRefusedWithNothingWritten)
{
    // Each case nulls one pointer; a call that used it would crash.
    const std::vector<double> x = twoTones(64);
    for (int which = 0; which < 6; ++which) {
        std::vector<double> signal = x;
        std::vector<std::vector<double>> columns(4, std::vector<double>(x.size(), kUnwritten));
        std::vector<double *> pointers;
        for (auto &c : columns) pointers.push_back(c.data());
        int written = -1;
        double *signalArg = signal.data();
        int *writtenArg = &written;
        double **columnsArg = pointers.data();
        switch (which) {
        case 0: signalArg = nullptr; break;
        case 1: writtenArg = nullptr; break;
        case 2: columnsArg = nullptr; break;
        case 3: pointers[0] = nullptr; break;
        case 4: pointers[3] = nullptr; break;  // the last, which an early stop would not reach
        default: break;                        // none: the call runs
        }
        const int status = runEmd(VELSIFT_CALL_GUARD, 2, 2, 4, 6, 0, (int)x.size(), signalArg,
                                  writtenArg, columnsArg, nullptr);
        if (which == 5) {
            EXPECT_EQ(status, VELSIFT_STATUS_OK);
            EXPECT_GE(written, 2);
            continue;
        }
        EXPECT_EQ(status, VELSIFT_STATUS_REFUSED) << "case " << which;
        EXPECT_EQ(written, -1) << "case " << which;
        EXPECT_TRUE(sameBits(signal, x)) << "case " << which;
        for (const auto &c : columns)
            for (double v : c) ASSERT_EQ(v, kUnwritten) << "case " << which;
    }
    // The named codes are the values runEmd has always returned.
    EXPECT_EQ(VELSIFT_STATUS_OK, 1);
    EXPECT_EQ(VELSIFT_STATUS_REFUSED, 0);
    EXPECT_EQ(VELSIFT_STATUS_OUT_OF_MEMORY, -1);
}
