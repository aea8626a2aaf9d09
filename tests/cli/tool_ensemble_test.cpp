// The ensemble options of the built velsift program, end to end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include "arguments/emd_arguments.h"
#include "cli/summary.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/emd_call.h"
#include "tests/support/signals.h"

namespace {

// Two tones with noise of strength 0.3 on top, built from n and fixed constants alone.
std::vector<double> testSignal(int n)
{
    std::vector<double> x = twoTones(n, 9.7, 41.0);
    const std::vector<double> noise = whiteNoise(n, 5);
    for (int i = 0; i < n; ++i) x[(size_t)i] += 0.3 * noise[(size_t)i];
    return x;
}

// Column-major columns as the tool writes them: a row a sample, %.17g, which
// reads back to the same bits.
std::string csvOf(const std::vector<std::vector<double>> &columns)
{
    std::string text;
    // The longest %.17g text of a double, such as -1.7976931348623157e+308, has 24 characters, so
    // 64 leave ample room.
    char buffer[64];
    // The first column sets the row count, so the others must be at least as long. No columns give
    // an empty text.
    const size_t n = columns.empty() ? 0 : columns[0].size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < columns.size(); ++k) {
            std::snprintf(buffer, sizeof buffer, "%.17g", columns[k][i]);
            text += buffer;
            // A comma between fields and a newline after the last: the columns {1, 2} and {3, 4}
            // become the rows 1,3 and 2,4.
            text += k + 1 < columns.size() ? "," : "\n";
        }
    }
    return text;
}

enum class Method { Eemd, Ceemdan };

// The library called directly with the tool's defaults but for the fields set.
std::vector<std::vector<double>> direct(Method method, const std::vector<double> &x, int numIMF,
                                        int autoIMF, int members, uint64_t seed, bool pairs,
                                        double strength = 0.2, const double *noise = nullptr)
{
    EnsembleSettings s;
    // The library's defaults come first and the fields below override them. Each one set here must
    // match what the test passes to the tool, or leaves to the tool's default, or the two results
    // differ.
    initEnsembleSettings(&s);
    s.numIMF = numIMF;
    s.autoIMF = autoIMF;
    s.ensembleSize = members;
    s.seed = seed;
    s.pairs = pairs;
    s.noiseStrength = strength;
    s.noise = noise;
    // The columns start at -1, so one that the library left untouched would not pass for a column
    // of zeros.
    std::vector<std::vector<double>> columns((size_t)numIMF, std::vector<double>(x.size(), -1.0));
    std::vector<double *> pointers;
    // The pointers lead into the vectors' own storage, so columns must not be resized until the
    // call is over.
    for (auto &c : columns) pointers.push_back(c.data());
    const int status = (method == Method::Eemd ? runEemd : runCeemdan)(
        VELSIFT_CALL_GUARD, &s, (int)x.size(), x.data(), pointers.data());
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in a void
    // function.
    EXPECT_EQ(status, 1);
    return columns;
}

// A command line and the message it must bring. The tests add the program's name in front and the
// newline behind, and compare all of standard error with it.
struct Refusal {
    std::vector<std::string> args;
    std::string message;
};

TEST(cliEnsemble, RefusesBadOptionsWithTheirMessage)
{
    ScratchDir dir;
    // One row short of the five-sample signal used below. The cases that combine this file with
    // --seed, --ensemble or --pairs still expect the message about the options, so that check has
    // to come before the row count.
    std::string noise4;  // 4 rows of 2 members
    for (int i = 0; i < 4; ++i) noise4 += "0.5,-0.25\n";
    dir.write("noise4.csv", noise4);
    dir.write("ragged.csv", "1,2\n3\n");
    // Five rows, as many as the signal, so that only the nan is left to object to.
    dir.write("nan.csv", "1,2\n3,nan\n4,5\n6,7\n8,9\n");
    const std::string n4 = dir.path("noise4.csv");
    const std::string strength = "--noise-strength must be a finite number of at least 0";
    // The limit is 2^53, up to which a double holds each whole number exactly. The case one above
    // it matters: 9007199254740993 read as a double rounds to the limit itself and would slip
    // through a check made on the rounded value.
    const std::string seed = "--seed must be a whole number from 0 to 9007199254740992";
    const Refusal cases[] = {
        {{"--method", "hht"}, "--method must be emd, eemd or ceemdan"},
        {{"--method=EEMD"}, "--method must be emd, eemd or ceemdan"},
        {{"--method", "eemd", "--ensemble", "0"}, "--ensemble must be a whole number of at least 1"},
        {{"--method", "eemd", "--ensemble", "2.5"}, "--ensemble must be a whole number of at least 1"},
        {{"--method", "eemd", "--noise-strength", "-1"}, strength},
        {{"--method", "eemd", "--noise-strength", "nan"}, strength},
        {{"--method", "ceemdan", "--noise-strength", "inf"}, strength},
        {{"--method", "eemd", "--noise-strength", "0.2x"}, strength},
        {{"--method", "eemd", "--seed", "-1"}, seed},
        {{"--method", "eemd", "--seed", "9007199254740993"}, seed},
        {{"--method", "eemd", "--seed", "1.5"}, seed},
        {{"--method", "eemd", "--threads", "-1"}, "--threads must be a whole number from 0 to 1024"},
        {{"--method", "eemd", "--pairs", "--ensemble", "5"}, "--pairs needs an even --ensemble, not 5"},
        {{"--method", "eemd", "--pairs=1"}, "option '--pairs' takes no value"},
        {{"--method", "eemd", "--noise", n4, "--seed", "3"},
         "--seed cannot be given with --noise (the file holds the members)"},
        {{"--method", "ceemdan", "--ensemble", "4", "--noise", n4},
         "--ensemble cannot be given with --noise (the file holds the members)"},
        {{"--method", "eemd", "--noise", n4, "--pairs"},
         "--pairs cannot be given with --noise (the file holds the members)"},
        {{"--method", "eemd", "--noise", "-"}, "--noise must name a file (not empty, not '-')"},
        {{"--method", "eemd", "--noise", n4, "--imfs", "2"},
         "--noise '" + n4 + "' has 4 rows, not the signal's 5"},
        {{"--method", "eemd", "--noise", dir.path("ragged.csv")},
         "--noise '" + dir.path("ragged.csv") + "': input line 2 has 1 field, not the 2 of the first"},
        {{"--method", "eemd", "--noise", dir.path("nan.csv")},
         "--noise '" + dir.path("nan.csv") + "' holds a value that is not finite"},
        {{"--ensemble", "10"}, "--ensemble needs --method eemd or ceemdan"},
        {{"--method", "emd", "--seed", "1"}, "--seed needs --method eemd or ceemdan"},
        {{"--noise-strength", "0.1"}, "--noise-strength needs --method eemd or ceemdan"},
        {{"--pairs"}, "--pairs needs --method eemd or ceemdan"},
        {{"--threads", "2"}, "--threads needs --method eemd or ceemdan"},
        {{"--noise", n4}, "--noise needs --method eemd or ceemdan"},
    };
    // One sample that is not finite would make every member's noise NaN.
    const Refusal nonFinite[] = {
        {{"--method", "eemd", "--noise-strength", "0"},
         "sample 3 of the signal is nan: --method eemd needs every sample finite"},
        {{"--method", "ceemdan", "--ensemble", "4"},
         "sample 3 of the signal is nan: --method ceemdan needs every sample finite"},
    };
    // The input has a nan as sample 3 and a -inf as sample 4: the message names the first of them,
    // counted from 1. A noise strength of 0 does not lift the rule.
    for (const Refusal &c : nonFinite) {
        SCOPED_TRACE(c.message);
        const ToolRun run = runTool(dir, c.args, "1\n2\nnan\n-inf\n5\n");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "velsift: " + c.message + "\n");
    }
    const ToolRun negative = runTool(dir, {"--method", "eemd"}, "1\n-inf\n");
    EXPECT_EQ(negative.err,
              "velsift: sample 2 of the signal is -inf: --method eemd needs every sample finite\n");
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        // The output file is asked for in each case, so that its absence afterwards shows the
        // refusal came without leaving one.
        args.push_back("-o");
        args.push_back(dir.path("out.csv"));
        const ToolRun run = runTool(dir, args, "1\n2\n3\n4\n5\n");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "velsift: " + c.message + "\n");
        EXPECT_FALSE(dir.exists("out.csv"));
    }
}

// A finite input whose ensemble overflows is refused with what overflowed
// and the safe range of that method for these options.
TEST(cliEnsemble, AnOverflowNamesWhatOverflowedAndTheSafeRange)
{
    ScratchDir dir;
    // runEmd's worst case, 0, 1.5e308, 0, -1.5e308, ...: n lines of it.
    auto alternating = [](int n, const std::string &before) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            // Even lines are 0 and odd ones take turns in sign: for n = 7 the values are 0, +, 0,
            // -, 0, +, 0. The text in before leads each row, so "1," makes a file of two columns
            // with the constant 1 as the first.
            text += before + (i % 2 == 0 ? "0\n" : (i % 4 == 1 ? "1.5e308\n" : "-1.5e308\n"));
        }
        return text;
    };
    const std::string alternating7 = alternating(7, ""), alternating100 = alternating(100, "");
    // Member 0 small, member 1 the worst case.
    const std::string hugeNoise = alternating(7, "1,");
    dir.write("huge.csv", hugeNoise);
    const std::vector<std::string> worst = {"--bc", "0", "--spline", "3", "--imfs", "2"};
    const std::string member = "a noisy member's decomposition is not finite (largest |sample| 1.5e+308): ";
    // The bounds can be worked out from the formulas in the messages. For 7 samples and strength
    // 0.2, 1 + 1.5 x 0.2 x 9 = 3.7 and 1e200 / 3.7 is about 2.7e199. For ceemdan the 100 lines
    // give a root of 10, so the divisor is 1 + 3 = 4 and the bound 2.5e199. With strength 0 the
    // divisor is 1.
    const struct {
        std::vector<std::string> args;
        const std::string *input;
        std::string message;
    } cases[] = {
        {{"--method", "eemd", "--ensemble", "2", "--noise-strength", "0"}, &alternating7,
         member + "--method eemd with --noise-strength 0 is safe for every |sample| below 1e200"},
        {{"--method", "eemd", "--ensemble", "2"}, &alternating7,
         member + "--method eemd with --noise-strength 0.2 is safe for every |sample| below "
                  "2.7e+199, 1e200 / (1 + 1.5 x 0.2 x 9)"},
        {{"--method", "ceemdan", "--ensemble", "2"}, &alternating100,
         member + "--method ceemdan with --noise-strength 0.2 is safe for every |sample| below "
                  "2.5e+199, 1e200 / (1 + 1.5 x 0.2 x sqrt(100))"},
        {{"--method", "ceemdan", "--noise", dir.path("huge.csv")}, nullptr,
         "the decomposition of a --noise member is not finite (largest |value| 1.5e+308): "
         "--method ceemdan is safe for noise values below 1e200 in magnitude"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), worst.begin(), worst.end());
        args.push_back("-o");
        args.push_back(dir.path("out.csv"));
        // A null input stands for a small signal of 7 lines, as many as the rows of huge.csv, so
        // that the noise file alone causes the overflow.
        const ToolRun run = runTool(dir, args, c.input ? *c.input : "1\n2\n1\n3\n1\n2\n1\n");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "velsift: " + c.message + "\n");
        EXPECT_FALSE(dir.exists("out.csv"));
    }
}

// One ensemble run, given to the tool as options and to the library as settings. The strength
// stays text, so that the tool and strtod start from the same characters. With pairs set, members
// must be even or the tool refuses.
struct Case {
    Method method;
    int imfs;  // as given on the command line
    int members;
    uint64_t seed;
    bool pairs;
    const char *strength;
};

// The CSV is, bit for bit, what the library gives, for every thread count.
TEST(cliEnsemble, OutputIsTheLibrarysBitForBitOnAnyThreads)
{
    // The last seed is the largest that the tool accepts, which shows that it arrives without
    // losing its lowest bits.
    const Case cases[] = {
        {Method::Eemd, 0, 6, 0, false, "0.2"},
        {Method::Eemd, 5, 8, 12345, true, "0.05"},
        {Method::Ceemdan, 0, 6, 0, false, "0.2"},
        {Method::Ceemdan, -1, 4, 9007199254740992ULL, true, "0.3"},
    };
    ScratchDir dir;
    const std::vector<double> x = testSignal(300);
    for (const Case &c : cases) {
        const char *method = c.method == Method::Eemd ? "eemd" : "ceemdan";
        SCOPED_TRACE(std::string(method) + " imfs " + std::to_string(c.imfs));
        // Both 0 and -1 take the automatic count of columns, but only 0 also sets autoIMF. A
        // positive number is used as it is.
        const int numIMF = c.imfs > 0 ? c.imfs : automaticImfCount(x.size());
        const int autoIMF = c.imfs == 0;
        // Computed once for a case and compared with each thread count, so the three runs must
        // agree with one another too.
        const std::string expected =
            csvOf(direct(c.method, x, numIMF, autoIMF, c.members, c.seed, c.pairs,
                         std::strtod(c.strength, nullptr)));
        for (const char *threads : {"1", "2", "0"}) {
            std::vector<std::string> args = {"--method", method, "--imfs", std::to_string(c.imfs),
                                             "--ensemble", std::to_string(c.members), "--seed",
                                             std::to_string(c.seed), "--noise-strength",
                                             c.strength, "--threads", threads};
            if (c.pairs) args.push_back("--pairs");
            // The run with --threads 0 doubles as the --quiet one, where even the notice of the
            // automatic count must be missing.
            const bool quiet = threads[0] == '0';
            if (quiet) args.push_back("--quiet");
            const ToolRun run = runTool(dir, args, oneColumn(x));
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.out, expected) << "--threads " << threads;
            // Not a terminal: no bar, only the notice of an automatic count.
            EXPECT_EQ(run.err, c.imfs <= 0 && !quiet ? kNoticeAutomaticCount : "");
        }
    }
}

// Supplied noise equal to the generated noise gives the same bits as --seed.
TEST(cliEnsemble, SuppliedNoiseOfTheGeneratorIsTheSeededRun)
{
    // The member count and the seed appear again as text in the command lines below and must be
    // changed together with them.
    const int n = 250, members = 5;
    const uint64_t seed = 77;
    const std::vector<double> x = testSignal(n);
    std::vector<std::vector<double>> noise((size_t)members, std::vector<double>(n));
    // Member i depends on the seed and on i, so each column of the file can be filled on its own.
    for (int i = 0; i < members; ++i) ensembleNoise(seed, i, n, noise[(size_t)i].data());
    ScratchDir dir;
    // A row for each sample and a column for each member. The file thus fixes the ensemble size,
    // and the second run gives neither --ensemble nor --seed, which the tool refuses next to
    // --noise.
    dir.write("noise.csv", csvOf(noise));
    for (const char *method : {"eemd", "ceemdan"}) {
        SCOPED_TRACE(method);
        const ToolRun seeded =
            runTool(dir, {"--method", method, "--imfs", "6", "--ensemble", "5", "--seed", "77"},
                    oneColumn(x));
        const ToolRun supplied = runTool(
            dir, {"--method", method, "--imfs", "6", "--noise", dir.path("noise.csv")}, oneColumn(x));
        ASSERT_EQ(seeded.exitCode, 0) << seeded.err;
        ASSERT_EQ(supplied.exitCode, 0) << supplied.err;
        EXPECT_EQ(supplied.out, seeded.out);
        // One line for each sample and no header. This also keeps two empty outputs from passing
        // as equal.
        EXPECT_EQ(std::count(seeded.out.begin(), seeded.out.end(), '\n'), n);
    }
}

// --method emd, given or not, is the plain decomposition.
TEST(cliEnsemble, MethodEmdIsThePlainDecomposition)
{
    ScratchDir dir;
    const std::vector<double> x = testSignal(300);
    // The 7 is the --imfs of the runs below. The other numbers have to equal the tool's defaults,
    // since no option passes them.
    const EmdResult plain = decompose(x, 2, 2, 7, 10);
    ASSERT_EQ(plain.status, 1);
    std::vector<std::vector<double>> columns = plain.columns;
    // The tool writes zeros for the columns after an early stop, so those that the library did not
    // write are set to zero before the comparison.
    for (size_t k = (size_t)plain.columnsWritten; k < columns.size(); ++k) {
        columns[k].assign(x.size(), 0.0);
    }
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--imfs", "7"},
          std::vector<std::string>{"--method", "emd", "--imfs", "7"},
          std::vector<std::string>{"--method=emd", "--imfs", "7", "--quiet"}}) {
        const ToolRun run = runTool(dir, args, oneColumn(x));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, csvOf(columns));
        // The number of IMFs is given, so there is no notice of an automatic count, with --quiet
        // or without.
        EXPECT_EQ(run.err, "");
    }
}

// --summary describes the ensemble's K columns, the last one the residue.
TEST(cliEnsemble, SummaryDescribesAllColumns)
{
    ScratchDir dir;
    const std::vector<double> x = testSignal(200);
    for (Method method : {Method::Eemd, Method::Ceemdan}) {
        const char *name = method == Method::Eemd ? "eemd" : "ceemdan";
        SCOPED_TRACE(name);
        const ToolRun run = runTool(
            dir, {"--method", name, "--imfs", "5", "--ensemble", "4", "--summary"}, oneColumn(x));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The arguments repeat the command line above: 5 columns, no automatic count, 4 members.
        // Seed 0 and no pairs stand for the options left out.
        const std::vector<std::vector<double>> columns = direct(method, x, 5, 0, 4, 0, false);
        std::vector<const double *> pointers;
        for (const auto &c : columns) pointers.push_back(c.data());
        // With --summary and no -o, standard output holds the table and nothing else.
        EXPECT_EQ(run.out, formatSummary(pointers.data(), 5, 5, x.size()));
    }
}

// Where the decomposition stopped early, --summary says which IMFs are the
// zeros after it and why, instead of counting them as written IMFs.
TEST(cliEnsemble, SummarySaysWhichImfsAreZerosAfterAnEarlyStop)
{
    ScratchDir dir;
    const std::vector<double> x = testSignal(40);
    // The same 10 is in the command line and in the expected text below.
    const int K = 10;
    const struct {
        Method method;
        const char *why;
    } cases[] = {{Method::Eemd, "too few extrema in every member's decomposition"},
                 {Method::Ceemdan, "too few extrema for another mode"}};
    for (const auto &c : cases) {
        const char *name = c.method == Method::Eemd ? "eemd" : "ceemdan";
        SCOPED_TRACE(name);
        const std::vector<std::vector<double>> columns = direct(c.method, x, K, 0, 4, 0, false);
        // Finds the last IMF that is not all zeros, going backwards from the column before the
        // residue. If IMFs 1 to 4 hold values and 5 to 9 are zeros, imfs falls from 9 to 4 and the
        // expected line says "IMFs 5 to 9 are zeros: after IMF 4".
        int imfs = K - 1;
        while (imfs > 0 && std::all_of(columns[(size_t)imfs - 1].begin(),
                                       columns[(size_t)imfs - 1].end(),
                                       [](double v) { return v == 0.0; })) {
            --imfs;
        }
        ASSERT_GT(imfs, 0);
        // Below K - 2 and not just below K - 1, so that at least two IMFs are zeros and the
        // wording with a range, "IMFs a to 9", applies.
        ASSERT_LT(imfs, K - 2) << "the case must stop early";
        const ToolRun run = runTool(
            dir, {"--method", name, "--imfs", "10", "--ensemble", "4", "--summary"}, oneColumn(x));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string first = "40 samples, 10 of 10 columns written; IMFs " +
                                  std::to_string(imfs + 1) + " to 9 are zeros: after IMF " +
                                  std::to_string(imfs) + " the residue had " + c.why + "\n";
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), first);
        // The line checked above, the table's header and a row for each of the K columns, the zero
        // ones included.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2 + K);
    }
}

// CEEMDAN's E x N doubles of noise state count in the memory check: a run
// that cannot fit is refused before anything is allocated or written, with
// the options that drive its size and the ensemble that would fit.
TEST(cliEnsemble, RefusesAnEnsembleLargerThanMemory)
{
    ScratchDir dir;
    // The ensemble is the largest 32-bit int, so it passes as an option. Its noise state alone,
    // 2147483647 x 1000 doubles of 8 bytes, would take about 17 terabytes.
    const ToolRun run = runTool(dir,
                                {"--method", "ceemdan", "--ensemble", "2147483647", "--imfs", "4",
                                 "--threads", "3", "-o", dir.path("out.csv")},
                                oneColumn(testSignal(1000)));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // message begins. The byte counts after it depend on the machine, which is why the text is
    // checked in pieces.
    EXPECT_EQ(run.err.rfind("velsift: the decomposition of 1000 samples into 4 columns with "
                            "--ensemble 2147483647 on 3 threads needs about ",
                            0),
              0u)
        << run.err;
    const size_t fits = run.err.find(" bytes of memory available; --ensemble ");
    ASSERT_NE(fits, std::string::npos) << run.err;
    // 39 is the length of the text searched for above, so the number is read from right behind it.
    // Change the two together.
    EXPECT_GT(std::atoll(run.err.c_str() + fits + 39), 0) << run.err;
    // The last 11 characters, newline included. The match found above is longer than that, so the
    // subtraction cannot wrap around.
    EXPECT_EQ(run.err.substr(run.err.size() - 11), " would fit\n") << run.err;
    EXPECT_FALSE(dir.exists("out.csv"));
}

TEST(cliEnsemble, ProgressBarOnlyOnATerminalAndNeverInTheOutput)
{
    ScratchDir dir;
    const std::string x = oneColumn(testSignal(2000));
    for (const char *method : {"eemd", "ceemdan"}) {
        SCOPED_TRACE(method);
        const std::vector<std::string> args = {"--method", method, "--imfs", "6",
                                               "--ensemble", "20", "--threads", "2"};
        // The reference run, without a terminal: no bar at all, and the output that the two runs
        // on a terminal must repeat exactly.
        const ToolRun plain = runTool(dir, args, x);
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_EQ(plain.err, "");

        const TerminalRun shown = runOnTerminal(dir, args, x);
        ASSERT_EQ(shown.exitCode, 0) << shown.terminal;
        EXPECT_EQ(shown.out, plain.out);
        // The bar counts members for eemd but decompositions for ceemdan, so the word after the
        // total depends on the method.
        const std::string unit = std::string(method) == "eemd" ? " members, " : " decompositions, ";
        // A carriage return before the bracket: the bar is drawn over itself from the start of the
        // line, not on new lines.
        EXPECT_NE(shown.terminal.find("\r["), std::string::npos) << shown.terminal;
        EXPECT_NE(shown.terminal.find(unit), std::string::npos) << shown.terminal;
        EXPECT_NE(shown.terminal.find(" elapsed"), std::string::npos);
        // Cleared at the end: blanks over the last line, the cursor back at its start.
        ASSERT_GE(shown.terminal.size(), 2u);
        EXPECT_EQ(shown.terminal.substr(shown.terminal.size() - 2), " \r");

        std::vector<std::string> quiet = args;
        quiet.push_back("--quiet");
        const TerminalRun hidden = runOnTerminal(dir, quiet, x);
        ASSERT_EQ(hidden.exitCode, 0) << hidden.terminal;
        EXPECT_EQ(hidden.out, plain.out);
        EXPECT_EQ(hidden.terminal, "");
    }
}

// SIGINT and SIGTERM stop an ensemble cleanly: the bar cleared, no output
// file nor temporary left, and the process ended by the signal, so that the
// shell sees 130 or 143. The run would take hours: only the stop ends it.
// With --quiet there is no bar, and the stop still ends the run. After its
// first second, the bar of the long run shows the time left.
TEST(cliEnsemble, ASignalStopsTheRunCleanly)
{
    ScratchDir dir;
    const std::string x = oneColumn(testSignal(2000));
    // The signal goes out once the text in stopWhenShown has appeared: at the first drawing of the
    // bar, or only when it has a time left to show. A quiet run shows nothing to wait for, hence
    // the empty text.
    const struct {
        int sig;
        bool quiet;
        const char *stopWhenShown;
    } cases[] = {{SIGINT, false, "\r["}, {SIGTERM, false, " left"}, {SIGTERM, true, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.quiet ? ", --quiet" : ""));
        std::vector<std::string> args = {"--method", "eemd", "--imfs", "6", "--ensemble",
                                         "2147483647", "--threads", "2", "-o", dir.path("out.csv")};
        if (c.quiet) args.push_back("--quiet");
        const TerminalRun run = runOnTerminal(dir, args, x, false, c.sig, c.stopWhenShown);
        // The process has to die of the signal itself. An exit code of 130 or 143 chosen by the
        // program would not do.
        EXPECT_EQ(run.signal, c.sig) << run.terminal;
        if (c.quiet) {
            EXPECT_EQ(run.terminal, "");
        } else {
            EXPECT_NE(run.terminal.find(c.stopWhenShown), std::string::npos) << run.terminal;
            // Keeps the subtraction on the next line from wrapping around if the terminal shows
            // less than two characters.
            ASSERT_GE(run.terminal.size(), 2u);
            EXPECT_EQ(run.terminal.substr(run.terminal.size() - 2), " \r");
        }
        EXPECT_EQ(run.out, "");
        // The whole directory is listed, not just out.csv looked up, so that a leftover temporary
        // is caught whatever its name.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
}

}  // namespace
