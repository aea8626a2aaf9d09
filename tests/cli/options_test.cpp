#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "options.h"

namespace {

struct Parsed {
    Action action;
    Options options;
    std::string error;
};

Parsed parseArgs(std::vector<const char *> args)
{
    args.insert(args.begin(), "velsift");
    Parsed p;
    p.action = parseOptions((int)args.size(), args.data(), p.options, p.error);
    return p;
}

struct Accepted {
    std::vector<const char *> args;
    double bc, spline, imfs, iterations;
    const char *input, *output;
    bool summary;
};

TEST(cliOptions, ReadsValuesInBothFormsAndKeepsTheDefaults)
{
    const Accepted cases[] = {
        {{}, 2, 2, 0, 10, "", "", false},
        {{"--bc", "0", "--spline", "3", "--imfs", "5", "--iterations", "20"},
         0, 3, 5, 20, "", "", false},
        {{"--bc=1", "--spline=1", "--imfs=-1", "--iterations=2.5"}, 1, 1, -1, 2.5, "", "", false},
        {{"--imfs", "-3", "in.csv", "-o", "out.csv"}, 2, 2, -3, 10, "in.csv", "out.csv", false},
        {{"--summary", "-", "--output=x"}, 2, 2, 0, 10, "-", "x", true},
        {{"-oy", "--bc", "0x1p0", "--", "-odd"}, 1, 2, 0, 10, "-odd", "y", false},
        {{"--imfs", "4", "--imfs", "+6e0"}, 2, 2, 6, 10, "", "", false},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const Parsed p = parseArgs(c.args);
        ASSERT_EQ(p.action, Action::Run) << p.error;
        EXPECT_EQ(p.options.toModifyBC, c.bc);
        EXPECT_EQ(p.options.typeSpline, c.spline);
        EXPECT_EQ(p.options.numIMF, c.imfs);
        EXPECT_EQ(p.options.numIteration, c.iterations);
        EXPECT_EQ(p.options.input, c.input);
        EXPECT_EQ(p.options.output, c.output);
        EXPECT_EQ(p.options.summary, c.summary);
    }
    // Values that are numbers but no valid codes pass through; the argument
    // logic judges them.
    EXPECT_TRUE(std::isnan(parseArgs({"--spline", "nan"}).options.typeSpline));
}

TEST(cliOptions, AsksForHelpOrVersion)
{
    EXPECT_EQ(parseArgs({"--help"}).action, Action::Help);
    EXPECT_EQ(parseArgs({"--bc", "1", "-h"}).action, Action::Help);
    EXPECT_EQ(parseArgs({"--version"}).action, Action::Version);
}

struct Refused {
    std::vector<const char *> args;
    const char *error;
};

TEST(cliOptions, RefusesWithAClearMessage)
{
    const Refused cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (see velsift --help)"},
        {{"-x"}, "unknown option '-x' (see velsift --help)"},
        {{"--bc"}, "option '--bc' needs a value"},
        {{"-o"}, "option '-o' needs a value"},
        {{"--imfs", "two"}, "option '--imfs': not a number: 'two'"},
        {{"--iterations="}, "option '--iterations': not a number: ''"},
        {{"--spline", " 2"}, "option '--spline': not a number: ' 2'"},
        {{"--summary=yes"}, "option '--summary' takes no value"},
        {{"a.csv", "b.csv"}, "more than one input: 'a.csv' and 'b.csv'"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Parsed p = parseArgs(c.args);
        EXPECT_EQ(p.action, Action::Fail);
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(cliOptions, HelpNamesEveryOptionAndCode)
{
    const std::string help = helpText();
    for (const char *word : {"--bc", "--spline", "--imfs", "--iterations", "--output", "--summary",
                             "--help", "0 none", "1 modified linear extrapolation", "2 mirror",
                             "1 clamped", "2 not-a-knot", "3 natural", "2^k <= N",
                             "(default 10)", "zero crossing", "%.17g"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
