// The command line's stop rules: the options that choose and tune runSift's
// rules, their combinations, and the settings they make.
#ifndef VELSIFT_CLI_SIFT_OPTIONS_H
#define VELSIFT_CLI_SIFT_OPTIONS_H

#include <string>
#include <vector>

#include <velsift/velsift_sift.h>
#include "arguments/emd_arguments.h"
#include "cli/options.h"

// Whether `name` is one of the options read by readSiftValue.
bool isSiftValueOption(const std::string &name);

// Reads --stop, --tolerance, --theta1, --theta2, --alpha or
// --max-energy-ratio; false with the option's message.
bool readSiftValue(const std::string &name, const std::string &value, Options &options,
                   std::string &error);

// The combinations, once all options are read; `given` lists the stop rules'
// options and --iterations in the order typed. Sets options.sift.
bool checkSiftOptions(Options &options, const std::vector<std::string> &given,
                      std::string &error);

// Whether the run is runSift's: with a stop rule option, or with pchip
// envelopes, which runEmd does not draw (runSift's fixed rule with both
// decomposition rules off gives runEmd's passes with them).
bool runsThroughRunSift(const Options &options);

// The spline kind handed to the argument logic, which takes runEmd's kinds
// only: pchip is checked as not-a-knot, its place taken back in siftSettings.
int plannedSpline(const Options &options);

// runSift's settings for `options` and the shape the argument logic planned.
SiftSettings siftSettings(const Options &options, const EmdCallPlan &plan);

// "fixed", "cauchy", "snumber" or "threshold".
const char *stopRuleName(int stopRule);

#endif
