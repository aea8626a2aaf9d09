// The built velsift program on the inputs and options users get wrong: tables
// of several columns, streams that are no text, empty names and option values
// that are no whole number in range.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/tool_runner.h"

namespace {

struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;  // the whole of standard error
};

const char *const kTable =
    " has more than one field: choose the column to read with --column C\n";

TEST(cliInput, RefusesWhatItCannotReadAsOneSignal)
{
    ScratchDir dir;
    const Case cases[] = {
        // Several lines of several fields: a table, whose column must be chosen.
        {{"--imfs", "2"}, "1,10\n2,20\n3,15\n4,30\n", std::string("velsift: input line 1") + kTable},
        {{}, "# t v\n0 1\n1 2\n", std::string("velsift: input line 2") + kTable},
        {{}, "1\n2\n3;4\n", std::string("velsift: input line 3") + kTable},
        {{"--column", "3"}, "1,2,3\n4,5\n", "velsift: input line 2 has 2 fields, too few for --column 3\n"},
        {{"--column", "2"}, "time,value\n0,1\n", "velsift: input line 1, character 6: not a number: 'value' (a first line of column names needs --header)\n"},
        {{"--column", "2", "--header"}, "t,v\n0,\n", "velsift: input line 2, character 3: empty field\n"},
        // No text at all: refused at its first byte, however long the stream.
        {{"/dev/zero"}, "", "velsift: input line 1, character 1: not a number: '?'\n"},
        {{"--column", "2", "/dev/zero"}, "", "velsift: input line 1, character 1: not text: byte 0x00\n"},
        {{}, "1 " + std::string(5000, '1') + "\n",
         "velsift: input line 1, character 3: a field longer than 4096 bytes\n"},
        // Empty names would mean standard input or output without a word.
        {{""}, "1 2 3\n", "velsift: empty input file name ('-' reads standard input)\n"},
        {{"-o", ""}, "1 2 3\n", "velsift: option '-o': empty file name ('-' writes standard output)\n"},
        {{"--output="}, "1 2 3\n", "velsift: option '--output': empty file name ('-' writes standard output)\n"},
        // Option values: whole numbers in range, the option named as typed.
        {{"--bc", "5"}, "1 2 3\n", "velsift: --bc must be 0, 1 or 2\n"},
        {{"--bc", "1.5"}, "1 2 3\n", "velsift: --bc must be 0, 1 or 2\n"},
        {{"--spline=2.5"}, "1 2 3\n", "velsift: --spline must be 1 (clamped), 2 (not-a-knot), 3 (natural) or 4 (pchip)\n"},
        {{"--iterations", "0"}, "1 2 3\n", "velsift: --iterations must be a whole number of at least 1\n"},
        {{"--imfs", "2147483648"}, "1 2 3\n", "velsift: --imfs must be at most 2147483647\n"},
        {{"--imfs", "1e300"}, "1 2 3\n", "velsift: --imfs must be at most 2147483647\n"},
        {{"--imfs", "inf"}, "1 2 3\n", "velsift: --imfs must be a whole number\n"},
        {{"--imfs", "nan"}, "1 2 3\n", "velsift: --imfs must be a whole number\n"},
        {{"--column", "0"}, "1 2 3\n", "velsift: --column must be a whole number of at least 1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        const ToolRun run = runTool(dir, c.args, c.input);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

std::string column(const std::vector<double> &x, const std::string &before,
                   const std::string &after)
{
    std::string text;
    char value[32];
    for (size_t i = 0; i < x.size(); ++i) {
        std::snprintf(value, sizeof value, "%.17g", x[i]);
        text += before + value + after + "\n";
    }
    return text;
}

// A chosen column of a table, with its header and comments, is the signal the
// same numbers give on their own, in a file or on standard input.
TEST(cliInput, ReadsTheChosenColumnOfATable)
{
    ScratchDir dir;
    std::vector<double> x;
    for (int i = 0; i < 300; ++i) x.push_back((i % 17) * 0.25 - (i % 5) + 1e-3 * i);
    const ToolRun reference = runTool(dir, {"--imfs", "4"}, column(x, "", ""));
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    ASSERT_FALSE(reference.out.empty());

    dir.write("table.csv", "# weekly record\ndate,value,flag\n" +
                               column(x, "2020-01-01 ,", "; ok"));
    // A spreadsheet's export with decimal commas where ';' separates fields.
    std::string commas = column(x, "2020-01-01;", ";ok");
    for (char &ch : commas) ch = ch == '.' ? ',' : ch;
    const Case layouts[] = {
        {{"--imfs", "4", "--column", "2", "--header", dir.path("table.csv")}, "", ""},
        {{"--imfs", "4", "--column", "2", "--header"}, "date;value;flag\n" + commas, ""},
        {{"--imfs", "4", "--column=1"}, "# no header\n" + column(x, "", "\tx y"), ""},
        {{"--imfs", "4", "--header", "-"}, "value\n" + column(x, "", ""), ""},
    };
    for (const Case &c : layouts) {
        const ToolRun run = runTool(dir, c.args, c.input);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, reference.out);
    }
}

// A bare velsift at a terminal says that it reads the signal from it, and
// then reads what is typed; '-' or --quiet ask for no such line.
TEST(cliInput, ABareRunAtATerminalSaysItReadsIt)
{
    ScratchDir dir;
    const ToolRun piped = runTool(dir, {"--imfs", "2"}, "1\n3\n2\n5\n4\n");
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    const struct {
        std::vector<std::string> args;
        bool said;
    } cases[] = {{{"--imfs", "2"}, true}, {{"--imfs", "2", "-"}, false},
                 {{"--imfs", "2", "--quiet"}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        const TerminalRun typed = runOnTerminal(dir, c.args, "1\n3\n2\n5\n4\n", true);
        ASSERT_EQ(typed.exitCode, 0) << typed.terminal;
        EXPECT_EQ(typed.out, piped.out);
        EXPECT_EQ(typed.terminal.find(
                      "velsift: reading the signal from the terminal: type the numbers, then "
                      "Ctrl-D on a line of its own (velsift --help for the options)") != std::string::npos,
                  c.said)
            << typed.terminal;
    }
}

struct Measured {
    int exitCode = -1;
    std::string err;
    long maxRssKb = 0;
};

// Runs `command` through /bin/sh, its output in files of `dir`; the resident
// size is that of the shell's largest child, the tool.
Measured runMeasured(const ScratchDir &dir, const std::string &command)
{
    const std::string err = dir.path("stderr");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string full = "{ " + command + "; } >/dev/null 2>'" + err + "' </dev/null";
        ::execl("/bin/sh", "sh", "-c", full.c_str(), (char *)nullptr);
        ::_exit(127);
    }
    Measured m;
    int status = 0;
    struct rusage usage;
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m.maxRssKb = usage.ru_maxrss;
    }
    m.err = dir.read("stderr");
    return m;
}

// A stream without line breaks is not held whole: a one-row CSV of a million
// numbers is read holding the numbers and a chunk of text, and a stream of
// NUL bytes is refused at once under a small address-space limit.
TEST(cliInput, ALongLineIsNotHeldWhole)
{
    if (VELSIFT_TOOL_SANITIZED) {
        GTEST_SKIP() << "resident sizes and address-space limits mean nothing in sanitized builds";
    }
    ScratchDir dir;
    const int n = 1000000;
    {
        FILE *f = std::fopen(dir.path("row.csv").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < n; ++i) std::fprintf(f, "%s%.17g", i ? "," : "", 1e-3 * (i % 1000) - 0.4);
        std::fputc('\n', f);
        std::fclose(f);
    }
    const std::string tool = toolShellCommand();
    const Measured tiny = runMeasured(dir, "echo 1,2,3 | exec " + tool + " --imfs 1 --summary");
    const Measured row = runMeasured(dir, "exec " + tool + " --imfs 1 --summary < '" +
                                              dir.path("row.csv") + "'");
    ASSERT_EQ(tiny.exitCode, 0) << tiny.err;
    ASSERT_EQ(row.exitCode, 0) << row.err;
    const double signalMb = n * 8.0 / 1e6;  // the text is about 2.5 times as large
    const double grewMb = (double)(row.maxRssKb - tiny.maxRssKb) * 1024.0 / 1e6;
    // The numbers and the one-column matrix, and a few MB of chunk and slack.
    EXPECT_LT(grewMb, 2 * signalMb + 6.0);

#ifdef VELSIFT_TEST_EMULATED
    GTEST_SKIP() << "under an address-space limit the emulator cannot map the tool";
#endif
    const Measured zeros =
        runMeasured(dir, "ulimit -v 262144; exec " + tool + " /dev/zero");  // 256 MiB
    EXPECT_EQ(zeros.exitCode, 2);
    EXPECT_EQ(zeros.err, "velsift: input line 1, character 1: not a number: '?'\n");
    EXPECT_LT(zeros.maxRssKb, 64 * 1024);
}

}  // namespace
