// Whole decompositions checked bit for bit against a file of recorded results,
// so that no change to the core can alter a single output bit unnoticed.
//
// Small cases are stored in full (inputs and outputs as hex floats); larger
// ones as a 64-bit FNV-1a hash of every output bit. Run the test with
// VELSIFT_WRITE_GOLDEN=1 to write the file anew (only after a deliberate
// change of results).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/emd_call.h"
#include "tests/support/signals.h"

namespace {

struct GoldenCase {
    std::string name;
    std::vector<double> signal;
    int bc, spline, numIMF, numIteration, autoIMF;
    bool full;  // store every value, not only the hash
};

std::vector<GoldenCase> goldenCases()
{
    struct Source {
        std::string name;
        std::vector<double> signal;
        bool full;
    };
    const std::vector<Source> sources = {
        {"noise40", whiteNoise(40, 1), true},
        {"tones40", twoTones(40, 5.3, 17.0), true},
        {"steps40", steppedNoise(40, 2), true},
        {"noise1000", whiteNoise(1000, 7), false},
        {"tones1000", twoTones(1000), false},
        {"steps1000", steppedNoise(1000, 8), false},
        {"noise4097", whiteNoise(4097, 9), false},
    };
    std::vector<GoldenCase> cases;
    for (const Source &s : sources) {
        for (int bc = 0; bc <= 2; ++bc) {
            for (int spline = 1; spline <= 3; ++spline) {
                int numIMF = s.full ? 5 : 8;
                cases.push_back({s.name, s.signal, bc, spline, numIMF, 10, 0, s.full});
            }
        }
    }
    // The automatic count's early stop with linear extrapolation.
    cases.push_back({"tones1000auto", twoTones(1000), 1, 2, 9, 10, 1, false});
    return cases;
}

uint64_t fnv1a(const std::vector<std::vector<double>> &columns)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const auto &c : columns) {
        for (double v : c) {
            unsigned char bytes[8];
            std::memcpy(bytes, &v, 8);
            for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ULL;
        }
    }
    return h;
}

std::string hex(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

std::string header(const GoldenCase &c)
{
    std::ostringstream o;
    o << "case " << c.name << " bc " << c.bc << " spline " << c.spline << " imfs " << c.numIMF
      << " iterations " << c.numIteration << " auto " << c.autoIMF;
    return o.str();
}

// The record of one case, as it stands in the file.
std::vector<std::string> record(const GoldenCase &c)
{
    EmdResult r = decompose(c.signal, c.bc, c.spline, c.numIMF, c.numIteration, c.autoIMF);
    std::vector<std::string> lines = {header(c)};
    char buf[64];
    std::snprintf(buf, sizeof buf, "written %d fnv %016" PRIx64, r.columnsWritten, fnv1a(r.columns));
    lines.push_back(buf);
    if (c.full) {
        std::string in = "in";
        for (double v : c.signal) in += " " + hex(v);
        lines.push_back(in);
        for (int k = 0; k < r.columnsWritten; ++k) {
            std::string col = "col" + std::to_string(k);
            for (double v : r.columns[(size_t)k]) col += " " + hex(v);
            lines.push_back(col);
        }
    }
    return lines;
}

}  // namespace

TEST(Golden, EveryDecompositionMatchesTheRecordBitForBit)
{
    std::vector<std::string> expected;
    for (const GoldenCase &c : goldenCases()) {
        for (std::string &l : record(c)) expected.push_back(std::move(l));
    }
    if (std::getenv("VELSIFT_WRITE_GOLDEN")) {
        std::ofstream out(VELSIFT_GOLDEN_FILE);
        out << "# velsift recorded decompositions: see tests/golden/test_golden.cpp\n";
        for (const std::string &l : expected) out << l << "\n";
        GTEST_SKIP() << "wrote " << VELSIFT_GOLDEN_FILE;
    }
    std::ifstream in(VELSIFT_GOLDEN_FILE);
    ASSERT_TRUE(in) << "missing " << VELSIFT_GOLDEN_FILE;
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') recorded.push_back(line);
    }
    ASSERT_EQ(recorded.size(), expected.size());
    std::string currentCase;
    int mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].rfind("case ", 0) == 0) currentCase = expected[i];
        if (recorded[i] != expected[i] && ++mismatches <= 10) {
            ADD_FAILURE() << currentCase << "\n  recorded: " << recorded[i].substr(0, 200)
                          << "\n  now:      " << expected[i].substr(0, 200);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Golden, InputsAreTheRecordedOnes)
{
    // The generators use + and * only; if a platform produced other samples,
    // every hash below would differ for a reason unrelated to the core.
    std::vector<double> noise = whiteNoise(3, 1);
    std::vector<double> tones = twoTones(3, 5.3, 17.0);
    EXPECT_EQ(hex(noise[0]) + " " + hex(tones[2]), "0x1.10a2dec890258p-3 0x1.416921c779326p+0")
        << "regenerate this line only together with the golden file";
}
