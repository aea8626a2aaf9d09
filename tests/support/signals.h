// Reproducible test signals.
#ifndef VELSIFT_TEST_SIGNALS_H
#define VELSIFT_TEST_SIGNALS_H

#include <cmath>
#include <cstdint>
#include <vector>

// splitmix64: a tiny, fixed generator so that every build sees the same samples.
inline uint64_t nextRandom(uint64_t &state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Uniform in [-1, 1).
inline std::vector<double> whiteNoise(int n, uint64_t seed)
{
    std::vector<double> x((size_t)n);
    for (double &v : x) v = (double)(nextRandom(seed) >> 11) * 0x1.0p-52 - 1.0;
    return x;
}

inline std::vector<double> twoTones(int n, double period1 = 7.3, double period2 = 61.0)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) {
        x[(size_t)i] = std::sin(6.283185307179586 * i / period1) +
                       0.8 * std::sin(6.283185307179586 * i / period2) + 0.01 * i;
    }
    return x;
}

#endif
