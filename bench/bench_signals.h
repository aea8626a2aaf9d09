// The benchmarks' two signals, the same on every run and every machine.
#ifndef VELSIFT_BENCH_SIGNALS_H
#define VELSIFT_BENCH_SIGNALS_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: tiny, fast and fixed, so the noise is the same on every run.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15ULL;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform on [-1, 1): the top 53 bits as a fraction of 2^53.
    double uniformPlusMinusOne() { return 2.0 * ((double)(next() >> 11) * 0x1.0p-53) - 1.0; }

private:
    uint64_t state_;
};

enum class Signal { WhiteNoise, TwoTones };

inline const char *signalName(Signal s) { return s == Signal::WhiteNoise ? "white" : "two_tones"; }

inline std::vector<double> makeSignal(Signal kind, int n)
{
    std::vector<double> x((size_t)n);
    if (kind == Signal::WhiteNoise) {
        SplitMix64 rng(0x5EED0001ULL);
        for (int k = 0; k < n; ++k) {
            x[(size_t)k] = rng.uniformPlusMinusOne();
        }
    } else {
        // The same recipe as data/two_tones.csv, at any length.
        SplitMix64 rng(20011229ULL);
        for (int k = 0; k < n; ++k) {
            x[(size_t)k] = std::sin(2.0 * kPi * k / 40.0) + 0.6 * std::sin(2.0 * kPi * k / 365.0) +
                           0.15 * rng.uniformPlusMinusOne();
        }
    }
    return x;
}

}  // namespace bench

#endif
