// The ensembles against their definitions: the threaded library against the
// plain serial EEMD and CEEMDAN of plain_ensemble.cpp, bit for bit, for every
// option and thread count; the refusals; what the definitions imply; the
// generator's bits and statistics; memory as the ensemble grows.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__unix__)
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/ensemble/plain_ensemble.h"
#include "tests/support/bits.h"
#include "tests/support/emd_call.h"
#include "tests/support/signals.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces these sanitizers with macros, while Clang answers through __has_feature, which is
// tested in a nested block because a preprocessor that lacks it could not parse the call. Either
// way the macro set here compiles out the resident-memory tests at the end, whose figures would
// otherwise include the sanitizer's own memory.
#define VELSIFT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELSIFT_TEST_SANITIZED 1
#endif
#endif

namespace {

// Selects one library call together with its plain reference. The two methods share a signature on
// both sides, so a test picks the function with a conditional expression and otherwise runs the
// same code for both.
enum Method { kEemd, kCeemdan };

const char *methodName(Method m) { return m == kEemd ? "EEMD" : "CEEMDAN"; }

struct LibraryRun {
    // Neither of the values the tests compare against, 0 for a refusal and 1 for success, so a
    // status that was never assigned cannot pass for a result.
    int status = -99;
    Columns columns;
};

// One library call on columns filled with the sentinel; the signal and the
// supplied noise must come back unchanged.
LibraryRun runLibrary(Method method, const EnsembleSettings &s, const std::vector<double> &x,
                      int32_t guard = VELSIFT_CALL_GUARD, int columnCount = -1)
{
    LibraryRun run;
    // An explicit columnCount is needed where numIMF does not give the number of columns to look
    // at: with a sift record, whose own numIMF rules, and in the refusal test, where numIMF may be
    // 0 or -2. Without it, a numIMF of zero or less gives no columns at all.
    const int count = columnCount >= 0 ? columnCount : (s.numIMF > 0 ? s.numIMF : 0);
    // The sentinel makes both kinds of mistake visible: a column the library failed to fill
    // differs from the reference, and a refused call that wrote something no longer holds the
    // sentinel's bits.
    run.columns.assign((size_t)count, std::vector<double>(x.size(), kUnwritten));
    std::vector<double *> pointers;
    // These pointers lead into the buffers of run.columns, so the columns must not be resized or
    // reassigned between here and the library call.
    for (auto &c : run.columns) pointers.push_back(c.data());
    const std::vector<double> before = x;
    run.status = (method == kEemd ? runEemd : runCeemdan)(
        guard, &s, (int)x.size(), x.data(), pointers.empty() ? nullptr : pointers.data());
    EXPECT_EQ(std::memcmp(before.data(), x.data(), x.size() * sizeof(double)), 0)
        << "the signal was changed";
    return run;
}

// "" when equal to the bit, else where they first differ.
std::string firstDifference(const Columns &expected, const Columns &actual)
{
    // Shape is compared before contents, which keeps the indexing below within both sets of
    // columns. The text returned goes straight into a test failure, so an empty string has to mean
    // full equality.
    if (expected.size() != actual.size()) return "column counts differ";
    for (size_t k = 0; k < expected.size(); ++k) {
        if (expected[k].size() != actual[k].size()) return "column lengths differ";
        for (size_t n = 0; n < expected[k].size(); ++n) {
            // Comparing bit patterns is stricter than comparing values: +0.0 and -0.0 count as
            // different here although == calls them equal, and a NaN equals another NaN with the
            // same bits. The tests rely on this, since the promise is the same bits and not merely
            // close numbers.
            if (bitsOf(expected[k][n]) != bitsOf(actual[k][n])) {
                std::ostringstream o;
                // Seventeen significant digits tell any two different doubles apart, so a
                // difference in the last bit still shows as two different numbers in the message.
                o.precision(17);
                o << "column " << k << " sample " << n << ": expected " << expected[k][n] << " got "
                  << actual[k][n];
                return o.str();
            }
        }
    }
    return "";
}

// K as the MEX gateway chooses it automatically: the largest k with 2^k <= N, at least 1.
int automaticImfCount(int n)
{
    // Counts the halvings until 1 is left, which is the floor of the base-2 logarithm. For n = 200
    // the values run 100, 50, 25, 12, 6, 3, 1, so k is 7, and 128 <= 200 < 256. For n = 1 the loop
    // does not run and the last line raises 0 to 1.
    int k = 0;
    for (int v = n; v > 1; v >>= 1) ++k;
    return k < 1 ? 1 : k;
}

// One generated input with the settings to run it under. The case owns its noise, but s.noise is a
// bare pointer that stays unbound until bindNoise is called on the case in its final place; a copy
// of a bound case would still point into the original's buffer.
struct Case {
    int n = 0;
    int signalKind = 0;
    uint64_t signalSeed = 0;
    EnsembleSettings s{};
    std::vector<double> noise;  // supplied noise, member i at [i * n]
    std::vector<double> x;

    // Reads s.noise to report whether noise was supplied, so bindNoise has to come first or the
    // trace would be wrong for supplied cases. The thread count is not part of the text; the
    // assertions add it where it matters.
    std::string describe() const
    {
        std::ostringstream o;
        o << "N " << n << " signal " << signalKind << " bc " << s.toModifyBC << " spline "
          << s.typeSpline << " K " << s.numIMF << " auto " << s.autoIMF << " passes "
          << s.numIteration << " E " << s.ensembleSize << " strength " << s.noiseStrength
          << " seed " << s.seed << " pairs " << s.pairs << " supplied " << (s.noise ? 1 : 0);
        return o.str();
    }
};

// Kinds 0 to 3 are the plain shapes, and any other number gives the mixed signal: two tones scaled
// by 1000 plus noise scaled by 30. Most tests that need one busy signal ask for kind 4 directly.
std::vector<double> makeSignal(int kind, int n, uint64_t seed)
{
    std::vector<double> x;
    switch (kind) {
    case 0: return twoTones(n);
    case 1: return whiteNoise(n, seed);
    case 2: return steppedNoise(n, seed);
    // With a standard deviation of 0, noise scaled by the signal's deviation vanishes whatever the
    // strength, so members no longer differ from one another.
    case 3: return std::vector<double>((size_t)n, 1.5);  // std 0: no noise at all
    default: {
        x = twoTones(n, 5.1, 23.0);
        const std::vector<double> w = whiteNoise(n, seed);
        for (int i = 0; i < n; ++i) x[(size_t)i] = 1e3 * x[(size_t)i] + 30.0 * w[(size_t)i];
        return x;
    }
    }
}

// Settings made, as a caller would, from initEnsembleSettings.
EnsembleSettings defaults()
{
    EnsembleSettings s;
    std::memset(&s, 0x5a, sizeof s);  // every field must be set by the call
    initEnsembleSettings(&s);
    return s;
}

// Deterministic cases over every end condition and spline kind, explicit and
// automatic K, passes 1..4, E 1..6, strengths 0, 0.2 and 1.5, several seeds,
// pairs, and supplied noise; lengths from 1 to 200.
std::vector<Case> makeCases(int count, uint64_t stream)
{
    static const int lengths[] = {1, 2, 3, 4, 5, 6, 8, 13, 31, 64, 100, 127, 200};
    static const double strengths[] = {0.0, 0.2, 1.5};
    static const uint64_t seeds[] = {0, 1, 0xdeadbeefcafef00dULL, UINT64_MAX};
    std::vector<Case> cases;
    // The draws below come from one state in source order, and some branches draw more than
    // others. Adding, removing or moving a draw therefore changes the later cases of the stream as
    // well, not just the field concerned.
    uint64_t state = stream;
    for (int c = 0; c < count; ++c) {
        Case t;
        t.s = defaults();
        // Lengths repeat every 13 cases while the end condition and spline together repeat every
        // 9. The two periods share no factor, so 117 consecutive cases meet each combination of
        // length, end condition and spline exactly once; a run of 260 cases meets each at least
        // twice, a run of 60 only some of them.
        t.n = lengths[(size_t)c % (sizeof lengths / sizeof lengths[0])];
        t.signalKind = (int)(nextRandom(state) % 5);
        t.signalSeed = nextRandom(state);
        t.x = makeSignal(t.signalKind, t.n, t.signalSeed);
        t.s.toModifyBC = c % 3;
        t.s.typeSpline = 1 + (c / 3) % 3;
        // One branch draws an explicit K from 1 to 6 with autoIMF off. The other two both take K
        // from the length and differ only in autoIMF, so the same automatic K is tried with and
        // without the early stop.
        switch (nextRandom(state) % 3) {
        case 0: t.s.numIMF = 1 + (int)(nextRandom(state) % 6); t.s.autoIMF = 0; break;
        case 1: t.s.numIMF = automaticImfCount(t.n); t.s.autoIMF = 1; break;  // K given as 0
        default: t.s.numIMF = automaticImfCount(t.n); t.s.autoIMF = 0; break; // K negative
        }
        t.s.numIteration = 1 + (int)(nextRandom(state) % 4);
        t.s.ensembleSize = 1 + (int)(nextRandom(state) % 6);
        t.s.noiseStrength = strengths[nextRandom(state) % 3];
        t.s.seed = seeds[nextRandom(state) % 4];
        switch (nextRandom(state) % 4) {
        case 0: {
            // The block holds ensembleSize times n samples, so it can be made only once both
            // numbers are settled; changing either afterwards means making the noise again, as
            // RepeatedRunsGiveTheSameBits does.
            t.noise = whiteNoise(t.s.ensembleSize * t.n, nextRandom(state));
            for (double &v : t.noise) v *= 1.7;
            break;
        }
        case 1:
            t.s.pairs = 1;
            // Pairs need an even ensemble, and an odd size would be refused. Rounding up turns 1,
            // 3 and 5 into 2, 4 and 6. Supplied noise sits in a separate branch because it is
            // refused together with pairs.
            if (t.s.ensembleSize % 2) t.s.ensembleSize += 1;
            break;
        default: break;
        }
        t.s.numThreads = 1;
        cases.push_back(std::move(t));
    }
    return cases;
}

// Call this after the last change to t.noise and before describe or a run. A case without supplied
// noise gets a null pointer, which selects the generated noise.
void bindNoise(Case &t) { t.s.noise = t.noise.empty() ? nullptr : t.noise.data(); }

// Runs the serial reference once per case and holds the library to it for several thread counts,
// so a dependence on the number of threads shows as a difference from one fixed answer. The
// assertions leave this helper at the first failure, so later cases of the stream are then not
// run.
void expectMatchesPlain(Method method, int count, uint64_t stream)
{
    std::vector<Case> cases = makeCases(count, stream);
    for (Case &t : cases) {
        bindNoise(t);
        SCOPED_TRACE(t.describe());
        Columns expected;
        ASSERT_EQ((method == kEemd ? plainEemd : plainCeemdan)(t.s, t.x, expected), 1);
        for (int threads : {1, 2, 3, 0}) {
            // The thread count is changed in a copy, which leaves the case's own settings as the
            // reference saw them.
            EnsembleSettings s = t.s;
            s.numThreads = threads;
            LibraryRun run = runLibrary(method, s, t.x);
            ASSERT_EQ(run.status, 1) << methodName(method) << " threads " << threads;
            const std::string diff = firstDifference(expected, run.columns);
            ASSERT_EQ(diff, "") << methodName(method) << " threads " << threads;
        }
    }
}

}  // namespace

// The stream number differs from the CEEMDAN test's, so the two methods are tried on different
// random cases. Passing the same number would make them share one list.
TEST(EnsembleDefinitions, EemdIsThePlainEemdForEveryThreadCount) { expectMatchesPlain(kEemd, 260, 11); }

TEST(EnsembleDefinitions, CeemdanIsThePlainCeemdanForEveryThreadCount)
{
    expectMatchesPlain(kCeemdan, 260, 12);
}

// Signals at the early stop's thresholds, where the call's autoIMF decides
// whether a stage runs, and where the local means (always autoIMF 0) may stop
// while the stage test did not.
TEST(EnsembleDefinitions, CeemdanAtTheEarlyStopThresholds)
{
    std::vector<std::vector<double>> signals = {
        {0, 1, 2, 3, 4, 5, 6},            // no interior extremum
        {0, 1, 2, 3, 2, 1, 0},            // one
        {0, 2, 1, 1.5, 2, 3, 4},          // two
        {0, 2, 1, 3, 2.5, 2.4, 2.3},      // three
        {0, 2, 1, 3, 2, 4, 3, 5, 4, 6},   // eight
    };
    // A strictly rising line has no interior extremum. Steps of a half are exact in binary, so the
    // samples run from -3 to 16.5 without rounding and no accidental extremum can appear.
    std::vector<double> ramp(40);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.5 * (double)i - 3.0;
    signals.push_back(ramp);
    for (const auto &x : signals) {
        const int n = (int)x.size();
        // Four members of n samples, matching the ensembleSize of 4 set below; the two have to
        // change together, or the library would read past the block. The first four signals have
        // seven samples each and so share the same noise.
        const std::vector<double> noise = whiteNoise(4 * n, (uint64_t)n);
        for (int bc = 0; bc <= 2; ++bc)
            for (int autoIMF = 0; autoIMF <= 1; ++autoIMF)
                for (double strength : {0.0, 0.2, 1.5})
                    for (int supplied = 0; supplied <= 1; ++supplied) {
                        EnsembleSettings s = defaults();
                        s.toModifyBC = bc;
                        // Ties the spline to the other loops instead of adding a loop of its own.
                        // The sum runs from 0 to 3, giving splines 1, 2, 3 and again 1, so the
                        // three kinds are still covered.
                        s.typeSpline = 1 + (bc + autoIMF) % 3;
                        s.numIMF = 4;
                        s.numIteration = 2;
                        s.autoIMF = autoIMF;
                        s.noiseStrength = strength;
                        s.ensembleSize = 4;
                        s.noise = supplied ? noise.data() : nullptr;
                        s.numThreads = 2;
                        SCOPED_TRACE(testing::Message() << "N " << n << " bc " << bc << " auto " << autoIMF
                                                        << " strength " << strength << " supplied " << supplied);
                        for (Method method : {kEemd, kCeemdan}) {
                            Columns expected;
                            ASSERT_EQ((method == kEemd ? plainEemd : plainCeemdan)(s, x, expected), 1);
                            const LibraryRun run = runLibrary(method, s, x);
                            ASSERT_EQ(run.status, 1);
                            ASSERT_EQ(firstDifference(expected, run.columns), "") << methodName(method);
                        }
                    }
    }
}

// Supplied noise whose first residue (two passes, not-a-knot) has few strict
// interior extrema of a kind, so that at the second IMF's first pass an
// envelope may have fewer than two knots (end knots included) and the whole
// noise decomposition reuses the first IMF's: none has so few with
// extrapolated ends, and the mirror adds end knots only where both kinds
// have an extremum.
TEST(EnsembleDefinitions, CeemdanWhereANoiseResidueHasFewExtrema)
{
    // The maxima and minima are the counts expected in the residue after the noise's first IMF,
    // not in the noise samples listed here.
    struct Row { int bc; std::vector<double> noise; int maxima, minima; };
    const std::vector<Row> rows = {
        {0, {2, 3, 0, 3, 1, 4, 2, 4, 1, 4, 0, 2}, 1, 2},
        {0, {4, 2, 1, 4, 0, 3, 1, 3, 0, 4, 0, 3}, 1, 2},
        {1, {1, 0, 3, 2, 3, 1, 2, 2, 0, 2, 2, 3}, 2, 1},
        {2, {2, 3, 0, 3, 2, 3, 1, 4, 1, 2, 1, 2}, 2, 0},
        {2, {2, 4, 0, 4, 0, 4, 1, 3, 1, 3, 1, 2}, 0, 2},
    };
    // Fast swings on a slow wave: after the first stage the slow wave
    // still has extrema enough for a second one.
    const int n = 12;
    std::vector<double> x((size_t)n);
    for (int k = 0; k < n; ++k) x[(size_t)k] = ((k & 1) ? 1.0 : -1.0) + 4.0 * std::sin(1.25 * k);
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "bc " << row.bc << " maxima " << row.maxima << " minima "
                                        << row.minima);
        // The arguments after the end condition are spline 2, K = 2 and two passes, so column 1 is
        // what remains of the noise once its first IMF is taken out. The assertion on
        // columnsWritten makes sure that column is the residue before it is examined.
        const EmdResult first = decompose(row.noise, row.bc, 2, 2, 2);
        ASSERT_EQ(first.columnsWritten, 2);
        const std::vector<double> &r = first.columns[1];
        int maxima = 0, minima = 0;
        // Skips both end samples and compares strictly, so a plateau counts as neither kind.
        // Checking the counts first keeps each row honest: if the sifting ever changed, a row that
        // no longer reached the intended case would fail here instead of passing without testing
        // it.
        for (int k = 1; k + 1 < n; ++k) {
            maxima += r[(size_t)k] > r[(size_t)k - 1] && r[(size_t)k] > r[(size_t)k + 1];
            minima += r[(size_t)k] < r[(size_t)k - 1] && r[(size_t)k] < r[(size_t)k + 1];
        }
        ASSERT_EQ(maxima, row.maxima);
        ASSERT_EQ(minima, row.minima);
        EnsembleSettings s = defaults();
        s.toModifyBC = row.bc;
        s.numIMF = 4;
        s.numIteration = 2;
        // With a single member, the row's twelve samples are the whole noise block, and nothing
        // from another member can mask how this one decomposition is handled.
        s.ensembleSize = 1;
        s.noiseStrength = 0.5;
        s.noise = row.noise.data();
        Columns expected;
        ASSERT_EQ(plainCeemdan(s, x, expected), 1);
        const LibraryRun run = runLibrary(kCeemdan, s, x);
        ASSERT_EQ(run.status, 1);
        EXPECT_EQ(firstDifference(expected, run.columns), "");
    }
}

// More members than threads, and more threads than members: the member sums
// are taken in member order however the members are shared out. At N = 2600
// the sums are split into chunks that take members in batches.
TEST(EnsembleDefinitions, MembersAreSummedInMemberOrderForAnySharing)
{
    // The sizes lie on both sides of the thread counts below: 40 members are shared among at most
    // 16 requested threads, while 2 or 3 members leave most of 16 without one. Floating-point
    // addition is not associative, so summing members in order of completion would change the
    // bits.
    struct Shape { int n, E, pairs, supplied; };
    const std::vector<Shape> shapes = {{64, 23, 0, 0}, {90, 40, 1, 0}, {33, 17, 0, 1}, {50, 2, 0, 0}, {7, 3, 0, 1},
                                       {2600, 30, 0, 0}};
    for (const Shape &h : shapes) {
        const std::vector<double> x = makeSignal(4, h.n, (uint64_t)h.E);
        const std::vector<double> noise = whiteNoise(h.E * h.n, 4);
        EnsembleSettings s = defaults();
        s.numIMF = 5;
        s.numIteration = 2;
        s.ensembleSize = h.E;
        s.noiseStrength = 0.4;
        s.seed = 9;
        s.pairs = h.pairs;
        s.noise = h.supplied ? noise.data() : nullptr;
        SCOPED_TRACE(testing::Message() << "N " << h.n << " E " << h.E);
        for (Method method : {kEemd, kCeemdan}) {
            Columns expected;
            ASSERT_EQ((method == kEemd ? plainEemd : plainCeemdan)(s, x, expected), 1);
            for (int threads : {1, 4, 7, 16, 0}) {
                // Changing s in place is harmless here. The reference for this method has already
                // been computed, and the next method's reference runs on one thread whatever this
                // field says.
                s.numThreads = threads;
                const LibraryRun run = runLibrary(method, s, x);
                ASSERT_EQ(run.status, 1);
                ASSERT_EQ(firstDifference(expected, run.columns), "") << methodName(method) << " threads " << threads;
            }
        }
    }
}

// Columns of 2^20 samples and more are sifted one mode a kernel call with
// a pool of three buffers a worker: the bits of every other length's path.
TEST(EnsembleDefinitions, EemdOfLongColumnsIsThePlainEemd)
{
    // The shortest length that takes this path. A column of 2^20 doubles is 8 MiB, so each result
    // of five columns takes 40 MiB, and the reference and the library's result are held side by
    // side.
    const int n = 1 << 20;
    const std::vector<double> x = makeSignal(4, n, 3);
    EnsembleSettings s = defaults();
    s.numIMF = 5;
    s.numIteration = 1;
    s.ensembleSize = 4;
    s.seed = 5;
    Columns expected;
    ASSERT_EQ(plainEemd(s, x, expected), 1);
    for (int threads : {1, 3}) {
        s.numThreads = threads;
        const LibraryRun run = runLibrary(kEemd, s, x);
        ASSERT_EQ(run.status, 1);
        ASSERT_EQ(firstDifference(expected, run.columns), "") << "threads " << threads;
    }
}

// A record of the fixed rule with both decomposition-level rules off is
// runEmd's members: the bits without a record, whatever the settings' own
// decomposition fields say (they are not read) and whether it measures.
TEST(EnsembleDefinitions, AFixedRuleRecordGivesTheBitsWithoutOne)
{
    std::vector<Case> cases = makeCases(60, 15);
    for (Case &t : cases) {
        bindNoise(t);
        SCOPED_TRACE(t.describe());
        // The record takes over the decomposition fields of the case, so the reference can be
        // computed from t.s without a record. Turning off both decomposition-level rules is part
        // of the premise: either one could end a member earlier than runEmd would.
        SiftSettings record;
        initSiftSettings(&record);
        record.toModifyBC = t.s.toModifyBC;
        record.typeSpline = t.s.typeSpline;
        record.numIMF = t.s.numIMF;
        record.autoIMF = t.s.autoIMF;
        record.stopRule = VELSIFT_STOP_FIXED;
        record.numIteration = t.s.numIteration;
        record.maxNumExtrema = -1;
        record.maxEnergyRatio = 0.0;
        // The lowest bit of the case's seed switches measuring on for some cases and off for
        // others; the bits expected are the same in both.
        record.measureModes = (int)(t.signalSeed & 1);
        EnsembleSettings s = t.s;
        s.sift = &record;
        // From here the settings' own decomposition fields are given valid but misleading values.
        // The end condition and spline move to the next of their three values, so they always
        // differ from the record's; spline 3 becomes 1 + 3 % 3 = 1. Valid values matter, because a
        // refusal would hide whether the fields are used.
        s.toModifyBC = (t.s.toModifyBC + 1) % 3;
        s.typeSpline = 1 + t.s.typeSpline % 3;
        s.numIMF = 1;
        s.numIteration = t.s.numIteration + 3;
        s.autoIMF = 1 - t.s.autoIMF;
        for (Method method : {kEemd, kCeemdan}) {
            Columns expected;
            ASSERT_EQ((method == kEemd ? plainEemd : plainCeemdan)(t.s, t.x, expected), 1);
            for (int threads : {1, 3}) {
                s.numThreads = threads;
                // The column count has to come from the record. The settings say numIMF 1, which
                // would give runLibrary a single column while the record calls for record.numIMF
                // of them.
                const LibraryRun run = runLibrary(method, s, t.x, VELSIFT_CALL_GUARD, record.numIMF);
                ASSERT_EQ(run.status, 1) << methodName(method) << " threads " << threads;
                ASSERT_EQ(firstDifference(expected, run.columns), "") << methodName(method) << " threads " << threads;
            }
        }
    }
}

// Members under the stop rules and the decomposition-level rules are the
// plain loop over runSift, whose members may end at different IMF counts.
TEST(EnsembleDefinitions, StopRuleMembersAreThePlainLoopOverRunSift)
{
    // The setter is a plain function pointer, so the lambdas below must not capture anything; each
    // one works only on the record it is handed.
    struct Rule { const char *what; void (*set)(SiftSettings &); };
    const std::vector<Rule> rules = {
        {"cauchy", [](SiftSettings &r) { r.stopRule = VELSIFT_STOP_CAUCHY; r.tolerance = 0.2; r.maxPasses = 40; }},
        {"cauchy 0.05, 20 dB", [](SiftSettings &r) { r.stopRule = VELSIFT_STOP_CAUCHY; r.tolerance = 0.05;
                                                     r.maxEnergyRatio = 20.0; }},
        {"snumber 3, 2 extrema", [](SiftSettings &r) { r.stopRule = VELSIFT_STOP_SNUMBER; r.sNumber = 3;
                                                       r.maxPasses = 30; r.maxNumExtrema = 2; }},
        {"threshold", [](SiftSettings &r) { r.stopRule = VELSIFT_STOP_THRESHOLD; r.maxPasses = 25; }},
        {"fixed 3, 4 extrema", [](SiftSettings &r) { r.stopRule = VELSIFT_STOP_FIXED; r.numIteration = 3;
                                                     r.maxNumExtrema = 4; }},
        {"fixed 2, 6 dB", [](SiftSettings &r) { r.stopRule = VELSIFT_STOP_FIXED; r.numIteration = 2;
                                                r.maxEnergyRatio = 6.0; }},
        {"pchip cauchy", [](SiftSettings &r) { r.typeSpline = VELSIFT_SPLINE_PCHIP; r.stopRule = VELSIFT_STOP_CAUCHY; }},
        {"pchip fixed", [](SiftSettings &r) { r.typeSpline = VELSIFT_SPLINE_PCHIP; r.stopRule = VELSIFT_STOP_FIXED;
                                              r.numIteration = 4; r.maxNumExtrema = -1; r.maxEnergyRatio = 0.0; }},
    };
    struct Shape { int n, bc, K, autoIMF, E, supplied, pairs; };
    const std::vector<Shape> shapes = {{200, 2, 6, 0, 5, 0, 0}, {64, 1, 6, 1, 4, 1, 0}, {31, 0, 5, 0, 4, 0, 1},
                                       {130, 1, 7, 0, 3, 0, 0}};
    bool anyDiffersFromFixed = false;
    for (const Rule &rule : rules) {
        for (const Shape &h : shapes) {
            const std::vector<double> x = makeSignal(4, h.n, (uint64_t)h.n);
            const std::vector<double> noise = whiteNoise(h.E * h.n, 17);
            SiftSettings record;
            initSiftSettings(&record);
            record.toModifyBC = h.bc;
            record.numIMF = h.K;
            record.autoIMF = h.autoIMF;
            // Both decomposition-level rules are switched off before rule.set runs, so that a rule
            // turns on just what its name says. Calling rule.set earlier would wipe out settings
            // such as the 20 dB limit.
            record.maxNumExtrema = -1;
            record.maxEnergyRatio = 0.0;
            rule.set(record);
            EnsembleSettings s = defaults();
            // The settings keep a pointer, not a copy, so the record has to live until the last
            // call that uses s. Both are made in the same pass of the loop for that reason.
            s.sift = &record;
            s.ensembleSize = h.E;
            s.noiseStrength = 0.3;
            s.seed = 5;
            s.pairs = h.pairs;
            s.noise = h.supplied ? noise.data() : nullptr;
            SCOPED_TRACE(testing::Message() << rule.what << ", N " << h.n << " bc " << h.bc << " K " << h.K
                                            << " auto " << h.autoIMF << " E " << h.E);
            for (Method method : {kEemd, kCeemdan}) {
                Columns expected;
                ASSERT_EQ((method == kEemd ? plainEemd : plainCeemdan)(s, x, expected), 1);
                for (int threads : {1, 3}) {
                    s.numThreads = threads;
                    const LibraryRun run = runLibrary(method, s, x, VELSIFT_CALL_GUARD, h.K);
                    ASSERT_EQ(run.status, 1) << methodName(method) << " threads " << threads;
                    ASSERT_EQ(firstDifference(expected, run.columns), "")
                        << methodName(method) << " threads " << threads;
                }
                // The record is what decides: runEmd's members give other bits.
                EnsembleSettings plain = s;
                // Without the record the settings' own fields come into force, so the end
                // condition, K and autoIMF are copied over from the shape. The spline and the
                // number of passes stay at their defaults.
                plain.sift = nullptr;
                plain.toModifyBC = h.bc;
                plain.numIMF = h.K;
                plain.autoIMF = h.autoIMF;
                const LibraryRun fixed = runLibrary(method, plain, x);
                ASSERT_EQ(fixed.status, 1);
                anyDiffersFromFixed = anyDiffersFromFixed || firstDifference(expected, fixed.columns) != "";
            }
        }
    }
    // Guards the comparisons above against passing for nothing: if the reference and the library
    // both ignored the record, they would still agree with each other. One differing result among
    // the combinations is enough, since some rules may happen to give the fixed rule's bits on
    // some shape.
    EXPECT_TRUE(anyDiffersFromFixed);
}

TEST(EnsembleDefinitions, RepeatedRunsGiveTheSameBits)
{
    std::vector<Case> cases = makeCases(12, 13);
    for (Case &t : cases) {
        // The generated case is reshaped to 150 samples, so whatever depends on the length has to
        // follow in this order: signal, then supplied noise, then the pointer to it. Binding
        // before the noise is replaced could leave s.noise pointing at a released buffer.
        t.n = 150;
        t.x = makeSignal(4, t.n, t.signalSeed);
        if (!t.noise.empty()) t.noise = whiteNoise(t.s.ensembleSize * t.n, t.signalSeed);
        bindNoise(t);
        t.s.numIMF = 5;
        t.s.autoIMF = 0;
        SCOPED_TRACE(t.describe());
        for (Method method : {kEemd, kCeemdan}) {
            t.s.numThreads = 0;
            const LibraryRun first = runLibrary(method, t.s, t.x);
            ASSERT_EQ(first.status, 1);
            // Compares with the library's own first run instead of the plain reference, so this
            // test is about repetition alone. Returning to 0 after a run with 3 threads would also
            // show a result that depends on what ran before.
            for (int threads : {0, 3, 0}) {
                t.s.numThreads = threads;
                const LibraryRun again = runLibrary(method, t.s, t.x);
                ASSERT_EQ(again.status, 1);
                ASSERT_EQ(firstDifference(first.columns, again.columns), "") << methodName(method);
            }
        }
    }
}

TEST(EnsembleDefinitions, RefusalsWriteNothing)
{
    const int n = 40, E = 4;
    const std::vector<double> x = twoTones(n);
    const std::vector<double> goodNoise = whiteNoise(E * n, 5);
    // One bad sample is placed in each copy: at the very start, in the very last sample (index
    // 159), and inside the block at index 87, which is member 2, sample 7. A check that looked at
    // only part of the block would miss at least one of them.
    std::vector<double> nanNoise = goodNoise, infNoise = goodNoise, minusInfNoise = goodNoise;
    nanNoise[(size_t)(E * n - 1)] = std::numeric_limits<double>::quiet_NaN();  // last member's last sample
    infNoise[0] = std::numeric_limits<double>::infinity();
    minusInfNoise[(size_t)(2 * n + 7)] = -std::numeric_limits<double>::infinity();

    // A valid starting point from which each row departs. With E = 4 the ensemble is even, so the
    // row with pairs and supplied noise can only be refused for that combination and not for an
    // odd size.
    EnsembleSettings base = defaults();
    base.numIMF = 4;
    base.numIteration = 3;
    base.ensembleSize = E;
    base.numThreads = 2;

    struct Refusal {
        const char *what;
        int32_t guard;
        void (*change)(EnsembleSettings &);
        const std::vector<double> *noise;
    };
    // Static, because the lambdas in the table convert to plain function pointers and so cannot
    // capture; an ordinary const double of this function could not be used inside them.
    static const double nan = std::numeric_limits<double>::quiet_NaN();
    static const double inf = std::numeric_limits<double>::infinity();
    const int32_t guard = VELSIFT_CALL_GUARD;
    const std::vector<Refusal> refusals = {
        {"guard 0", 0, [](EnsembleSettings &) {}, nullptr},
        {"guard + 1", VELSIFT_CALL_GUARD + 1, [](EnsembleSettings &) {}, nullptr},
        {"end condition -1", guard, [](EnsembleSettings &s) { s.toModifyBC = -1; }, nullptr},
        {"end condition 3", guard, [](EnsembleSettings &s) { s.toModifyBC = 3; }, nullptr},
        {"spline 0", guard, [](EnsembleSettings &s) { s.typeSpline = 0; }, nullptr},
        {"spline 4", guard, [](EnsembleSettings &s) { s.typeSpline = 4; }, nullptr},
        {"numIMF 0", guard, [](EnsembleSettings &s) { s.numIMF = 0; }, nullptr},
        {"numIMF -2", guard, [](EnsembleSettings &s) { s.numIMF = -2; }, nullptr},
        {"passes 0", guard, [](EnsembleSettings &s) { s.numIteration = 0; }, nullptr},
        {"passes -1", guard, [](EnsembleSettings &s) { s.numIteration = -1; }, nullptr},
        {"E 0", guard, [](EnsembleSettings &s) { s.ensembleSize = 0; }, nullptr},
        {"E -3", guard, [](EnsembleSettings &s) { s.ensembleSize = -3; }, nullptr},
        {"pairs, E 3", guard, [](EnsembleSettings &s) { s.pairs = 1; s.ensembleSize = 3; }, nullptr},
        {"pairs, E 1", guard, [](EnsembleSettings &s) { s.pairs = 1; s.ensembleSize = 1; }, nullptr},
        {"pairs, supplied noise", guard, [](EnsembleSettings &s) { s.pairs = 1; }, &goodNoise},
        {"strength -0.1", guard, [](EnsembleSettings &s) { s.noiseStrength = -0.1; }, nullptr},
        {"strength NaN", guard, [](EnsembleSettings &s) { s.noiseStrength = nan; }, nullptr},
        {"strength inf", guard, [](EnsembleSettings &s) { s.noiseStrength = inf; }, nullptr},
        {"strength -inf", guard, [](EnsembleSettings &s) { s.noiseStrength = -inf; }, nullptr},
        {"noise NaN", guard, [](EnsembleSettings &) {}, &nanNoise},
        {"noise inf", guard, [](EnsembleSettings &) {}, &infNoise},
        {"noise -inf", guard, [](EnsembleSettings &) {}, &minusInfNoise},
        // Non-finite noise is refused even where a strength of 0 would not use it.
        {"noise NaN, strength 0", guard, [](EnsembleSettings &s) { s.noiseStrength = 0.0; }, &nanNoise},
        // A record runSift refuses, the settings' own fields being good.
        {"record tolerance 0", guard, [](EnsembleSettings &s) {
             // The settings will hold the address of this record after the lambda has returned, so
             // it must not be an automatic variable. It is initialized again on each call, which
             // keeps one run from inheriting another's changes.
             static SiftSettings r;
             initSiftSettings(&r);
             r.numIMF = 4;
             r.tolerance = 0.0;
             s.sift = &r;
         }, nullptr},
        {"record numIMF 0", guard, [](EnsembleSettings &s) {
             static SiftSettings r;
             initSiftSettings(&r);
             r.numIMF = 0;
             s.sift = &r;
         }, nullptr},
    };
    for (const Refusal &r : refusals) {
        EnsembleSettings s = base;
        // The noise is attached before the change is applied, so a change sees the settings
        // complete and has the last word.
        s.noise = r.noise ? r.noise->data() : nullptr;
        r.change(s);
        for (Method method : {kEemd, kCeemdan}) {
            // Always 4 columns to look at, whatever numIMF says.
            LibraryRun run = runLibrary(method, s, x, r.guard, 4);
            EXPECT_EQ(run.status, 0) << methodName(method) << ": " << r.what;
            for (size_t k = 0; k < run.columns.size(); ++k)
                for (size_t i = 0; i < run.columns[k].size(); ++i)
                    ASSERT_EQ(bitsOf(run.columns[k][i]), bitsOf(kUnwritten))
                        << methodName(method) << ": " << r.what << " wrote column " << k;
        }
    }
    // The base settings themselves run, so each refusal is due to its one change.
    for (Method method : {kEemd, kCeemdan}) {
        EXPECT_EQ(runLibrary(method, base, x).status, 1) << methodName(method);
        EnsembleSettings supplied = base;
        supplied.noise = goodNoise.data();
        EXPECT_EQ(runLibrary(method, supplied, x).status, 1) << methodName(method);
    }
}

TEST(EnsembleDefinitions, AnEmptySignalRunsAndWritesNothing)
{
    EnsembleSettings s = defaults();
    s.numIMF = 3;
    s.ensembleSize = 4;
    // The calls are made directly and not through runLibrary, whose columns would have no element
    // to watch for an empty signal. Here each column pointer leads to one real double, so even a
    // single stray write is noticed.
    double sentinel[3] = {kUnwritten, kUnwritten, kUnwritten};
    double *columns[3] = {&sentinel[0], &sentinel[1], &sentinel[2]};
    const double signal = 2.0;
    for (Method method : {kEemd, kCeemdan}) {
        EXPECT_EQ((method == kEemd ? runEemd : runCeemdan)(VELSIFT_CALL_GUARD, &s, 0, &signal, columns), 1)
            << methodName(method);
        for (double v : sentinel) EXPECT_EQ(bitsOf(v), bitsOf(kUnwritten)) << methodName(method);
    }
}

TEST(EnsembleDefinitions, CeemdanColumnsAddUpToTheSignal)
{
    std::vector<Case> cases = makeCases(120, 14);
    for (Case &t : cases) {
        bindNoise(t);
        SCOPED_TRACE(t.describe());
        t.s.numThreads = 2;
        const LibraryRun run = runLibrary(kCeemdan, t.s, t.x);
        ASSERT_EQ(run.status, 1);
        // Sums of differences r_{k-1} - r_k: each rounds once.
        double scale = 0.0;
        // The scale adds the largest magnitude of the signal and of each column, because the
        // partial sums can be much larger than the signal where columns cancel; an error bound
        // taken from the signal alone could be too tight.
        for (double v : t.x) scale = std::fmax(scale, std::fabs(v));
        for (const auto &c : run.columns) {
            double m = 0.0;
            for (double v : c) m = std::fmax(m, std::fabs(v));
            scale += m;
        }
        // Grows with the number of additions. For K = 5 and a scale of 10 it is 4 * 6 * 2.2e-16 *
        // 10, about 5.3e-14, so it allows for rounding but not for a column that is missing or
        // belongs to another stage.
        const double tolerance = 4.0 * (t.s.numIMF + 1) * std::numeric_limits<double>::epsilon() * scale;
        for (int i = 0; i < t.n; ++i) {
            double sum = 0.0;
            for (const auto &c : run.columns) sum = sum + c[(size_t)i];
            ASSERT_LE(std::fabs(sum - t.x[(size_t)i]), tolerance) << "sample " << i;
        }
    }
}

TEST(EnsembleDefinitions, OneNoiselessMemberIsThePlainDecomposition)
{
    struct Shape { int n, bc, spline, K, passes, autoIMF; };
    const std::vector<Shape> shapes = {
        {1, 2, 2, 3, 10, 0},  {7, 0, 1, 4, 2, 0},   {50, 1, 3, 5, 3, 1}, {50, 1, 3, 5, 3, 0},
        {120, 2, 2, 8, 4, 0}, {200, 0, 3, 7, 1, 1}, {33, 2, 1, 1, 5, 0}, {64, 1, 2, 6, 2, 1},
    };
    for (const Shape &h : shapes) {
        for (int kind : {0, 2, 4}) {
            const std::vector<double> x = makeSignal(kind, h.n, 21);
            EnsembleSettings s = defaults();
            s.toModifyBC = h.bc;
            s.typeSpline = h.spline;
            s.numIMF = h.K;
            s.numIteration = h.passes;
            s.autoIMF = h.autoIMF;
            s.ensembleSize = 1;
            s.noiseStrength = 0.0;
            s.numThreads = 2;
            SCOPED_TRACE(testing::Message() << "N " << h.n << " bc " << h.bc << " spline " << h.spline
                                            << " K " << h.K << " signal " << kind);
            // D(x, K) straight from runEmd, normalized here.
            EmdResult d = decompose(x, h.bc, h.spline, h.K, h.passes, h.autoIMF);
            ASSERT_EQ(d.status, 1);
            Columns plain((size_t)h.K, std::vector<double>(x.size(), 0.0));
            // Puts the result into the ensemble's fixed layout: IMFs keep their places, the
            // residue goes to the last column, and the gap stays +0.0. With K = 5 and three
            // columns written, columns 0 and 1 are copied, column 2 moves to column 4, and columns
            // 2 and 3 are zero. With one column written the loop does nothing.
            for (int k = 0; k < d.columnsWritten - 1; ++k) plain[(size_t)k] = d.columns[(size_t)k];
            plain[(size_t)h.K - 1] = d.columns[(size_t)d.columnsWritten - 1];
            // The mean of one member is (+0.0 + d) / 1: d, with -0.0 made +0.0.
            for (auto &c : plain)
                for (double &v : c) v = 0.0 + v;
            // At strength 0 the noise must not reach the result, so supplying this vector or none
            // has to give identical bits. One member needs exactly h.n samples.
            std::vector<double> anyNoise = whiteNoise(h.n, 8);
            for (const double *noise : {(const double *)nullptr, (const double *)anyNoise.data()}) {
                s.noise = noise;
                const LibraryRun eemd = runLibrary(kEemd, s, x);
                ASSERT_EQ(eemd.status, 1);
                ASSERT_EQ(firstDifference(plain, eemd.columns), "") << "EEMD";
                Columns expected;
                ASSERT_EQ(plainCeemdan(s, x, expected), 1);
                const LibraryRun ceemdan = runLibrary(kCeemdan, s, x);
                ASSERT_EQ(ceemdan.status, 1);
                ASSERT_EQ(firstDifference(expected, ceemdan.columns), "") << "CEEMDAN";
            }
        }
    }
}

TEST(EnsembleDefinitions, PairsAreTheEvenMembersAndTheirNegations)
{
    for (int n : {1, 17, 90, 200}) {
        for (uint64_t seed : {(uint64_t)0, (uint64_t)77, UINT64_MAX}) {
            const int E = 6;
            // The noise of a pair cancels exactly at every sample.
            std::vector<double> supplied((size_t)(E * n));
            // Lays out each generated vector followed by its negation. For j = 1 and n = 17,
            // member 2 takes positions 34 to 50 and member 3 takes 51 to 67. Only even member
            // numbers are asked of the generator, since with pairs an odd member's own vector is
            // not used.
            for (int j = 0; j < E / 2; ++j) {
                std::vector<double> w((size_t)n);
                ensembleNoise(seed, 2 * j, n, w.data());
                for (int i = 0; i < n; ++i) {
                    supplied[(size_t)(2 * j * n + i)] = w[(size_t)i];
                    supplied[(size_t)((2 * j + 1) * n + i)] = -w[(size_t)i];
                    ASSERT_EQ(bitsOf(w[(size_t)i] + -w[(size_t)i]), bitsOf(0.0));
                }
            }
            const std::vector<double> x = makeSignal(4, n, seed);
            for (double strength : {0.2, 1.5}) {
                EnsembleSettings pairs = defaults();
                pairs.numIMF = 5;
                pairs.numIteration = 3;
                pairs.ensembleSize = E;
                pairs.noiseStrength = strength;
                pairs.seed = seed;
                pairs.pairs = 1;
                pairs.numThreads = 3;
                EnsembleSettings given = pairs;
                // Has to be cleared before noise is supplied, because the two together are
                // refused. What remains is an ordinary ensemble of six members whose noise happens
                // to come in opposite pairs.
                given.pairs = 0;
                given.noise = supplied.data();
                SCOPED_TRACE(testing::Message() << "N " << n << " seed " << seed << " strength " << strength);
                for (Method method : {kEemd, kCeemdan}) {
                    const LibraryRun a = runLibrary(method, pairs, x);
                    const LibraryRun b = runLibrary(method, given, x);
                    ASSERT_EQ(a.status, 1);
                    ASSERT_EQ(b.status, 1);
                    ASSERT_EQ(firstDifference(b.columns, a.columns), "") << methodName(method);
                    Columns expected;
                    ASSERT_EQ((method == kEemd ? plainEemd : plainCeemdan)(pairs, x, expected), 1);
                    ASSERT_EQ(firstDifference(expected, a.columns), "") << methodName(method);
                }
            }
        }
    }
}

TEST(EnsembleDefinitions, ProgressIsReportedOnTheCallingThreadAndNeverGoesBack)
{
    // Collects what the callback receives. It has no lock, since the reports are expected on the
    // thread that made the call; that thread's id is stored beforehand and otherThread records any
    // report that came from elsewhere.
    struct Seen {
        std::thread::id caller;
        std::vector<long long> done, total;
        bool otherThread = false;
    };
    const std::vector<double> x = twoTones(120);
    for (Method method : {kEemd, kCeemdan}) {
        Seen seen;
        seen.caller = std::this_thread::get_id();
        EnsembleSettings s = defaults();
        s.numIMF = 5;
        s.numIteration = 2;
        s.ensembleSize = 9;
        s.numThreads = 3;
        s.progressContext = &seen;
        // A lambda without captures, as the setting takes a function pointer; its state arrives
        // through the context pointer. It returns 0 each time, and the run is expected to finish
        // with status 1.
        s.progress = [](void *context, long long done, long long total) {
            Seen *p = static_cast<Seen *>(context);
            if (std::this_thread::get_id() != p->caller) p->otherThread = true;
            p->done.push_back(done);
            p->total.push_back(total);
            return 0;
        };
        ASSERT_EQ(runLibrary(method, s, x).status, 1);
        EXPECT_FALSE(seen.otherThread) << methodName(method);
        ASSERT_FALSE(seen.done.empty()) << methodName(method);
        for (size_t i = 0; i < seen.done.size(); ++i) {
            EXPECT_GE(seen.done[i], 0);
            EXPECT_LE(seen.done[i], seen.total[i]) << methodName(method);
            if (i) {
                EXPECT_GE(seen.done[i], seen.done[i - 1]) << methodName(method);
            }
        }
        // EEMD's last report must show the work complete. CEEMDAN is not held to that, as its
        // stages may stop early and leave part of the announced total undone.
        if (method == kEemd) {
            EXPECT_EQ(seen.done.back(), seen.total.back());
        }
        // With progress the bits are those without.
        EnsembleSettings quiet = s;
        quiet.progress = nullptr;
        // The second of these runs still has the callback and adds more entries to seen. That does
        // no harm here, because the checks on the recorded values are already done.
        EXPECT_EQ(firstDifference(runLibrary(method, quiet, x).columns, runLibrary(method, s, x).columns), "");
    }
}

// The generator's bits, fixed here so that every build and platform is held to them.
TEST(EnsembleNoise, PinnedBits)
{
    // Pins one sample, identified by seed, member and position. Some seeds and members need more
    // than 32 bits, so a generator that narrowed either of them would be caught.
    struct Pin { uint64_t seed; long long member; int index; uint64_t bits; };
    const std::vector<Pin> pins = {
        {0x0ULL, 0LL, 0, 0x3fe323a82a4bc9e5ULL},
        {0x0ULL, 0LL, 1, 0x3ff76a54f2c0effaULL},
        {0x0ULL, 0LL, 2, 0xbfeca445408b789aULL},
        {0x0ULL, 1LL, 0, 0x3fdc2e7d2fac1a89ULL},
        {0x0ULL, 2LL, 7, 0x3ff0788a88a4efb0ULL},
        {0x1ULL, 0LL, 0, 0x3fdc379367063b79ULL},
        {0x1ULL, 3LL, 99, 0xbff72f7e2204ad3cULL},
        {0x2aULL, 0LL, 5, 0x3fd04efa8b2a5726ULL},
        {0x2aULL, 17LL, 1000, 0xbff106a537547e94ULL},
        {0xdeadbeefcafef00dULL, 5LL, 31, 0xbfd4ff5ed1d1b78dULL},
        {0xffffffffffffffffULL, 0LL, 0, 0xbf86c4cab1c6566cULL},
        {0xffffffffffffffffULL, 123456789012LL, 3, 0xbfe7ed08dd76a31dULL},
        {0x7ULL, 99LL, 54321, 0xbfe92043490f7db2ULL},
    };
    ASSERT_FALSE(pins.empty());
    for (const Pin &p : pins) {
        // The generator fills a vector from its start, so reaching one position means asking for
        // index + 1 samples; the row with index 54321 generates 54322 and looks at the last.
        std::vector<double> w((size_t)p.index + 1);
        ensembleNoise(p.seed, p.member, p.index + 1, w.data());
        EXPECT_EQ(bitsOf(w[(size_t)p.index]), p.bits)
            << "seed " << p.seed << " member " << p.member << " index " << p.index;
    }
}

TEST(EnsembleNoise, IsStandardGaussian)
{
    // At this size the standard error of the mean is 1 / sqrt(100000), about 0.003, so a limit of
    // 0.02 is more than six times that. The variance's is about 0.0045 and the kurtosis's about
    // 0.015, against limits of 0.02 and 0.1. Seeds are fixed, so the outcome does not vary from
    // run to run.
    const int n = 100000;
    for (uint64_t seed : {(uint64_t)0, (uint64_t)12345}) {
        for (long long member : {0LL, 1LL, 99LL}) {
            std::vector<double> w((size_t)n);
            ensembleNoise(seed, member, n, w.data());
            double mean = 0.0;
            for (double v : w) {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_LT(std::fabs(v), 8.0);
                mean += v;
            }
            mean /= n;
            double m2 = 0.0, m4 = 0.0, lag = 0.0;
            for (size_t i = 0; i < w.size(); ++i) {
                const double d = w[i] - mean;
                m2 += d * d;
                m4 += d * d * d * d;
                // Starts with the second sample, as the first has no predecessor. Divided by n and
                // by the variance below, the sum becomes the correlation between neighbours, which
                // is near 0 for independent samples.
                if (i) lag += d * (w[i - 1] - mean);
            }
            m2 /= n;
            m4 /= n;
            SCOPED_TRACE(testing::Message() << "seed " << seed << " member " << member);
            EXPECT_NEAR(mean, 0.0, 0.02);
            EXPECT_NEAR(m2, 1.0, 0.02);
            // The fourth moment over the squared variance is 3 for a Gaussian, whatever its scale.
            // A uniform distribution would give 1.8, so this catches a wrong shape that has the
            // right mean and variance.
            EXPECT_NEAR(m4 / (m2 * m2), 3.0, 0.1);
            EXPECT_NEAR(lag / n / m2, 0.0, 0.02) << "neighbouring samples correlated";
        }
    }
}

TEST(EnsembleNoise, MembersAreIndependentAndPrefixesStable)
{
    const int n = 100000;
    std::vector<double> a((size_t)n), b((size_t)n), c((size_t)n);
    ensembleNoise(3, 0, n, a.data());
    ensembleNoise(3, 1, n, b.data());
    ensembleNoise(4, 0, n, c.data());
    double ab = 0.0, ac = 0.0, bc = 0.0;
    for (int i = 0; i < n; ++i) {
        ab += a[(size_t)i] * b[(size_t)i];
        ac += a[(size_t)i] * c[(size_t)i];
        bc += b[(size_t)i] * c[(size_t)i];
    }
    // Dividing by n alone is enough to read this as a correlation, because the vectors have means
    // near 0 and variances near 1, as the previous test checks for other members and seeds.
    EXPECT_NEAR(ab / n, 0.0, 0.02) << "members 0 and 1 correlated";
    EXPECT_NEAR(ac / n, 0.0, 0.02) << "seeds 3 and 4 correlated";
    EXPECT_NEAR(bc / n, 0.0, 0.02) << "(seed 3, member 1) and (seed 4, member 0) correlated";

    // Members, and seeds, give vectors that differ at almost every sample.
    const std::vector<std::pair<uint64_t, long long>> ids = {
        {0, 0}, {0, 1}, {0, 2}, {0, 1000000007LL}, {1, 0}, {1, 1}, {UINT64_MAX, 0}, {0x100000000ULL, 0}};
    // One vector of 64 samples per identity, compared pair by pair below. The identities include
    // seed 0x100000000, whose lower 32 bits are zero: it would repeat seed 0's vector if the upper
    // half were dropped.
    std::vector<std::vector<double>> vectors;
    for (const auto &id : ids) {
        std::vector<double> v(64);
        ensembleNoise(id.first, id.second, 64, v.data());
        vectors.push_back(v);
    }
    for (size_t i = 0; i < vectors.size(); ++i)
        for (size_t j = i + 1; j < vectors.size(); ++j) {
            int same = 0;
            for (size_t k = 0; k < 64; ++k) same += bitsOf(vectors[i][k]) == bitsOf(vectors[j][k]);
            EXPECT_LE(same, 1) << "ids " << i << " and " << j;
        }

    // A function of (seed, member) alone: any length is a prefix of a longer one.
    for (long long member : {0LL, 5LL, 123456789012LL}) {
        std::vector<double> longest(1000);
        ensembleNoise(77, member, 1000, longest.data());
        for (int m : {1, 2, 3, 10, 100, 999}) {
            // One slot more than requested, filled with the sentinel. The first m samples must
            // match the long vector, and the extra slot must come back untouched, which shows that
            // the generator stops at n.
            std::vector<double> shorter((size_t)m + 1, kUnwritten);
            ensembleNoise(77, member, m, shorter.data());
            EXPECT_EQ(std::memcmp(shorter.data(), longest.data(), (size_t)m * sizeof(double)), 0)
                << "member " << member << " n " << m;
            EXPECT_EQ(bitsOf(shorter[(size_t)m]), bitsOf(kUnwritten)) << "wrote past n";
        }
    }
}

#if defined(__unix__) && !defined(VELSIFT_TEST_SANITIZED) && !defined(VELSIFT_TEST_EMULATED)
namespace {

// Peak resident memory (bytes) of a child process that runs one EEMD.
long long childPeakBytes(int E, int n, int K)
{
    // The signal and columns are made before the fork and do not depend on E, so two calls that
    // differ only in the ensemble size start from a comparable baseline, and the difference
    // between their peaks comes from the run itself.
    const std::vector<double> x = makeSignal(4, n, 3);
    std::vector<std::vector<double>> columns((size_t)K, std::vector<double>((size_t)n, 0.0));
    // Empties the stdio buffers so that the child does not inherit pending output that could then
    // appear twice.
    fflush(nullptr);
    // A process's peak memory never goes down, so two runs in one process could not be told apart
    // if the larger came first. A child of its own gives each run a fresh measurement.
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<double *> pointers;
        for (auto &c : columns) pointers.push_back(c.data());
        EnsembleSettings s = defaults();
        s.numIMF = K;
        s.numIteration = 2;
        s.ensembleSize = E;
        s.numThreads = 2;
        // Leaves without running exit handlers or flushing inherited stdio, which belong to the
        // parent's test run. Status 1 from the library becomes exit code 0, and anything else
        // becomes 1, which the parent reports as a failed measurement.
        _exit(runEemd(VELSIFT_CALL_GUARD, &s, n, x.data(), pointers.data()) == 1 ? 0 : 1);
    }
    if (pid < 0) return -1;
    int status = 0;
    struct rusage usage;
    // wait4 reports the resource usage of this one child. A child that was killed by a signal or
    // exited with an error gives -1, which the callers reject by requiring a positive peak.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return (long long)usage.ru_maxrss * 1024;  // kilobytes on Linux
}

}  // namespace

TEST(EnsembleMemory, EemdPeakDoesNotGrowWithTheEnsemble)
{
    const int n = 20000, K = 8, small = 2, large = 200;
    const long long few = childPeakBytes(small, n, K);
    const long long many = childPeakBytes(large, n, K);
    ASSERT_GT(few, 0);
    ASSERT_GT(many, 0);
    // Holding every member's result would take (large - small) * N * K doubles more.
    const long long allMembers = (long long)(large - small) * n * K * 8;
    // The full cost would be 198 * 20000 * 8 * 8, about 253 MB. The limit is a tenth of that, some
    // 25 MB, which leaves room for variation in resident memory while still catching results kept
    // per member.
    EXPECT_LT(many - few, allMembers / 10) << "peak " << few << " bytes with E " << small << ", "
                                           << many << " with E " << large;
}

// Nor does the bookkeeping of the members: with short signals a few bytes
// per member would add up to megabytes over millions of members.
TEST(EnsembleMemory, EemdBookkeepingDoesNotGrowWithTheEnsemble)
{
    const int n = 8, K = 2, small = 2, large = 2000000;
    const long long few = childPeakBytes(small, n, K);
    const long long many = childPeakBytes(large, n, K);
    ASSERT_GT(few, 0);
    ASSERT_GT(many, 0);
    // The limit of 2 MiB comes to about one byte for each of the two million members. Keeping even
    // a four-byte number per member would add about 8 MB and fail.
    EXPECT_LT(many - few, 2LL << 20) << "peak " << few << " bytes with E " << small << ", " << many
                                     << " with E " << large;
}
#endif
