/*
 * Checks how the raw arguments of a decomposition call become a plan of ints or a refusal message,
 * and how a finished decomposition is judged finite. Small tables of argument values go through
 * planEmdCall or planEmdCallDimensions, which give a null message on acceptance and otherwise the
 * text of the first check that fails. The conversions behind the plan, truncation to int and the
 * automatic column count, are also tested alone at their edges. The last test covers the
 * finiteness checks on samples and columns.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "arguments/emd_arguments.h"
#include "tests/support/expected_messages.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The defaults describe a row of 1000 samples, which passes the shape and length checks, so a case
// that leaves them out tests the four option values alone.
EmdArgumentValues values(double bc, double spline, double imfs, double iterations,
                         size_t rows = 1, size_t columns = 1000)
{
    // The members are filled by position and the first four are doubles, so reordering them in the
    // struct would still compile and silently change what each case means.
    return EmdArgumentValues{bc, spline, imfs, iterations, rows, columns};
}

// Turns the null message of an accepted call into an empty string, so a case that expects a
// refusal fails with a readable comparison.
std::string refusal(const EmdArgumentValues &v)
{
    EmdCallPlan plan;
    const char *message = planEmdCall(&v, &plan);
    return message ? message : "";
}

}  // namespace

TEST(Arguments, MessagesAreExact)
{
    // The wordings are spelled out here instead of taken from the constants, so an edit to a
    // message fails the test. The comparison covers every character, including the newline that
    // only some texts end with and the space before it in the notice.
    EXPECT_STREQ(kMessageArgumentCount, "ERROR : number of arguments should be as 5");
    EXPECT_STREQ(kMessageTypeSpline,
                 "ERROR : typeSpline must be 1 (clamped spline); 2 (not a knot spline); 3 (nature cubic spline).");
    EXPECT_STREQ(kMessageIteration, "ERROR : Number of Iteration must be an integer more than 0.");
    EXPECT_STREQ(kMessageBoundary,
                 "ERROR : toModifyBC must be 0 (None) ; 1 (modified linear extrapolation); 2 (mirror)");
    EXPECT_STREQ(kMessageRowMajor, "ERROR: the input must be row major\n");
    EXPECT_STREQ(kMessageMatrix, "ERROR : Input is a matrix, not an array.");
    EXPECT_STREQ(kNoticeAutomaticCount, "Automatically determine number of IMF..... \n");
    EXPECT_STREQ(kMessageMagnitude, expected::kMagnitude);
    // The command line's text is the same without the MEX prefix.
    EXPECT_EQ(std::string("ERROR : ") + kMagnitudeTooLarge, expected::kMagnitude);
}

TEST(Arguments, FirstFailingCheckSpeaks)
{
    struct Case {
        EmdArgumentValues v;
        const char *message;
    };
    // The rows follow the order of the checks: spline type, iterations, boundary, shape, length.
    // Rows with several bad values pin that order: boundary 9, 0 iterations and a 3 x 4 shape give
    // the iteration message. The length limit depends on the boundary mode: mode 2 refuses
    // 1073741826 samples, one more than the longest row accepted in the next test.
    const Case cases[] = {
        {values(0, 0, 0, 10), kMessageTypeSpline},
        {values(0, 4, 0, 10), kMessageTypeSpline},
        {values(0, kNaN, 0, 10), kMessageTypeSpline},
        {values(0, 2.5, 0, 10), kMessageTypeSpline},
        {values(0, 1e10, 0, 10), kMessageTypeSpline},
        {values(9, 7, 0, 0, 3, 4), kMessageTypeSpline},   // every check fails: typeSpline first
        {values(0, 2, 0, 0), kMessageIteration},
        {values(0, 2, 0, -3), kMessageIteration},
        {values(0, 2, 0, 1.5), kMessageIteration},
        {values(0, 2, 0, kNaN), kMessageIteration},
        {values(9, 2, 0, 0, 3, 4), kMessageIteration},
        {values(3, 2, 0, 10), kMessageBoundary},
        {values(-1, 2, 0, 10), kMessageBoundary},
        {values(kNaN, 2, 0, 10), kMessageBoundary},
        {values(3, 2, 0, 10, 3, 4), kMessageBoundary},
        {values(0, 2, 0, 10, 5, 1), kMessageRowMajor},
        {values(0, 2, 0, 10, 3, 4), kMessageMatrix},
        {values(0, 2, 0, 10, 0, 0), kMessageMatrix},
        {values(2, 2, 0, 10, 1, 1073741826), kMessageTooLong},
        {values(1, 2, 0, 10, 1, 2147483646), kMessageTooLong},
        {values(0, 2, 0, 10, 1, (size_t)INT_MAX + 1), kMessageTooLong},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(refusal(c.v), c.message)
            << c.v.toModifyBC << " " << c.v.typeSpline << " " << c.v.numIteration;
    }
}

TEST(Arguments, AcceptedValuesTruncateTowardZero)
{
    struct Case {
        EmdArgumentValues v;
        int bc, numIMF, autoIMF, notice;
    };
    // The boundary mode and the IMF count may be fractional and are truncated (1.7 gives 1, 2.9
    // gives 2), while a fractional spline type or iteration count is refused above. autoIMF is 1
    // only when the count truncates to exactly 0; a negative one is also automatic but leaves it
    // 0.
    const Case cases[] = {
        {values(1.7, 2.0, 4, 10), 1, 4, 0, 0},
        {values(-0.5, 2, 2.9, 10), 0, 2, 0, 0},
        {values(0, 2, 0, 10), 0, 9, 1, 1},       // 2^9 <= 1000 < 2^10
        {values(0, 2, -0.5, 10), 0, 9, 1, 1},    // truncates to 0: automatic, autoIMF 1
        {values(0, 2, -3, 10), 0, 9, 0, 1},      // negative: automatic, autoIMF 0
        {values(0, 2, kNaN, 10), 0, 9, 0, 1},    // NaN counts as negative
        {values(0, 2, 1e12, 10), 0, 9, 0, 1},    // beyond the int range too
        {values(2, 3, 0, 1, 1, 1), 2, 1, 1, 1},  // one sample: one column
        {values(2, 3, 0, 1, 1, 0), 2, 0, 1, 1},  // empty row: no column
        {values(2, 3, 5, 1, 1, 0), 2, 5, 0, 0},
        {values(2, 1, 0, 10, 1, 1073741825), 2, 30, 1, 1},
    };
    for (const Case &c : cases) {
        EmdCallPlan plan{};
        // Stops the test at a refusal, since the plan's fields are worth comparing only after
        // acceptance.
        ASSERT_EQ(planEmdCall(&c.v, &plan), nullptr);
        EXPECT_EQ(plan.toModifyBC, c.bc);
        EXPECT_EQ(plan.numIMF, c.numIMF) << c.v.numIMF;
        EXPECT_EQ(plan.autoIMF, c.autoIMF) << c.v.numIMF;
        EXPECT_EQ(plan.printNotice, c.notice) << c.v.numIMF;
        EXPECT_EQ(plan.signalLength, (int)c.v.signalColumns);
        EXPECT_EQ(plan.typeSpline, (int)c.v.typeSpline);
        EXPECT_EQ(plan.numIteration, (int)c.v.numIteration);
    }
}

TEST(Arguments, Truncation)
{
    // Truncation comes before the range test, so 2147483647.9 still fits and gives INT_MAX, while
    // 2147483648.0 does not. Whatever does not fit, NaN included, becomes INT_MIN; being negative,
    // it makes a NaN IMF count select the automatic one.
    EXPECT_EQ(truncateToInt(2.9), 2);
    EXPECT_EQ(truncateToInt(-2.9), -2);
    EXPECT_EQ(truncateToInt(-0.5), 0);
    EXPECT_EQ(truncateToInt(2147483647.9), INT_MAX);
    EXPECT_EQ(truncateToInt(-2147483648.9), INT_MIN);
    EXPECT_EQ(truncateToInt(2147483648.0), INT_MIN);
    EXPECT_EQ(truncateToInt(-2147483649.0), INT_MIN);
    EXPECT_EQ(truncateToInt(kNaN), INT_MIN);
    EXPECT_EQ(truncateToInt(std::numeric_limits<double>::infinity()), INT_MIN);
}

TEST(Arguments, AutomaticCountIsTheLargestPowerOfTwoExponent)
{
    struct Case {
        size_t n;
        int k;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{1000, 9},
                   Case{1023, 9}, Case{1024, 10}, Case{1025, 10}, Case{(size_t)1 << 30, 30},
                   Case{((size_t)1 << 31) - 1, 30}}) {
        EXPECT_EQ(automaticImfCount(c.n), c.k) << c.n;
    }
    // Every power of two and its neighbours agree with the definition.
    for (int k = 1; k < 31; ++k) {
        size_t p = (size_t)1 << k;
        EXPECT_EQ(automaticImfCount(p), k);
        // One below a power of two drops the exponent by one: 16 gives 4, 15 gives 3. At k = 1 the
        // length is 1, whose exponent 0 is raised to 1 so that a single sample still gets a
        // column.
        EXPECT_EQ(automaticImfCount(p - 1), k - 1 < 1 ? 1 : k - 1);
    }
}

TEST(Arguments, ArraysOfMoreThanTwoDimensionsAreMatricesAtTheShapeCheck)
{
    struct Case {
        EmdArgumentValues v;
        int dimensions;
        const char *message;  // nullptr: accepted
    };
    // rows x (the product of the other dimensions), as mxGetM and mxGetN give them.
    const Case cases[] = {
        {values(2, 2, 3, 10, 1, 128), 3, kMessageMatrix},  // 1 x 64 x 2
        {values(2, 2, 3, 10, 1, 5), 3, kMessageMatrix},    // 1 x 1 x 5
        {values(2, 2, 3, 10, 1, 0), 3, kMessageMatrix},    // 1 x 4 x 0
        {values(2, 2, 3, 10, 1, 6), 4, kMessageMatrix},    // 1 x 1 x 2 x 3
        {values(2, 2, 3, 10, 5, 2), 3, kMessageMatrix},    // 5 x 1 x 2: not the row-major message
        {values(2, 2, 3, 10, 1, 128), 2, nullptr},
        // The value checks still come first.
        {values(2, 7, 3, 10, 1, 128), 3, kMessageTypeSpline},
        {values(2, 2, 3, 0, 1, 128), 3, kMessageIteration},
        {values(5, 2, 3, 10, 1, 128), 3, kMessageBoundary},
    };
    for (const Case &c : cases) {
        EmdCallPlan plan{};
        const char *message = planEmdCallDimensions(&c.v, c.dimensions, &plan);
        // EXPECT_STREQ takes two null pointers as equal, so the accepted case needs no branch. The
        // same 1 x 128 values pass with 2 dimensions and fail with 3, so the dimension count alone
        // decides there.
        EXPECT_STREQ(message, c.message) << c.dimensions << " dimensions, " << c.v.signalRows
                                         << " x " << c.v.signalColumns;
    }
}

TEST(Arguments, ADecompositionIsFiniteUnlessAFiniteSignalGaveANonFiniteColumn)
{
    const double inf = std::numeric_limits<double>::infinity();
    // b holds a value close to the largest double but still finite, so size alone must not count
    // as overflow.
    const double a[] = {1, 2, 3}, b[] = {0, -1e308, 4}, withInf[] = {0, inf, 1},
                 withNaN[] = {kNaN, 0, 0};
    struct Case {
        const char *what;
        int signalFinite;
        const double *columns[3];
        int written;
        int expected;
    };
    // Only the first `written` columns count, so the same NaN fails with 3 written and passes with
    // 2. A signal that was not finite itself passes whatever its columns hold.
    const Case cases[] = {
        {"finite everywhere", 1, {a, b, a}, 3, 1},
        {"infinity in the first column", 1, {withInf, a, b}, 3, 0},
        {"NaN in the residue", 1, {a, b, withNaN}, 3, 0},
        {"NaN after the last column written", 1, {a, b, withNaN}, 2, 1},
        {"non-finite signal, non-finite columns", 0, {withInf, withNaN, a}, 3, 1},
        {"no column written", 1, {withNaN, withNaN, withNaN}, 0, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decompositionIsFinite(c.signalFinite, c.columns, c.written, 3), c.expected)
            << c.what;
    }
    EXPECT_EQ(samplesAreFinite(a, 3), 1);
    EXPECT_EQ(samplesAreFinite(b, 3), 1);
    EXPECT_EQ(samplesAreFinite(withInf, 3), 0);
    EXPECT_EQ(samplesAreFinite(withNaN, 3), 0);
    // Starts one sample past the NaN, which shows that only the given range is examined.
    EXPECT_EQ(samplesAreFinite(withNaN + 1, 2), 1);
    const double negInf[] = {-inf};
    EXPECT_EQ(samplesAreFinite(negInf, 1), 0);
}
