/* Small helpers of the spline sources: how int positions enter double arithmetic. */
#ifndef VELSIFT_SPLINE_MATH_H
#define VELSIFT_SPLINE_MATH_H

// The double nearest to one sixth; the polynomials multiply by it, never divide by 6.
static const double kOneSixth = 1.0 / 6.0;

// Differences and sums of positions are formed in 64 bits: the end knots of a
// long signal reach close to the int limit, and a wider intermediate gives the
// same exact integer wherever the int form would not overflow.
static inline double positionDifference(int to, int from)
{
    return (double)((long long)to - (long long)from);
}

static inline double spacingSum(int h0, int h1)
{
    return (double)((long long)h0 + (long long)h1);
}

// 2 * (h0 + h1): the diagonal of a spline row, an exact integer.
static inline double twiceSpacingSum(int h0, int h1)
{
    return (double)(2 * ((long long)h0 + (long long)h1));
}

#endif /* VELSIFT_SPLINE_MATH_H */
