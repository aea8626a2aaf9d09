// The stop rules' options of the built velsift, against runSift called directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_sift.h>
#include "cli/summary.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"

namespace {

// Two tones and some noise over a slight trend, so that every rule has modes to
// stop on and the decomposition rules something to end.
std::vector<double> testSignal(int n)
{
    // The slope takes the signal down by 0.009 a sample, so to -2.691 at the last of 300 samples,
    // on top of the tones and a fifth of the noise.
    std::vector<double> x = twoTones(n, 6.1, 37.0);
    const std::vector<double> noise = whiteNoise(n, 11);
    for (int i = 0; i < n; ++i) x[(size_t)i] += 0.2 * noise[(size_t)i] - 0.009 * i;
    return x;
}

// What the library gave when called in this process, the reference for the tool's output. report
// holds a pointer into modes: moving a Direct keeps that pointer good, but a copy's report would
// still point into the source's modes. The ensemble test fills only columns and
// report.columnsWritten, which is all that expectColumns reads.
struct Direct {
    std::vector<std::vector<double>> columns;
    std::vector<SiftModeReport> modes;
    SiftReport report;
};

// Runs runSift on x with the settings s and keeps its columns and report. s.numIMF must be at
// least 1, since numIMF - 1 is turned into a size_t for the mode reports.
Direct siftDirectly(const std::vector<double> &x, const SiftSettings &s)
{
    Direct d;
    d.columns.assign((size_t)s.numIMF, std::vector<double>(x.size(), 0.0));
    // One report fewer than columns, because the last column written is the residue, which is not
    // sifted: 7 columns go with 6 reports.
    d.modes.assign((size_t)s.numIMF - 1, SiftModeReport{0, 0, 0, 0, 0.0, 0.0});
    // The report is given the length of modes and its address, so modes must not be resized after
    // this.
    d.report = {0, 0, s.numIMF - 1, d.modes.data()};
    std::vector<double *> columns;
    for (auto &c : d.columns) columns.push_back(c.data());
    // runSift takes a writable pointer. The copy keeps x as it was, for the tool is run on the
    // same samples afterwards.
    std::vector<double> signal = x;
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, (int)x.size(), signal.data(), columns.data(),
                      &d.report, nullptr),
              1);
    return d;
}

// The CSV holds the directly computed columns bit for bit, zeros after those
// written.
void expectColumns(const std::string &out, const Direct &d, int imfs, size_t n)
{
    // The offset of the next field in the text. strtod stops at the separator, and the 1 added to
    // its end steps over it: in "1.5,2\n" the fields start at 0 and 4, and the walk ends at 6, the
    // size of the text.
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < (size_t)imfs; ++k) {
            char *end = nullptr;
            const double v = std::strtod(out.c_str() + at, &end);
            // strtod leaves end at its start when it finds no number. The fatal assertion leaves
            // this function only, so the calling test still goes on with its next step.
            ASSERT_NE(end, out.c_str() + at) << "line " << i + 1;
            const double expected = (int)k < d.report.columnsWritten ? d.columns[k][i] : 0.0;
            // Comparing the bits tells 0.0 from -0.0, which == would not, so the columns after
            // those written must hold positive zeros.
            ASSERT_EQ(bitsOf(v), bitsOf(expected)) << "line " << i + 1 << " column " << k + 1;
            at = (size_t)(end - out.c_str()) + 1;
        }
    }
    // Text after the n-th line leaves at short of the size, and a missing last newline puts it one
    // past.
    EXPECT_EQ(at, out.size());
}

// One choice of options, written twice: args for the command line, and set for the same change to
// the SiftSettings of the direct call. The two must be kept in step. set is a plain function
// pointer, so its lambdas cannot capture anything.
struct Case {
    int imfs;
    std::vector<std::string> args;
    void (*set)(SiftSettings &);
};

// Each rule, with its parameters and with the decomposition's rules: the
// CSV holds runSift's columns bit for bit (zeros after those written), and
// --summary is its table with its report.
TEST(cliToolSift, EveryRuleGivesRunSiftsColumnsAndReport)
{
    // The first case changes no setting, because the fixed rule is already the common start of all
    // cases. The cases without --stop expect that rule too.
    const Case cases[] = {
        {7, {"--stop", "fixed"}, [](SiftSettings &) {}},
        {3, {"--iterations", "3", "--max-extrema", "2"},
         [](SiftSettings &s) { s.numIteration = 3, s.maxNumExtrema = 2; }},
        {7, {"--max-energy-ratio", "10"}, [](SiftSettings &s) { s.maxEnergyRatio = 10.0; }},
        {7, {"--stop", "cauchy"}, [](SiftSettings &s) { s.stopRule = VELSIFT_STOP_CAUCHY; }},
        {7, {"--stop", "cauchy", "--tolerance", "1e-9", "--max-passes", "6"},
         [](SiftSettings &s) { s.stopRule = VELSIFT_STOP_CAUCHY, s.tolerance = 1e-9, s.maxPasses = 6; }},
        {7, {"--stop", "snumber", "--s-number", "2", "--bc", "0"},
         [](SiftSettings &s) { s.stopRule = VELSIFT_STOP_SNUMBER, s.sNumber = 2, s.toModifyBC = 0; }},
        {7, {"--stop", "threshold", "--spline", "3"},
         [](SiftSettings &s) { s.stopRule = VELSIFT_STOP_THRESHOLD, s.typeSpline = 3; }},
        {7, {"--stop", "cauchy", "--spline", "pchip", "--bc", "1"},
         [](SiftSettings &s) {
             s.stopRule = VELSIFT_STOP_CAUCHY, s.typeSpline = VELSIFT_SPLINE_PCHIP;
             s.toModifyBC = 1;
         }},
        {7, {"--stop", "threshold", "--theta1", "0.02", "--theta2", "0.3", "--alpha", "0.1",
          "--max-extrema", "3"},
         [](SiftSettings &s) {
             s.stopRule = VELSIFT_STOP_THRESHOLD, s.theta1 = 0.02, s.theta2 = 0.3, s.alpha = 0.1;
             s.maxNumExtrema = 3;
         }},
    };
    const std::vector<double> x = testSignal(300);
    ScratchDir dir;
    // Tallies indexed by the reason codes of the reports. The sizes 6 and 5 must stay above the
    // largest code of each kind, or the increments below write out of range.
    std::vector<int> reasonsSeen(6, 0), endsSeen(5, 0);
    for (const Case &c : cases) {
        std::string trace;
        for (const std::string &a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        SiftSettings s;
        // The start that every case shares: the library's initial values, then the fixed rule with
        // both decomposition rules off (-1 and 0.0). c.set has to come last so that its choices
        // win, and parameters it leaves alone, such as the thresholds when only --stop is given,
        // keep their initial values.
        initSiftSettings(&s);
        s.numIMF = c.imfs;
        s.stopRule = VELSIFT_STOP_FIXED;
        s.maxNumExtrema = -1;
        s.maxEnergyRatio = 0.0;
        c.set(s);
        const Direct d = siftDirectly(x, s);
        // Stops before the last written column, the residue, which has no reason of its own: with
        // 4 columns written, modes 0 to 2 are counted.
        for (int k = 0; k + 1 < d.report.columnsWritten; ++k) ++reasonsSeen[(size_t)d.modes[k].reason];
        ++endsSeen[(size_t)d.report.reason];

        std::vector<std::string> args = {"--imfs", std::to_string(c.imfs)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runTool(dir, args, oneColumn(x));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectColumns(run.out, d, c.imfs, x.size());

        // The same arguments once more, so that the table describes the very decomposition just
        // compared as CSV.
        args.push_back("--summary");
        const ToolRun summary = runTool(dir, args, oneColumn(x));
        ASSERT_EQ(summary.exitCode, 0) << summary.err;
        std::vector<const double *> columns;
        for (const auto &col : d.columns) columns.push_back(col.data());
        EXPECT_EQ(summary.out, formatSiftSummary(columns.data(), d.report, s, x.size()));
    }
    // The cases reach every way an IMF's sifting and a decomposition end.
    for (int reason = VELSIFT_MODE_FIXED_COUNT; reason <= VELSIFT_MODE_MAX_PASSES; ++reason) {
        // Counting from the first code to the last relies on the values between them being
        // consecutive.
        EXPECT_GT(reasonsSeen[(size_t)reason], 0) << "IMF reason " << reason;
    }
    for (int end = VELSIFT_END_NUM_IMF; end <= VELSIFT_END_ENERGY_RATIO; ++end) {
        EXPECT_GT(endsSeen[(size_t)end], 0) << "end " << end;
    }
}

// pchip without a stop rule option: runSift's fixed rule with both
// decomposition rules off, and the summary of a plain run (no rules' report).
TEST(cliToolSift, PchipAloneGivesRunSiftsFixedRule)
{
    // bc and iterations are the values expected to take effect. The first case gives neither
    // option, so 2 and 10 are what the tool must use by itself; the second spells pchip as 4 and
    // sets both.
    const struct {
        std::vector<std::string> args;
        int bc, iterations;
    } cases[] = {
        {{"--spline", "pchip"}, 2, 10},
        {{"--spline=4", "--bc", "0", "--iterations", "3"}, 0, 3},
    };
    const std::vector<double> x = testSignal(300);
    ScratchDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        SiftSettings s;
        initSiftSettings(&s);
        s.typeSpline = VELSIFT_SPLINE_PCHIP;
        s.toModifyBC = c.bc;
        s.numIMF = 6;
        s.numIteration = c.iterations;
        s.stopRule = VELSIFT_STOP_FIXED;
        s.maxNumExtrema = -1;
        s.maxEnergyRatio = 0.0;
        const Direct d = siftDirectly(x, s);

        // The 6 must match s.numIMF above, which also gives expectColumns its number of fields in
        // a line.
        std::vector<std::string> args = {"--imfs", "6"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runTool(dir, args, oneColumn(x));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectColumns(run.out, d, s.numIMF, x.size());

        args.push_back("--summary");
        const ToolRun summary = runTool(dir, args, oneColumn(x));
        ASSERT_EQ(summary.exitCode, 0) << summary.err;
        std::vector<const double *> columns;
        for (const auto &col : d.columns) columns.push_back(col.data());
        EXPECT_EQ(summary.out,
                  formatSummary(columns.data(), d.report.columnsWritten, s.numIMF, x.size()));
    }
}

// The rules and pchip decide an ensemble's members: its CSV holds the
// library's columns for the same record, bit for bit.
TEST(cliToolSift, EnsemblesTakeTheRulesForTheirMembers)
{
    // ceemdan picks the method on both sides, the library function and the value of --method.
    struct EnsembleCase {
        bool ceemdan;
        std::vector<std::string> args;
        void (*set)(SiftSettings &);
    };
    const EnsembleCase cases[] = {
        {false, {"--stop", "cauchy", "--max-extrema", "1"},
         [](SiftSettings &s) { s.stopRule = VELSIFT_STOP_CAUCHY, s.maxNumExtrema = 1; }},
        {true, {"--spline", "pchip"}, [](SiftSettings &s) { s.typeSpline = VELSIFT_SPLINE_PCHIP; }},
        {true, {"--stop", "threshold", "--max-energy-ratio", "20", "--bc", "1"},
         [](SiftSettings &s) { s.stopRule = VELSIFT_STOP_THRESHOLD, s.maxEnergyRatio = 20.0, s.toModifyBC = 1; }},
    };
    const std::vector<double> x = testSignal(240);
    ScratchDir dir;
    for (const EnsembleCase &c : cases) {
        std::string trace = c.ceemdan ? "ceemdan " : "eemd ";
        for (const std::string &a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        SiftSettings record;
        initSiftSettings(&record);
        record.numIMF = 6;
        record.stopRule = VELSIFT_STOP_FIXED;
        record.maxNumExtrema = -1;
        record.maxEnergyRatio = 0.0;
        c.set(record);
        EnsembleSettings s;
        initEnsembleSettings(&s);
        // Only the address of record is stored here, so record must outlive the library call.
        s.sift = &record;
        // The size and the seed must equal the 8 and 3 on the command line below, or the two sides
        // would not run the same ensemble.
        s.ensembleSize = 8;
        s.seed = 3;
        Direct d;
        // Filled with -1 and not with zeros, so that a column the library left untouched would not
        // pass for a column of zeros. All 6 columns count as written, so expectColumns takes each
        // expected value from here.
        d.columns.assign(6, std::vector<double>(x.size(), -1.0));
        d.report.columnsWritten = 6;
        std::vector<double *> columns;
        for (auto &col : d.columns) columns.push_back(col.data());
        // Both functions take the same arguments, so the method is chosen inside the one call.
        ASSERT_EQ((c.ceemdan ? runCeemdan : runEemd)(VELSIFT_CALL_GUARD, &s, (int)x.size(), x.data(),
                                                      columns.data()),
                  1);
        std::vector<std::string> args = {"--method", c.ceemdan ? "ceemdan" : "eemd", "--imfs", "6",
                                         "--ensemble", "8", "--seed", "3", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runTool(dir, args, oneColumn(x));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectColumns(run.out, d, 6, x.size());
    }
}

}  // namespace
