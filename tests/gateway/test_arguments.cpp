/*
 * Pins down how planEmdCall turns five caller-supplied numbers and an array shape into either a
 * refusal message or a filled EmdCallPlan. The values helper builds the arguments and refusal
 * reduces a call to its message, so the tests can be tables of cases. One table fixes which
 * message wins when several checks fail, the other the plan that accepted arguments give. The
 * remaining tests hold the message texts and the two helpers the plan's numbers agree with,
 * truncateToInt and automaticImfCount, at their edges.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "emd_arguments.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default shape, one row of 1000 columns, passes the shape and length checks, so a case that
// leaves it out tests its four numbers alone.
EmdArgumentValues values(double bc, double spline, double imfs, double iterations,
                         size_t rows = 1, size_t columns = 1000)
{
    return EmdArgumentValues{bc, spline, imfs, iterations, rows, columns};
}

// A null message means the call was accepted and becomes an empty string. Returning a std::string
// also makes the comparison with the expected message one of text, not of pointers.
std::string refusal(const EmdArgumentValues &v)
{
    EmdCallPlan plan;
    const char *message = planEmdCall(&v, &plan);
    return message ? message : "";
}

}  // namespace

TEST(Arguments, MessagesAreExact)
{
    EXPECT_STREQ(kMessageArgumentCount, "ERROR : number of arguments should be as 5");
    EXPECT_STREQ(kMessageTypeSpline,
                 "ERROR : typeSpline must be 1 (clamped spline); 2 (not a knot spline); 3 (nature cubic spline).");
    EXPECT_STREQ(kMessageIteration, "ERROR : Number of Iteration must be an integer more than 0.");
    EXPECT_STREQ(kMessageBoundary,
                 "ERROR : toModifyBC must be 0 (None) ; 1 (modified linear extrapolation); 2 (mirror)");
    EXPECT_STREQ(kMessageRowMajor, "ERROR: the input must be row major\n");
    EXPECT_STREQ(kMessageMatrix, "ERROR : Input is a matrix, not an array.");
    EXPECT_STREQ(kNoticeAutomaticCount, "Automatically determine number of IMF..... \n");
}

TEST(Arguments, FirstFailingCheckSpeaks)
{
    struct Case {
        EmdArgumentValues v;
        const char *message;
    };
    // The rows fix the order of the checks: typeSpline, numIteration, toModifyBC, shape, length. A
    // column of 5 by 1 has its own message, while 3 by 4 and 0 by 0 both count as a matrix. The
    // longest row depends on toModifyBC: with 2, 1073741826 columns are refused though 1073741825
    // pass in the next test, and with 1, 2147483646 are already too many.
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
        // The flag notice is 1 whenever the count is chosen automatically, but autoIMF is 1 only
        // when numIMF truncates to exactly 0.
        int bc, numIMF, autoIMF, notice;
    };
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
        ASSERT_EQ(planEmdCall(&c.v, &plan), nullptr);
        EXPECT_EQ(plan.toModifyBC, c.bc);
        EXPECT_EQ(plan.numIMF, c.numIMF) << c.v.numIMF;
        EXPECT_EQ(plan.autoIMF, c.autoIMF) << c.v.numIMF;
        EXPECT_EQ(plan.printNotice, c.notice) << c.v.numIMF;
        // These casts stay in range because every accepted row has a length and settings that fit
        // an int.
        EXPECT_EQ(plan.signalLength, (int)c.v.signalColumns);
        EXPECT_EQ(plan.typeSpline, (int)c.v.typeSpline);
        EXPECT_EQ(plan.numIteration, (int)c.v.numIteration);
    }
}

// Values whose whole part fits an int lose only their fraction, so 2147483647.9 still gives
// INT_MAX. Everything else, positive infinity and NaN included, gives INT_MIN, where a plain C++
// cast would be undefined. That agrees with a numIMF of 1e12 being planned as a negative one.
TEST(Arguments, Truncation)
{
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
    // One sample gives 1 although 2^0 is the largest power that fits, and an empty signal gives 0.
    // From two samples on the exponent is rounded down: 1023 gives 9, 1024 gives 10.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{1000, 9},
                   Case{1023, 9}, Case{1024, 10}, Case{1025, 10}, Case{(size_t)1 << 30, 30},
                   Case{((size_t)1 << 31) - 1, 30}}) {
        EXPECT_EQ(automaticImfCount(c.n), c.k) << c.n;
    }
    // Every power of two and its neighbours agree with the definition.
    for (int k = 1; k < 31; ++k) {
        size_t p = (size_t)1 << k;
        EXPECT_EQ(automaticImfCount(p), k);
        // One below 2^k the exponent is k - 1, but not less than 1: for k = 1 the length is 1 and
        // the count stays 1.
        EXPECT_EQ(automaticImfCount(p - 1), k - 1 < 1 ? 1 : k - 1);
    }
}
