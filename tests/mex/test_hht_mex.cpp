// velsift_hht_mex's mexFunction through the in-process test host: dq and
// gzc give runHht's bits, hilbert and nht take the host's fft and ifft (the
// test host's plain DFT) and give a tone's analytic signal, a failing host
// call is a clean error that leaves nothing behind, and every refusal has
// its identifier.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <velsift/velsift_hht.h>
#include "tests/host/test_host.h"
#include "tests/mex/allocation_counter.h"
#include "tests/mex/host_test.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kTwoPi = 6.283185307179586476925286766559;

std::vector<double> doublesOf(const mxArray *a)
{
    const size_t count = testHostRows(a) * testHostColumns(a);
    const double *data = (const double *)testHostData(a);
    return count > 0 ? std::vector<double>(data, data + count) : std::vector<double>();
}

struct Outcome {
    int failed = -1;
    std::string message;
    std::string identifier;
    size_t rows = 0, cols = 0;
    std::vector<double> amplitude, frequency;
    long leakedBlocks = 0;
    long liveArrays = 0;
};

// velsift_hht_mex(imf, fs, method, end, spline) on n x k doubles; `arm`
// runs just before the call.
Outcome call(const std::vector<double> &imf, size_t n, double fs, double method, double end = 2,
             double spline = 2, const std::function<void()> &arm = nullptr)
{
    mxArray *in[5] = {testHostCreateDoubles(n, n > 0 ? imf.size() / n : 0, imf.data()),
                      testHostCreateScalar(fs), testHostCreateScalar(method),
                      testHostCreateScalar(end), testHostCreateScalar(spline)};
    const mxArray *prhs[5] = {in[0], in[1], in[2], in[3], in[4]};
    mxArray *plhs[2] = {nullptr, nullptr};
    char message[512];
    const size_t arraysBefore = testHostLiveArrays();
    const long balanceBefore = allocationBalance();
    Outcome o;
    if (arm) arm();
    o.failed = testHostCall(2, plhs, 5, prhs, message, sizeof message);
    testHostFailHostCall(0);
    testHostFailCreation(0);
    failAllocation(0);
    o.message = message;
    o.identifier = testHostErrorIdentifier();
    if (plhs[0] != nullptr && plhs[1] != nullptr) {
        o.rows = testHostRows(plhs[0]);
        o.cols = testHostColumns(plhs[0]);
        o.amplitude = doublesOf(plhs[0]);
        o.frequency = doublesOf(plhs[1]);
    }
    for (mxArray *out : plhs) testHostDestroyArray(out);
    o.leakedBlocks = allocationBalance() - balanceBefore;
    o.liveArrays = (long)testHostLiveArrays() - (long)arraysBefore;
    for (mxArray *a : in) testHostDestroyArray(a);
    return o;
}

// Two IMF-like columns of n samples: a tone and a slower, weaker one.
std::vector<double> twoColumns(int n)
{
    std::vector<double> c((size_t)n * 2);
    for (int j = 0; j < n; ++j) {
        c[(size_t)j] = std::cos(kTwoPi * j / 20.0);
        c[(size_t)(n + j)] = 0.5 * std::sin(kTwoPi * j / 63.0 + 0.3);
    }
    return c;
}

class HhtMex : public HostTest {};

}  // namespace

// dq and gzc need no transform: the entry gives runHht's bits for each end
// condition and envelope of the split, and calls no host function.
TEST_F(HhtMex, SplitMethodsGiveRunHhtsBits)
{
    const int n = 400;
    const std::vector<double> imf = twoColumns(n);
    const struct { int method, end, spline; } cases[] = {
        {VELSIFT_HHT_DQ, 2, 2}, {VELSIFT_HHT_DQ, 1, 3}, {VELSIFT_HHT_DQ, 0, 4},
        {VELSIFT_HHT_GZC, 2, 2}, {VELSIFT_HHT_GZC, 1, 1},
    };
    for (const auto &c : cases) {
        HhtSettings s;
        initHhtSettings(&s);
        s.method = c.method;
        s.sampleRate = 250.0;
        s.toModifyBC = c.end;
        s.typeSpline = c.spline;
        std::vector<double> amplitude(imf.size()), frequency(imf.size());
        const double *columns[2] = {imf.data(), imf.data() + n};
        double *a[2] = {amplitude.data(), amplitude.data() + n};
        double *f[2] = {frequency.data(), frequency.data() + n};
        ASSERT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 2, n, columns, a, nullptr, f), 1);

        const Outcome o = call(imf, n, 250.0, c.method, c.end, c.spline);
        ASSERT_EQ(o.failed, 0) << o.message;
        EXPECT_EQ(o.rows, (size_t)n);
        EXPECT_EQ(o.cols, 2u);
        EXPECT_TRUE(sameBits(o.amplitude, amplitude)) << "method " << c.method << " end " << c.end;
        EXPECT_TRUE(sameBits(o.frequency, frequency)) << "method " << c.method << " end " << c.end;
        EXPECT_EQ(testHostHostCalls(), 0u);
        EXPECT_EQ(o.leakedBlocks, 0);
        EXPECT_EQ(o.liveArrays, 0);
    }
}

// hilbert through the host's fft and ifft: a tone of whole periods has the
// analytic signal exp(i w n), amplitude 1 and its frequency at every
// sample; two host calls a column, their arrays all given back.
TEST_F(HhtMex, HilbertTakesTheHostsTransform)
{
    const int n = 240;
    std::vector<double> imf((size_t)n * 2);
    for (int j = 0; j < n; ++j) {
        imf[(size_t)j] = 3.0 * std::cos(kTwoPi * 12.0 * j / n);
        imf[(size_t)(n + j)] = std::sin(kTwoPi * 5.0 * j / n);
    }
    const double fs = 48.0;
    const Outcome o = call(imf, n, fs, VELSIFT_HHT_HILBERT);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_EQ(testHostHostCalls(), 4u);
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(o.amplitude[(size_t)j], 3.0, 1e-12) << j;
        EXPECT_NEAR(o.amplitude[(size_t)(n + j)], 1.0, 1e-12) << j;
        EXPECT_NEAR(o.frequency[(size_t)j], 12.0 * fs / n, 1e-9) << j;
        EXPECT_NEAR(o.frequency[(size_t)(n + j)], 5.0 * fs / n, 1e-9) << j;
    }
    EXPECT_EQ(o.leakedBlocks, 0);
    EXPECT_EQ(o.liveArrays, 0);

    // nht is hilbert of the split's FM part: the same tone, the split's amplitude.
    const Outcome nht = call(imf, n, fs, VELSIFT_HHT_NHT);
    ASSERT_EQ(nht.failed, 0) << nht.message;
    EXPECT_EQ(testHostHostCalls(), 8u);
    for (int j = n / 10; j < n - n / 10; ++j) {
        EXPECT_NEAR(nht.frequency[(size_t)j], 12.0 * fs / n, 1e-6) << j;
        EXPECT_NEAR(nht.amplitude[(size_t)j], 3.0, 1e-6) << j;
    }
}

// The host's fft or ifft failing on either column: the entry's own error,
// and nothing of the call left behind.
TEST_F(HhtMex, FailingHostCallIsACleanError)
{
    const int n = 64;
    const std::vector<double> imf = twoColumns(n);
    for (int method : {VELSIFT_HHT_HILBERT, VELSIFT_HHT_NHT}) {
        for (int nth = 1; nth <= 4; ++nth) {
            const Outcome o = call(imf, n, 1.0, method, 2, 2, [nth] { testHostFailHostCall(nth); });
            EXPECT_EQ(o.failed, 1) << "method " << method << " call " << nth;
            EXPECT_EQ(o.identifier, "velsift:hht:hostFft") << "method " << method << " call " << nth;
            EXPECT_EQ(testHostHostCalls(), (size_t)nth) << "no host call after the failing one";
            EXPECT_EQ(o.leakedBlocks, 0) << "method " << method << " call " << nth;
            EXPECT_EQ(o.liveArrays, 0) << "method " << method << " call " << nth;
            testHostReset();
        }
    }
}

// The host raising at each array the entry makes (before runHht): its
// error, and nothing left behind.
TEST_F(HhtMex, HostRaisingLeavesNothingBehind)
{
    const int n = 64;
    const std::vector<double> imf = twoColumns(n);
    int creations = 0;
    for (int nth = 1; nth < 10; ++nth) {
        const Outcome o = call(imf, n, 1.0, VELSIFT_HHT_HILBERT, 2, 2, [nth] { testHostFailCreation(nth); });
        if (o.failed == 0) break;
        ++creations;
        EXPECT_EQ(o.message, kTestHostOutOfMemory) << "creation " << nth;
        EXPECT_EQ(o.leakedBlocks, 0) << "creation " << nth;
        EXPECT_EQ(o.liveArrays, 0) << "creation " << nth;
    }
    EXPECT_EQ(creations, 5);  // two outputs, the pointer table, the transform's two arrays
}

TEST_F(HhtMex, RefusalsHaveIdentifiers)
{
    const int n = 50;
    const std::vector<double> good = twoColumns(n);
    std::vector<double> nan = good, inf = good, flat = good;
    nan[7] = kNaN;
    inf[n + 3] = -kInf;
    for (int j = 0; j < n; ++j) flat[(size_t)(n + j)] = 0.25;
    const struct {
        std::vector<double> imf;
        size_t n;
        double fs, method, end, spline;
        const char *identifier;
    } cases[] = {
        {good, n, 0.0, 3, 2, 2, "velsift:hht:badSampleRate"},
        {good, n, -1.0, 3, 2, 2, "velsift:hht:badSampleRate"},
        {good, n, kInf, 3, 2, 2, "velsift:hht:badSampleRate"},
        {good, n, kNaN, 3, 2, 2, "velsift:hht:badSampleRate"},
        {good, n, 1.0, 0, 2, 2, "velsift:hht:badMethod"},
        {good, n, 1.0, 5, 2, 2, "velsift:hht:badMethod"},
        {good, n, 1.0, 3.5, 2, 2, "velsift:hht:badMethod"},
        {good, n, 1.0, 3, 3, 2, "velsift:hht:badEndCondition"},
        {good, n, 1.0, 3, 2, 0, "velsift:hht:badInterpolation"},
        {good, n, 1.0, 3, 2, 5, "velsift:hht:badInterpolation"},
        {{1.0, 2.0, 1.0, 2.0}, 2, 1.0, 3, 2, 2, "velsift:hht:tooShort"},
        {nan, n, 1.0, 4, 2, 2, "velsift:hht:notFinite"},
        {inf, n, 1.0, 1, 2, 2, "velsift:hht:notFinite"},
        {flat, n, 1.0, 3, 2, 2, "velsift:hht:constantColumn"},
        {{}, 0, 1.0, 3, 2, 2, "velsift:hht:badImf"},
    };
    for (const auto &c : cases) {
        const Outcome o = call(c.imf, c.n, c.fs, c.method, c.end, c.spline);
        EXPECT_EQ(o.failed, 1) << c.identifier;
        EXPECT_EQ(o.identifier, c.identifier);
        EXPECT_EQ(o.liveArrays, 0) << c.identifier;
    }

    // The shape and class of the arguments, and their count.
    mxArray *complexImf = testHostCreateArray(kTestHostDouble, 10, 1, 1, 0);
    mxArray *realImf = testHostCreateDoubles(n, 2, good.data());
    mxArray *text = testHostCreateString("dq");
    mxArray *fs = testHostCreateScalar(1.0), *code = testHostCreateScalar(2.0);
    mxArray *plhs[3] = {nullptr, nullptr, nullptr};
    const mxArray *complexCall[5] = {complexImf, fs, code, code, code};
    EXPECT_EQ(testHostCall(2, plhs, 5, complexCall, nullptr, 0), 1);
    EXPECT_STREQ(testHostErrorIdentifier(), "velsift:hht:badImf");
    const mxArray *textMethod[5] = {realImf, fs, text, code, code};
    EXPECT_EQ(testHostCall(2, plhs, 5, textMethod, nullptr, 0), 1);
    EXPECT_STREQ(testHostErrorIdentifier(), "velsift:hht:badMethod");
    EXPECT_EQ(testHostCall(2, plhs, 4, complexCall, nullptr, 0), 1);
    EXPECT_STREQ(testHostErrorIdentifier(), "velsift:hht:argumentCount");
    EXPECT_EQ(testHostCall(3, plhs, 5, complexCall, nullptr, 0), 1);
    EXPECT_STREQ(testHostErrorIdentifier(), "velsift:hht:outputCount");
    // More IMFs than the pointer table's int rows hold: refused by the shape alone.
    mxArray *wide = testHostCreateUnbackedDoubles(3, (size_t)2147483647 / 3 + 1);
    const mxArray *wideCall[5] = {wide, fs, code, code, code};
    EXPECT_EQ(testHostCall(2, plhs, 5, wideCall, nullptr, 0), 1);
    EXPECT_STREQ(testHostErrorIdentifier(), "velsift:hht:tooManyImfs");
    for (mxArray *a : {complexImf, realImf, text, fs, code, wide}) testHostDestroyArray(a);
}
