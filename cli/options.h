// The command line of velsift.
#ifndef VELSIFT_CLI_OPTIONS_H
#define VELSIFT_CLI_OPTIONS_H

#include <string>

struct Options {
    // Read as doubles and checked later by the shared argument logic, so that
    // the tool refuses exactly what the MEX entry refuses.
    double toModifyBC = 2.0;
    double typeSpline = 2.0;
    double numIMF = 0.0;
    double numIteration = 10.0;
    std::string input;   // "" or "-": standard input
    std::string output;  // "" or "-": standard output
    bool summary = false;
};

enum class Action { Run, Help, Version, Fail };

// Fills `options` from argv[1 .. argc-1]. Fail comes with a one-line `error`
// (without the "velsift: " prefix).
Action parseOptions(int argc, const char *const *argv, Options &options, std::string &error);

// The text of --help.
const char *helpText();

#endif
