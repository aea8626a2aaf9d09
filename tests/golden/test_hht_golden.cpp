// The bits of the Hilbert-Huang methods that use no transform (dq, gzc and
// the AM-FM split, gzc's amplitude) and of the library's arctangent, as a
// 64-bit FNV-1a hash of every output bit: the cross builds (ARM64, the
// Windows builds) run this test and must give the bits recorded here.
// VELSIFT_PRINT_GOLDEN=1 prints the hashes a build gives.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <velsift/velsift_hht.h>
#include "tests/support/bits.h"
#include "tests/support/signals.h"

namespace {

uint64_t fnv(uint64_t h, const std::vector<double> &x)
{
    for (double v : x) {
        const uint64_t b = bitsOf(v);
        for (int i = 0; i < 8; ++i) {
            h ^= (b >> (8 * i)) & 0xff;
            h *= 0x100000001b3ULL;
        }
    }
    return h;
}

const uint64_t kOffset = 0xcbf29ce484222325ULL;

// Two tones without twoTones' trend: an IMF-like signal of libm-free samples.
std::vector<double> tones(int n, double p1, double p2)
{
    std::vector<double> x = twoTones(n, p1, p2);
    for (int i = 0; i < n; ++i) x[(size_t)i] = x[(size_t)i] - 0.01 * i;
    return x;
}

struct Case {
    const char *name;
    int method, bc, spline;
    uint64_t hash;
};

const Case kCases[] = {
    {"tones", VELSIFT_HHT_DQ, 0, 1, 0x7f458c4536cd1c80ULL},
    {"tones", VELSIFT_HHT_DQ, 1, 2, 0x08db11de2dab697fULL},
    {"tones", VELSIFT_HHT_DQ, 2, 3, 0x77b02141a39b99e7ULL},
    {"tones", VELSIFT_HHT_DQ, 2, 4, 0x07ff0843161bf397ULL},
    {"tones", VELSIFT_HHT_GZC, 2, 2, 0xf9547e7d46c37f5aULL},
    {"tone", VELSIFT_HHT_DQ, 2, 2, 0xf105d794b9345d34ULL},
    {"tone", VELSIFT_HHT_GZC, 1, 2, 0x8df1557be60a6c8dULL},
    {"noise", VELSIFT_HHT_DQ, 2, 2, 0x55b7f797f4c59b7eULL},
    {"noise", VELSIFT_HHT_GZC, 0, 3, 0xd18a338e67c53165ULL},
};

const uint64_t kTrigHash = 0x8b7cd7c8adb227b0ULL;

bool printing() { return std::getenv("VELSIFT_PRINT_GOLDEN") != nullptr; }

TEST(HhtGolden, NonFftMethodsKeepTheirBits)
{
    for (const Case &c : kCases) {
        const std::string name = c.name;
        const std::vector<double> x = name == "tones" ? tones(1000, 20.3, 97.0)
                                      : name == "tone" ? tones(777, 13.7, 1e12)
                                                       : whiteNoise(1000, 7);
        const int n = (int)x.size();
        HhtSettings s;
        initHhtSettings(&s);
        s.method = c.method;
        s.toModifyBC = c.bc;
        s.typeSpline = c.spline;
        s.sampleRate = 3.0;
        std::vector<double> a(x.size()), p(x.size()), f(x.size());
        const double *in[1] = {x.data()};
        double *ao[1] = {a.data()}, *po[1] = {p.data()}, *fo[1] = {f.data()};
        ASSERT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 1, n, in, ao, po, fo), VELSIFT_STATUS_OK);
        const uint64_t h = fnv(fnv(fnv(kOffset, a), p), f);
        if (printing()) {
            std::printf("    {\"%s\", %d, %d, %d, 0x%016" PRIx64 "ULL},\n", c.name, c.method, c.bc,
                        c.spline, h);
        }
        EXPECT_EQ(h, c.hash) << c.name << " method " << c.method << " bc " << c.bc << " spline "
                             << c.spline;
    }
}

TEST(HhtGolden, ArctangentKeepsItsBits)
{
    uint64_t state = 21;
    std::vector<double> out;
    for (int i = 0; i < 20000; ++i) {
        const double y = (double)(nextRandom(state) >> 11) * 0x1.0p-50 - 4.0;
        const double x = (double)(nextRandom(state) >> 11) * 0x1.0p-50 - 4.0;
        out.push_back(velsiftAtan2(y, x));
        out.push_back(velsiftAcos(x * 0.25));
    }
    const uint64_t h = fnv(kOffset, out);
    if (printing()) std::printf("trig 0x%016" PRIx64 "ULL\n", h);
    EXPECT_EQ(h, kTrigHash);
}

}  // namespace
