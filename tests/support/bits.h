// Comparing doubles by their bits, and random bit patterns for the tests.
#ifndef VELSIFT_TEST_BITS_H
#define VELSIFT_TEST_BITS_H

#include <cstdint>
#include <cstring>
#include <vector>

inline uint64_t bitsOf(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double fromBits(uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The same length and every value the same bits.
inline bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

#endif
