// The generated noise of the ensembles.
//
// Member m's vector of seed S is made as follows (all integer arithmetic is
// on unsigned 64-bit words, modulo 2^64; every double operation is one
// correctly rounded IEEE 754 +, -, *, / or sqrt, in the order written, with
// no fused multiply-add, so every build and platform gives the same bits):
//
//   mix(z):  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
//            z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
//            return z ^ (z >> 31)                       (SplitMix64's finaliser)
//   x = mix(mix(S) ^ (uint64)m)                         (a bijection of m for a given S)
//   The state of xoshiro256** is the first four outputs of SplitMix64 from
//   x: x = x + 0x9E3779B97F4A7C15, output mix(x), four times, into s0..s3.
//   xoshiro256** gives r = rotl(s1 * 5, 7) * 9, then t = s1 << 17; s2 ^= s0;
//   s3 ^= s1; s1 ^= s2; s0 ^= s3; s2 ^= t; s3 = rotl(s3, 45).
//   A uniform on [-1, 1) is v = (double)(r >> 11) * 2^-52 - 1.0 (exact).
//   Marsaglia's polar method: draw v1, then v2; q = v1 * v1 + v2 * v2;
//   draw again while q >= 1.0 or q == 0.0; then f = sqrt((-2.0 * L) / q)
//   with L = ln(q) below, and the next two samples are v1 * f, then v2 * f.
//   With n odd, the last pair's second sample is dropped.
//   ln(q), for q in (0, 1) (always a normal number here): from the bits, the
//   exponent e = biased exponent - 1023 and the mantissa u in [1, 2) (same
//   fraction bits, exponent 0); when u > 0x1.6A09E667F3BCDp+0 (sqrt 2
//   rounded), u = u * 0.5 and e = e + 1. Then t = (u - 1.0) / (u + 1.0),
//   t2 = t * t, p = 1.0 / 23.0, and for j = 21, 19, ..., 5, 3 in turn
//   p = p * t2 + 1.0 / j (each 1.0 / j the correctly rounded quotient), so
//   ln u = 2 atanh t = (2.0 * t) + (2.0 * t) * (t2 * p); finally, with
//   d = (double)e, L = d * 0x1.62E42FEE00000p-1 + (ln u + d * 0x1.A39EF35793C76p-33)
//   (ln 2 split in a part whose product with e is exact, and the rest).
// With complementary pairs, member 2j + 1 uses the negation of member 2j's
// vector (the callers negate it; this function is always of (S, m) alone).
// The first n samples of a longer vector are the vector of n samples.
#include <stdint.h>
#include <string.h>

#include <cmath>
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

#include <velsift/velsift_ensemble.h>
#include "ensemble/noise.h"

namespace velsift {
namespace {

const double kSqrt2 = 0x1.6A09E667F3BCDp+0;  // rounded
const double kLn2High = 0x1.62E42FEE00000p-1;  // its product with an exponent is exact
const double kLn2Low = 0x1.A39EF35793C76p-33;

inline uint64_t mix64(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

inline uint64_t rotl(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

struct Xoshiro256 {
    uint64_t s[4];

    void seed(uint64_t x)
    {
        for (int i = 0; i < 4; ++i) {
            x += 0x9E3779B97F4A7C15ULL;
            s[i] = mix64(x);
        }
    }

    uint64_t next()
    {
        const uint64_t result = rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }

    // Exact: 53 bits times a power of two, then a difference of values in [0, 2).
    double uniformSigned() { return (double)(next() >> 11) * 0x1.0p-52 - 1.0; }
};

// ln q for a normal q in (0, 1), with + - * / only: libm's log may differ in
// its last bit between C libraries.
inline double logNormal(double q)
{
    uint64_t bits;
    memcpy(&bits, &q, sizeof bits);
    int e = (int)((bits >> 52) & 0x7FF) - 1023;
    bits = (bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;
    double u;
    memcpy(&u, &bits, sizeof u);
    // Without a branch: it would go either way at random.
    const bool above = u > kSqrt2;
    const double half = u * 0.5;
    u = above ? half : u;
    e = e + (above ? 1 : 0);
    const double t = (u - 1.0) / (u + 1.0);
    const double t2 = t * t;
    // |t| <= 0.1716: the terms after t^23 / 23 lie below the last bit.
    double p = 1.0 / 23.0;
    p = p * t2 + 1.0 / 21.0;
    p = p * t2 + 1.0 / 19.0;
    p = p * t2 + 1.0 / 17.0;
    p = p * t2 + 1.0 / 15.0;
    p = p * t2 + 1.0 / 13.0;
    p = p * t2 + 1.0 / 11.0;
    p = p * t2 + 1.0 / 9.0;
    p = p * t2 + 1.0 / 7.0;
    p = p * t2 + 1.0 / 5.0;
    p = p * t2 + 1.0 / 3.0;
    const double twoT = 2.0 * t;
    const double logU = twoT + twoT * (t2 * p);
    const double d = (double)e;
    return d * kLn2High + (logU + d * kLn2Low);
}

// q[j] = sqrt((-2.0 * ln q[j]) / q[j]), the polar method's factor.
inline double polarFactor(double q)
{
    return std::sqrt((-2.0 * logNormal(q)) / q);
}

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
// The same operations as polarFactor, two lanes at a time: every SSE2
// arithmetic instruction is the correctly rounded IEEE operation of each
// lane, so the bits are polarFactor's. The exponent becomes a double
// through 2^52: (2^52 + b) - 2^52 is b exactly, and b - 1023 (+ 1.0 where
// the mantissa was halved) is exactly the scalar (double)e.
void polarFactors(double *q, int count)
{
    const __m128d mantissaMask = _mm_castsi128_pd(_mm_set1_epi64x(0x000FFFFFFFFFFFFFLL));
    const __m128d one = _mm_set1_pd(1.0);
    const __m128i twoTo52Bits = _mm_set1_epi64x(0x4330000000000000LL);
    const __m128d twoTo52 = _mm_set1_pd(0x1.0p52);
    int j = 0;
    for (; j + 2 <= count; j += 2) {
        const __m128d qv = _mm_loadu_pd(q + j);
        const __m128i biased = _mm_srli_epi64(_mm_castpd_si128(qv), 52);  // q > 0: no sign bit
        __m128d d = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(biased, twoTo52Bits)), twoTo52);
        d = _mm_sub_pd(d, _mm_set1_pd(1023.0));
        __m128d u = _mm_or_pd(_mm_and_pd(qv, mantissaMask), one);
        const __m128d above = _mm_cmpgt_pd(u, _mm_set1_pd(kSqrt2));
        const __m128d half = _mm_mul_pd(u, _mm_set1_pd(0.5));
        u = _mm_or_pd(_mm_and_pd(above, half), _mm_andnot_pd(above, u));
        d = _mm_add_pd(d, _mm_and_pd(above, one));
        const __m128d t = _mm_div_pd(_mm_sub_pd(u, one), _mm_add_pd(u, one));
        const __m128d t2 = _mm_mul_pd(t, t);
        __m128d p = _mm_set1_pd(1.0 / 23.0);
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 21.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 19.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 17.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 15.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 13.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 11.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 9.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 7.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 5.0));
        p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_set1_pd(1.0 / 3.0));
        const __m128d twoT = _mm_mul_pd(_mm_set1_pd(2.0), t);
        const __m128d logU = _mm_add_pd(twoT, _mm_mul_pd(twoT, _mm_mul_pd(t2, p)));
        const __m128d logQ = _mm_add_pd(_mm_mul_pd(d, _mm_set1_pd(kLn2High)),
                                        _mm_add_pd(logU, _mm_mul_pd(d, _mm_set1_pd(kLn2Low))));
        const __m128d f = _mm_sqrt_pd(_mm_div_pd(_mm_mul_pd(_mm_set1_pd(-2.0), logQ), qv));
        _mm_storeu_pd(q + j, f);
    }
    for (; j < count; ++j) {
        q[j] = polarFactor(q[j]);
    }
}
#else
void polarFactors(double *q, int count)
{
    for (int j = 0; j < count; ++j) {
        q[j] = polarFactor(q[j]);
    }
}
#endif

}  // namespace
}  // namespace velsift

namespace velsift {

void memberNoiseInto(uint64_t seed, long long member, int n, bool negate, const double *x,
                     double a, double *out)
{
    if (n <= 0 || out == nullptr) {
        return;
    }
    Xoshiro256 rng;
    rng.seed(mix64(mix64(seed) ^ (uint64_t)member));
    // The accepted pairs are drawn a batch at a time and their factors taken
    // in a loop of independent iterations, which the processor overlaps (and
    // SSE2 does two at a time): each value gets the same operations as one
    // pair at a time.
    const int kBatch = 128;
    double v1[kBatch];
    double v2[kBatch];
    double q[kBatch];
    int k = 0;
    while (k < n) {
        const int pairsLeft = (n - k + 1) / 2;
        const int count = pairsLeft < kBatch ? pairsLeft : kBatch;
        // Every draw is stored, and kept by moving on: a rejection (about
        // one draw in five, at random) costs no mispredicted branch.
        int j = 0;
        while (j < count) {
            const double v = rng.uniformSigned();
            const double w = rng.uniformSigned();
            const double r = v * v + w * w;
            v1[j] = v;
            v2[j] = w;
            q[j] = r;
            j += (r < 1.0 && r != 0.0) ? 1 : 0;
        }
        polarFactors(q, count);
        // -(v f) is v f with its sign flipped, as (-v) f is.
        const double sign = negate ? -1.0 : 1.0;
        if (x == nullptr) {
            for (j = 0; j < count; ++j) {
                out[k] = sign * (v1[j] * q[j]);
                ++k;
                if (k < n) {
                    out[k] = sign * (v2[j] * q[j]);
                    ++k;
                }
            }
        } else {
            for (j = 0; j < count; ++j) {
                out[k] = x[k] + a * (sign * (v1[j] * q[j]));
                ++k;
                if (k < n) {
                    out[k] = x[k] + a * (sign * (v2[j] * q[j]));
                    ++k;
                }
            }
        }
    }
}

}  // namespace velsift

void ensembleNoise(uint64_t seed, long long member, int n, double *out)
{
    velsift::memberNoiseInto(seed, member, n, false, nullptr, 0.0, out);
}
