#include "cli/overflow_message.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// runEmd's range: every |sample| below this decomposes to finite values.
constexpr double kSafeMagnitude = 1e200;
// The bound on |w| of generated noise, as velsift_ensemble.h states it.
constexpr double kGeneratedNoiseBound = 9;

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// v with three digits, rounded down so that "below" stays true.
std::string atMost(double v)
{
    char text[32];
    for (double shown = v;; shown *= 1 - 5e-3) {
        std::snprintf(text, sizeof text, "%.2e", shown);
        if (std::strtod(text, nullptr) <= v) break;
    }
    return number(std::strtod(text, nullptr));
}

}  // namespace

double largestMagnitude(const double *values, size_t n)
{
    double largest = 0;
    for (size_t i = 0; i < n; ++i) {
        const double m = std::fabs(values[i]);
        if (m > largest) largest = m;
    }
    return largest;
}

std::string overflowMessage(const OverflowFacts &f)
{
    const std::string largest = "largest |sample| " + number(f.largestSample);
    if (f.method == Decomposition::Emd) {
        return "the signal's decomposition is not finite (" + largest +
               "): the envelope arithmetic is safe for every |sample| below 1e200";
    }
    const std::string strength = number(f.strength);
    if (f.method == Decomposition::Ceemdan && f.suppliedNoise &&
        !(f.largestNoise < kSafeMagnitude)) {
        return "the decomposition of a --noise member is not finite (largest |value| " +
               number(f.largestNoise) +
               "): --method ceemdan is safe for noise values below 1e200 in magnitude";
    }
    // A member decomposes x + a w with a = strength std(x), at most
    // 1.5 strength max|x|; CEEMDAN's first stage adds beta E_1(w), up to
    // a sqrt(N), and its later stages noise of the scale of w itself.
    const double w = f.suppliedNoise ? f.largestNoise : kGeneratedNoiseBound;
    std::string factor = "1 + 1.5 x " + strength + " x " + (f.suppliedNoise ? number(w) : "9");
    double growth = 1 + 1.5 * f.strength * w;
    if (f.method == Decomposition::Ceemdan) {
        const double root = std::sqrt((double)f.n);
        if (root > w) {
            growth = 1 + 1.5 * f.strength * root;
            factor = "1 + 1.5 x " + strength + " x sqrt(" + std::to_string(f.n) + ")";
        }
    }
    const char *method = f.method == Decomposition::Eemd ? "eemd" : "ceemdan";
    const std::string noise =
        f.suppliedNoise ? " and this --noise (largest |value| " + number(w) + ")" : "";
    const std::string range = growth == 1 ? std::string("1e200")
                                          : atMost(kSafeMagnitude / growth) + ", 1e200 / (" +
                                                factor + ")";
    return "a noisy member's decomposition is not finite (" + largest + "): --method " + method +
           " with --noise-strength " + strength + noise + " is safe for every |sample| below " +
           range;
}
