// What the three fuzz targets share: a reader that turns the fuzzer's bytes
// into values (with the awkward doubles far more likely than chance would
// make them), a check that ends the process on a violated property, and the
// bound every target checks the decomposition's sums against.
#ifndef VELSIFT_FUZZ_SUPPORT_H
#define VELSIFT_FUZZ_SUPPORT_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

// A violated property is a finding: name it and abort, so that libFuzzer
// keeps the input and the corpus driver fails.
#define FUZZ_CHECK(condition, ...)                                                  \
    do {                                                                            \
        if (!(condition)) {                                                         \
            std::fprintf(stderr, "fuzz property violated at %s:%d: %s\n  ", __FILE__, \
                         __LINE__, #condition);                                     \
            std::fprintf(stderr, __VA_ARGS__);                                      \
            std::fprintf(stderr, "\n");                                             \
            std::abort();                                                           \
        }                                                                           \
    } while (0)

#include "tests/support/bits.h"

namespace fuzz {

using ::bitsOf;
using ::fromBits;

inline bool sameBits(double a, double b)
{
    return bitsOf(a) == bitsOf(b);
}

inline bool sameDoubles(const double *a, const double *b, size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Reads the fuzzer's bytes front to back; past the end every read gives 0.
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}

    size_t remaining() const { return (size_t)(end_ - p_); }

    uint8_t byte()
    {
        return p_ < end_ ? *p_++ : 0;
    }

    uint16_t u16()
    {
        uint16_t lo = byte();
        return (uint16_t)(lo | (uint16_t)(byte() << 8));
    }

    uint64_t u64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= (uint64_t)byte() << (8 * i);
        return v;
    }

    // A sample. Most bytes give a moderate value of a small grid (so that
    // equal neighbours, plateaus and clean extrema are common); the rest give
    // the doubles that break arithmetic: signed zeros, NaN, infinities,
    // denormals, the extremes of the range and raw bit patterns.
    double sample()
    {
        const uint8_t tag = byte();
        if (tag < 200) {
            return (double)((int)tag - 100) + (double)byte() / 64.0;
        }
        switch (tag % 14) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return std::numeric_limits<double>::quiet_NaN();
        case 3: return -std::numeric_limits<double>::quiet_NaN();
        case 4: return std::numeric_limits<double>::infinity();
        case 5: return -std::numeric_limits<double>::infinity();
        case 6: return std::numeric_limits<double>::denorm_min() * (double)(1 + byte());
        case 7: return -DBL_MIN * (double)(1 + byte()) / 256.0;
        case 8: return DBL_MAX / (double)(1 + byte());
        case 9: return -DBL_MAX / (double)(1 + byte());
        case 10: return (double)(int16_t)u16() * 1e-300;
        case 11: return (double)(int16_t)u16() * 1e300;
        case 12: return (double)(int16_t)u16();
        default: return fromBits(u64());
        }
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

inline bool allFinite(const double *x, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) return false;
    }
    return true;
}

// The columns of a decomposition (IMFs and the residue, `count` of them) must
// add up to the signal sample by sample, up to the rounding of the
// subtractions that made them: each of the count - 1 subtractions and each of
// the count additions here rounds by at most half an ulp of a value no larger
// than the sum of the magnitudes involved. Denormal results round by an
// absolute amount instead, hence the small absolute term. Returns the first
// sample that misses, or -1.
inline long firstSampleNotAddingUp(const double *signal, const double *const *columns,
                                   int count, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        double magnitude = std::fabs(signal[i]);
        for (int k = 0; k < count; ++k) {
            sum += columns[k][i];
            magnitude += std::fabs(columns[k][i]);
        }
        if (!std::isfinite(magnitude)) continue;  // too large to bound
        const double tolerance =
            (double)(2 * count + 2) * DBL_EPSILON * magnitude +
            (double)(2 * count + 2) * std::numeric_limits<double>::denorm_min();
        if (!(std::fabs(sum - signal[i]) <= tolerance)) return (long)i;
    }
    return -1;
}

// Strict interior maxima plus minima of x, by ordered comparisons (NaN is
// never an extremum): how many knots the residue offers the next IMF.
inline int interiorExtrema(const double *x, size_t n)
{
    int count = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (x[i] > x[i - 1] && x[i] > x[i + 1]) ++count;
        if (x[i] < x[i - 1] && x[i] < x[i + 1]) ++count;
    }
    return count;
}

// The early stop happens on the first pass of an IMF whose residue has too few
// knots: at most 2 interior extrema without end knots (toModifyBC 0), at most
// 1 with them (1 and 2; both end knots count, and the mirror adds none when a
// kind of extremum is missing).
inline int mostExtremaForEarlyStop(int toModifyBC)
{
    return toModifyBC == 0 ? 2 : 1;
}

}  // namespace fuzz

#endif
