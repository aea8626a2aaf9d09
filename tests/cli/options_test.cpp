/*
 * Checks the velsift command line parser without starting the tool, by feeding it argument lists
 * and comparing what comes back. Most tests are tables: a row holds the arguments as typed and the
 * expected outcome, and a loop passes them through parseArgs to parseOptions, which yields an
 * action, the filled options and an error text. Accepted rows compare the option fields, refused
 * rows the whole message, so a change of wording breaks them as much as a change of behaviour. The
 * options from a parse are also handed to signalLengthError and runsThroughRunSift, to check what
 * is derived from them. Each parse starts from a new Options, so rows do not affect one another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_sift.h>
#include "cli/options.h"
#include "cli/sift_options.h"

namespace {

// The outcome of one parse. The tests read options after Action::Run and compare error after
// Action::Fail; accepted rows also print error when the parse unexpectedly fails.
struct Parsed {
    Action action;
    Options options;
    std::string error;
};

// Takes the list by value because it adds an element of its own. The vector holds only pointers,
// so the caller's strings must stay alive until the call returns, as those behind c_str()
// arguments do.
Parsed parseArgs(std::vector<const char *> args)
{
    // Fills the program name's place, argv[0]. Without it the first argument under test would sit
    // there, and a row such as {"--bogus"} would not be read as an option.
    args.insert(args.begin(), "velsift");
    Parsed p;
    // Unlike the argv of main, this array has no null pointer after its last element, so the count
    // passed here is the only bound on reading it.
    p.action = parseOptions((int)args.size(), args.data(), p.options, p.error);
    return p;
}

// Rows fill this by position, so the order of the fields is part of the tables. The last two have
// defaults and can be left off a row; column 0 stands for no --column given, as a typed 0 is
// refused.
struct Accepted {
    std::vector<const char *> args;
    int bc, spline, imfs, iterations;
    const char *input, *output;
    bool summary;
    size_t column = 0;
    bool header = false;
};

// Every row lists all the main fields, not just those it sets, so it also shows that an option
// leaves the others at their defaults: 2, 2, 0 and 10 for bc, spline, imfs and iterations.
TEST(cliOptions, ReadsValuesInBothFormsAndKeepsTheDefaults)
{
    // Numbers are judged by value, not spelling: 2.0 gives 2, 0x1p0 gives 1, +6e0 gives 6 and 0x10
    // gives 16. A repeated option takes its last value, so --imfs 4 then +6e0 ends at 6. After --
    // a word such as -odd is the input, and -oy is -o with the value y. The lowest int is written
    // -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
    const Accepted cases[] = {
        {{}, 2, 2, 0, 10, "", "", false},
        {{"--bc", "0", "--spline", "3", "--imfs", "5", "--iterations", "20"},
         0, 3, 5, 20, "", "", false},
        {{"--bc=1", "--spline=1", "--imfs=-1", "--iterations=2.0"}, 1, 1, -1, 2, "", "", false},
        {{"--imfs", "-3", "in.csv", "-o", "out.csv"}, 2, 2, -3, 10, "in.csv", "out.csv", false},
        {{"--summary", "-", "--output=x"}, 2, 2, 0, 10, "-", "x", true},
        {{"-oy", "--bc", "0x1p0", "--", "-odd"}, 1, 2, 0, 10, "-odd", "y", false},
        {{"--imfs", "4", "--imfs", "+6e0"}, 2, 2, 6, 10, "", "", false},
        {{"--imfs", "-2147483648", "--iterations", "2147483647"},
         2, 2, -2147483647 - 1, 2147483647, "", "", false},
        {{"--column", "2", "--header", "t.csv"}, 2, 2, 0, 10, "t.csv", "", false, 2, true},
        {{"--column=0x10", "-o", "-"}, 2, 2, 0, 10, "", "-", false, 16, false},
        // --spline by number or name; pchip is runSift's 4.
        {{"--spline", "4"}, 2, VELSIFT_SPLINE_PCHIP, 0, 10, "", "", false},
        {{"--spline=pchip"}, 2, VELSIFT_SPLINE_PCHIP, 0, 10, "", "", false},
        {{"--spline", "clamped"}, 2, 1, 0, 10, "", "", false},
        {{"--spline", "natural", "--spline", "not-a-knot"}, 2, 2, 0, 10, "", "", false},
        {{"--spline", "notaknot"}, 2, 2, 0, 10, "", "", false},
        {{"--spline", "spline"}, 2, 2, 0, 10, "", "", false},
        {{"--spline", "natural"}, 2, 3, 0, 10, "", "", false},
    };
    for (const Accepted &c : cases) {
        // The first row has no arguments, and args[0] on an empty vector is undefined, hence the
        // check.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const Parsed p = parseArgs(c.args);
        // An assertion here ends the whole test, since after a refusal the field comparisons below
        // would only add noise to the message printed.
        ASSERT_EQ(p.action, Action::Run) << p.error;
        EXPECT_EQ(p.options.toModifyBC, c.bc);
        EXPECT_EQ(p.options.typeSpline, c.spline);
        EXPECT_EQ(p.options.numIMF, c.imfs);
        EXPECT_EQ(p.options.numIteration, c.iterations);
        EXPECT_EQ(p.options.input, c.input);
        EXPECT_EQ(p.options.output, c.output);
        EXPECT_EQ(p.options.summary, c.summary);
        EXPECT_EQ(p.options.layout.column, c.column);
        EXPECT_EQ(p.options.layout.header, c.header);
    }
}

TEST(cliOptions, AsksForHelpOrVersion)
{
    EXPECT_EQ(parseArgs({"--help"}).action, Action::Help);
    // A valid option ahead of -h does not turn the request into a run.
    EXPECT_EQ(parseArgs({"--bc", "1", "-h"}).action, Action::Help);
    EXPECT_EQ(parseArgs({"--version"}).action, Action::Version);
}

// Shared by two tables, so that every refused --spline value, number or name, is held to the same
// text.
const char kSplineRefusal[] =
    "--spline must be 1 (clamped), 2 (not-a-knot), 3 (natural) or 4 (pchip)";

// One refused command line and its complete message. The loops read args[0] unguarded, so a row
// needs at least one argument.
struct Refused {
    std::vector<const char *> args;
    const char *error;
};

TEST(cliOptions, RefusesWithAClearMessage)
{
    // A missing value and an empty one differ: --bc as the last word "needs a value", while
    // --iterations= has a value, the empty text, which fails as a number. The leading blank in "
    // 2" is refused too, not skipped.
    const Refused cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (see velsift --help)"},
        {{"-x"}, "unknown option '-x' (see velsift --help)"},
        {{"--bc"}, "option '--bc' needs a value"},
        {{"-o"}, "option '-o' needs a value"},
        {{"--imfs", "two"}, "--imfs must be a whole number"},
        {{"--iterations="}, "--iterations must be a whole number of at least 1"},
        {{"--spline", " 2"}, kSplineRefusal},
        {{"--summary=yes"}, "option '--summary' takes no value"},
        {{"--header=1"}, "option '--header' takes no value"},
        {{"a.csv", "b.csv"}, "more than one input: 'a.csv' and 'b.csv'"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Parsed p = parseArgs(c.args);
        EXPECT_EQ(p.action, Action::Fail);
        EXPECT_EQ(p.error, c.error);
    }
}

// Every value must be a whole number in the option's range, and the message
// names the option as the user typed it.
TEST(cliOptions, RefusesValuesThatAreNoWholeNumberInRange)
{
    // The message depends on why a value fails. 2147483648 and 1e300 are whole but too large for
    // an int, so they get "at most"; 0.5, nan and inf are not whole numbers and get that message,
    // even though inf also lies beyond the limit. Names are matched by case, so PCHIP is refused
    // where pchip is taken.
    const Refused cases[] = {
        {{"--bc", "5"}, "--bc must be 0, 1 or 2"},
        {{"--bc", "1.5"}, "--bc must be 0, 1 or 2"},
        {{"--bc=-1"}, "--bc must be 0, 1 or 2"},
        {{"--bc", "nan"}, "--bc must be 0, 1 or 2"},
        {{"--spline", "2.5"}, kSplineRefusal},
        {{"--spline", "0"}, kSplineRefusal},
        {{"--spline", "inf"}, kSplineRefusal},
        {{"--spline", "5"}, kSplineRefusal},
        {{"--spline", "PCHIP"}, kSplineRefusal},
        {{"--spline", "cubic"}, kSplineRefusal},
        {{"--imfs", "2147483648"}, "--imfs must be at most 2147483647"},
        {{"--imfs", "1e300"}, "--imfs must be at most 2147483647"},
        {{"--imfs", "-2147483649"}, "--imfs must be at least -2147483648"},
        {{"--imfs", "inf"}, "--imfs must be a whole number"},
        {{"--imfs", "-inf"}, "--imfs must be a whole number"},
        {{"--imfs", "nan"}, "--imfs must be a whole number"},
        {{"--imfs", "0.5"}, "--imfs must be a whole number"},
        {{"--imfs=-2.5"}, "--imfs must be a whole number"},
        {{"--iterations", "0"}, "--iterations must be a whole number of at least 1"},
        {{"--iterations", "1.5"}, "--iterations must be a whole number of at least 1"},
        {{"--iterations", "2147483648"}, "--iterations must be at most 2147483647"},
        {{"--column", "0"}, "--column must be a whole number of at least 1"},
        {{"--column", "1.5"}, "--column must be a whole number of at least 1"},
        {{"--column", "1e10"}, "--column must be at most 2147483647"},
        // The first bad option typed is the one named.
        {{"--spline", "5", "--bc", "3"}, kSplineRefusal},
        {{"--bc", "3", "--spline", "5"}, "--bc must be 0, 1 or 2"},
    };
    for (const Refused &c : cases) {
        // Many rows share their first argument, so the second is added to tell them apart. Rows in
        // the --name=value form have only one.
        SCOPED_TRACE(std::string(c.args[0]) + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const Parsed p = parseArgs(c.args);
        EXPECT_EQ(p.action, Action::Fail);
        EXPECT_EQ(p.error, c.error);
    }
    // --threads goes up to the library's cap, which its message names.
    const std::string most = std::to_string(VELSIFT_MAX_THREADS);
    // One above the cap, built from the constant, so that both sides of the limit move with the
    // library when it changes.
    const std::string above = std::to_string(VELSIFT_MAX_THREADS + 1);
    EXPECT_EQ(parseArgs({"--method", "eemd", "--threads", most.c_str()}).action, Action::Run);
    const Parsed p = parseArgs({"--method", "eemd", "--threads", above.c_str()});
    EXPECT_EQ(p.action, Action::Fail);
    EXPECT_EQ(p.error, "--threads must be a whole number from 0 to " + most);
}

// The stop rules' options: each read into its field, any of them making the
// run runSift's, and none of them leaving it runEmd's.
TEST(cliOptions, ReadsTheStopRules)
{
    // Expected state of every stop rule field after a parse. The sift flag separates a run that
    // named a stop option from one that did not, which the rule alone cannot show.
    struct Case {
        std::vector<const char *> args;
        bool sift;
        int rule, iterations, maxPasses, sNumber, maxNumExtrema;
        double tolerance, theta1, theta2, alpha, maxEnergyRatio;
    };
    // --iterations 3 alone leaves sift false, while --stop fixed --iterations 3 sets it, although
    // rule and count are the same in both. The rows also sit on the edges of the ranges: theta1
    // equal to theta2, alpha 0, an extrema limit of 0 (the default, -1, cannot be typed) and an
    // energy ratio of 300.
    const Case cases[] = {
        {{}, false, VELSIFT_STOP_FIXED, 10, 100, 4, -1, 0.2, 0.05, 0.5, 0.05, 0.0},
        {{"--iterations", "3"}, false, VELSIFT_STOP_FIXED, 3, 100, 4, -1, 0.2, 0.05, 0.5, 0.05, 0.0},
        {{"--stop", "fixed", "--iterations", "3"},
         true, VELSIFT_STOP_FIXED, 3, 100, 4, -1, 0.2, 0.05, 0.5, 0.05, 0.0},
        {{"--stop=cauchy", "--tolerance", "1e-3", "--max-passes=7"},
         true, VELSIFT_STOP_CAUCHY, 10, 7, 4, -1, 1e-3, 0.05, 0.5, 0.05, 0.0},
        {{"--s-number", "6", "--stop", "snumber"},
         true, VELSIFT_STOP_SNUMBER, 10, 100, 6, -1, 0.2, 0.05, 0.5, 0.05, 0.0},
        {{"--stop", "threshold", "--theta1", "0.1", "--theta2", "0.1", "--alpha", "0"},
         true, VELSIFT_STOP_THRESHOLD, 10, 100, 4, -1, 0.2, 0.1, 0.1, 0.0, 0.0},
        {{"--max-extrema", "0", "--iterations", "2"},
         true, VELSIFT_STOP_FIXED, 2, 100, 4, 0, 0.2, 0.05, 0.5, 0.05, 0.0},
        {{"--max-energy-ratio", "300", "--stop", "cauchy"},
         true, VELSIFT_STOP_CAUCHY, 10, 100, 4, -1, 0.2, 0.05, 0.5, 0.05, 300.0},
        {{"--stop", "cauchy", "--stop", "fixed", "--iterations", "1"},
         true, VELSIFT_STOP_FIXED, 1, 100, 4, -1, 0.2, 0.05, 0.5, 0.05, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const Parsed p = parseArgs(c.args);
        ASSERT_EQ(p.action, Action::Run) << p.error;
        EXPECT_EQ(p.options.sift, c.sift);
        EXPECT_EQ(p.options.stopRule, c.rule);
        EXPECT_EQ(p.options.numIteration, c.iterations);
        EXPECT_EQ(p.options.maxPasses, c.maxPasses);
        EXPECT_EQ(p.options.sNumber, c.sNumber);
        EXPECT_EQ(p.options.maxNumExtrema, c.maxNumExtrema);
        // The doubles are compared exactly, so text such as 1e-3 has to be read as the very value
        // the compiler gives the same literal.
        EXPECT_EQ(p.options.tolerance, c.tolerance);
        EXPECT_EQ(p.options.theta1, c.theta1);
        EXPECT_EQ(p.options.theta2, c.theta2);
        EXPECT_EQ(p.options.alpha, c.alpha);
        EXPECT_EQ(p.options.maxEnergyRatio, c.maxEnergyRatio);
    }
}

TEST(cliOptions, RefusesStopRulesOutOfRangeOrInConflict)
{
    // Conflicts are found whichever option comes first: --iterations 5 is fine by itself and
    // clashes only once --stop threshold follows, so this can be judged only after the whole line
    // is read. Defaults count as well: --theta1 0.6 fails against a --theta2 that was never typed,
    // its default being 0.5.
    const Refused cases[] = {
        {{"--stop", "sd"}, "--stop must be fixed, cauchy, snumber or threshold"},
        {{"--stop"}, "option '--stop' needs a value"},
        {{"--stop", "cauchy", "--tolerance", "0"}, "--tolerance must be a finite number above 0"},
        {{"--stop", "cauchy", "--tolerance", "inf"}, "--tolerance must be a finite number above 0"},
        {{"--stop", "cauchy", "--tolerance=nan"}, "--tolerance must be a finite number above 0"},
        {{"--stop", "cauchy", "--max-passes", "0"},
         "--max-passes must be a whole number of at least 1"},
        {{"--stop", "snumber", "--s-number", "1.5"},
         "--s-number must be a whole number of at least 1"},
        {{"--stop", "threshold", "--theta1", "-0.1"}, "--theta1 must be a finite number above 0"},
        {{"--stop", "threshold", "--theta2", "0"}, "--theta2 must be a finite number above 0"},
        {{"--stop", "threshold", "--alpha", "1"},
         "--alpha must be a number of at least 0 and below 1"},
        {{"--stop", "threshold", "--alpha", "-0.0001"},
         "--alpha must be a number of at least 0 and below 1"},
        {{"--max-extrema", "-1"}, "--max-extrema must be a whole number of at least 0"},
        {{"--max-energy-ratio", "0"},
         "--max-energy-ratio must be a number of dB above 0 and at most 300"},
        {{"--max-energy-ratio", "300.5"},
         "--max-energy-ratio must be a number of dB above 0 and at most 300"},
        // The fixed rule's count beside another rule, and a rule's parameter
        // beside another rule, name both options.
        {{"--stop", "cauchy", "--iterations", "5"},
         "--iterations cannot be given with --stop cauchy: it counts the fixed rule's passes "
         "(--max-passes caps the others')"},
        {{"--iterations", "5", "--stop", "threshold"},
         "--iterations cannot be given with --stop threshold: it counts the fixed rule's passes "
         "(--max-passes caps the others')"},
        {{"--tolerance", "0.1"}, "--tolerance needs --stop cauchy"},
        {{"--stop", "snumber", "--tolerance", "0.1"},
         "--tolerance needs --stop cauchy, not --stop snumber"},
        {{"--stop", "cauchy", "--s-number", "3"}, "--s-number needs --stop snumber, not --stop cauchy"},
        {{"--alpha", "0.1", "--stop", "fixed"}, "--alpha needs --stop threshold, not --stop fixed"},
        {{"--max-passes", "5"}, "--max-passes needs --stop cauchy, snumber or threshold"},
        {{"--stop", "threshold", "--theta1", "0.6"}, "--theta1 0.6 must be at most --theta2 0.5"},
        // A rule's conflicts are the same with an ensemble.
        {{"--method", "ceemdan", "--stop", "cauchy", "--iterations", "5"},
         "--iterations cannot be given with --stop cauchy: it counts the fixed rule's passes "
         "(--max-passes caps the others')"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(std::string(c.args[0]) + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const Parsed p = parseArgs(c.args);
        EXPECT_EQ(p.action, Action::Fail);
        EXPECT_EQ(p.error, c.error);
    }
    // With no other rule named, the pass count is as valid for an ensemble as for a plain run.
    EXPECT_EQ(parseArgs({"--method", "eemd", "--iterations", "5"}).action, Action::Run);
    EXPECT_EQ(parseArgs({"--method", "eemd", "--spline", "natural"}).action, Action::Run);
    // The ensembles take the rules and pchip, for their members.
    const Parsed eemd = parseArgs({"--method", "eemd", "--stop", "snumber", "--max-extrema", "1"});
    EXPECT_EQ(eemd.action, Action::Run) << eemd.error;
    EXPECT_TRUE(eemd.options.sift);
    EXPECT_EQ(eemd.options.stopRule, VELSIFT_STOP_SNUMBER);
    const Parsed ceemdan = parseArgs({"--method", "ceemdan", "--spline", "pchip"});
    EXPECT_EQ(ceemdan.action, Action::Run) << ceemdan.error;
    // No stop option is given here, so it is the choice of pchip that has to lead to runSift.
    EXPECT_TRUE(runsThroughRunSift(ceemdan.options));
}

// An empty name would silently mean standard input or output.
TEST(cliOptions, RefusesEmptyFileNames)
{
    // The message repeats the option in the form typed, -o or --output, and an empty value is
    // refused both after = and as a separate word.
    const Refused cases[] = {
        {{""}, "empty input file name ('-' reads standard input)"},
        {{"--", ""}, "empty input file name ('-' reads standard input)"},
        {{"-o", ""}, "option '-o': empty file name ('-' writes standard output)"},
        {{"--output="}, "option '--output': empty file name ('-' writes standard output)"},
        {{"--output", ""}, "option '--output': empty file name ('-' writes standard output)"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.args.back());
        const Parsed p = parseArgs(c.args);
        EXPECT_EQ(p.action, Action::Fail);
        EXPECT_EQ(p.error, c.error);
    }
    // The refusals above point to '-' for the standard streams, so it has to be accepted in both
    // places.
    EXPECT_EQ(parseArgs({"-", "-o", "-"}).action, Action::Run);
}

// A signal too long for its end condition is refused in the command line's
// own words, naming the option that sets the limit.
TEST(cliOptions, SignalLengthIsCheckedAgainstTheEndCondition)
{
    struct Case {
        const char *bc;
        size_t n;
        const char *error;
    };
    // Each end condition is tested at its limit and one sample above. The lengths are plain
    // numbers passed to the check, so no signal of that size is ever allocated.
    const Case cases[] = {
        {"0", 2147483647u, ""},
        {"0", 2147483648u, "the signal has 2147483648 samples, more than the 2147483647 that --bc 0 takes"},
        {"1", 2147483645u, ""},
        {"1", 2147483646u, "the signal has 2147483646 samples, more than the 2147483645 that --bc 1 takes"},
        {"2", 1073741825u, ""},
        {"2", 1073741826u, "the signal has 1073741826 samples, more than the 1073741825 that --bc 2 takes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.bc) + " " + std::to_string(c.n));
        const Parsed p = parseArgs({"--bc", c.bc});
        ASSERT_EQ(p.action, Action::Run);
        // An empty string means the length is accepted. The limit comes from the parsed options,
        // so the same length can pass under one --bc and fail under another: 2147483647 is taken
        // by 0 but is too long for 1.
        EXPECT_EQ(signalLengthError(p.options, c.n), c.error);
    }
}

// Looks for fragments anywhere in the help text, so wording and layout can change freely while the
// listed options, codes and defaults stay mentioned. A new option is covered only once its name is
// added to the list.
TEST(cliOptions, HelpNamesEveryOptionAndCode)
{
    const std::string help = helpText();
    for (const char *word : {"--bc", "--spline", "--imfs", "--iterations", "--output", "--summary",
                             "--help", "--column", "--header", "comments", "0 none", "1 modified linear extrapolation", "2 mirror",
                             "1 clamped", "2 not-a-knot", "3 natural", "4 pchip", "2^k <= N",
                             "(default 10)", "zero crossing", "%.17g", "--stop", "fixed",
                             "cauchy", "snumber", "threshold", "--tolerance", "--max-passes",
                             "--s-number", "--theta1", "--theta2", "--alpha", "--max-extrema",
                             "--max-energy-ratio", "docs/stop-rules.md"}) {
        // find returns npos when the fragment is absent; the word is printed because the loop sets
        // no trace to say which one failed.
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
