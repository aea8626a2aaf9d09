// The refusal of a finite input whose decomposition is not finite: which
// quantity overflowed, and the safe range that velsift.h and
// velsift_ensemble.h state for the method, worked out for this run.
#ifndef VELSIFT_CLI_OVERFLOW_MESSAGE_H
#define VELSIFT_CLI_OVERFLOW_MESSAGE_H

#include <cstddef>
#include <string>

enum class Decomposition { Emd, Eemd, Ceemdan };

struct OverflowFacts {
    Decomposition method = Decomposition::Emd;
    size_t n = 0;                 // samples
    double largestSample = 0;     // max |x|, taken before runEmd overwrote it
    double strength = 0;          // --noise-strength
    bool suppliedNoise = false;   // --noise
    double largestNoise = 0;      // its max |w|
};

// The largest |value| of the n values, 0 for none (every value finite).
double largestMagnitude(const double *values, size_t n);

std::string overflowMessage(const OverflowFacts &facts);

#endif
