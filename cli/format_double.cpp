#include "cli/format_double.h"

#include <charconv>
#include <cstdint>
#include <cstring>

// For the values a decomposition mostly writes (magnitudes from 1e-11 up to
// 1e17) the 17 correctly rounded digits come from exact integer arithmetic:
// v = m * 2^e, and v * 10^s = m * 5^s * 2^(s + e) fits 128 bits for s <= 27.
// The quotient is rounded half to even, as printf does under the default
// rounding mode. Everything else (zeros, subnormals, infinities, NaN, very
// large or small magnitudes) goes to to_chars, whose general format with a
// precision is defined as printf's %g.

namespace {

typedef unsigned __int128 U128;

const uint64_t kTenTo16 = 10000000000000000ULL;
const uint64_t kTenTo17 = 100000000000000000ULL;

constexpr uint64_t powerOfFive(int s)
{
    uint64_t p = 1;
    for (int i = 0; i < s; ++i) p *= 5;
    return p;
}

struct FiveTable {
    uint64_t v[28];
    constexpr FiveTable() : v()
    {
        for (int s = 0; s < 28; ++s) v[s] = powerOfFive(s);
    }
};
constexpr FiveTable kFive;

// round(m * 2^e * 10^s), half to even; s in 0..27.
uint64_t scaledRounded(uint64_t m, int e, int s)
{
    U128 x = (U128)m * kFive.v[s];
    int k = s + e;
    if (k >= 0) {
        return (uint64_t)(x << k);
    }
    int shift = -k;
    if (shift >= 128) {
        return 0;
    }
    U128 whole = x >> shift;
    U128 rest = x - (whole << shift);
    U128 half = (U128)1 << (shift - 1);
    if (rest > half || (rest == half && (whole & 1))) {
        ++whole;
    }
    return (uint64_t)whole;
}

// "00" .. "99", for two digits per step.
struct DigitPairs {
    char v[200];
    constexpr DigitPairs() : v()
    {
        for (int i = 0; i < 100; ++i) {
            v[2 * i] = (char)('0' + i / 10);
            v[2 * i + 1] = (char)('0' + i % 10);
        }
    }
};
constexpr DigitPairs kPairs;

// The 8 decimal digits of x < 10^8 at d.
void eightDigits(char *d, uint32_t x)
{
    uint32_t hi = x / 10000, lo = x % 10000;
    std::memcpy(d, kPairs.v + 2 * (hi / 100), 2);
    std::memcpy(d + 2, kPairs.v + 2 * (hi % 100), 2);
    std::memcpy(d + 4, kPairs.v + 2 * (lo / 100), 2);
    std::memcpy(d + 6, kPairs.v + 2 * (lo % 100), 2);
}

char *writeExponent(char *out, int exponent)
{
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    unsigned a = (unsigned)(exponent < 0 ? -exponent : exponent);
    if (a >= 100) *out++ = (char)('0' + a / 100);
    *out++ = (char)('0' + a / 10 % 10);
    *out++ = (char)('0' + a % 10);
    return out;
}

// Lays out the 17 digits of q (10^16 <= q < 10^17), worth q * 10^(exponent - 16),
// as %g does with precision 17: trailing zeros dropped, fixed notation for
// exponents -4 to 16, else scientific.
char *layOut(char *out, uint64_t q, int exponent)
{
    char d[17];
    const uint64_t high = q / 100000000;  // 9 digits, the first of them 1 to 9
    d[0] = (char)('0' + high / 100000000);
    eightDigits(d + 1, (uint32_t)(high % 100000000));
    eightDigits(d + 9, (uint32_t)(q % 100000000));
    int last = 16;
    while (last > 0 && d[last] == '0') --last;

    if (exponent < -4 || exponent >= 17) {
        *out++ = d[0];
        if (last > 0) {
            *out++ = '.';
            std::memcpy(out, d + 1, (size_t)last);
            out += last;
        }
        return writeExponent(out, exponent);
    }
    if (exponent >= 0) {
        std::memcpy(out, d, (size_t)exponent + 1);
        out += exponent + 1;
        if (last > exponent) {
            *out++ = '.';
            std::memcpy(out, d + exponent + 1, (size_t)(last - exponent));
            out += last - exponent;
        }
        return out;
    }
    *out++ = '0';
    *out++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *out++ = '0';
    std::memcpy(out, d, (size_t)last + 1);
    return out + last + 1;
}

}  // namespace

char *formatSeventeenDigits(char *out, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = (int)((bits >> 52) & 0x7ff);
    const int binaryExponent = biased - 1023;
    // floor(binaryExponent * log10(2)): the decimal exponent is this or one more.
    const int estimate = (binaryExponent * 78913) >> 18;
    if (biased == 0 || biased == 0x7ff || estimate < -11 || estimate > 15) {
        return std::to_chars(out, out + 24, v, std::chars_format::general, 17).ptr;
    }
    const uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int e = biased - 1075;

    int exponent = estimate;
    uint64_t q = scaledRounded(m, e, 16 - exponent);
    if (q >= kTenTo17) {
        // The exponent is one more; round again from the exact value, not from q.
        ++exponent;
        q = scaledRounded(m, e, 16 - exponent);
    }
    if (q == kTenTo17) {
        // Rounding carried into an 18th digit: 9.99...95 becomes 1.0 times ten.
        q = kTenTo16;
        ++exponent;
    }
    if (q < kTenTo16 || q > kTenTo17) {
        // Not reached for the magnitudes taken here; to_chars stays the judge.
        return std::to_chars(out, out + 24, v, std::chars_format::general, 17).ptr;
    }
    if (bits >> 63) {
        *out++ = '-';
    }
    return layOut(out, q, exponent);
}
