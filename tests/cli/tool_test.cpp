// The built velsift program, run as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arguments/emd_arguments.h"
#include "cli/summary.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/bits.h"
#include "tests/support/emd_call.h"
#include "tests/support/signals.h"

namespace {

// Compared with the whole of standard error, so the blank before the newline counts.
const std::string kNotice = "Automatically determine number of IMF..... \n";

// Writes the samples with the separator between them and a newline after the last: {1, 2} with ","
// gives "1,2\n", and no samples give an empty text. With 17 significant digits each finite double
// reads back as the same value, which the bit for bit comparison needs. The longest such number
// takes 24 characters, well within the buffer.
std::string joined(const std::vector<double> &x, const char *separator)
{
    std::string text;
    char buffer[64];
    for (size_t i = 0; i < x.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%.17g", x[i]);
        text += buffer;
        text += (i + 1 < x.size()) ? separator : "\n";
    }
    return text;
}

// Two tones with 0.3 of the noise on top and no trend. The tests ask for lengths from 20 to 70000
// samples.
std::vector<double> testSignal(int n)
{
    std::vector<double> x = twoTones(n, 9.7, 41.0);
    const std::vector<double> noise = whiteNoise(n, 5);
    for (int i = 0; i < n; ++i) x[(size_t)i] += 0.3 * noise[(size_t)i];
    return x;
}

// The CSV read back with strtod: one vector of doubles per line.
std::vector<std::vector<double>> parsedCsv(const std::string &text)
{
    std::vector<std::vector<double>> rows;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Not fatal, since the function returns a value. The unfinished line is dropped after the
        // failure is recorded, so it is missing from the rows too.
        EXPECT_NE(end, std::string::npos) << "unterminated last line";
        if (end == std::string::npos) break;
        std::vector<double> row;
        size_t field = start;
        // The test is <= so that a comma right before the newline still yields a last, empty
        // field, which is then reported. For "1,2\n" end is 3: the fields start at 0 and 2, and
        // the next start, 4, ends the loop.
        while (field <= end) {
            size_t stop = text.find(',', field);
            // The comma found may belong to a later line, so the field is cut at the end of this
            // one.
            if (stop == std::string::npos || stop > end) stop = end;
            const std::string token = text.substr(field, stop - field);
            char *after = nullptr;
            row.push_back(std::strtod(token.c_str(), &after));
            // The whole field must be a number. The check for an empty one is needed because
            // strtod on an empty string also stops at the terminator.
            EXPECT_TRUE(!token.empty() && *after == '\0') << "field '" << token << "'";
            field = stop + 1;
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// A command line that must be refused, with its standard input and the exact text expected on
// standard error.
struct Refusal {
    std::vector<std::string> args;
    std::string input;
    std::string message;
};

// Each refusal must exit with 2, print nothing on standard output and print its message alone on
// standard error. The option cases come with a readable input, apart from the one that shows the
// order of the checks.
TEST(cliTool, RefusesBadArgumentsWithTheirMessage)
{
    const std::string spline = "velsift: --spline must be 1 (clamped), 2 (not-a-knot), 3 (natural) or 4 (pchip)\n";
    const std::string iteration = "velsift: --iterations must be a whole number of at least 1\n";
    const std::string boundary = "velsift: --bc must be 0, 1 or 2\n";
    // Made before the table, because the missing file's path is used in both an argument and its
    // message.
    ScratchDir dir;
    // Lines and characters in the messages count from 1. In "1,,2" character 3 is the second
    // comma, found where a field should begin; in "2,\r\n" it is the carriage return, so the comma
    // before it opens an empty field.
    const Refusal cases[] = {
        {{"--spline", "5"}, "1 2 3", spline},
        {{"--spline", "0"}, "1 2 3", spline},
        {{"--spline=2.5"}, "1 2 3", spline},
        {{"--iterations", "0"}, "1 2 3", iteration},
        {{"--iterations", "-3"}, "1 2 3", iteration},
        {{"--iterations", "1.5"}, "1 2 3", iteration},
        {{"--iterations", "nan"}, "1 2 3", iteration},
        {{"--bc", "3"}, "1 2 3", boundary},
        {{"--bc=-1"}, "1 2 3", boundary},
        // The first bad option is named, before the input is read.
        {{"--spline", "5", "--bc", "3"}, "1 2 3", spline},
        {{"--bc", "3"}, "not read", boundary},
        {{"--bogus"}, "1", "velsift: unknown option '--bogus' (see velsift --help)\n"},
        {{"--imfs"}, "1", "velsift: option '--imfs' needs a value\n"},
        {{"--imfs", "two"}, "1", "velsift: --imfs must be a whole number\n"},
        {{"a", "b"}, "1", "velsift: more than one input: 'a' and 'b'\n"},
        {{dir.path("missing.csv")}, "",
         "velsift: cannot open '" + dir.path("missing.csv") + "': No such file or directory\n"},
        {{}, "1\n2\nabc\n", "velsift: input line 3, character 1: not a number: 'abc'\n"},
        {{"-"}, "1,,2", "velsift: input line 1, character 3: empty field\n"},
        {{}, "1\r\n2,\r\n", "velsift: input line 2, character 3: empty field\n"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.message);
        const ToolRun run = runTool(dir, c.args, c.input);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
    }
}

// One way to make a run fail. what names it in the trace, and a fileSizeLimit of 0 sets no limit.
struct FailedRun {
    const char *what;
    std::vector<std::string> args;
    std::string input;
    long fileSizeLimit;
};

// Whatever makes a run fail, before or while writing, the file named by -o is
// neither created nor replaced, and no temporary is left beside it.
TEST(cliTool, FailedRunLeavesTheOutputFileAlone)
{
    // Long enough for the write to fail: 3000 lines of three fields take at least 18000 bytes, far
    // over the limit of 4096.
    const std::string big = joined(testSignal(3000), "\n");
    const FailedRun cases[] = {
        {"bad option", {"--iterations", "0"}, big, 0},
        {"bad input", {}, "1 2 x", 0},
        {"write fails", {"--imfs", "3"}, big, 4096},
    };
    for (const FailedRun &c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so that the listing below shows only what this case's
        // runs left.
        ScratchDir dir;
        dir.write("keep.csv", "old content\n");
        // One target does not exist yet and the other does. The same checks serve both, since
        // either way only keep.csv may remain, with its old content.
        for (const char *target : {"new.csv", "keep.csv"}) {
            std::vector<std::string> args = c.args;
            args.push_back("-o");
            args.push_back(dir.path(target));
            const ToolRun run = runTool(dir, args, c.input, c.fileSizeLimit);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            // The listing must match exactly, so a temporary under any name fails it, and so would
            // a file that runTool itself left there.
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.csv"});
            EXPECT_EQ(dir.read("keep.csv"), "old content\n");
        }
    }
}

// The failing write of the test above, now with its exact text: the message must name the path
// given to -o, not a temporary, and end with the system's words for EFBIG.
TEST(cliTool, WriteFailureIsReportedOnOneLine)
{
    ScratchDir dir;
    const ToolRun run = runTool(dir, {"--imfs", "3", "-o", dir.path("out.csv")},
                                joined(testSignal(3000), "\n"), 4096);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "velsift: cannot write '" + dir.path("out.csv") + "': File too large\n");
}

// Without --imfs, or with a value below 1, the count is automatic, and "-0" is read as 0. The
// notice must be on standard error, so that the CSV on standard output stays free of it.
TEST(cliTool, PrintsTheNoticeOnlyForAnAutomaticCount)
{
    const struct { std::vector<std::string> args; bool notice; } cases[] = {
        {{}, true}, {{"--imfs", "0"}, true}, {{"--imfs", "-2"}, true}, {{"--imfs", "-0"}, true},
        {{"--imfs", "3"}, false}, {{"--imfs=1"}, false},
    };
    ScratchDir dir;
    const std::string input = joined(testSignal(100), "\n");
    for (const auto &c : cases) {
        const ToolRun run = runTool(dir, c.args, input);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, c.notice ? kNotice : "");
        EXPECT_FALSE(run.out.empty());
    }
}

// The layout of the input does not matter: one column, one row, semicolons,
// CRLF, a file or standard input all give the same signal.
TEST(cliTool, EveryInputLayoutGivesTheSameOutput)
{
    ScratchDir dir;
    const std::vector<double> x = testSignal(200);
    const std::string column = joined(x, "\n");
    // One column on standard input is the reference. Its number of rows is checked first, since
    // the layouts are then only compared with it and would agree on a wrong reading as well.
    const ToolRun reference = runTool(dir, {"--imfs", "4"}, column);
    ASSERT_EQ(reference.exitCode, 0);
    ASSERT_EQ(parsedCsv(reference.out).size(), x.size());

    std::string crlf;
    for (char ch : column) crlf += (ch == '\n') ? std::string("\r\n") : std::string(1, ch);
    // The case that names this file gets an empty standard input, so its samples can come only
    // from the file.
    dir.write("row.csv", joined(x, ","));
    // "-" stands for standard input. A semicolon with a blank, and a blank with a tab, must each
    // count as one separator, for otherwise they would make empty fields.
    const struct { std::vector<std::string> args; std::string input; } layouts[] = {
        {{"--imfs", "4", dir.path("row.csv")}, ""},
        {{"--imfs", "4", "-"}, joined(x, ",")},
        {{"--imfs", "4"}, joined(x, "; ")},
        {{"--imfs", "4"}, crlf},
        {{"--imfs", "4"}, joined(x, " \t")},
    };
    for (const auto &layout : layouts) {
        const ToolRun run = runTool(dir, layout.args, layout.input);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, reference.out);
    }
}

// The options of one run and the number of samples. The table below fills them by position, so
// their order matters.
struct Call {
    int bc, spline, imfs, iterations, n;
};

// The CSV holds, bit for bit, what runEmd gives for the same samples, with
// zeros in the columns after an early stop.
TEST(cliTool, OutputIsTheDecompositionBitForBit)
{
    // An imfs of 0 or -1 leaves the count to the tool. The last call makes 70000 x 16 = 1,120,000
    // values, or 8,960,000 bytes as doubles. At least one call has to stop early, or the check at
    // the end fails.
    const Call calls[] = {
        {2, 2, 0, 10, 400}, {0, 1, 5, 3, 300}, {1, 3, 4, 12, 257}, {2, 3, -1, 1, 64},
        {0, 2, 6, 10, 40}, {2, 1, 9, 5, 20}, {1, 2, 1, 10, 50},
        // Big enough for the tool's mapped matrix and its threaded writer.
        {1, 2, 16, 4, 70000},
    };
    ScratchDir dir;
    int earlyStops = 0;
    for (const Call &c : calls) {
        SCOPED_TRACE(std::to_string(c.bc) + " " + std::to_string(c.spline) + " " +
                     std::to_string(c.imfs) + " " + std::to_string(c.n));
        const std::vector<double> x = testSignal(c.n);
        const std::vector<std::string> args = {
            "--bc", std::to_string(c.bc), "--spline", std::to_string(c.spline),
            "--imfs", std::to_string(c.imfs), "--iterations", std::to_string(c.iterations)};
        const ToolRun run = runTool(dir, args, joined(x, "\n"));
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // The option values go through planEmdCall, which returns nullptr when it accepts them.
        // The plan settles the number of columns, so an automatic count is compared with the
        // number planned here and not with the 0 or -1 asked for.
        const EmdArgumentValues values = {(double)c.bc, (double)c.spline, (double)c.imfs,
                                          (double)c.iterations, 1, x.size()};
        EmdCallPlan plan;
        ASSERT_EQ(planEmdCall(&values, &plan), nullptr);
        const EmdResult direct = decompose(x, plan.toModifyBC, plan.typeSpline, plan.numIMF,
                                           plan.numIteration, plan.autoIMF);
        ASSERT_EQ(direct.status, 1);
        // Adds 1 when fewer columns were written than planned. With 9 planned and 6 written,
        // columns 7 to 9 of the CSV would be expected to hold zeros.
        earlyStops += direct.columnsWritten < plan.numIMF;

        const std::vector<std::vector<double>> rows = parsedCsv(run.out);
        ASSERT_EQ(rows.size(), x.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // Fatal, because the loop below reads numIMF fields of this row and would run past a
            // shorter one.
            ASSERT_EQ(rows[i].size(), (size_t)plan.numIMF) << "line " << i + 1;
            for (size_t k = 0; k < (size_t)plan.numIMF; ++k) {
                const bool written = (int)k < direct.columnsWritten;
                const double expected = written ? direct.columns[k][i] : 0.0;
                ASSERT_EQ(bitsOf(rows[i][k]), bitsOf(expected))
                    << "line " << i + 1 << " column " << k + 1;
            }
        }
    }
    EXPECT_GT(earlyStops, 0);  // the zero columns were checked too
}

// Checks the summary against formatSummary on a direct decomposition, for a small and a larger
// number of columns.
TEST(cliTool, SummaryDescribesTheWrittenColumns)
{
    ScratchDir dir;
    for (int imfs : {3, 8}) {
        const std::vector<double> x = testSignal(60);
        const ToolRun run =
            runTool(dir, {"--summary", "--imfs", std::to_string(imfs)}, joined(x, ","));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The values 2, 2 and 10 are the boundary mode, the spline and the iterations that the
        // tool must use when their options are left out.
        const EmdResult direct = decompose(x, 2, 2, imfs, 10);
        std::vector<const double *> columns;
        for (const auto &col : direct.columns) columns.push_back(col.data());
        EXPECT_EQ(run.out, formatSummary(columns.data(), direct.columnsWritten, imfs, x.size()));
        // One line per written column under two header lines, the last the residue.
        EXPECT_EQ((int)std::count(run.out.begin(), run.out.end(), '\n'), direct.columnsWritten + 2);
        // The newline in front ties the label to the start of a line, and the blank after the 1
        // ends the number.
        EXPECT_NE(run.out.find("\nIMF 1 "), std::string::npos);
        EXPECT_NE(run.out.find("\nresidue "), std::string::npos);
    }
}

// The bytes written to the file must be those of standard output, which is then empty. The file
// exists before each run, so both spellings of the option have to replace one, and the listing
// shows that no temporary stays behind.
TEST(cliTool, WritesTheFileNamedByOutput)
{
    ScratchDir dir;
    const std::string input = joined(testSignal(150), "\n");
    const ToolRun toStdout = runTool(dir, {"--imfs", "3"}, input);
    dir.write("out.csv", "to be replaced\n");
    for (const char *form : {"-o", "--output"}) {
        const ToolRun toFile = runTool(dir, {"--imfs", "3", form, dir.path("out.csv")}, input);
        EXPECT_EQ(toFile.exitCode, 0);
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(dir.read("out.csv"), toStdout.out);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.csv"});
    }
}

// An input of blanks and line ends alone is a signal without samples, not an error: the run
// succeeds and writes nothing, whether the count is automatic or given.
TEST(cliTool, EmptyInputGivesEmptyOutput)
{
    ScratchDir dir;
    for (const char *input : {"", "\n\n", " \r\n\t"}) {
        for (const char *imfs : {"0", "3"}) {
            const ToolRun run = runTool(dir, {"--imfs", imfs}, input);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.out, "");
        }
    }
    const ToolRun toFile = runTool(dir, {"-o", dir.path("empty.csv")}, "");
    EXPECT_EQ(toFile.exitCode, 0);
    // Asked apart from the content, to tell an empty file from none at all.
    EXPECT_TRUE(dir.exists("empty.csv"));
    EXPECT_EQ(dir.read("empty.csv"), "");
}

TEST(cliTool, HelpAndVersionExitZero)
{
    ScratchDir dir;
    for (const char *flag : {"--help", "-h"}) {
        const ToolRun run = runTool(dir, {flag});
        EXPECT_EQ(run.exitCode, 0);
        // Position 0 means that the text starts with the usage line; what follows it is left free.
        EXPECT_EQ(run.out.find("Usage: velsift"), 0u);
        EXPECT_EQ(run.err, "");
    }
    const ToolRun version = runTool(dir, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("velsift ") + VELSIFT_VERSION + "\n");
}

}  // namespace
