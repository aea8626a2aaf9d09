// The command line of velsift.
#ifndef VELSIFT_CLI_OPTIONS_H
#define VELSIFT_CLI_OPTIONS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <velsift/velsift_sift.h>
#include "cli/number_reader.h"

struct Options {
    // Whole numbers in the range of each option, checked while parsing, so
    // that the shared argument logic that follows accepts them all.
    int toModifyBC = 2;
    int typeSpline = 2;  // 1 to 3, or VELSIFT_SPLINE_PCHIP, runSift's
    int numIMF = 0;  // 0 or negative: automatic
    int numIteration = 10;
    InputLayout layout;  // --column, --header
    std::string input;   // "" (none given) or "-": standard input
    std::string output;  // "" (none given) or "-": standard output
    bool summary = false;

    // The stop rules (cli/sift_options.h). Any of their options, or pchip,
    // makes the run go through runSift; without them it is runEmd's, bit for
    // bit. `sift` is set by a stop rule option alone: it adds the rules'
    // report to --summary.
    bool sift = false;
    int stopRule = VELSIFT_STOP_FIXED;
    int maxPasses = 100;          // the adaptive rules
    double tolerance = 0.2;       // cauchy
    int sNumber = 4;              // snumber
    double theta1 = 0.05;         // threshold
    double theta2 = 0.5;
    double alpha = 0.05;
    int maxNumExtrema = -1;       // -1: off
    double maxEnergyRatio = 0.0;  // dB; 0: off

    // The ensembles. Every option below but --quiet needs --method eemd or
    // ceemdan; --noise replaces --ensemble and --seed.
    enum class Method { Emd, Eemd, Ceemdan } method = Method::Emd;
    int ensembleSize = 100;
    double noiseStrength = 0.2;
    uint64_t seed = 0;
    bool pairs = false;
    std::string noiseFile;  // "": generated noise
    int threads = 0;        // 0: all cores
    bool quiet = false;     // no progress bar, no notice

    // Hilbert-Huang analysis of a table's columns instead of a
    // decomposition: --hht METHOD, with --sample-rate and --marginal.
    int hhtMethod = 0;        // 0: none; else VELSIFT_HHT_*
    double sampleRate = 1.0;
    bool marginal = false;
};

enum class Action { Run, Help, Version, Fail };

// Fills `options` from argv[1 .. argc-1]. Fail comes with a one-line `error`
// (without the "velsift: " prefix).
Action parseOptions(int argc, const char *const *argv, Options &options, std::string &error);

// Empty when a signal of n samples fits the end condition of `options`, else
// the one-line refusal (knot positions are ints, and the end knots need room).
std::string signalLengthError(const Options &options, size_t n);

// The text of --help.
const char *helpText();

// The line on standard error when a bare velsift reads a terminal.
extern const char kReadingTheTerminal[];

#endif
