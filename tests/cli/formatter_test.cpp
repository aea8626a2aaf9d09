#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cli/csv_writer.h"
#include "cli/number_reader.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"

namespace {

std::string formatted(double v)
{
    char buffer[kMaxNumberChars];
    return std::string(buffer, formatNumber(buffer, v));
}

std::string printed(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Infinities, NaNs, zeros, the edges of both notations, and random bit patterns (which
// mostly have large exponents) together with random values of moderate size
// (which take %g's fixed notation).
std::vector<double> sampleValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = {0.0, -0.0, inf, -inf, nan, -nan, 0x1p-1074, -0x1p-1074,
                             0x0.fffffffffffffp-1022, DBL_MIN, DBL_MAX, -DBL_MAX, 0.1, 1.0 / 3,
                             1e16, 1e17, 9999999999999998.0, 123456789012345678.0, 1e-4,
                             1e-5, 0.00012345678901234567, -1.2345678901234567e-308, 0.5, 1.0};
    for (int e = -325; e <= 309; ++e) {
        v.push_back(std::pow(10.0, e));
        v.push_back(-std::nextafter(std::pow(10.0, e), 0.0));
    }
    // Exact ties at the 18th digit (rounded half to even) and the carry into
    // an 18th digit, around the fast path's edges.
    for (double t : {1000000000000000.25, 1000000000000000.75, 2000000000000000.25,
                     0.5000000000000000555, 99999999999999984.0, 9.9999999999999995e16,
                     9.99999999999999999e-12, 1e-11, 1.0000000000000001e-11, 9.9999999999999991e-5,
                     0.0001, 0.00010000000000000001, 1e15 + 0.5, 4503599627370495.5,
                     4503599627370496.0, 9007199254740993.0}) {
        v.push_back(t);
        v.push_back(-t);
        v.push_back(std::nextafter(t, 0.0));
        v.push_back(std::nextafter(t, 1e300));
    }
    // Every binary exponent of the fast path, with dyadic mantissas that make ties.
    for (int e = -40; e <= 58; ++e) {
        for (uint64_t m : {1ULL, 3ULL, 5ULL, 0x10000000000001ULL, 0x1fffffffffffffULL, 0x18000000000000ULL}) {
            v.push_back(std::ldexp((double)m, e - 52));
            v.push_back(std::ldexp((double)m, e));
        }
    }
    uint64_t state = 99;
    for (int i = 0; i < 200000; ++i) {
        const uint64_t r = nextRandom(state);
        v.push_back(fromBits(r));
        const double unit = (double)(r >> 11) * 0x1p-53 - 0.5;
        v.push_back(unit * std::pow(10.0, (int)(nextRandom(state) % 26) - 7));
        v.push_back(unit * std::pow(10.0, (int)(nextRandom(state) % 32) - 13));
    }
    return v;
}

TEST(cliFormatter, MatchesPrintfSeventeenDigits)
{
    size_t longest = 0;
    for (double v : sampleValues()) {
        const std::string text = formatted(v);
        ASSERT_EQ(text, printed(v)) << "bits " << std::hex << bitsOf(v);
        longest = std::max(longest, text.size());
    }
    EXPECT_EQ(longest, kMaxNumberChars);
}

TEST(cliFormatter, ReadsBackBitForBit)
{
    for (double v : sampleValues()) {
        const std::string text = formatted(v);
        double back = 0.0;
        ASSERT_TRUE(parseNumber(text.data(), text.data() + text.size(), &back)) << text;
        if (std::isnan(v)) {
            // %.17g has no payload; the sign survives.
            EXPECT_TRUE(std::isnan(back));
            EXPECT_EQ(std::signbit(back), std::signbit(v));
        } else {
            ASSERT_EQ(bitsOf(back), bitsOf(v)) << text;
        }
    }
}

TEST(cliCsvRows, LaysOutOneLinePerSample)
{
    const double a[] = {1.0, 2.0, 0.1};
    const double b[] = {-0.5, 0.0, -std::numeric_limits<double>::infinity()};
    const double *columns[] = {a, b};
    std::vector<char> out(3 * 2 * kMaxFieldChars);
    char *end = formatCsvRows(columns, 2, 0, 3, out.data());
    EXPECT_EQ(std::string(out.data(), end), "1,-0.5\n2,0\n0.10000000000000001,-inf\n");
    end = formatCsvRows(columns, 1, 1, 3, out.data());
    EXPECT_EQ(std::string(out.data(), end), "2\n0.10000000000000001\n");
}

std::string writtenByWriteCsv(const std::vector<const double *> &columns, size_t rows,
                              unsigned threads)
{
    std::string pattern = ::testing::TempDir() + "velsift-csv-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(writeCsv(fd, columns.data(), columns.size(), rows, threads));
    std::string text((size_t)lseek(fd, 0, SEEK_CUR), '\0');
    EXPECT_EQ(pread(fd, &text[0], text.size(), 0), (ssize_t)text.size());
    close(fd);
    unlink(path.data());
    return text;
}

// Big enough for several rounds of blocks on several threads, and for one
// column and for many, rows wider than a block among them: every way of
// cutting the values gives the same text.
TEST(cliCsvRows, WriterGivesTheSameTextOnAnyNumberOfThreads)
{
    const struct { size_t columns, rows; } shapes[] = {
        {1, 500000}, {7, 100000}, {3, 5}, {40000, 7}, {10487, 3}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.columns);
        std::vector<std::vector<double>> data;
        std::vector<const double *> columns;
        for (size_t c = 0; c < shape.columns; ++c) {
            data.push_back(whiteNoise((int)shape.rows, 7 + c));
            columns.push_back(data.back().data());
        }
        std::vector<char> one(shape.rows * shape.columns * kMaxFieldChars);
        const std::string expected(one.data(), formatCsvRows(columns.data(), shape.columns, 0,
                                                             shape.rows, one.data()));
        for (unsigned threads : {1u, 4u, 0u}) {
            EXPECT_EQ(writtenByWriteCsv(columns, shape.rows, threads), expected) << threads;
        }
    }
}

// The writer's buffers are a few blocks, whatever the width of a row.
TEST(cliCsvRows, WriterBuffersDoNotGrowWithTheRow)
{
    for (const size_t columns : {size_t(1), size_t(1000), size_t(1) << 20, size_t(1) << 30}) {
        SCOPED_TRACE(columns);
        EXPECT_GT(csvWriterBytes(columns, 5), 0u);
        EXPECT_LE(csvWriterBytes(columns, 5), size_t(32) * (size_t(256) << 10));
        EXPECT_LE(csvWriterBytes(columns, 5, 1), size_t(256) << 10);
    }
    EXPECT_EQ(csvWriterBytes(0, 5), 0u);
}

TEST(cliCsvRows, WriterReportsAFailedWrite)
{
    const double a[] = {1.0, 2.0};
    const double *columns[] = {a};
    EXPECT_FALSE(writeCsv(-1, columns, 1, 2, 1));
    EXPECT_TRUE(writeCsv(-1, columns, 1, 0, 1));  // nothing to write
}

}  // namespace
