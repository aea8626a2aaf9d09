// Fuzz target of the MEX entry, called through the in-process test host as
// MATLAB or Octave would call it: a fuzzed number of arguments of any class
// and shape (empty ones, matrices, huge unbacked signals, complex and sparse
// ones), scalar values that test every check, outputs asked for or not, and
// the host's own failure to create the result.
//
// Input bytes: the argument count, the number of outputs, a failure to arm,
// then for each argument its kind, its shape and its values.
//
// Properties checked on every input:
//  - the outcome is the one the documented checks give, in their order: an
//    error's message is the expected one of a fixed list, with the identifier
//    that goes with it, an accepted call
//    returns the expected N x K matrix and prints the notice exactly when the
//    count was automatic;
//  - a refused call leaves nothing behind: no output, no array of the host,
//    no heap block (the sanitizer's leak check), no change to any argument;
//  - no argument's data is read unless it is a real full double (the host
//    counts such misuses), and no MEX operation sees a wrong array;
//  - the matrix equals runEmd's decomposition of the same plan bit for bit,
//    with zeros after the last column written, and adds up to the signal;
//  - a finite signal never comes back with a value that is not finite: such a
//    decomposition is refused with the magnitude message, and only then.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <velsift/velsift.h>
#include "arguments/emd_arguments.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/mex_fuzz_arguments.h"
#include "tests/host/test_host.h"
#include "tests/support/expected_messages.h"

namespace {

const int kArgumentTotal = 5;
const int kMaxArguments = 7;
const long kMaxSampleSteps = 300000;

using expected::kNotDouble;
using fuzz::Argument;
using fuzz::Expected;
using fuzz::argumentUnchanged;
using fuzz::makeArgument;

// Every message the entry or the host may end a call with.
bool isKnownMessage(const std::string &m)
{
    const char *const known[] = {
        kMessageArgumentCount, kMessageTypeSpline, kMessageIteration, kMessageBoundary,
        kMessageRowMajor,      kMessageMatrix,     kMessageTooLong,   kTestHostOutOfMemory,
        expected::kOutOfMemory, expected::kMagnitude,
        kNotDouble[0],         kNotDouble[1],        kNotDouble[2],        kNotDouble[3],
        kNotDouble[4],
    };
    for (const char *k : known) {
        if (m == k) return true;
    }
    return false;
}

// What the entry must do, from its documented checks in their order.
Expected expectedOutcome(const std::vector<Argument> &args, int failCreation)
{
    Expected e;
    if ((int)args.size() != kArgumentTotal) {
        e.message = kMessageArgumentCount;
        return e;
    }
    e = fuzz::expectedEmdOutcome(args);
    if (e.message == nullptr && fuzz::hostRefusesResult(e, failCreation)) {
        e.message = kTestHostOutOfMemory;
    }
    return e;
}

// The plan straight through the core, into k zero-filled columns of n samples.
int decomposeDirectly(const Expected &e, const Argument &signal,
                      std::vector<std::vector<double>> &direct)
{
    const size_t n = signal.cols;
    const size_t k = (size_t)e.plan.numIMF;
    std::vector<double> residue = signal.values;
    direct.assign(k, std::vector<double>(n, 0.0));
    std::vector<double *> pointers;
    for (auto &column : direct) pointers.push_back(column.data());
    int written = 0;
    const int status = runEmd(VELSIFT_CALL_GUARD, e.plan.toModifyBC, e.plan.typeSpline,
                              e.plan.numIMF, e.plan.numIteration, e.plan.autoIMF, (int)n,
                              residue.data(), &written, pointers.data(), nullptr);
    FUZZ_CHECK(status == 1, "runEmd gave %d", status);
    return written;
}

// Whether the core's decomposition of a finite signal holds a value that is not finite.
bool overflows(const Expected &e, const Argument &signal)
{
    const size_t n = signal.cols;
    if (n == 0 || e.plan.numIMF == 0 || !fuzz::allFinite(signal.values.data(), n)) return false;
    std::vector<std::vector<double>> direct;
    const int written = decomposeDirectly(e, signal, direct);
    for (int c = 0; c < written; ++c) {
        if (!fuzz::allFinite(direct[(size_t)c].data(), n)) return true;
    }
    return false;
}

void checkMatrix(const Expected &e, const Argument &signal, mxArray *output)
{
    const size_t n = signal.cols;
    const size_t k = (size_t)e.plan.numIMF;
    FUZZ_CHECK(output != nullptr, "no matrix placed");
    FUZZ_CHECK(testHostClassOf(output) == kTestHostDouble && testHostRows(output) == n &&
                   testHostColumns(output) == k,
               "a %zu x %zu matrix, expected %zu x %zu", testHostRows(output),
               testHostColumns(output), n, k);
    if (n == 0 || k == 0) return;
    const double *data = static_cast<const double *>(testHostData(output));

    // The same plan straight through the core.
    std::vector<std::vector<double>> direct;
    const int written = decomposeDirectly(e, signal, direct);
    for (size_t c = 0; c < k; ++c) {
        FUZZ_CHECK(fuzz::sameDoubles(data + c * n, direct[c].data(), n),
                   "column %zu differs from runEmd's (written %d of %zu)", c, written, k);
    }
    std::vector<const double *> columns;
    const bool signalFinite = fuzz::allFinite(signal.values.data(), n);
    bool finite = signalFinite;
    for (int c = 0; c < written; ++c) {
        columns.push_back(data + (size_t)c * n);
        finite = finite && fuzz::allFinite(columns.back(), n);
    }
    FUZZ_CHECK(finite || !signalFinite, "a finite signal gave a value that is not finite");
    if (finite) {
        const long miss =
            fuzz::firstSampleNotAddingUp(signal.values.data(), columns.data(), written, n);
        FUZZ_CHECK(miss < 0, "the matrix does not add up to the signal at sample %ld", miss);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    testHostReset();
    const uint8_t countByte = in.byte();
    const int nrhs = countByte < 200 ? kArgumentTotal : countByte % (kMaxArguments + 1);
    const int nlhs = in.byte() % 3;
    const int failCreation = (in.byte() == 0xFC) ? 1 : 0;

    const size_t arraysBefore = testHostLiveArrays();
    std::vector<Argument> args;
    for (int i = 0; i < nrhs; ++i) {
        args.push_back(makeArgument(in, i < kArgumentTotal ? i : 1));
        FUZZ_CHECK(args.back().array != nullptr, "the host could not make argument %d", i);
    }
    const Expected e = expectedOutcome(args, failCreation);

    // Accepted calls are bounded in work and memory like every fuzz input.
    bool run = true;
    if (e.message == nullptr) {
        const long passes = (long)(e.plan.numIMF > 1 ? e.plan.numIMF - 1 : 1) * e.plan.numIteration;
        const double matrix = (double)e.plan.signalLength * (double)e.plan.numIMF;
        run = passes * ((long)e.plan.signalLength + 1) <= kMaxSampleSteps && matrix <= 4e6;
    }
    if (run) {
        std::vector<const mxArray *> prhs;
        for (const Argument &a : args) prhs.push_back(a.array);
        mxArray *plhs[3] = {nullptr, nullptr, nullptr};
        char message[512];
        testHostFailCreation(failCreation);
        const int failed = testHostCall(nlhs, plhs, nrhs, prhs.empty() ? nullptr : prhs.data(),
                                        message, sizeof message);
        testHostFailCreation(0);
        if (std::getenv("VELSIFT_FUZZ_VERBOSE") != nullptr) {
            std::fprintf(stderr, "mex: %d arguments: %s\n", nrhs, failed ? message : "a matrix");
        }

        FUZZ_CHECK(testHostMisuses() == 0, "%zu misuses of the host", testHostMisuses());
        const std::string printed = testHostPrinted();
        FUZZ_CHECK(printed == (e.notice ? kNoticeAutomaticCount : ""), "printed [%s]",
                   printed.c_str());
        FUZZ_CHECK(testHostPrintCalls() == (e.notice ? 1u : 0u), "%zu prints",
                   testHostPrintCalls());
        if (failed) {
            FUZZ_CHECK(isKnownMessage(message), "not one of the messages: [%s]", message);
            // An overflow shows only in the decomposition itself.
            const bool overflowed = e.message == nullptr && overflows(e, args[0]);
            const char *wanted = overflowed ? expected::kMagnitude : e.message;
            FUZZ_CHECK(wanted != nullptr && std::strcmp(message, wanted) == 0,
                       "message [%s], expected [%s]", message, wanted ? wanted : "a matrix");
            const std::string name = expected::refusalName(message);
            const std::string identifier = name.empty() ? "" : "velsift:" + name;
            FUZZ_CHECK(identifier == testHostErrorIdentifier(), "identifier [%s], expected [%s]",
                       testHostErrorIdentifier(), identifier.c_str());
            for (mxArray *slot : plhs) FUZZ_CHECK(slot == nullptr, "an output after an error");
        } else {
            FUZZ_CHECK(e.message == nullptr, "a matrix where [%s] was expected", e.message);
            checkMatrix(e, args[0], plhs[0]);
            for (int i = 1; i < 3; ++i) FUZZ_CHECK(plhs[i] == nullptr, "output %d placed", i);
            testHostDestroyArray(plhs[0]);
        }
        for (size_t i = 0; i < args.size(); ++i) {
            FUZZ_CHECK(argumentUnchanged(args[i]), "argument %zu was changed", i);
        }
        FUZZ_CHECK(testHostLiveArrays() == arraysBefore + args.size(),
                   "%zu arrays alive, expected %zu", testHostLiveArrays(),
                   arraysBefore + args.size());
    }
    for (Argument &a : args) testHostDestroyArray(a.array);
    FUZZ_CHECK(testHostMisuses() == 0, "%zu misuses of the host", testHostMisuses());
    return 0;
}
