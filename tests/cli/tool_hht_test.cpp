// velsift --hht: a table of columns in, amplitude and frequency out, the
// marginal spectrum, and the refusals (exit 2, nothing written).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <velsift/velsift_hht.h>
#include "tests/cli/tool_runner.h"

namespace {

// Runs the velsift program with --hht on small tables and checks what it prints, parsed back into
// numbers. A shared table of two pure tones, whose amplitude and frequency are known in advance,
// feeds the two tests of correct output: one of the values per sample, one of the marginal
// spectrum. The last test feeds bad options and bad samples, and expects an exact message, exit
// code 2 and an output file left as it was.
const double kTwoPi = 6.283185307179586;

// Two columns of tones of periods 20 and 8, 400 rows.
std::string twoColumns()
{
    std::string text;
    char line[96];
    for (int k = 0; k < 400; ++k) {
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", 2.0 * std::cos(kTwoPi * k / 20.0),
                      0.5 * std::cos(kTwoPi * k / 8.0));
        text += line;
    }
    return text;
}

// Turns each line into a row of doubles. std::stod throws on a field that is no number, which
// fails the test, and an empty line becomes an empty row, which the callers' checks of the row
// size then catch.
std::vector<std::vector<double>> rowsOf(const std::string &csv)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
        rows.push_back(row);
    }
    return rows;
}

TEST(cliHht, WritesEachColumnsAmplitudeThenFrequency)
{
    ScratchDir dir;
    for (const char *method : {"hilbert", "nht", "dq", "gzc"}) {
        SCOPED_TRACE(method);
        const std::string name = method;
        // These two methods are left out when velsiftHhtHasFft() says no; dq and gzc are checked
        // in every build.
        if (!velsiftHhtHasFft() && (name == "hilbert" || name == "nht")) continue;
        const ToolRun r = runTool(dir, {"--hht", method, "--sample-rate", "100"}, twoColumns());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto rows = rowsOf(r.out);
        ASSERT_EQ(rows.size(), 400u);
        for (const auto &row : rows) ASSERT_EQ(row.size(), 4u);
        // Row 200 lies in the middle of the table, far from both ends, and a whole number of
        // periods into each tone (200 / 20 = 10, 200 / 8 = 25), so both columns are at their peak
        // there.
        EXPECT_NEAR(rows[200][0], 2.0, 1e-6);
        EXPECT_NEAR(rows[200][1], 5.0, 1e-6);   // 100 Hz / 20
        EXPECT_NEAR(rows[200][2], 0.5, 1e-6);
        EXPECT_NEAR(rows[200][3], 12.5, 1e-6);  // 100 Hz / 8
    }
}

TEST(cliHht, MarginalHasMatlabsBinsAndTheEnergy)
{
    ScratchDir dir;
    const ToolRun r = runTool(dir, {"--hht", "dq", "--marginal", "--sample-rate", "100"},
                              twoColumns());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = rowsOf(r.out);
    ASSERT_EQ(rows.size(), 101u);
    double total = 0.0;
    for (size_t m = 0; m < rows.size(); ++m) {
        ASSERT_EQ(rows[m].size(), 2u);
        // 101 rows in steps of 0.5 Hz run from 0 to 50 Hz, half the sample rate.
        EXPECT_NEAR(rows[m][0], 0.5 * (double)m, 1e-12);
        total += rows[m][1];
    }
    // 400 samples of a^2 = 4 at 5 Hz (bin 10) and of 0.25 at 12.5 Hz (bin 25).
    EXPECT_NEAR(rows[10][1], 1600.0, 1e-6);
    EXPECT_NEAR(rows[25][1], 100.0, 1e-6);
    // 1600 + 100: energy leaking into a third bin would push the sum past this even with both
    // peaks right.
    EXPECT_NEAR(total, 1700.0, 1e-6);
}

TEST(cliHht, RefusesBadValuesAndWritesNothing)
{
    ScratchDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string input, message;
    };
    const Case cases[] = {
        {{"--hht", "fourier"}, "1\n2\n3\n", "--hht must be hilbert, nht, dq or gzc"},
        {{"--hht", "dq", "--sample-rate", "0"}, "1\n2\n3\n", "--sample-rate must be a finite number above 0"},
        {{"--hht", "dq", "--sample-rate", "inf"}, "1\n2\n3\n", "--sample-rate must be a finite number above 0"},
        {{"--sample-rate", "3"}, "1\n2\n3\n", "--sample-rate needs --hht"},
        {{"--marginal"}, "1\n2\n3\n", "--marginal needs --hht"},
        {{"--hht", "dq", "--imfs", "3"}, "1\n2\n3\n", "--imfs cannot be given with --hht"},
        {{"--hht", "dq", "--summary"}, "1\n2\n3\n", "--summary cannot be given with --hht"},
        {{"--hht", "dq"}, "1\n2\n", "--hht: a column needs at least 3 samples"},
        {{"--hht", "gzc"}, "1,2\nnan,3\n5,1\n4,4\n",
         "--hht: row 2 of column 1 is nan: --hht needs every sample finite"},
        {{"--hht", "gzc"}, "1,2\n2,3\n5,-inf\n4,4\n",
         "--hht: row 3 of column 2 is -inf: --hht needs every sample finite"},
        {{"--hht", "dq"}, "2,0\n3,0\n1,0\n4,0\n",
         "--hht: column 2 is constant and has no frequency (velsift writes columns of zeros "
         "after a decomposition that stopped early: leave them out with fewer --imfs)"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        args.push_back(dir.path("out.csv"));
        // Filled anew for each case, so that a tool that truncates its output file before it has
        // checked its input is caught.
        dir.write("out.csv", "kept\n");
        const ToolRun r = runTool(dir, args, c.input);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.err, "velsift: " + c.message + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.read("out.csv"), "kept\n") << c.message;
    }
}

}  // namespace
