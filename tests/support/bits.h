// Comparing doubles by their bits, and random bit patterns for the tests.
#ifndef VELSIFT_TEST_BITS_H
#define VELSIFT_TEST_BITS_H

#include <cstdint>
#include <cstring>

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

#endif
