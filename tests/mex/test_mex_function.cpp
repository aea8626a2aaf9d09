// mexFunction through the in-process test host: the checks and their order,
// the notice, the shape of the result, the decomposition against runEmd
// itself, and what happens to memory when something fails.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <velsift/velsift.h>
#include "tests/host/test_host.h"
#include "tests/mex/allocation_counter.h"
#include "tests/mex/host_test.h"
#include "tests/support/emd_call.h"
#include "tests/support/expected_messages.h"
#include "tests/support/signals.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using namespace expected;

// The arrays handed to the entry; destroyed with the record.
struct Inputs {
    // Owned here and kept in argument order: 0 signal, 1 toModifyBC, 2 typeSpline, 3 numIMF, 4
    // numIteration. The tests use these indices as argument positions.
    std::vector<mxArray *> arrays;
    Inputs() = default;
    // A copy would hold the same pointers, and the second destructor would destroy arrays that are
    // already gone.
    Inputs(const Inputs &) = delete;
    Inputs &operator=(const Inputs &) = delete;
    ~Inputs()
    {
        for (mxArray *a : arrays) testHostDestroyArray(a);
    }
    // Takes ownership, so the caller must not destroy the array itself.
    void add(mxArray *a) { arrays.push_back(a); }
    // Swaps one argument of a complete call for another, taking ownership of the new array. The
    // index must already exist, because nothing here grows the list.
    void replace(size_t i, mxArray *a)
    {
        testHostDestroyArray(arrays[i]);
        arrays[i] = a;
    }
};

// Gives 1 x n, the shape the entry accepts as a signal; an n x 1 column is refused.
mxArray *rowOf(const std::vector<double> &samples)
{
    return testHostCreateDoubles(1, samples.size(), samples.data());
}

// A rows x cols double array of distinct values.
mxArray *filled(size_t rows, size_t cols)
{
    // With a zero dimension the vector is empty, so the refusal cases 0 x 0 and 2 x 0 come through
    // here as well.
    std::vector<double> v(rows * cols);
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(0.7 * (double)i) + 0.01 * (double)i;
    return testHostCreateDoubles(rows, cols, v.data());
}

// Appends the five arguments in the entry's order and hands the signal over to the record. The
// numbers are doubles so that tests can pass fractions, NaN and values beyond int, which the entry
// must refuse or truncate itself.
void addCall(Inputs &in, mxArray *signal, double bc, double spline, double imfs, double iterations)
{
    in.add(signal);
    in.add(testHostCreateScalar(bc));
    in.add(testHostCreateScalar(spline));
    in.add(testHostCreateScalar(imfs));
    in.add(testHostCreateScalar(iterations));
}

// Everything one call left to look at, copied out, so it stays valid after the output matrix is
// destroyed. A `failed` of -1 means that no call has filled the record.
struct Outcome {
    int failed = -1;
    std::string message;
    std::string identifier;
    std::string printed;
    size_t printCalls = 0;
    bool placed = false;
    size_t rows = 0;
    size_t cols = 0;
    std::vector<double> data;  // column-major
    long leakedBlocks = 0;     // our heap blocks still taken after the output is destroyed
    long allocations = 0;      // allocations attempted during the call
    long liveArrays = 0;       // host arrays still alive after the output is destroyed
    // Unchecked column-major access: with 300 rows, at(2, 1) is data[302]. After a refused call
    // data is empty, so tests assert success before they use it.
    double at(size_t row, size_t col) const { return data[col * rows + row]; }
};

// One call through the host. Counts are taken around the call and the output's
// destruction only, so that nothing of the test itself is counted.
Outcome call(const Inputs &in, int nlhs = 1, int nrhs = -1)
{
    // Negative means all arrays of the record. Zero can't play that part, because a call with no
    // arguments is itself a test case.
    if (nrhs < 0) nrhs = (int)in.arrays.size();
    // Drops the text of earlier calls, so that printed and printCalls belong to this call alone.
    testHostClearPrinted();
    char message[512];
    // Null at the start, so a slot the entry never filled shows up as "not placed" after a failed
    // call.
    mxArray *plhs[4] = {nullptr, nullptr, nullptr, nullptr};
    // The inputs exist by now and outlive the call, so they cancel out of the differences taken
    // below.
    const size_t arraysBefore = testHostLiveArrays();
    const long balanceBefore = allocationBalance();
    const long attemptsBefore = allocationsAttempted();

    const int failed = testHostCall(nlhs, plhs, nrhs,
                                    const_cast<const mxArray **>(in.arrays.data()), message,
                                    sizeof message);
    // Read before the output is touched, so that only attempts made during the call are counted.
    const long attempts = allocationsAttempted() - attemptsBefore;
    mxArray *output = plhs[0];
    size_t rows = 0, cols = 0;
    double *copy = nullptr;
    if (output != nullptr) {
        rows = testHostRows(output);
        cols = testHostColumns(output);
    }
    // Copied into a block of the test's own (operator new is not counted).
    const size_t count = rows * cols;
    // The bound, 2^26 doubles or 512 MiB, keeps a huge result from being copied; data then stays
    // empty while rows and cols still tell the shape. An empty matrix of 2^30 columns has count 0
    // and is skipped too.
    if (count > 0 && count < ((size_t)1 << 26)) {
        copy = new double[count];
        std::memcpy(copy, testHostData(output), count * sizeof(double));
    }
    // Must come before the balance is read: the output's own blocks are legitimate until here, and
    // whatever remains afterwards was left behind by the call.
    testHostDestroyArray(output);
    const long leaked = allocationBalance() - balanceBefore;

    Outcome o;
    o.failed = failed;
    o.message = message;
    o.identifier = testHostErrorIdentifier();
    o.printed = testHostPrinted();
    o.printCalls = testHostPrintCalls();
    o.placed = output != nullptr;
    o.rows = rows;
    o.cols = cols;
    if (copy != nullptr) o.data.assign(copy, copy + count);
    delete[] copy;
    o.leakedBlocks = leaked;
    o.allocations = attempts;
    // Both counts are made signed before subtracting, so that one array too few gives -1 and not a
    // huge unsigned number.
    o.liveArrays = (long)testHostLiveArrays() - (long)arraysBefore;
    return o;
}

// A straight line has no interior extrema, which makes it the signal for the early stop. With the
// defaults, line(16) runs from -3 to 0.75 in steps of 0.25, all exact in binary.
std::vector<double> line(int n, double slope = 0.25, double offset = -3.0)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) x[(size_t)i] = offset + slope * i;
    return x;
}

// Stricter than == in one way and looser in another: 0.0 and -0.0 differ, while a NaN equals a NaN
// with the same bits. Tests on NaN input and on zero-filled columns depend on both.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One fixture under three further names: TEST_F takes the suite name from the alias, so the tests
// are grouped and can be filtered by subject while sharing the same set-up.
class MexTest : public HostTest {};

using MexArguments = MexTest;
using MexResults = MexTest;
using MexMemory = MexTest;

// A refused call: the message with its identifier, and nothing printed,
// placed or left behind.
void expectRefused(const Outcome &o, const std::string &message, const std::string &what)
{
    EXPECT_EQ(o.failed, 1) << what;
    EXPECT_EQ(o.message, message) << what;
    // An unknown message has an empty name, and the next check would then compare against a bare
    // "velsift:". The assertion leaves only this helper; the calling test goes on with its next
    // case.
    ASSERT_STRNE(expected::refusalName(message), "") << what;
    EXPECT_EQ(o.identifier, std::string("velsift:") + expected::refusalName(message)) << what;
    // Nothing printed means that the refusal has to come before the notice about the automatic
    // count.
    EXPECT_EQ(o.printed, "") << what;
    EXPECT_FALSE(o.placed) << what;
    EXPECT_EQ(o.leakedBlocks, 0) << what;
    EXPECT_EQ(o.liveArrays, 0) << what;
}

}  // namespace

TEST_F(MexArguments, ValueAndShapeRefusalsComeInOrder)
{
    struct Case {
        const char *what;
        int given;  // arguments passed: the first `given` of signal, bc, spline, imfs, iterations, extra
        double bc, spline, imfs, iterations;
        size_t rows, cols;
        const char *message;
    };
    // This is 2^30 + 2, so the longest signal accepted with mirror ends has 2^30 + 1 samples.
    const size_t huge = 1073741826;  // one sample more than toModifyBC 2 allows
    // Rows with several bad values fix the order of the checks: argument count, typeSpline,
    // numIteration, toModifyBC, then shape. For example, bc 9 with iterations 0 and a 5 x 1 signal
    // must report the iteration count. Reordering the checks in the entry breaks these rows.
    const Case cases[] = {
        {"no arguments", 0, 0, 2, 0, 10, 1, 8, kCount},
        {"four arguments", 4, 0, 2, 0, 10, 1, 8, kCount},
        {"six arguments", 6, 0, 2, 0, 10, 1, 8, kCount},
        {"six arguments, bad values", 6, 9, 7, 0, 0, 3, 4, kCount},
        {"typeSpline 0", 5, 0, 0, 0, 10, 1, 8, kSpline},
        {"typeSpline 4", 5, 0, 4, 0, 10, 1, 8, kSpline},
        {"typeSpline NaN", 5, 0, kNaN, 0, 10, 1, 8, kSpline},
        {"typeSpline 2.5", 5, 0, 2.5, 0, 10, 1, 8, kSpline},
        {"typeSpline 7 before toModifyBC 9", 5, 9, 7, 0, 10, 1, 8, kSpline},
        {"typeSpline before all else", 5, 9, 7, 0, 0, 3, 4, kSpline},
        {"numIteration 0", 5, 0, 2, 0, 0, 1, 8, kIteration},
        {"numIteration -3", 5, 0, 2, 0, -3, 1, 8, kIteration},
        {"numIteration 1.5", 5, 0, 2, 0, 1.5, 1, 8, kIteration},
        {"numIteration before toModifyBC and shape", 5, 9, 2, 0, 0, 5, 1, kIteration},
        {"toModifyBC 3", 5, 3, 2, 0, 10, 1, 8, kBoundary},
        {"toModifyBC -1", 5, -1, 2, 0, 10, 1, 8, kBoundary},
        {"toModifyBC before shape", 5, 3, 2, 0, 10, 3, 4, kBoundary},
        {"5 x 1 column", 5, 0, 2, 0, 10, 5, 1, kRowMajor},
        {"3 x 4 matrix", 5, 0, 2, 0, 10, 3, 4, kMatrix},
        {"0 x 0 signal", 5, 0, 2, 0, 10, 0, 0, kMatrix},
        {"2 x 0 signal", 5, 0, 2, 0, 10, 2, 0, kMatrix},
        {"too long for mirror ends", 5, 2, 2, 0, 10, 1, huge, kTooLong},
    };
    for (const Case &c : cases) {
        Inputs in;
        // The samples of the huge case would take over 8 GiB, so that signal is not built by
        // filled; the refusal has to follow from the dimensions.
        mxArray *signal = c.cols >= huge ? testHostCreateUnbackedDoubles(c.rows, c.cols)
                                         : filled(c.rows, c.cols);
        addCall(in, signal, c.bc, c.spline, c.imfs, c.iterations);
        in.add(testHostCreateArray(kTestHostChar, 1, 3, 0, 0));  // the sixth, when given
        // The record holds six arrays in each case, so the number to pass is given explicitly; the
        // default would send the sixth along every time.
        expectRefused(call(in, 1, c.given), c.message, c.what);
    }
}

TEST_F(MexArguments, ArraysThatAreNotRealFullDoublesAreRefusedBeforeTheValues)
{
    struct Kind {
        const char *name;
        TestHostClass classId;
        int isComplex;
        int isSparse;
    };
    const Kind kinds[] = {
        {"single", kTestHostSingle, 0, 0},   {"int8", kTestHostInt8, 0, 0},
        {"logical", kTestHostLogical, 0, 0}, {"char", kTestHostChar, 0, 0},
        {"cell", kTestHostCell, 0, 0},       {"struct", kTestHostStruct, 0, 0},
        {"complex", kTestHostDouble, 1, 0},  {"sparse", kTestHostDouble, 0, 1},
    };
    for (int position = 0; position < 5; ++position) {
        for (const Kind &k : kinds) {
            // Every value check would fail too, and every later argument is
            // also refused: the first refused argument speaks.
            Inputs in;
            addCall(in, filled(3, 4), 9, 7, 0, 0);
            // The replaced signal is 1 x 8 and a replaced scalar 1 x 1, so the shape is right and
            // only the class, complexity or sparsity can be the reason.
            const size_t cols = position == 0 ? 8 : 1;
            in.replace((size_t)position,
                       testHostCreateArray(k.classId, 1, cols, k.isComplex, k.isSparse));
            // Cells in the later positions show that the arguments are checked from left to right:
            // a check that started from the end would report a later position.
            for (int later = position + 1; later < 5; ++later) {
                in.replace((size_t)later, testHostCreateArray(kTestHostCell, 1, 1, 0, 0));
            }
            expectRefused(call(in), kNotDouble[position],
                          std::string(k.name) + " at position " + std::to_string(position));
        }
    }
}

TEST_F(MexArguments, EmptyScalarArgumentsAreRefused)
{
    // Three ways to have no element. Reading the first value of such an array would read past its
    // data, so the entry has to test the element count and not just the class.
    const size_t shapes[][2] = {{1, 0}, {0, 0}, {0, 3}};
    // Starts at 1 because an empty signal is a different matter: 1 x 0 is accepted and gives an
    // empty matrix.
    for (int position = 1; position < 5; ++position) {
        for (const auto &shape : shapes) {
            Inputs in;
            // The other arguments are valid, so the empty one alone can cause the refusal.
            addCall(in, filled(1, 8), 0, 2, 0, 10);
            in.replace((size_t)position, testHostCreateDoubles(shape[0], shape[1], nullptr));
            expectRefused(call(in), kNotDouble[position],
                          "empty " + std::to_string(shape[0]) + " x " +
                              std::to_string(shape[1]) + " at position " +
                              std::to_string(position));
        }
    }
}

TEST_F(MexArguments, OnlyTheFirstElementOfAScalarArgumentIsRead)
{
    // [2 99] as toModifyBC runs as 2; [3 0] as typeSpline runs as 3.
    const std::vector<double> signal = twoTones(200);
    Inputs in;
    // The zeros for toModifyBC and typeSpline are placeholders replaced below; a typeSpline of 0
    // would be refused.
    addCall(in, rowOf(signal), 0, 0, 3, 4);
    const double bc[] = {2, 99};
    const double spline[] = {3, 0};
    // One argument is a row and the other a column, so the orientation of a scalar argument plays
    // no part. The second elements, 99 and 0, are not valid settings and would show if they were
    // used.
    in.replace(1, testHostCreateDoubles(1, 2, bc));
    in.replace(2, testHostCreateDoubles(2, 1, spline));
    const Outcome o = call(in);
    ASSERT_EQ(o.failed, 0) << o.message;
    const EmdResult direct = decompose(signal, 2, 3, 3, 4, 0);
    ASSERT_EQ(direct.status, 1);
    for (size_t k = 0; k < 3; ++k) {
        for (size_t i = 0; i < signal.size(); ++i) {
            ASSERT_TRUE(sameBits(o.at(i, k), direct.columns[k][i])) << k << " " << i;
        }
    }
}

TEST_F(MexResults, DecompositionEqualsRunEmdBitForBit)
{
    struct Case {
        const char *what;
        std::vector<double> signal;
        double bc, spline, imfs, iterations;  // as given to the entry
        // The settings the entry should pass on after truncation and after choosing a count;
        // decompose gets these, so a wrong conversion shows up as different bits.
        int expectBc, expectSpline, expectImfs, expectAuto;
        bool notice;
    };
    const std::vector<double> tones = twoTones(1000);
    const std::vector<double> noise = whiteNoise(300, 7);
    // Fractions are cut towards zero: 1.7 gives 1, 2.9 gives 2, -0.5 gives 0. A count that is
    // zero, negative, NaN or beyond int becomes floor(log2(n)), at least 1: 1000 samples give 9,
    // 300 give 8, 16 give 4 and one sample gives 1. The automatic flag is 1 only when the
    // truncated count is 0, so -3 and NaN get the same number of columns with the flag at 0.
    const Case cases[] = {
        {"automatic count", tones, 2, 2, 0, 10, 2, 2, 9, 1, true},
        {"given count", tones, 2, 2, 4, 10, 2, 2, 4, 0, false},
        {"truncated values", tones, 1.7, 2.0, 2.9, 10.0, 1, 2, 2, 0, false},
        {"-0.5 counts as 0", tones, -0.5, 3, -0.5, 5, 0, 3, 9, 1, true},
        {"negative count", noise, 1, 1, -3, 3, 1, 1, 8, 0, true},
        {"NaN count", noise, 0, 1, kNaN, 2, 0, 1, 8, 0, true},
        {"count beyond int", noise, 2, 3, 1e10, 1, 2, 3, 8, 0, true},
        {"line, mirror, early stop", line(40), 2, 2, 5, 10, 2, 2, 5, 0, false},
        {"line, extrapolation, automatic 0", line(16), 1, 2, 0, 10, 1, 2, 4, 1, true},
        {"line, extrapolation, automatic -3", line(16), 1, 2, -3, 10, 1, 2, 4, 0, true},
        {"plateaus", steppedNoise(200, 3), 2, 1, 6, 10, 2, 1, 6, 0, false},
        {"one sample, automatic", {42.5}, 2, 2, 0, 10, 2, 2, 1, 1, true},
        {"one sample, three columns", {42.5}, 0, 3, 3, 10, 0, 3, 3, 0, false},
    };
    for (const Case &c : cases) {
        Inputs in;
        addCall(in, rowOf(c.signal), c.bc, c.spline, c.imfs, c.iterations);
        const Outcome o = call(in);
        ASSERT_EQ(o.failed, 0) << c.what << ": " << o.message;
        EXPECT_EQ(o.printed, c.notice ? kNotice : "") << c.what;
        EXPECT_EQ(o.printCalls, c.notice ? 1u : 0u) << c.what;
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
        EXPECT_EQ(o.liveArrays, 0) << c.what;
        ASSERT_EQ(o.rows, c.signal.size()) << c.what;
        ASSERT_EQ(o.cols, (size_t)c.expectImfs) << c.what;

        const EmdResult direct = decompose(c.signal, c.expectBc, c.expectSpline, c.expectImfs,
                                           (int)c.iterations, c.expectAuto);
        ASSERT_EQ(direct.status, 1) << c.what;
        for (size_t k = 0; k < o.cols; ++k) {
            // An early stop leaves the last columns unwritten by runEmd. In the entry's matrix
            // they must be positive zero, bit for bit, so the expected value is not taken from the
            // direct result there.
            const bool written = (int)k < direct.columnsWritten;
            for (size_t i = 0; i < o.rows; ++i) {
                const double expected = written ? direct.columns[k][i] : 0.0;
                ASSERT_TRUE(sameBits(o.at(i, k), expected))
                    << c.what << ": column " << k << " row " << i << ": " << o.at(i, k)
                    << " vs " << expected;
            }
        }
    }
}

TEST_F(MexResults, AutomaticZeroAndNegativeCountsDifferWithExtrapolatedEnds)
{
    // Only numIMF 0 lets a residue without extrema stop early with
    // toModifyBC 1; a negative count runs every column.
    const std::vector<double> signal = line(16);
    Inputs zero, negative;
    addCall(zero, rowOf(signal), 1, 2, 0, 10);
    addCall(negative, rowOf(signal), 1, 2, -3, 10);
    const Outcome a = call(zero);
    const Outcome b = call(negative);
    ASSERT_EQ(a.failed, 0);
    ASSERT_EQ(b.failed, 0);
    // Both calls get floor(log2(16)) = 4 columns. With equal sizes assured, the inequality below
    // can come only from the values.
    ASSERT_EQ(a.data.size(), b.data.size());
    EXPECT_NE(a.data, b.data);
    // With count 0 the line has no extrema to sift, so it lands unchanged in the first column.
    for (size_t i = 0; i < signal.size(); ++i) EXPECT_TRUE(sameBits(a.at(i, 0), signal[i]));
}

TEST_F(MexResults, EarlyStopLeavesZeroColumnsAndTheInputUnchanged)
{
    const std::vector<double> signal = line(50);
    Inputs in;
    addCall(in, rowOf(signal), 0, 2, 5, 10);
    const Outcome o = call(in);
    ASSERT_EQ(o.failed, 0) << o.message;
    ASSERT_EQ(o.rows, 50u);
    ASSERT_EQ(o.cols, 5u);
    // The line stops the decomposition at once: column 0 is the signal itself and the other four
    // columns stay zero.
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_TRUE(sameBits(o.at(i, 0), signal[i])) << i;
        for (size_t k = 1; k < 5; ++k) EXPECT_TRUE(sameBits(o.at(i, k), 0.0)) << k << " " << i;
    }

    // A signal that decomposes fully: the caller's array keeps every bit.
    const std::vector<double> tones = twoTones(500);
    Inputs second;
    addCall(second, rowOf(tones), 2, 2, 0, 10);
    ASSERT_EQ(call(second).failed, 0);
    // The record still owns the input after the call, so its samples can be compared with the
    // vector they were made from.
    const double *after = static_cast<const double *>(testHostData(second.arrays[0]));
    ASSERT_EQ(std::memcmp(after, tones.data(), tones.size() * sizeof(double)), 0);
}

TEST_F(MexResults, SizesAndTheNotice)
{
    struct Case {
        int n;
        double imfs;
        size_t cols;
        bool notice;
    };
    // The automatic count changes at powers of two: 1023 samples give 9 columns and 1024 give 10,
    // 3 give 1 and 4 give 2. One sample would give 0 and is raised to 1.
    const Case cases[] = {
        {1000, 0, 9, true}, {1000, 4, 4, false}, {1024, 0, 10, true}, {1023, -1, 9, true},
        {2, 0, 1, true},    {3, 0, 1, true},     {4, 0, 2, true},     {1, 0, 1, true},
        {8, 1, 1, false},
    };
    for (const Case &c : cases) {
        Inputs in;
        addCall(in, rowOf(whiteNoise(c.n, 11)), 2, 2, c.imfs, 3);
        const Outcome o = call(in);
        ASSERT_EQ(o.failed, 0) << c.n << " " << c.imfs << ": " << o.message;
        EXPECT_EQ(o.rows, (size_t)c.n);
        EXPECT_EQ(o.cols, c.cols) << c.n << " " << c.imfs;
        EXPECT_EQ(o.printed, c.notice ? kNotice : "") << c.n << " " << c.imfs;
        EXPECT_EQ(o.printCalls, c.notice ? 1u : 0u);
    }
}

// MATLAB calls a MEX function with nlhs 0 when the result is not assigned, and shows plhs[0] as
// ans if it is set. The entry therefore has to fill the slot whatever nlhs says.
TEST_F(MexResults, CallWithoutOutputsStillPlacesTheMatrix)
{
    Inputs in;
    addCall(in, rowOf(twoTones(300)), 2, 2, 3, 10);
    const Outcome o = call(in, 0);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_TRUE(o.placed);
    EXPECT_EQ(o.rows, 300u);
    EXPECT_EQ(o.cols, 3u);
}

TEST_F(MexResults, EmptySignalGivesAnEmptyMatrixWithoutDecomposing)
{
    struct Case {
        double imfs;
        size_t cols;
        bool notice;
    };
    // A given count is kept as the number of columns even without rows, up to INT_MAX. An
    // automatic count gives 0 columns here, not the minimum of 1 that a single sample gets, and
    // the notice is still printed.
    const Case cases[] = {
        {3, 3, false},
        {0, 0, true},
        {-2, 0, true},
        {1073741824.0, 1073741824u, false},  // 2^30 columns of nothing
        {2147483647.0, 2147483647u, false},
    };
    for (const Case &c : cases) {
        Inputs in;
        // 1 x 0 still counts as a row vector; 0 x 0 and 2 x 0 are refused as matrices.
        addCall(in, testHostCreateDoubles(1, 0, nullptr), 2, 2, c.imfs, 10);
        const Outcome o = call(in);
        ASSERT_EQ(o.failed, 0) << c.imfs << ": " << o.message;
        EXPECT_TRUE(o.placed);
        EXPECT_EQ(o.rows, 0u);
        EXPECT_EQ(o.cols, c.cols) << c.imfs;
        EXPECT_EQ(o.printed, c.notice ? kNotice : "") << c.imfs;
        EXPECT_EQ(o.leakedBlocks, 0);
        if (kAllocationCounting) {
            // The matrix record of the host is the one allocation: no signal
            // copy, no column array, no workspace.
            EXPECT_EQ(o.allocations, 1) << c.imfs;
        }
    }
}

TEST_F(MexMemory, FailedMatrixCreationLeavesNothingBehind)
{
    // The host's own failure, then matrices the host refuses as too large.
    struct Case {
        const char *what;
        int n;
        double imfs;
        int failNth;
        bool notice;
    };
    // At 8 bytes a value, the two large matrices would take 80 GiB and nearly 32 GiB. The second
    // row shows that the notice is printed before the matrix is created, so it stays printed when
    // the creation fails.
    const Case cases[] = {
        {"failing creation", 500, 4, 1, false},
        {"failing creation, automatic count", 500, 0, 1, true},
        {"2^30 columns of 10 samples", 10, 1073741824.0, 0, false},
        {"INT_MAX columns of 2 samples", 2, 2147483647.0, 0, false},
    };
    for (const Case &c : cases) {
        testHostFailCreation(c.failNth);
        Inputs in;
        addCall(in, rowOf(twoTones(c.n)), 2, 2, c.imfs, 10);
        const Outcome o = call(in);
        EXPECT_EQ(o.failed, 1) << c.what;
        EXPECT_EQ(o.message, kTestHostOutOfMemory) << c.what;
        EXPECT_EQ(o.printed, c.notice ? kNotice : "") << c.what;
        EXPECT_FALSE(o.placed) << c.what;
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
        EXPECT_EQ(o.liveArrays, 0) << c.what;
        // Disarms the host again, so that a failure set for this case can't reach the next one.
        testHostFailCreation(0);
    }
}

TEST_F(MexMemory, EveryFailedAllocationIsReportedAndLeaksNothing)
{
    if (!kAllocationCounting) GTEST_SKIP() << "allocations are not counted on this platform";
    const std::vector<double> signal = twoTones(400);
    Inputs in;
    addCall(in, rowOf(signal), 1, 1, 4, 3);

    // The host's matrix record and its data come first, then the signal
    // copy and the column array, then the core's workspace. Failing each in
    // turn: the host's two raise its own message, all later ones ours.
    const Outcome full = call(in);
    ASSERT_EQ(full.failed, 0) << full.message;
    // Makes sure that the loop gets past the host's two allocations and into those of the entry
    // and the core; with a smaller count it could pass while testing next to nothing.
    ASSERT_GT(full.allocations, 5);
    for (long nth = 1; nth <= full.allocations; ++nth) {
        failAllocation(nth);
        const Outcome o = call(in);
        // Disarmed directly after the call, before the checks below run.
        failAllocation(0);
        EXPECT_EQ(o.failed, 1) << "allocation " << nth;
        // The host's own error carries no identifier, so an empty one tells its failures from the
        // entry's.
        EXPECT_EQ(o.identifier, nth <= 2 ? "" : "velsift:outOfMemory") << "allocation " << nth;
        EXPECT_EQ(o.message, nth <= 2 ? kTestHostOutOfMemory : kOutOfMemory)
            << "allocation " << nth;
        EXPECT_FALSE(o.placed);
        EXPECT_EQ(o.leakedBlocks, 0) << "allocation " << nth;
        EXPECT_EQ(o.liveArrays, 0) << "allocation " << nth;
    }
    // One more than the call takes: it succeeds, with the same result.
    failAllocation(full.allocations + 1);
    const Outcome again = call(in);
    failAllocation(0);
    ASSERT_EQ(again.failed, 0);
    EXPECT_EQ(std::memcmp(again.data.data(), full.data.data(), full.data.size() * sizeof(double)),
              0);
}

TEST_F(MexArguments, ArraysOfMoreThanTwoDimensionsAreRefusedAsMatrices)
{
    struct Case {
        const char *what;
        std::vector<size_t> dimensions;
        double spline, iterations;
        const char *message;
    };
    // MATLAB's mxGetN multiplies all dimensions after the first, so 1 x 64 x 2 looks like a row of
    // 128 samples unless the number of dimensions is checked too. 1 x 4 x 0 must likewise not pass
    // for an empty signal. The last two rows show that the scalar checks still come before the
    // shape.
    const Case cases[] = {
        {"1 x 64 x 2", {1, 64, 2}, 2, 10, kMatrix},
        {"1 x 1 x 5", {1, 1, 5}, 2, 10, kMatrix},
        {"1 x 4 x 0", {1, 4, 0}, 2, 10, kMatrix},
        {"5 x 1 x 2", {5, 1, 2}, 2, 10, kMatrix},
        {"1 x 3 x 2 x 2", {1, 3, 2, 2}, 2, 10, kMatrix},
        {"typeSpline first", {1, 64, 2}, 7, 10, kSpline},
        {"numIteration first", {1, 64, 2}, 2, 0, kIteration},
    };
    for (const Case &c : cases) {
        // The product is 0 for 1 x 4 x 0, which leaves the sample vector empty.
        size_t count = 1;
        for (size_t d : c.dimensions) count *= d;
        std::vector<double> samples(count);
        for (size_t i = 0; i < count; ++i) samples[i] = std::sin(0.3 * (double)i);
        Inputs in;
        addCall(in,
                testHostCreateNdDoubles((int)c.dimensions.size(), c.dimensions.data(),
                                        samples.data()),
                2, c.spline, 3, c.iterations);
        const Outcome o = call(in);
        expectRefused(o, c.message, c.what);
        if (kAllocationCounting) {
            EXPECT_EQ(o.allocations, 0) << c.what;  // not even a copy of the data
        }
    }
}

TEST_F(MexArguments, TrailingDimensionsOfOneLeaveARowVector)
{
    // A host that reports 1 x 50 x 1 as two dimensions, as MATLAB does.
    const std::vector<double> signal = twoTones(50);
    const size_t dimensions[] = {1, 50, 1};
    Inputs nd, row;
    addCall(nd, testHostCreateNdDoubles(3, dimensions, signal.data()), 2, 2, 3, 10);
    addCall(row, rowOf(signal), 2, 2, 3, 10);
    const Outcome a = call(nd);
    const Outcome b = call(row);
    ASSERT_EQ(a.failed, 0) << a.message;
    ASSERT_EQ(b.failed, 0) << b.message;
    EXPECT_EQ(a.data, b.data);
}

TEST_F(MexResults, AFiniteSignalWhoseDecompositionOverflowsIsRefused)
{
    std::vector<double> noise = whiteNoise(1000, 9);
    // Still finite, as the largest double is about 1.8e308, but far enough above the rest of the
    // noise to make the decomposition overflow.
    noise[400] = 3e306;
    std::vector<double> atSafeMagnitude = {0, 1e200, 0, -1e200, 0, 1e200, 0};
    struct Case {
        const char *what;
        std::vector<double> signal;
        double bc, spline, imfs;
        bool refused;
    };
    // 1.5e308 fits a double, but the step from it to -1.5e308 is 3e308 and does not. At 1e200 the
    // same pattern has ample room and must succeed. A signal that already holds NaN or infinities
    // is not refused, since there a non-finite result is no sign of overflow.
    const Case cases[] = {
        {"alternating 1.5e308", {0, 1.5e308, 0, -1.5e308, 0, 1.5e308, 0}, 0, 3, 2, true},
        {"an outlier of 3e306, automatic count", noise, 2, 2, 0, true},
        {"alternating 1e200", atSafeMagnitude, 0, 3, 2, false},
        {"NaN and infinities pass through", {1, kNaN, 3, INFINITY, 2, 5, -INFINITY, 4}, 2, 2, 3,
         false},
    };
    for (const Case &c : cases) {
        Inputs in;
        addCall(in, rowOf(c.signal), c.bc, c.spline, c.imfs, 10);
        const Outcome o = call(in);
        // Enough here because no case uses a NaN count or one beyond int, which would print the
        // notice as well.
        const bool notice = c.imfs <= 0;
        EXPECT_EQ(o.failed, c.refused ? 1 : 0) << c.what;
        EXPECT_EQ(o.message, c.refused ? kMagnitude : "") << c.what;
        EXPECT_EQ(o.identifier, c.refused ? "velsift:overflow" : "") << c.what;
        EXPECT_EQ(o.placed, !c.refused) << c.what;
        // Overflow is found only by decomposing, after the notice is out. A refused call can
        // therefore have printed text, which is why expectRefused does not fit here.
        EXPECT_EQ(o.printed, notice ? kNotice : "") << c.what;
        // The signal copy, the column array and the host's matrix are all gone.
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
        EXPECT_EQ(o.liveArrays, 0) << c.what;
        const double *after = static_cast<const double *>(testHostData(in.arrays[0]));
        // Compared as bytes because the last signal contains NaN, which is unequal to itself under
        // ==.
        EXPECT_EQ(std::memcmp(after, c.signal.data(), c.signal.size() * sizeof(double)), 0)
            << c.what;
    }
}
