/*
 * Turns the command line into a filled Options and an Action, or into a one-line error.
 * parseOptions walks the arguments once from left to right, lets the small readers check single
 * values, and notes the names of the options it meets. Rules that span several options wait until
 * the walk ends, since options may come in any order; three checks then compare the noted names
 * with the final settings. The help text and the refusal of an overlong signal are here too, and
 * share the thread cap and the end condition with the parsing.
 */
#include "cli/options.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_hht.h>
#include "arguments/ensemble_arguments.h"
#include "cli/number_reader.h"
#include "cli/printable.h"
#include "cli/sift_options.h"

namespace {

// The library's cap, spelled out in the messages.
#define VELSIFT_CLI_TEXT(x) #x
// Two steps are needed: # does not expand its operand, so applying VELSIFT_CLI_TEXT directly would
// print the macro's name instead of its number. The outer macro expands the argument first, then
// passes the result on.
#define VELSIFT_CLI_NUMBER_TEXT(x) VELSIFT_CLI_TEXT(x)
// This expands to a string literal, so it joins the literals beside it at compile time, in the
// --threads message below and in the middle of the help text. That keeps both in step with the
// bound the table enforces.
#define VELSIFT_CLI_MOST_THREADS VELSIFT_CLI_NUMBER_TEXT(VELSIFT_MAX_THREADS)
// The seeds that every double holds exactly.

const char kSplineMessage[] =
    "--spline must be 1 (clamped), 2 (not-a-knot), 3 (natural) or 4 (pchip)";

// --spline's names: MATLAB's "spline" is its not-a-knot spline, and
// velsift_emd spells that one "notaknot".
struct SplineName {
    const char *name;
    int typeSpline;
};

// Names are compared exactly, case included, and before any attempt to read a number. Several
// names may share one spline type, so a new alias needs only a row here.
const SplineName kSplineNames[] = {
    {"clamped", VELSIFT_SPLINE_CLAMPED}, {"not-a-knot", VELSIFT_SPLINE_NOT_A_KNOT},
    {"notaknot", VELSIFT_SPLINE_NOT_A_KNOT}, {"spline", VELSIFT_SPLINE_NOT_A_KNOT},
    {"natural", VELSIFT_SPLINE_NATURAL}, {"pchip", VELSIFT_SPLINE_PCHIP},
};

// An option whose value is a whole number from `least` to `most`.
struct NumberOption {
    const char *name;
    // Both bounds are inclusive. They are doubles so that a parsed value can be compared with them
    // before it is converted to int; a double holds every 32-bit int exactly, so INT_MIN and
    // INT_MAX lose nothing.
    double least, most;
    // For any value that is not a whole number from `least` on; a whole
    // number above `most` (or below INT_MIN) is told the bound instead.
    const char *message;
};

// A row makes the option known to parseOptions and gives its range, but setNumber does the
// storing. A new row needs a branch there as well, or its value would be read, accepted and
// dropped.
const NumberOption kNumberOptions[] = {
    {"--bc", 0, 2, "--bc must be 0, 1 or 2"},
    {"--spline", 1, 4, kSplineMessage},
    {"--imfs", INT_MIN, INT_MAX, "--imfs must be a whole number"},
    {"--iterations", 1, INT_MAX, "--iterations must be a whole number of at least 1"},
    {"--column", 1, INT_MAX, "--column must be a whole number of at least 1"},
    {"--ensemble", 1, INT_MAX, "--ensemble must be a whole number of at least 1"},
    {"--threads", 0, VELSIFT_MAX_THREADS,
     "--threads must be a whole number from 0 to " VELSIFT_CLI_MOST_THREADS},
    {"--max-passes", 1, INT_MAX, "--max-passes must be a whole number of at least 1"},
    {"--s-number", 1, INT_MAX, "--s-number must be a whole number of at least 1"},
    {"--max-extrema", 0, INT_MAX, "--max-extrema must be a whole number of at least 0"},
};

// The value of `option` in `text`, in the syntax of C's strtod; false with
// the option's message when it is not a whole number in its range.
bool readWholeNumber(const NumberOption &option, const std::string &text, int &value,
                     std::string &error)
{
    double v;
    // The number is parsed from the whole text and may be written in any form strtod knows, so 1e1
    // counts as the whole number 10 while 2.5 fails the floor test. Infinity equals its own floor,
    // which is why isfinite is asked as well. v is looked at only after parseNumber has succeeded.
    const bool whole = parseNumber(text.data(), text.data() + text.size(), &v) &&
                       std::isfinite(v) && std::floor(v) == v;
    // The range test comes before the cast because converting a double outside int's range is
    // undefined behaviour. The table's bounds lie within int, so whatever passes here converts
    // exactly.
    if (whole && v >= option.least && v <= option.most) {
        value = (int)v;
        return true;
    }
    // A whole number beyond int deserves a better answer than "must be a whole number": --column
    // 3000000000 is told the limit 2147483647. With --bc 7 the upper bound is 2, not INT_MAX, so
    // the option's own message, which lists the permitted values, is used.
    if (whole && option.most == INT_MAX && v > option.most) {
        error = std::string(option.name) + " must be at most 2147483647";
    } else if (whole && option.least == INT_MIN && v < option.least) {
        // Among the table's rows only --imfs has INT_MIN as its lower bound. --imfs -3000000000
        // ends here, whereas --column -5 falls through to the option's message, which already
        // names the minimum of 1.
        error = std::string(option.name) + " must be at least -2147483648";
    } else {
        error = option.message;
    }
    return false;
}

// Stores a value that has already been checked against the table or taken from a spline name; no
// range is tested here. A name without a branch changes nothing and reports nothing.
void setNumber(Options &options, const std::string &name, int value)
{
    if (name == "--bc") options.toModifyBC = value;
    if (name == "--spline") options.typeSpline = value;
    if (name == "--imfs") options.numIMF = value;
    if (name == "--iterations") options.numIteration = value;
    // The cast to an unsigned type cannot wrap, because the table refuses a --column below 1.
    if (name == "--column") options.layout.column = (size_t)value;
    if (name == "--ensemble") options.ensembleSize = value;
    if (name == "--threads") options.threads = value;
    if (name == "--max-passes") options.maxPasses = value;
    if (name == "--s-number") options.sNumber = value;
    if (name == "--max-extrema") options.maxNumExtrema = value;
}

// --seed: a whole number from 0 to 2^53, read in long double so that a
// value just above 2^53 is not rounded into range.
bool readSeed(const std::string &text, uint64_t &seed, std::string &error)
{
    double v;
    // parseNumber decides only whether the syntax is acceptable; its double is then discarded. For
    // 9007199254740993, which is 2^53 + 1, the double rounds to 2^53 and would pass the range
    // test, so strtold reads the text again with whatever extra precision long double has.
    if (parseNumber(text.data(), text.data() + text.size(), &v)) {
        const long double exact = std::strtold(text.c_str(), nullptr);
        // isfinite rejects NaN and the infinities before the other tests. The cast that follows is
        // then exact, since the value is whole, not negative and no larger than the largest seed.
        if (std::isfinite(exact) && std::floor(exact) == exact && exact >= 0 &&
            exact <= (long double)kEnsembleLargestSeed) {
            seed = (uint64_t)exact;
            return true;
        }
    }
    char largest[32];
    // The limit is printed from the same constant the test uses, so message and check cannot drift
    // apart. %.0f writes it in full, without an exponent or decimals.
    std::snprintf(largest, sizeof largest, "%.0f", kEnsembleLargestSeed);
    error = std::string("--seed must be a whole number from 0 to ") + largest;
    return false;
}

// Zero is accepted, fractions too; negative numbers, infinities and NaN are refused. On failure
// the strength keeps its former value and only the error is written.
bool readStrength(const std::string &text, double &strength, std::string &error)
{
    double v;
    if (parseNumber(text.data(), text.data() + text.size(), &v) && std::isfinite(v) && v >= 0) {
        strength = v;
        return true;
    }
    error = "--noise-strength must be a finite number of at least 0";
    return false;
}

// The options' combinations, once all are read.
bool checkEnsembleOptions(const Options &options, const std::vector<std::string> &given,
                          std::string &error)
{
    // Asks whether an option was typed, not what its value is. A setting equal to its default
    // looks the same in Options whether typed or not, so only the list of names can tell.
    auto was = [&](const char *name) {
        for (const std::string &g : given) {
            if (g == name) return true;
        }
        return false;
    };
    // Plain emd tolerates no ensemble option, even one that repeats a default. The list keeps the
    // order of the command line, so --seed 3 --pairs complains about --seed. The method tested is
    // the final one: --method eemd --seed 3 --method emd is refused as well.
    if (options.method == Options::Method::Emd) {
        for (const std::string &g : given) {
            if (g != "--method") {
                error = g + " needs --method eemd or ceemdan";
                return false;
            }
        }
        return true;
    }
    // An empty noiseFile means that no --noise was given, which holds because parseOptions refuses
    // an empty name for it. Here the error names the first conflict in the order of this list, not
    // in that of the command line.
    if (!options.noiseFile.empty()) {
        for (const char *name : {"--ensemble", "--seed", "--pairs"}) {
            if (was(name)) {
                error = std::string(name) + " cannot be given with --noise (the file holds the members)";
                return false;
            }
        }
    }
    // Pairs take members two at a time, so an odd count would leave one without a partner. --pairs
    // alone passes with the default of 100, while --pairs --ensemble 5 is refused. This must wait
    // until the parsing is over, as --ensemble may follow --pairs.
    if (options.pairs && options.ensembleSize % 2 != 0) {
        error = "--pairs needs an even --ensemble, not " + std::to_string(options.ensembleSize);
        return false;
    }
    return true;
}

// --hht's method and --sample-rate.
bool readHhtValue(const std::string &name, const std::string &value, Options &options,
                  std::string &error)
{
    if (name == "--hht") {
        // The order matters: a name's position is added to VELSIFT_HHT_HILBERT, so dq at position
        // 2 yields VELSIFT_HHT_HILBERT + 2. The names must therefore stay in the order of the
        // library's constants, and the loop bound and the message must follow any addition.
        const char *const names[] = {"hilbert", "nht", "dq", "gzc"};
        for (int m = 0; m < 4; ++m) {
            if (value == names[m]) {
                options.hhtMethod = VELSIFT_HHT_HILBERT + m;
                return true;
            }
        }
        error = "--hht must be hilbert, nht, dq or gzc";
        return false;
    }
    double v;
    // Zero is refused here, unlike for --noise-strength. NaN and infinity fail isfinite, so a
    // stored rate is finite and above 0.
    if (parseNumber(value.data(), value.data() + value.size(), &v) && std::isfinite(v) && v > 0) {
        options.sampleRate = v;
        return true;
    }
    error = "--sample-rate must be a finite number above 0";
    return false;
}

// With --hht, only the options that bear on it; without, none of its own.
bool checkHhtOptions(const Options &options, const std::vector<std::string> &given,
                     std::string &error)
{
    const char *const own[] = {"--sample-rate", "--marginal"};
    const char *const shared[] = {"--hht", "--sample-rate", "--marginal", "--bc", "--spline",
                                  "--column", "--header", "-o", "--output", "--quiet",
                                  "--help", "-h", "--version"};
    for (const std::string &g : given) {
        // hhtMethod is still 0 when no --hht was read, so this one field selects the rule: without
        // it the two options in own are refused, with it everything outside shared is. Because the
        // test runs after parsing, --marginal may come before --hht.
        if (options.hhtMethod == 0) {
            for (const char *name : own) {
                if (g == name) {
                    error = g + " needs --hht";
                    return false;
                }
            }
            continue;
        }
        // The joined form -oFILE is recorded as the whole argument, for example -oout.csv, so
        // comparing it with "-o" for equality would miss it. The prefix test lets it through.
        bool allowed = g.compare(0, 2, "-o") == 0;
        for (const char *name : shared) allowed = allowed || g == name;
        if (!allowed) {
            error = g + " cannot be given with --hht";
            return false;
        }
    }
    return true;
}

// Splits "--name=value" into its name and value; plain "--name" has no value.
bool splitInline(const std::string &arg, std::string &name, std::string &value)
{
    // The first '=' divides, so --output=a=b gives the value a=b, and --bc= gives an empty value
    // that still counts as given. Arguments with a single dash are left whole, which lets -oa=b
    // name the file a=b. When false is returned, value is untouched.
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") != 0 || eq == std::string::npos) {
        name = arg;
        return false;
    }
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
}

}  // namespace

// Options are stored as they are read, so after Fail the caller's options may be partly filled and
// should not be used. A repeated option with a value overwrites the earlier one: --bc 0 --bc 1
// leaves 1. Settings not mentioned keep whatever the caller passed in, normally the struct's
// defaults.
Action parseOptions(int argc, const char *const *argv, Options &options, std::string &error)
{
    bool haveInput = false;
    bool optionsEnded = false;
    std::vector<std::string> ensembleGiven;  // in the order given
    std::vector<std::string> siftGiven;      // the stop rules' and --iterations
    std::vector<std::string> given;          // every option
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone '-' is an input name, not an option, and after "--" so is anything, even -x or a
        // second "--". An empty argument is sent this way too, to get a message of its own instead
        // of being called an unknown option.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            if (arg.empty()) {
                error = "empty input file name ('-' reads standard input)";
                return Action::Fail;
            }
            if (haveInput) {
                error = "more than one input: " + quoted(options.input) + " and " + quoted(arg);
                return Action::Fail;
            }
            options.input = arg;
            haveInput = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        std::string name, value;
        const bool inlineValue = splitInline(arg, name, value);
        // An option that takes a value: from "--name=value", or the next argument.
        auto takeValue = [&]() {
            // An inline value wins and leaves i alone. Otherwise the next argument is consumed
            // whatever it looks like, which is what makes --imfs -3 work; by the same rule
            // --output --quiet writes to a file called --quiet. The captured i is the loop's own
            // counter, so the consumed argument is not visited again.
            if (inlineValue) return true;
            if (i + 1 >= argc) {
                error = "option " + quoted(name) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };

        // The bare name is recorded, without an inline value, so that checkHhtOptions can compare
        // --bc=1 and --bc alike. Inputs and the "--" marker never get here.
        given.push_back(name);
        if (name == "--hht" || name == "--sample-rate") {
            if (!takeValue() || !readHhtValue(name, value, options, error)) return Action::Fail;
            continue;
        }
        if (name == "--marginal") {
            if (inlineValue) {
                error = "option " + quoted(name) + " takes no value";
                return Action::Fail;
            }
            options.marginal = true;
            continue;
        }
        if (name == "--help" || name == "-h" || name == "--version" || name == "--summary" ||
            name == "--header" || name == "--pairs" || name == "--quiet") {
            // --quiet=no is an error, not a way to turn the flag off; silently ignoring the value
            // would do the opposite of what was typed.
            if (inlineValue) {
                error = "option " + quoted(name) + " takes no value";
                return Action::Fail;
            }
            if (name == "--summary" || name == "--header") {
                (name == "--summary" ? options.summary : options.layout.header) = true;
                continue;
            }
            if (name == "--pairs") {
                options.pairs = true;
                ensembleGiven.push_back(name);
                continue;
            }
            if (name == "--quiet") {
                options.quiet = true;
                continue;
            }
            // Help and version end the parsing at once: errors in earlier arguments have already
            // been reported, later arguments are not read, and the combination checks do not run.
            return (name == "--version") ? Action::Version : Action::Help;
        }
        if (name == "-o" || name == "--output") {
            if (!takeValue()) return Action::Fail;
            if (value.empty()) {
                error = "option " + quoted(name) + ": empty file name ('-' writes standard output)";
                return Action::Fail;
            }
            options.output = value;
            continue;
        }
        if (name.compare(0, 2, "-o") == 0 && name.compare(0, 2, "--") != 0) {
            // Taken from arg after its two-letter prefix. It cannot be empty, because a bare -o
            // was handled just above.
            options.output = arg.substr(2);  // -oFILE
            continue;
        }

        if (name == "--method" || name == "--noise" || name == "--seed" ||
            name == "--noise-strength") {
            // The value is fetched once for all four options before they part ways, and the name
            // goes into ensembleGiven even for --method. checkEnsembleOptions skips that one name,
            // as it is the option the others depend on.
            if (!takeValue()) return Action::Fail;
            ensembleGiven.push_back(name);
            if (name == "--method") {
                if (value == "emd") {
                    options.method = Options::Method::Emd;
                } else if (value == "eemd") {
                    options.method = Options::Method::Eemd;
                } else if (value == "ceemdan") {
                    options.method = Options::Method::Ceemdan;
                } else {
                    error = "--method must be emd, eemd or ceemdan";
                    return Action::Fail;
                }
            } else if (name == "--noise") {
                // '-' is refused here although it stands for standard input elsewhere; the noise
                // must come from a named file.
                if (value.empty() || value == "-") {
                    error = "--noise must name a file (not empty, not '-')";
                    return Action::Fail;
                }
                options.noiseFile = value;
            } else if (name == "--seed") {
                if (!readSeed(value, options.seed, error)) return Action::Fail;
            } else if (!readStrength(value, options.noiseStrength, error)) {
                return Action::Fail;
            }
            continue;
        }

        if (isSiftValueOption(name)) {
            // The || makes the order safe: readSiftValue runs only once a value is there. The name
            // is recorded after a successful read, for checkSiftOptions to judge at the end.
            if (!takeValue() || !readSiftValue(name, value, options, error)) return Action::Fail;
            siftGiven.push_back(name);
            continue;
        }

        const NumberOption *option = nullptr;
        for (const NumberOption &o : kNumberOptions) {
            if (name == o.name) option = &o;
        }
        // This is the last group to be tried, so a name absent from the table is unknown
        // altogether. From here on option can be dereferenced.
        if (!option) {
            error = "unknown option " + quoted(name) + " (see velsift --help)";
            return Action::Fail;
        }
        if (!takeValue()) return Action::Fail;
        int v = 0;
        bool named = false;
        if (name == "--spline") {
            for (const SplineName &s : kSplineNames) {
                if (value == s.name) {
                    v = s.typeSpline;
                    named = true;
                }
            }
        }
        // A spline name has already supplied v, and reading it as a number would fail, so named
        // skips the reading. A numeric --spline 3 goes through the table's range of 1 to 4 like
        // the other numbers.
        if (!named && !readWholeNumber(*option, value, v, error)) return Action::Fail;
        setNumber(options, name, v);
        // These options are read as ordinary numbers but also belong to a group, and the group
        // checks see only names recorded in their list. Leaving one out would let --threads 4 pass
        // with plain emd without a word.
        if (name == "--ensemble" || name == "--threads") ensembleGiven.push_back(name);
        if (name == "--iterations" || name == "--max-passes" || name == "--s-number" ||
            name == "--max-extrema") {
            siftGiven.push_back(name);
        }
    }
    // The order decides which message is shown when several rules are broken, since the first
    // failure returns. For --hht dq --seed 1 the user hears that --seed cannot be given with
    // --hht, not that it needs --method eemd or ceemdan, advice that would lead to another
    // refusal.
    if (!checkHhtOptions(options, given, error)) return Action::Fail;
    if (!checkEnsembleOptions(options, ensembleGiven, error)) return Action::Fail;
    if (!checkSiftOptions(options, siftGiven, error)) return Action::Fail;
    return Action::Run;
}

// Defined outside the unnamed namespace because the header declares it extern; that declaration
// also gives it external linkage, which a const at namespace scope would otherwise lack. It
// carries its own "velsift: " prefix and final newline, unlike the errors from parseOptions.
const char kReadingTheTerminal[] =
    "velsift: reading the signal from the terminal: type the numbers, then Ctrl-D on a line "
    "of its own (velsift --help for the options)\n";

const char *helpText()
{
    // A raw string, so quotes, backslashes and line breaks are printed as they stand. It ends at
    // the first closing parenthesis directly followed by a double quote, so the text must not
    // contain that pair; the one break in the middle is deliberate and splices in the thread cap.
    // The result is a literal with static storage, not to be freed. Defaults and ranges quoted in
    // it are plain text and must be changed by hand along with the code.
    return R"(Usage: velsift [OPTIONS] [INPUT]

Empirical Mode Decomposition of one signal. Reads the samples from INPUT, or
from standard input when INPUT is absent or '-', and writes the intrinsic mode
functions (IMFs) and the residue as CSV. Without INPUT, a standard input that
is a terminal is read as typed, after a line on standard error that says so.

Options:
  --bc B            end condition: 0 none, 1 modified linear extrapolation,
                    2 mirror (default 2)
  --spline S        envelope spline: 1 clamped, 2 not-a-knot, 3 natural
                    (default 2), or 4 pchip, the shape-preserving piecewise
                    cubic Hermite interpolant of MATLAB's pchip; or by name:
                    clamped, not-a-knot (or notaknot, or spline as MATLAB
                    names it), natural, pchip
  --imfs K          number of output columns, the IMFs and the residue
                    (default 0). 0 or negative: automatic, the largest k with
                    2^k <= N for N samples; a notice then goes to standard
                    error. They differ with --bc 1 only: after 0 the
                    decomposition stops early when the residue runs out of
                    extrema, as with --bc 0 and 2, while a negative K (like a
                    K given) has all K columns sifted.
  --iterations I    sifting passes per IMF, a whole number of at least 1
                    (default 10): the fixed rule's count
  --stop R          the rule that ends the sifting of each IMF after a pass
                    (default fixed; docs/stop-rules.md defines each to the
                    bit), h_prev and h the mode before and after the pass:
                    fixed      I passes (--iterations)
                    cauchy     sum((h_prev - h)^2) / sum(h_prev^2) below
                               --tolerance T (default 0.2)
                    snumber    --s-number S passes in a row (default 4) in
                               which the counts of extrema and of zero
                               crossings differ by at most one and stay
                    threshold  |mean envelope| below --theta2 (default 0.5)
                               times the envelopes' half spread at every
                               sample and below --theta1 (default 0.05) times
                               it at all but an --alpha (default 0.05) share
  --max-passes P    passes per IMF at most under cauchy, snumber and
                    threshold (default 100)
  --max-extrema M   end the decomposition when the residue has at most M
                    extrema (default off)
  --max-energy-ratio DB
                    end the decomposition when the signal's energy is more
                    than DB decibels above the residue's, DB above 0 and at
                    most 300 (default off)
  --column C        read field C of every line (1 is the first) and no other,
                    for a table such as a CSV of time,value lines
  --header          the first line that is neither blank nor a comment holds
                    column names, not data
  -o, --output FILE write to FILE instead of standard output; FILE is replaced
                    only when the run succeeds
  --summary         print a table of the columns instead of the CSV
  --method M        emd (default), eemd (ensemble EMD) or ceemdan (complete
                    ensemble EMD with adaptive noise)
  --ensemble E      members of the ensemble, at least 1 (default 100)
  --noise-strength S
                    the noise's standard deviation in units of the signal's,
                    a finite number of at least 0, fractions allowed
                    (default 0.2)
  --seed R          seed of the generated noise, 0 to 2^53 (default 0)
  --pairs           complementary pairs: member 2j + 1 adds the negation of
                    member 2j's noise (E even)
  --noise FILE      supplied noise instead of generated: N rows (the
                    signal's N) and E columns, in the format of the output;
                    column i is member i's. Not with --ensemble, --seed or
                    --pairs
  --threads T       worker threads, 0 for all cores (default 0); any count
                    gives the same bits
  --quiet           no progress bar and no notice on standard error (nor
                    the line about reading a terminal)
  --hht METHOD      instead of decomposing, the instantaneous amplitude and
                    frequency of every column of a table (velsift's own
                    output, or any): hilbert (needs a build with FFTW), nht
                    (the normalized Hilbert transform, FFTW too), dq (direct
                    quadrature) or gzc (generalized zero-crossing); --bc and
                    --spline choose the AM-FM split's envelopes of nht, dq
                    and gzc (docs/hilbert-huang.md). Output: 2K columns,
                    each column's amplitude, then its frequency
  --sample-rate FS  with --hht: frequencies in Hz for FS samples a second
                    (default 1: cycles per sample)
  --marginal        with --hht: the marginal Hilbert spectrum instead, one
                    line per bin of MATLAB's hht (101 bins over 0 .. FS/2):
                    its centre, its energy summed over time and columns
  -h, --help        show this help and exit
  --version         show the version and exit
Option values may also be given as --bc=B, --output=FILE or -oFILE. Numbers
are whole, in the syntax of strtod (10, 1e1 and 0xa are the same), at most
2147483647 (--imfs at least -2147483648, --threads at most )" VELSIFT_CLI_MOST_THREADS R"(), except
--noise-strength, --tolerance, --theta1, --theta2, --alpha and
--max-energy-ratio, which may be fractions. File names may not be empty; '-'
is standard input or standard output. The options from --ensemble to
--threads need --method eemd or ceemdan. The options from --stop to
--max-energy-ratio, and pchip, decide each member's decomposition of an
ensemble as they decide emd's (ceemdan's stages end by --max-extrema and
--max-energy-ratio too); a rule's parameters need its --stop, and
--iterations is refused beside a --stop other than fixed.

Ensembles: while one runs and standard error is a terminal, a progress bar
there shows the members (eemd) or member decompositions (ceemdan) done,
the elapsed time and, from the first second on, the time left; it is
cleared at the end. SIGINT
(Ctrl-C) and SIGTERM stop an ensemble cleanly: the bar cleared, nothing
written, the process ended by the signal (exit status 130 or 143). The output
has the same K columns as emd's, the last one the residue (eemd: the mean of
the members' decompositions; ceemdan: the modes, then the last local mean;
its columns add up to the signal). An ensemble refuses a signal with a
sample that is not finite, naming the first.

Input: numbers in the syntax of C's strtod (optional sign, decimal or
hexadecimal such as 0x1.8p3, inf, infinity, nan, nan(...), in any case),
separated by whitespace, line breaks, or one comma or semicolon. Where
semicolons separate fields, a comma is a decimal comma: the first comma or
semicolon outside comments (the header's too) tells, and a semicolon, or a
number with one comma that a semicolon ends (1,5;2), makes the semicolon the
only delimiter; a field with two commas, or a comma and a '.', is then
refused. Without
--column, all of them, in the order read, make up the signal: one number a
line (a one-column CSV) or all of them on one line (a one-row CSV). A text of
several lines where a line holds more than one field is a table and is
refused: choose its column with --column. With --column C, field C of each
line is read (fields are separated as above), the others may hold any text,
and a line with fewer than C fields is refused. Two delimiters in a row, or
one at the start or end of a line, make an empty field, which is refused
where a number is read. Lines whose first character other than whitespace is
'#' are comments; blank lines are skipped. A field read as a number may be
up to 4096 bytes long.

Output: one line per sample with K comma-separated values: IMF 1, IMF 2, ...,
and the residue last. Values have 17 significant digits, as printf's %.17g, so
they read back to the same doubles. When the residue runs out of extrema before
K columns, the decomposition stops early and the remaining columns are zeros.

Summary: one line per column written: its kind ("IMF n", or "residue" for the
last), its RMS, its zero crossings and its mean period 2N / crossings in samples
("-" without crossings). A zero crossing is a change of sign from one nonzero
sample to the next nonzero sample: exact zeros and NaNs are skipped, so 1, 0, -1
crosses once and 1, 0, 1 not at all. An ensemble's K columns are all
written; where its decomposition stopped early, the first line says which
IMFs are zeros and why. With any option from --stop to --max-energy-ratio, the
summary of emd has a second line that says why the decomposition ended, and
each IMF's line the passes its sifting took and why it stopped.

Exit status: 0 on success; 2 on any error, with the message on standard error,
nothing on standard output, and FILE left as it was.
)";
}

std::string signalLengthError(const Options &options, size_t n)
{
    // The limit depends on the end condition, so this can be asked only after parsing, once the
    // number of samples is known.
    const int most = maxSignalLength(options.toModifyBC);
    // Compared as size_t, so that a count too large for an int is not cut down to a small one that
    // seems to fit. A signal of exactly the limit is accepted, and the empty string tells the
    // caller to go on.
    if (n <= (size_t)most) return std::string();
    return "the signal has " + std::to_string(n) + " samples, more than the " +
           std::to_string(most) + " that --bc " + std::to_string(options.toModifyBC) + " takes";
}
