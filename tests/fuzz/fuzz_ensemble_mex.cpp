// Fuzz target of the ensemble entries velsift_eemd and velsift_ceemdan,
// called through the in-process test host: 0 to 12 arguments of any class,
// shape and value (velsift's five, then noiseStrength, ensemble as a count or
// an E x N noise matrix, seed, numThreads, pairs and settings, which is
// never a struct here (test_ensemble_mex.cpp has those), and one too many), outputs
// asked for or not, and the host's own failure to create the result. Signals
// are short and noise matrices have at most 4 rows, so that accepted calls
// stay fast; a huge count is checked as far as the result's creation (armed
// to fail), since running it would take hours.
//
// Input bytes: the entry, the argument count, the number of outputs, a
// failure to arm, then for each argument its kind, its shape and its values.
//
// Properties checked on every input:
//  - the outcome is the one the documented checks give, in their order: an
//    error's message is the expected one of a fixed list, with the
//    identifier that goes with it, an accepted call
//    returns an N x numIMF matrix and prints the notice exactly when the
//    count was automatic and the whole call was accepted;
//  - the matrix equals the ensemble C API's result for the same settings on
//    one thread, bit for bit, and holds only finite values for a finite
//    signal: a decomposition that does not is refused with the overflow
//    message of its method, and only then;
//  - a refused call leaves nothing behind: no output, no array of the host,
//    no heap block (the sanitizer's leak check), no change to any argument;
//  - no argument's data is read unless it is a real full double (the host
//    counts such misuses).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include "arguments/ensemble_arguments.h"
#include "gateway/ensemble_mex.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/mex_fuzz_arguments.h"
#include "tests/host/test_host.h"
#include "tests/support/expected_messages.h"

namespace {

using fuzz::Argument;
using fuzz::Expected;

const int kMostArguments = 12;
const size_t kLongestSignal = 40;  // signals of 0 to 39 samples, besides the huge unbacked ones
// Accepted calls beyond this many sample steps (members x columns^2 x passes
// x samples) run with the result's creation armed to fail.
const double kMostSampleSteps = 200000.0;

namespace ens = expected::ensemble;

// velsift_ceemdan's mexFunction names its method only; velsift_eemd's is the
// program's mexFunction.
void ceemdanEntry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ensembleMexFunction(kEnsembleMethodCeemdan, nlhs, plhs, nrhs, prhs);
}

bool isKnownMessage(const std::string &m)
{
    const char *const known[] = {
        ens::kCount, ens::kStrength, ens::kEnsemble, ens::kColumns, ens::kFinite, ens::kSeed,
        ens::kSeedWithNoise, ens::kThreads, ens::kPairs, ens::kPairsWithNoise, ens::kPairsOdd,
        ens::kSettings,
        expected::kSpline, expected::kIteration,
        expected::kBoundary, expected::kRowMajor, expected::kMatrix, expected::kTooLong,
        expected::kOutOfMemory, kTestHostOutOfMemory,
        expected::kNotDouble[0], expected::kNotDouble[1], expected::kNotDouble[2],
        expected::kNotDouble[3], expected::kNotDouble[4], kMessageEnsembleInternal,
    };
    for (const char *k : known) {
        if (m == k) return true;
    }
    return m.compare(0, std::strlen(ens::kOverflowHead), ens::kOverflowHead) == 0;
}

// The identifier's mnemonic of each message of the further arguments, and
// of velsift's (refusalName); "" for the host's own.
std::string expectedName(const std::string &m)
{
    const struct {
        const char *message;
        const char *name;
    } names[] = {
        {ens::kCount, "argumentCount"},      {ens::kStrength, "badNoiseStrength"},
        {ens::kEnsemble, "badEnsemble"},     {ens::kColumns, "noiseColumns"},
        {ens::kFinite, "nonFiniteNoise"},    {ens::kSeed, "badSeed"},
        {ens::kSeedWithNoise, "seedWithNoise"}, {ens::kThreads, "badNumThreads"},
        {ens::kPairs, "badPairs"},           {ens::kPairsWithNoise, "pairsWithNoise"},
        {ens::kPairsOdd, "pairsOddEnsemble"}, {ens::kSettings, "badSettings"},
    };
    for (const auto &entry : names) {
        if (m == entry.message) return entry.name;
    }
    if (m.compare(0, std::strlen(ens::kSignalFinite), ens::kSignalFinite) == 0) return "nonFiniteSignal";
    if (m.compare(0, std::strlen(ens::kOverflowHead), ens::kOverflowHead) == 0) return "overflow";
    return expected::refusalName(m);
}

// Values on either side of the further arguments' checks.
double furtherValue(fuzz::Input &in)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double table[] = {
        0.0,  1.0,  2.0,   3.0,  0.2,  -0.0, -1.0, 0.5,           1.5,          -0.2,
        inf,  -inf, 1e-300, 5e-324, 1e300, 1024.0, 1025.0, 1023.9999999999999,
        2147483647.0, 2147483648.0, 1e10, 9007199254740992.0, 9007199254740994.0,
        std::numeric_limits<double>::quiet_NaN(), 0.9999999999999999, 4.0,
    };
    const uint8_t b = in.byte();
    if (b < 96) return (double)(b % 8);
    if (b < 200) return table[b % (sizeof table / sizeof table[0])];
    return in.sample();
}

// Arguments 6 to 11: scalars, empty ones, small matrices, noise matrices of
// 1 to 4 members with N columns or a wrong count of them, and N-D arrays.
// A matrix for a huge unbacked signal gets 3 columns instead of N: it could
// not be made, and its data would be read.
Argument makeFurtherArgument(fuzz::Input &in, size_t signalLength)
{
    const size_t n = signalLength < kLongestSignal ? signalLength : 3;
    Argument a;
    const uint8_t kind = in.byte();
    const uint8_t shape = in.byte();
    const size_t members = 1 + (size_t)(shape >> 4) % 4;
    size_t pages = 1;
    switch (shape % 16) {
    case 0: a.rows = 1; a.cols = 0; break;
    case 1: a.rows = 0; a.cols = 0; break;
    case 2: a.rows = 0; a.cols = 3; break;
    case 3: a.rows = 1; a.cols = 2; break;
    case 4: a.rows = 2; a.cols = 1; break;
    case 5:
    case 6: a.rows = members; a.cols = n; break;
    case 7: a.rows = members; a.cols = n + 1; break;
    case 8: a.rows = members; a.cols = n > 0 ? n - 1 : 2; break;
    case 9: a.rows = n; a.cols = members; break;
    case 10: a.rows = 1; a.cols = 1; pages = 2; break;
    case 11: a.rows = members; a.cols = n; pages = 2; break;
    default: a.rows = 1; a.cols = 1; break;
    }
    a.secondDimension = a.cols;
    a.dimensions = pages > 1 ? 3 : 2;
    a.cols *= pages;
    if (kind >= 200) {
        a.secondDimension = a.cols;
        a.dimensions = 2;
        a.array = fuzz::otherArray(kind, a.rows, a.cols);
        a.logical = testHostClassOf(a.array) == kTestHostLogical;
        if (a.logical && a.rows * a.cols > 0) {
            a.logicalTrue = (in.byte() & 1) != 0;
            *(unsigned char *)testHostData(a.array) = a.logicalTrue ? 1 : 0;
        }
        return a;
    }
    a.realDouble = true;
    const size_t count = a.rows * a.cols;
    for (size_t i = 0; i < count; ++i) {
        a.values.push_back(count == 1 ? furtherValue(in) : in.sample());
    }
    if (pages > 1) {
        const size_t shapeOf[3] = {a.rows, a.secondDimension, pages};
        a.array = testHostCreateNdDoubles(3, shapeOf, a.values.data());
    } else {
        a.array = testHostCreateDoubles(a.rows, a.cols, a.values.data());
    }
    return a;
}

// The accepted call's further settings.
struct EnsemblePlan {
    double noiseStrength = 0.0;
    int members = 0;
    bool noiseGiven = false;
    std::vector<double> noise;  // member after member, when given
    uint64_t seed = 0;
    int numThreads = 0;
    bool pairs = false;
};

bool isScalar(const Argument &a)
{
    return a.realDouble && a.dimensions == 2 && a.rows == 1 && a.cols == 1;
}

bool takesDefault(const std::vector<Argument> &args, size_t position)
{
    if (position >= args.size()) return true;
    const Argument &a = args[position];
    return a.realDouble && a.rows * a.cols == 0;
}

bool wholeFromTo(double v, double lowest, double highest)
{
    return v >= lowest && v <= highest && std::floor(v) == v;
}

// The checks of arguments 6 to 11, in their order, for a signal of n samples.
const char *expectedFurtherOutcome(const std::vector<Argument> &args, size_t n, EnsemblePlan &p)
{
    const Argument &strength = args[5];
    if (!isScalar(strength) || !(strength.values[0] >= 0.0 && strength.values[0] <= DBL_MAX)) {
        return ens::kStrength;
    }
    p.noiseStrength = strength.values[0];

    const Argument &ensemble = args[6];
    if (!ensemble.realDouble || ensemble.dimensions != 2) return ens::kEnsemble;
    if (isScalar(ensemble)) {
        if (!wholeFromTo(ensemble.values[0], 1.0, 2147483647.0)) return ens::kEnsemble;
        p.members = (int)ensemble.values[0];
    } else {
        if (ensemble.rows == 0) return ens::kEnsemble;
        if (ensemble.cols != n) return ens::kColumns;
        if (!fuzz::allFinite(ensemble.values.data(), ensemble.values.size())) return ens::kFinite;
        p.members = (int)ensemble.rows;
        p.noiseGiven = true;
        for (size_t i = 0; i < ensemble.rows; ++i) {
            for (size_t j = 0; j < n; ++j) p.noise.push_back(ensemble.values[j * ensemble.rows + i]);
        }
    }

    if (!takesDefault(args, 7)) {
        if (p.noiseGiven) return ens::kSeedWithNoise;
        const Argument &seed = args[7];
        if (!isScalar(seed) || !wholeFromTo(seed.values[0], 0.0, 9007199254740992.0)) {
            return ens::kSeed;
        }
        p.seed = (uint64_t)seed.values[0];
    }
    if (!takesDefault(args, 8)) {
        const Argument &threads = args[8];
        if (!isScalar(threads) || !wholeFromTo(threads.values[0], 0.0, 1024.0)) {
            return ens::kThreads;
        }
        p.numThreads = (int)threads.values[0];
    }
    if (!takesDefault(args, 9)) {
        const Argument &pairs = args[9];
        const bool scalarShape = pairs.dimensions == 2 && pairs.rows == 1 && pairs.cols == 1;
        if (scalarShape && pairs.logical) {
            p.pairs = pairs.logicalTrue;
        } else if (isScalar(pairs) && (pairs.values[0] == 0.0 || pairs.values[0] == 1.0)) {
            p.pairs = pairs.values[0] == 1.0;
        } else {
            return ens::kPairs;
        }
        if (p.pairs && p.noiseGiven) return ens::kPairsWithNoise;
        if (p.pairs && p.members % 2 != 0) return ens::kPairsOdd;
    }
    // Anything but [] that is not a struct.
    if (!takesDefault(args, 10)) return ens::kSettings;
    return nullptr;
}

// The same settings straight through the ensemble's C API, on one thread.
std::vector<double> decomposeDirectly(bool ceemdan, const Expected &e, const EnsemblePlan &p,
                                      const Argument &signal)
{
    const size_t n = signal.cols;
    const size_t k = (size_t)e.plan.numIMF;
    std::vector<double> out(n * k, 0.0);
    std::vector<double *> columns;
    for (size_t c = 0; c < k; ++c) columns.push_back(out.data() + c * n);
    EnsembleSettings s;
    initEnsembleSettings(&s);
    s.toModifyBC = e.plan.toModifyBC;
    s.typeSpline = e.plan.typeSpline;
    s.numIMF = e.plan.numIMF;
    s.numIteration = e.plan.numIteration;
    s.autoIMF = e.plan.autoIMF;
    s.noiseStrength = p.noiseStrength;
    s.ensembleSize = p.members;
    s.seed = p.seed;
    s.noise = p.noiseGiven ? p.noise.data() : nullptr;
    s.numThreads = 1;
    s.pairs = p.pairs ? 1 : 0;
    const int status = (ceemdan ? runCeemdan : runEemd)(VELSIFT_CALL_GUARD, &s, (int)n,
                                                        signal.values.data(), columns.data());
    FUZZ_CHECK(status == 1 || status == VELSIFT_STATUS_NOT_FINITE, "the ensemble's C API gave %d", status);
    if (status == VELSIFT_STATUS_NOT_FINITE) out[0] = std::numeric_limits<double>::infinity();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    testHostReset();
    const bool ceemdan = (in.byte() & 1) != 0;
    const uint8_t countByte = in.byte();
    const int nrhs = countByte < 200 ? 7 + countByte % 5 : countByte % (kMostArguments + 1);
    const int nlhs = in.byte() % 3;
    int failCreation = (in.byte() == 0xFC) ? 1 : 0;

    const size_t arraysBefore = testHostLiveArrays();
    std::vector<Argument> args;
    for (int i = 0; i < nrhs; ++i) {
        if (i < fuzz::kEmdArgumentTotal) {
            args.push_back(fuzz::makeArgument(in, i, kLongestSignal));
        } else {
            args.push_back(makeFurtherArgument(in, args[0].cols));
        }
        FUZZ_CHECK(args.back().array != nullptr, "the host could not make argument %d", i);
    }

    // The documented outcome; a message of nullptr is a matrix.
    Expected e;
    EnsemblePlan p;
    std::string signalRefusal;  // the text e.message points to for a signal that is not finite
    if (nrhs < 7 || nrhs > 11) {
        e.message = ens::kCount;
    } else {
        e = fuzz::expectedEmdOutcome(args);
        if (e.message == nullptr) e.message = expectedFurtherOutcome(args, args[0].cols, p);
    }
    bool accepted = e.message == nullptr;
    if (accepted) {
        // Too much work to run: check the call as far as the result's creation.
        const double k = (double)e.plan.numIMF;
        const double steps =
            (double)p.members * k * k * (double)e.plan.numIteration * (double)(e.plan.signalLength + 1);
        if (e.plan.signalLength > 0 && steps > kMostSampleSteps) failCreation = 1;
        if (fuzz::hostRefusesResult(e, failCreation)) {
            e.message = kTestHostOutOfMemory;
            accepted = false;
        }
    }
    if (accepted) {
        // Then the signal's samples: the first that is not finite.
        const Argument &signal = args[0];
        for (size_t i = 0; i < signal.values.size() && accepted; ++i) {
            const double v = signal.values[i];
            if (std::isfinite(v)) continue;
            signalRefusal = std::string(ens::kSignalFinite) + " Sample " + std::to_string(i + 1) + " is " +
                            (std::isnan(v) ? "NaN" : (v > 0 ? "Inf" : "-Inf")) + ".";
            e.message = signalRefusal.c_str();
            accepted = false;
        }
    }

    std::vector<const mxArray *> prhs;
    for (const Argument &a : args) prhs.push_back(a.array);
    mxArray *plhs[3] = {nullptr, nullptr, nullptr};
    char message[512];
    testHostFailCreation(failCreation);
    const int failed = testHostCallEntry(ceemdan ? ceemdanEntry : mexFunction, nlhs, plhs, nrhs,
                                         prhs.empty() ? nullptr : prhs.data(), message,
                                         sizeof message);
    testHostFailCreation(0);
    if (std::getenv("VELSIFT_FUZZ_VERBOSE") != nullptr) {
        std::fprintf(stderr, "%s: %d arguments: %s\n", ceemdan ? "ceemdan" : "eemd", nrhs,
                     failed ? message : "a matrix");
    }

    FUZZ_CHECK(testHostMisuses() == 0, "%zu misuses of the host", testHostMisuses());
    // The ensembles refuse a signal that is not finite; the entry reports
    // the refusal after its notice.
    const bool refusedSignal =
        accepted && !fuzz::allFinite(args[0].values.data(), (size_t)e.plan.signalLength);
    if (refusedSignal) {
        e.message = kMessageEnsembleInternal;
        accepted = false;
    }
    const size_t n = accepted ? (size_t)e.plan.signalLength : 0;
    const size_t k = accepted ? (size_t)e.plan.numIMF : 0;
    std::vector<double> direct;
    if (accepted && n > 0 && k > 0) direct = decomposeDirectly(ceemdan, e, p, args[0]);
    const bool signalFinite = accepted && fuzz::allFinite(args[0].values.data(), n);
    const bool overflowed = signalFinite && !fuzz::allFinite(direct.data(), direct.size());

    const bool notice = (accepted || refusedSignal) && e.notice;
    FUZZ_CHECK(testHostPrinted() == std::string(notice ? expected::kNotice : ""), "printed [%s]",
               testHostPrinted());
    FUZZ_CHECK(testHostPrintCalls() == (notice ? 1u : 0u), "%zu prints", testHostPrintCalls());
    if (failed) {
        FUZZ_CHECK(isKnownMessage(message) || signalRefusal == message, "not one of the messages: [%s]",
                   message);
        if (overflowed) {
            // The head, then the method's own safe range.
            const std::string text = message;
            FUZZ_CHECK(text.compare(0, std::strlen(ens::kOverflowHead), ens::kOverflowHead) == 0 &&
                           text.find(ceemdan ? ". CEEMDAN is safe while " : ". EEMD is safe while ") !=
                               std::string::npos,
                       "message [%s], expected the overflow of %s", message, ceemdan ? "CEEMDAN" : "EEMD");
        } else {
            FUZZ_CHECK(e.message != nullptr && std::strcmp(message, e.message) == 0,
                       "message [%s], expected [%s]", message, e.message ? e.message : "a matrix");
        }
        const std::string name = expectedName(message);
        const std::string identifier =
            name.empty() ? "" : (ceemdan ? "velsift:ceemdan:" : "velsift:eemd:") + name;
        FUZZ_CHECK(identifier == testHostErrorIdentifier(), "identifier [%s], expected [%s]",
                   testHostErrorIdentifier(), identifier.c_str());
        for (mxArray *slot : plhs) FUZZ_CHECK(slot == nullptr, "an output after an error");
    } else {
        FUZZ_CHECK(accepted && !overflowed, "a matrix where [%s] was expected",
                   overflowed ? ens::kOverflowHead : e.message);
        mxArray *output = plhs[0];
        FUZZ_CHECK(output != nullptr, "no matrix placed");
        FUZZ_CHECK(testHostClassOf(output) == kTestHostDouble && testHostRows(output) == n &&
                       testHostColumns(output) == k,
                   "a %zu x %zu matrix, expected %zu x %zu", testHostRows(output),
                   testHostColumns(output), n, k);
        if (n > 0 && k > 0) {
            const double *result = static_cast<const double *>(testHostData(output));
            FUZZ_CHECK(fuzz::sameDoubles(result, direct.data(), n * k),
                       "the matrix differs from the C API's (%zu x %zu, %d members)", n, k,
                       p.members);
            FUZZ_CHECK(!signalFinite || fuzz::allFinite(result, n * k),
                       "a finite signal gave a value that is not finite");
        }
        for (int i = 1; i < 3; ++i) FUZZ_CHECK(plhs[i] == nullptr, "output %d placed", i);
        testHostDestroyArray(output);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        FUZZ_CHECK(fuzz::argumentUnchanged(args[i]), "argument %zu was changed", i);
    }
    FUZZ_CHECK(testHostLiveArrays() == arraysBefore + args.size(), "%zu arrays alive, expected %zu",
               testHostLiveArrays(), arraysBefore + args.size());
    for (Argument &a : args) testHostDestroyArray(a.array);
    FUZZ_CHECK(testHostMisuses() == 0, "%zu misuses of the host", testHostMisuses());
    return 0;
}
