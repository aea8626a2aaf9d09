/*
 * Turns the stop rule options of the command line into settings for runSift. readSiftValue()
 * checks one value at a time, the numeric ones against a table of bounds, and stores it in
 * Options. checkSiftOptions() then judges the combination, which depends on the final stop rule,
 * so it must run after all options are read. siftSettings() merges the result with the planned
 * call. Parsing, messages and name lookup share one list of rule names.
 */
#include "cli/sift_options.h"

#include <cmath>
#include <cstdio>

#include "cli/number_reader.h"

namespace {

// Indexed by the VELSIFT_STOP_ constants, so the order must match theirs; readSiftValue() walks it
// from fixed to threshold.
const char *const kRuleNames[] = {"fixed", "cauchy", "snumber", "threshold"};

// A finite value from `least` to `most`, each bound itself excluded when
// its flag says so.
struct FractionOption {
    const char *name;
    double least;
    bool leastExcluded;
    double most;
    bool mostExcluded;
    const char *message;
};

// HUGE_VAL as an excluded upper bound means no limit, since only finite values are compared with
// it.
const FractionOption kFractionOptions[] = {
    {"--tolerance", 0.0, true, HUGE_VAL, true, "--tolerance must be a finite number above 0"},
    {"--theta1", 0.0, true, HUGE_VAL, true, "--theta1 must be a finite number above 0"},
    {"--theta2", 0.0, true, HUGE_VAL, true, "--theta2 must be a finite number above 0"},
    {"--alpha", 0.0, false, 1.0, true, "--alpha must be a number of at least 0 and below 1"},
    {"--max-energy-ratio", 0.0, true, VELSIFT_MAX_ENERGY_RATIO, false,
     "--max-energy-ratio must be a number of dB above 0 and at most 300"},
};

double *fractionField(Options &o, const std::string &name)
{
    if (name == "--tolerance") return &o.tolerance;
    if (name == "--theta1") return &o.theta1;
    if (name == "--theta2") return &o.theta2;
    if (name == "--alpha") return &o.alpha;
    // Any name without a branch above lands here, so a new row in kFractionOptions needs its own
    // branch or it would overwrite maxEnergyRatio.
    return &o.maxEnergyRatio;
}

// The rule a parameter belongs to, or -1 for --max-passes (every adaptive
// rule's) and -2 for the options of the decomposition (any rule's).
int ownerRule(const std::string &name)
{
    if (name == "--tolerance") return VELSIFT_STOP_CAUCHY;
    if (name == "--s-number") return VELSIFT_STOP_SNUMBER;
    if (name == "--theta1" || name == "--theta2" || name == "--alpha") {
        return VELSIFT_STOP_THRESHOLD;
    }
    if (name == "--max-passes") return -1;
    return -2;
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

bool isSiftValueOption(const std::string &name)
{
    if (name == "--stop") return true;
    for (const FractionOption &o : kFractionOptions) {
        if (name == o.name) return true;
    }
    return false;
}

bool readSiftValue(const std::string &name, const std::string &value, Options &options,
                   std::string &error)
{
    if (name == "--stop") {
        for (int rule = VELSIFT_STOP_FIXED; rule <= VELSIFT_STOP_THRESHOLD; ++rule) {
            if (value == kRuleNames[rule]) {
                options.stopRule = rule;
                return true;
            }
        }
        error = "--stop must be fixed, cauchy, snumber or threshold";
        return false;
    }
    for (const FractionOption &o : kFractionOptions) {
        if (name != o.name) continue;
        double v;
        // v starts uninitialised and is looked at only after parseNumber() reports success; a NaN
        // or infinity is then refused with the option's own message.
        const bool read = parseNumber(value.data(), value.data() + value.size(), &v) &&
                          std::isfinite(v);
        if (read && (o.leastExcluded ? v > o.least : v >= o.least) &&
            (o.mostExcluded ? v < o.most : v <= o.most)) {
            *fractionField(options, name) = v;
            return true;
        }
        error = o.message;
        return false;
    }
    error = "unknown option '" + name + "'";
    return false;
}

bool checkSiftOptions(Options &options, const std::vector<std::string> &given, std::string &error)
{
    const char *rule = kRuleNames[options.stopRule];
    bool stopGiven = false;
    bool iterationsGiven = false;
    const std::string *first = nullptr;  // the first stop rule option typed
    for (const std::string &g : given) {
        if (g == "--iterations") {
            iterationsGiven = true;
            continue;
        }
        if (first == nullptr) first = &g;
        stopGiven = stopGiven || g == "--stop";
    }
    // With nothing listed but --iterations there is no combination to check, and options.sift
    // keeps its value.
    if (first == nullptr) return true;
    if (iterationsGiven && options.stopRule != VELSIFT_STOP_FIXED) {
        error = std::string("--iterations cannot be given with --stop ") + rule +
                ": it counts the fixed rule's passes (--max-passes caps the others')";
        return false;
    }
    // Goes in typed order, so the message names the first misfit. With --stop cauchy, --tolerance
    // passes but --s-number is refused; --max-passes passes under any rule but fixed.
    for (const std::string &g : given) {
        const int owner = ownerRule(g);
        if (owner == -2 || owner == options.stopRule ||
            (owner == -1 && options.stopRule != VELSIFT_STOP_FIXED)) {
            continue;
        }
        error = g + " needs --stop " +
                (owner == -1 ? std::string("cauchy, snumber or threshold") : kRuleNames[owner]);
        // The current rule is named only if --stop was typed; otherwise the user would read about
        // a choice they did not make.
        if (stopGiven) error += std::string(", not --stop ") + rule;
        return false;
    }
    // Both fields are compared even if just one was typed, so --theta1 alone must also fit the
    // value theta2 already holds.
    if (options.theta1 > options.theta2) {
        error = "--theta1 " + number(options.theta1) + " must be at most --theta2 " +
                number(options.theta2);
        return false;
    }
    options.sift = true;
    return true;
}

SiftSettings siftSettings(const Options &options, const EmdCallPlan &plan)
{
    SiftSettings s;
    // Runs first, so that the assignments below override its values and not the other way round.
    initSiftSettings(&s);
    s.toModifyBC = plan.toModifyBC;
    s.typeSpline = options.typeSpline;
    s.numIMF = plan.numIMF;
    s.autoIMF = plan.autoIMF;
    s.numIteration = plan.numIteration;
    s.stopRule = options.stopRule;
    s.maxPasses = options.maxPasses;
    s.tolerance = options.tolerance;
    s.sNumber = options.sNumber;
    s.theta1 = options.theta1;
    s.theta2 = options.theta2;
    s.alpha = options.alpha;
    s.maxNumExtrema = options.maxNumExtrema;
    s.maxEnergyRatio = options.maxEnergyRatio;
    s.measureModes = 0;  // the tool prints passes and reasons only
    return s;
}

bool runsThroughRunSift(const Options &options)
{
    // checkSiftOptions() sets options.sift, so the answer holds only once it has succeeded.
    return options.sift || options.typeSpline == VELSIFT_SPLINE_PCHIP;
}

int plannedSpline(const Options &options)
{
    return options.typeSpline == VELSIFT_SPLINE_PCHIP ? VELSIFT_SPLINE_NOT_A_KNOT
                                                      : options.typeSpline;
}

const char *stopRuleName(int stopRule)
{
    // The range check keeps an unknown number from indexing outside kRuleNames.
    return stopRule >= VELSIFT_STOP_FIXED && stopRule <= VELSIFT_STOP_THRESHOLD
               ? kRuleNames[stopRule]
               : "unknown";
}
