// What the MEX entry says to its caller, spelled out as the user reads it.
// Tests compare the entry's output with these texts rather than with the
// argument rules' own constants, so a changed message fails them.
#ifndef VELSIFT_TEST_EXPECTED_MESSAGES_H
#define VELSIFT_TEST_EXPECTED_MESSAGES_H

#include <string>

namespace expected {

const char *const kNotice = "Automatically determine number of IMF..... \n";
const char *const kCount = "ERROR : number of arguments should be as 5";
const char *const kSpline =
    "ERROR : typeSpline must be 1 (clamped spline); 2 (not a knot spline); 3 (nature cubic spline).";
const char *const kIteration = "ERROR : Number of Iteration must be an integer more than 0.";
const char *const kBoundary =
    "ERROR : toModifyBC must be 0 (None) ; 1 (modified linear extrapolation); 2 (mirror)";
const char *const kRowMajor = "ERROR: the input must be row major\n";
const char *const kMatrix = "ERROR : Input is a matrix, not an array.";
const char *const kTooLong =
    "ERROR : signal is too long: at most 2147483647 samples with toModifyBC 0, "
    "2147483645 with 1, 1073741825 with 2.";
const char *const kOutOfMemory = "ERROR : out of memory.";
const char *const kMagnitude =
    "ERROR : signal magnitude too large for the envelope arithmetic: the decomposition is not "
    "finite. Keep every |sample| below 1e200.";
// The magnitude that message calls safe.
const double kSafeMagnitude = 1e200;
// One refusal per argument position, for a value that is not a real double.
const char *const kNotDouble[5] = {
    "ERROR : signal must be a real double row vector.",
    "ERROR : toModifyBC must be a real double scalar.",
    "ERROR : typeSpline must be a real double scalar.",
    "ERROR : numIMF must be a real double scalar.",
    "ERROR : numIteration must be a real double scalar.",
};

// What velsift_eemd and velsift_ceemdan say of their further arguments.
namespace ensemble {
const char *const kCount = "ERROR : number of arguments should be 7 to 11";
const char *const kSettings =
    "settings (argument 11) must be [] or a 1 x 1 struct of velsift_sift's fields, as in "
    "struct('StopRule', 'cauchy')";
const char *const kSettingsNumIMF =
    "settings fields 'MaxNumIMF' and 'AutoIMF' are not taken here: numIMF (argument 4) gives the "
    "columns, 0 for the automatic count";
const char *const kStrength = "ERROR : noiseStrength must be a real double scalar, finite and at least 0.";
const char *const kEnsemble =
    "ERROR : ensemble must be a whole number from 1 to 2147483647, or an E x N real double "
    "matrix of noise with one row per member.";
const char *const kColumns = "ERROR : ensemble noise must have N columns, one per sample of the signal.";
const char *const kFinite = "ERROR : ensemble noise must be finite (no NaN or Inf).";
const char *const kSeed = "ERROR : seed must be a whole number from 0 to 9007199254740992 (2^53), or [].";
const char *const kSeedWithNoise = "ERROR : seed must be absent or [] when ensemble holds the noise.";
const char *const kThreads =
    "ERROR : numThreads must be a whole number from 0 to 1024 (0 for all cores), or [].";
// Followed by " Sample K is NaN." (or Inf, -Inf) for the first such sample.
const char *const kSignalFinite =
    "ERROR : signal must be finite (no NaN or Inf) for an ensemble: the noise is scaled by its "
    "standard deviation.";
const char *const kPairs =
    "ERROR : pairs must be true or false (a logical scalar, or a real double scalar 0 or 1), or [].";
const char *const kPairsWithNoise = "ERROR : pairs must be false or [] when ensemble holds the noise.";
const char *const kPairsOdd =
    "ERROR : pairs needs an even ensemble: the members come in pairs of opposite noise.";
// The start of an overflow's message of a finite input; the rest names the
// quantity, the method's safe range and the caller's value of its bound.
const char *const kOverflowHead = "ERROR : ensemble result not finite: the decomposition of ";
const char *const kInterrupted =
    "ERROR : interrupted: Ctrl-C stopped the ensemble before its end, so there is no result.";
}  // namespace ensemble

// The mnemonic of the identifier that goes with each of velsift's own
// messages (after "velsift:", "velsift:eemd:" or "velsift:ceemdan:"); "" for
// any other text.
inline const char *refusalName(const std::string &message)
{
    static const struct {
        const char *message;
        const char *name;
    } kNames[] = {
        {kCount, "argumentCount"},       {kNotDouble[0], "badSignal"},
        {kNotDouble[1], "badToModifyBC"}, {kNotDouble[2], "badTypeSpline"},
        {kNotDouble[3], "badNumIMF"},     {kNotDouble[4], "badNumIteration"},
        {kSpline, "badTypeSpline"},       {kIteration, "badNumIteration"},
        {kBoundary, "badToModifyBC"},     {kRowMajor, "columnSignal"},
        {kMatrix, "matrixSignal"},        {kTooLong, "signalTooLong"},
        {kOutOfMemory, "outOfMemory"},    {kMagnitude, "overflow"},
    };
    for (const auto &entry : kNames) {
        if (message == entry.message) return entry.name;
    }
    return "";
}

}  // namespace expected

#endif
