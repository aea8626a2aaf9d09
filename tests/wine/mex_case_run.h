// One run of Wine cases through a MEX entry: its report, its log of failed
// checks, and the checks every case section makes of an outcome.
#ifndef VELSIFT_MEX_CASE_RUN_H
#define VELSIFT_MEX_CASE_RUN_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "tests/wine/mex_cases.h"

// What the Wine host's stand-in libmx says when a matrix cannot be made.
extern const char *const kHostOutOfMemory;

// The report and the log of one section.
struct MexCaseRun {
    TestHostEntry entry;
    std::FILE *report;
    std::FILE *log;
    int failures = 0;
    std::string currentCase;

    MexCaseRun(TestHostEntry e, std::FILE *r, std::FILE *l) : entry(e), report(r), log(l) {}

    void write(const std::string &text) { std::fwrite(text.data(), 1, text.size(), report); }

    void fail(const std::string &what)
    {
        ++failures;
        std::string line = "FAILED: " + currentCase + ": " + what + "\n";
        std::fwrite(line.data(), 1, line.size(), log);
    }

    void check(bool ok, const std::string &what)
    {
        if (!ok) fail(what);
    }
};

// The outcome as report lines: the case name, message, printed text, shape
// and every bit of the matrix.
void writeOutcome(MexCaseRun &run, const MexOutcome &o);

// What every call must leave behind, whatever it did: no misuse of the MEX
// operations and no host array of its own still alive.
void checkHousekeeping(MexCaseRun &run, const MexOutcome &o);

// Refused with `message`, nothing printed, nothing placed.
void expectRefused(MexCaseRun &run, const MexOutcome &o, const char *message);

// Accepted with a rows x cols matrix, the automatic count's notice printed
// once when `notice`, else nothing.
void expectAccepted(MexCaseRun &run, const MexOutcome &o, size_t rows, size_t cols, bool notice);

// The column count of numIMF 0: the largest k with 2^k <= n, at least 1.
size_t automaticCount(size_t n);

#endif
