#include "python/src/overflow_message.h"

#include <cmath>
#include <cstdio>

#include "arguments/ensemble_arguments.h"

namespace {

double largestMagnitude(const double *values, size_t n)
{
    double largest = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double m = std::fabs(values[i]);
        if (m > largest) largest = m;
    }
    return largest;
}

}  // namespace

std::string ensembleOverflowMessage(EnsembleMethod method, const double *signal, size_t n,
                                    double strength, const double *noise, size_t noiseValues)
{
    const double signalLargest = largestMagnitude(signal, n);
    const double noiseLargest = noise != nullptr ? largestMagnitude(noise, noiseValues)
                                                 : VELSIFT_ENSEMBLE_GENERATED_NOISE_BOUND;
    const char *format;
    double shown;
    if (method == EnsembleMethod::Ceemdan && noiseLargest >= VELSIFT_ENSEMBLE_SAFE_MAGNITUDE) {
        format = kMessageOverflowCeemdanNoise;
        shown = noiseLargest;
    } else if (method == EnsembleMethod::Ceemdan) {
        const double rootN = std::sqrt((double)n);
        format = kMessageOverflowCeemdan;
        const double w = rootN > noiseLargest ? rootN : noiseLargest;
        shown = signalLargest * (1.0 + 1.5 * strength * w);
    } else {
        format = kMessageOverflowEemd;
        shown = signalLargest * (1.0 + 1.5 * strength * noiseLargest);
    }
    char value[32];
    if (std::isfinite(shown)) {
        std::snprintf(value, sizeof value, "%.3g", shown);
    } else {
        std::snprintf(value, sizeof value, "beyond the double range");
    }
    char text[1024];
    std::snprintf(text, sizeof text, format, value);
    const char *prefix = "ERROR : ";
    std::string message = text;
    return message.compare(0, 8, prefix) == 0 ? message.substr(8) : message;
}
