// Reproducible test signals.
#ifndef VELSIFT_TEST_SIGNALS_H
#define VELSIFT_TEST_SIGNALS_H

#include <cstddef>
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

// Two tones and a slow trend, from rotation recurrences of + and * only, so
// that every IEEE double platform produces the same samples (no libm).
inline std::vector<double> twoTones(int n, double period1 = 7.3, double period2 = 61.0)
{
    const double twoPi = 6.283185307179586;
    // cos/sin of one step per tone, by a short Taylor series in + and *.
    auto rotation = [twoPi](double period, double &c, double &s) {
        double a = twoPi / period, a2 = a * a;
        c = 1.0 - a2 / 2.0 + a2 * a2 / 24.0 - a2 * a2 * a2 / 720.0 + a2 * a2 * a2 * a2 / 40320.0;
        s = a - a * a2 / 6.0 + a * a2 * a2 / 120.0 - a * a2 * a2 * a2 / 5040.0 +
            a * a2 * a2 * a2 * a2 / 362880.0;
    };
    double c1, s1, c2, s2;
    rotation(period1, c1, s1);
    rotation(period2, c2, s2);
    double x1 = 1.0, y1 = 0.0, x2 = 1.0, y2 = 0.0;
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) {
        x[(size_t)i] = y1 + 0.8 * y2 + 0.01 * i;
        double nx1 = x1 * c1 - y1 * s1, ny1 = x1 * s1 + y1 * c1;
        double nx2 = x2 * c2 - y2 * s2, ny2 = x2 * s2 + y2 * c2;
        x1 = nx1; y1 = ny1; x2 = nx2; y2 = ny2;
    }
    return x;
}

// Noise rounded to a few levels: many plateaus, equal neighbours.
inline std::vector<double> steppedNoise(int n, uint64_t seed)
{
    std::vector<double> x = whiteNoise(n, seed);
    for (double &v : x) v = (double)(long long)(v * 3.0);
    return x;
}

#endif
