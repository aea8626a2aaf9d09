// The library's own arctangent and arccos: +, -, *, / and sqrt only, so
// that DQ and GZC give the same bits on every build, whatever its libm.
#include <cmath>

#include <velsift/velsift_hht.h>

namespace {

// pi / 4, pi / 2 and pi as a double and the rest below it.
const double kQuarterPiHi = 7.85398163397448278999e-01;
const double kQuarterPiLo = 3.06161699786838301793e-17;
const double kHalfPiHi = 1.57079632679489655800e+00;
const double kHalfPiLo = 6.12323399573676603587e-17;
const double kPiHi = 3.14159265358979311600e+00;
const double kPiLo = 1.22464679914735320717e-16;
// tan(3 pi / 16), about 0.668: above it the argument is moved by pi / 4,
// where the sum with pi / 4 cancels little.
const double kTanThreeSixteenthsPi = 0.66817863791929891;

// The Taylor series of atan to t^93, (-1)^k / (2k + 1) for k = 1 .. 46:
// for |t| <= 0.668 the first term left out is below 2^-56 |t|.
const int kTerms = 46;
struct Coefficients {
    double c[kTerms + 1];
    constexpr Coefficients() : c()
    {
        for (int k = 1; k <= kTerms; ++k) {
            c[k] = ((k & 1) ? -1.0 : 1.0) / (double)(2 * k + 1);
        }
    }
};
constexpr Coefficients kSeries{};

// atan(t) for |t| <= tan(3 pi / 16), by Horner in t^2.
double atanSmall(double t)
{
    const double t2 = t * t;
    double s = 0.0;
    for (int k = kTerms; k >= 1; --k) {
        s = kSeries.c[k] + t2 * s;
    }
    return t + t * (t2 * s);
}

// atan(a) for 0 <= a <= 1.
double atanUnit(double a)
{
    if (a <= kTanThreeSixteenthsPi) return atanSmall(a);
    // atan(a) = pi / 4 + atan((a - 1) / (a + 1)), the argument within 0.2 of 0.
    return kQuarterPiHi + (kQuarterPiLo + atanSmall((a - 1.0) / (a + 1.0)));
}

bool isNan(double v) { return v != v; }
bool isInfinite(double v) { return v - v != v - v && !isNan(v); }
bool signBit(double v) { return v < 0.0 || (v == 0.0 && 1.0 / v < 0.0); }

}  // namespace

extern "C" double velsiftAtan2(double y, double x)
{
    if (isNan(x) || isNan(y)) return x + y;
    const double ax = x < 0.0 ? -x : x;
    const double ay = y < 0.0 ? -y : y;
    double r;
    if (isInfinite(ax) && isInfinite(ay)) {
        r = kQuarterPiHi;
        if (signBit(x)) r = 3.0 * kQuarterPiHi;
    } else if (ay == 0.0 && ax == 0.0) {
        r = signBit(x) ? kPiHi : 0.0;
    } else {
        if (ay <= ax) {
            r = atanUnit(ay / ax);
        } else {
            r = (kHalfPiHi - atanUnit(ax / ay)) + kHalfPiLo;
        }
        if (signBit(x)) r = (kPiHi - r) + kPiLo;
    }
    return signBit(y) ? -r : r;
}

extern "C" double velsiftAcos(double x)
{
    if (!(x >= -1.0 && x <= 1.0)) return (x - x) / (x - x);  // NaN
    // (1 - x) is exact where x is near 1 and (1 + x) where x is near -1,
    // so the sine keeps its digits at both ends.
    return velsiftAtan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}
