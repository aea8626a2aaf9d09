#include "options.h"

#include <cstring>

#include "number_reader.h"
#include "printable.h"

namespace {

struct NumberOption {
    const char *name;
    double Options::*field;
};

const NumberOption kNumberOptions[] = {
    {"--bc", &Options::toModifyBC},
    {"--spline", &Options::typeSpline},
    {"--imfs", &Options::numIMF},
    {"--iterations", &Options::numIteration},
};

// Splits "--name=value" into its name and value; plain "--name" has no value.
bool splitInline(const std::string &arg, std::string &name, std::string &value)
{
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

Action parseOptions(int argc, const char *const *argv, Options &options, std::string &error)
{
    bool haveInput = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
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
            if (inlineValue) return true;
            if (i + 1 >= argc) {
                error = "option " + quoted(name) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };

        if (name == "--help" || name == "-h" || name == "--version" || name == "--summary") {
            if (inlineValue) {
                error = "option " + quoted(name) + " takes no value";
                return Action::Fail;
            }
            if (name == "--summary") {
                options.summary = true;
                continue;
            }
            return (name == "--version") ? Action::Version : Action::Help;
        }
        if (name == "-o" || name == "--output") {
            if (!takeValue()) return Action::Fail;
            options.output = value;
            continue;
        }
        if (name.compare(0, 2, "-o") == 0 && name.compare(0, 2, "--") != 0) {
            options.output = arg.substr(2);  // -oFILE
            continue;
        }

        const NumberOption *option = nullptr;
        for (const NumberOption &o : kNumberOptions) {
            if (name == o.name) option = &o;
        }
        if (!option) {
            error = "unknown option " + quoted(name) + " (see velsift --help)";
            return Action::Fail;
        }
        if (!takeValue()) return Action::Fail;
        double v;
        if (!parseNumber(value.data(), value.data() + value.size(), &v)) {
            error = "option " + quoted(name) + ": not a number: " + quoted(value);
            return Action::Fail;
        }
        options.*(option->field) = v;
    }
    return Action::Run;
}

const char *helpText()
{
    return R"(Usage: velsift [OPTIONS] [INPUT]

Empirical Mode Decomposition of one signal. Reads the samples from INPUT, or
from standard input when INPUT is absent or '-', and writes the intrinsic mode
functions (IMFs) and the residue as CSV.

Options:
  --bc B            end condition: 0 none, 1 modified linear extrapolation,
                    2 mirror (default 2)
  --spline S        envelope spline: 1 clamped, 2 not-a-knot, 3 natural
                    (default 2)
  --imfs K          number of output columns, the IMFs and the residue
                    (default 0). 0 or negative: automatic, the largest k with
                    2^k <= N for N samples; a notice then goes to standard
                    error. Fractions are truncated toward zero.
  --iterations I    sifting passes per IMF, a whole number of at least 1
                    (default 10)
  -o, --output FILE write to FILE instead of standard output; FILE is replaced
                    only when the run succeeds
  --summary         print a table of the columns instead of the CSV
  -h, --help        show this help and exit
  --version         show the version and exit
Option values may also be given as --bc=B, --output=FILE or -oFILE.

Input: numbers in the syntax of C's strtod (optional sign, decimal or
hexadecimal such as 0x1.8p3, inf, infinity, nan, nan(...), in any case),
separated by whitespace, line breaks, or one comma or semicolon. All of them,
in the order read, make up the signal, so a one-column and a one-row CSV give
the same one. Two delimiters in a row, or one at the start or end of a line,
make an empty field and are refused.

Output: one line per sample with K comma-separated values: IMF 1, IMF 2, ...,
and the residue last. Values have 17 significant digits, as printf's %.17g, so
they read back to the same doubles. When the residue runs out of extrema before
K columns, the decomposition stops early and the remaining columns are zeros.

Summary: one line per column written: its kind ("IMF n", or "residue" for the
last), its RMS, its zero crossings and its mean period 2N / crossings in samples
("-" without crossings). A zero crossing is a change of sign from one nonzero
sample to the next nonzero sample: exact zeros and NaNs are skipped, so 1, 0, -1
crosses once and 1, 0, 1 not at all.

Exit status: 0 on success; 2 on any error, with the message on standard error,
nothing on standard output, and FILE left as it was.
)";
}
