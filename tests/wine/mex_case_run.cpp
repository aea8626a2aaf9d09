/*
 * Turns the outcome of one MEX call into report text and into pass or fail checks. A case section
 * sets the run's current case, makes the call, usually writes the outcome, and then applies the
 * refusal or acceptance checks, both of which end in the housekeeping check. A failed check adds
 * to the run's count and its log but does not stop the run, so later checks and cases still
 * execute.
 */
#include "tests/wine/mex_case_run.h"

#include "tests/support/expected_messages.h"
#include "tests/wine/report_format.h"

// Compared by content with the message the host gives, so the two texts must stay identical.
const char *const kHostOutOfMemory = "testhost: out of memory for the requested matrix.";

void writeOutcome(MexCaseRun &run, const MexOutcome &o)
{
    std::string text = "case " + run.currentCase + "\n";
    text += "failed " + decimal((unsigned long long)o.failed) + " message " + quoted(o.message) +
            " identifier " + quoted(o.identifier) + " printed " + quoted(o.printed) + " calls " + decimal(o.printCalls) + "\n";
    text += "placed " + decimal(o.placed ? 1 : 0) + " rows " + decimal(o.rows) + " cols " +
            decimal(o.cols) + "\n";
    run.write(text);
    // When the data does not fill the stated shape, the report ends here, without matrix or second
    // output. An empty matrix passes, since 0 equals 0.
    if (o.data.size() != o.rows * o.cols) return;
    run.write(matrixLines(o.data.data(), o.rows, o.cols));
    if (!o.second.empty()) run.write("second " + o.second);
}

void checkHousekeeping(MexCaseRun &run, const MexOutcome &o)
{
    run.check(o.misuses == 0, "the entry misused the MEX operations " + decimal(o.misuses) + " times");
    run.check(o.liveArraysLeft == 0, "host arrays left alive: " + decimal((unsigned long long)o.liveArraysLeft));
}

void expectRefused(MexCaseRun &run, const MexOutcome &o, const char *message)
{
    run.check(o.failed == 1, "the call was not refused");
    run.check(o.message == message, "message " + quoted(o.message) + ", expected " + quoted(message));
    // Our refusals carry an identifier through the host's mexErrMsgIdAndTxt;
    // the host's own error has none.
    const bool ours = std::string(message) != kHostOutOfMemory;
    // Holds when exactly one side is true: a refusal of ours needs an identifier that is not
    // empty, the host's own error needs an empty one.
    run.check(ours != o.identifier.empty(), "identifier " + quoted(o.identifier));
    run.check(o.printed.empty(), "printed " + quoted(o.printed) + " before refusing");
    run.check(!o.placed, "an output was placed");
    checkHousekeeping(run, o);
}

void expectAccepted(MexCaseRun &run, const MexOutcome &o, size_t rows, size_t cols, bool notice)
{
    run.check(o.failed == 0, "refused with " + quoted(o.message));
    run.check(o.placed, "no output placed");
    run.check(o.rows == rows && o.cols == cols,
              "shape " + decimal(o.rows) + " x " + decimal(o.cols) + ", expected " + decimal(rows) +
                  " x " + decimal(cols));
    run.check(o.printed == (notice ? expected::kNotice : ""), "printed " + quoted(o.printed));
    run.check(o.printCalls == (notice ? 1u : 0u), "mexPrintf called " + decimal(o.printCalls) + " times");
    checkHousekeeping(run, o);
}

// The automatic count: the largest k with 2^k <= n, at least 1.
size_t automaticCount(size_t n)
{
    // Counts the halvings until 1 is left: 1000 goes 500, 250, 125, 62, 31, 15, 7, 3, 1, which is
    // 9, and 2^9 = 512 fits while 1024 does not. For 0 and 1 the loop is skipped and the result is
    // raised to 1.
    size_t k = 0;
    while (n > 1) {
        n >>= 1;
        ++k;
    }
    return k < 1 ? 1 : k;
}
