// The ensemble entries' Wine cases. As in mex_cases.cpp, nothing here depends
// on the platform's libm or C library formatting: signals and noise come from
// integer generators and + - * / only (and the CO2 record, read exactly).
#include "tests/wine/ensemble_mex_cases.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/expected_messages.h"
#include "tests/support/signals.h"
#include "tests/wine/co2_record.h"
#include "tests/wine/mex_case_run.h"
#include "tests/wine/report_format.h"

namespace {

using namespace expected;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// An optional scalar argument: left out, [] (its default), or a value.
struct Optional {
    enum Kind { kAbsent, kEmpty, kValue } kind;
    double value;
};
const Optional kAbsentArgument = {Optional::kAbsent, 0};
const Optional kEmptyArgument = {Optional::kEmpty, 0};
Optional given(double value)
{
    return {Optional::kValue, value};
}

// One call of an ensemble entry. The ensemble is the count `members`, or,
// with noiseRows > 0, a noiseRows x noiseColumns matrix of noise.
struct EnsembleCall {
    std::string what;
    const std::vector<double> *signal;
    double bc, spline, imfs, iterations, strength;
    double members;
    size_t noiseRows, noiseColumns;
    Optional seed, threads;
    int arguments;  // how many to pass: 7 to 11 unless a count refusal is wanted
    bool pairs = false;  // the tenth argument: 1, else []
    int settings = 0;    // the eleventh: a struct of kSettingsStructs, or 1 for 0
};

// The members' settings structs of the calls, as (field, text or number) lists.
struct SettingsField {
    const char *name;
    const char *text;  // NULL: the number
    double number;
};
const std::vector<SettingsField> kSettingsStructs[] = {
    {},
    {{"StopRule", "cauchy", 0}, {"SiftRelativeTolerance", nullptr, 0.1}},
    {{"Interpolation", "pchip", 0}, {"StopRule", "snumber", 0}, {"SNumber", nullptr, 3},
     {"MaxNumExtrema", nullptr, 2}},
    {{"StopRule", "threshold", 0}, {"SiftMaxIterations", nullptr, 20}, {"MaxEnergyRatio", nullptr, 30}},
    {{"StopRule", "bogus", 0}},
};

mxArray *settingsArgument(int which)
{
    if (which == 0) return testHostCreateScalar(1);
    mxArray *s = testHostCreateStruct(0, nullptr);
    for (const SettingsField &f : kSettingsStructs[which]) {
        mxArray *v = f.text != nullptr ? testHostCreateString(f.text) : testHostCreateScalar(f.number);
        if (s == nullptr || v == nullptr || !testHostSetField(s, f.name, v)) {
            testHostDestroyArray(s);
            return nullptr;
        }
    }
    return s;
}

// The noise matrix of a call: uniform noise, with one NaN where asked.
std::vector<double> noiseMatrix(const EnsembleCall &c, bool withNaN)
{
    std::vector<double> noise = whiteNoise((int)(c.noiseRows * c.noiseColumns), 500u + c.noiseRows);
    if (withNaN && !noise.empty()) noise[noise.size() / 2] = kNaN;
    return noise;
}

std::vector<mxArray *> makeArguments(const EnsembleCall &c, const std::vector<double> &noise)
{
    std::vector<mxArray *> args = makeCallArguments(*c.signal, c.bc, c.spline, c.imfs, c.iterations);
    args.push_back(testHostCreateScalar(c.strength));
    args.push_back(c.noiseRows > 0 ? testHostCreateDoubles(c.noiseRows, c.noiseColumns, noise.data())
                                   : testHostCreateScalar(c.members));
    for (const Optional &o : {c.seed, c.threads}) {
        if (o.kind == Optional::kValue) args.push_back(testHostCreateScalar(o.value));
        if (o.kind == Optional::kEmpty) args.push_back(testHostCreateDoubles(0, 0, nullptr));
        if (o.kind == Optional::kAbsent) args.push_back(testHostCreateScalar(0));  // a ninth, when asked for
    }
    args.push_back(c.pairs ? testHostCreateScalar(1) : testHostCreateDoubles(0, 0, nullptr));
    args.push_back(settingsArgument(c.settings));
    args.push_back(testHostCreateScalar(1));  // a twelfth, when asked for
    return args;
}

bool argumentsMade(const std::vector<mxArray *> &args)
{
    for (mxArray *a : args) {
        if (a == nullptr) return false;
    }
    return true;
}

MexOutcome call(TestHostEntry entry, const std::vector<mxArray *> &args, int count)
{
    return callMexEntry(entry, std::vector<mxArray *>(args.begin(), args.begin() + count));
}

// The refusals of the further arguments, in the order they are checked.
void runRefusals(MexCaseRun &run, const std::vector<double> &signal)
{
    struct Refusal {
        EnsembleCall call;
        bool nanInNoise;
        int failCreation;  // the host's nth matrix creation fails
        const char *message;
    };
    const size_t n = signal.size();
    const Optional none = kAbsentArgument;
    // Every check after the refused one would refuse too: the first speaks.
    const Refusal refusals[] = {
        {{"six arguments", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, none, none, 6}, false, 0, ensemble::kCount},
        {{"twelve arguments", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, given(1), given(2), 12}, false, 0, ensemble::kCount},
        {{"settings 1", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, given(1), given(2), 11}, false, 0, ensemble::kSettings},
        {{"typeSpline 7 before noiseStrength", &signal, 2, 7, 4, 10, -1, 0, 0, 0, given(-1), none, 8}, false, 0,
         kSpline},
        {{"noiseStrength -1 before ensemble", &signal, 2, 2, 4, 10, -1, 0, 0, 0, given(-1), none, 8}, false, 0,
         ensemble::kStrength},
        {{"noiseStrength Inf", &signal, 2, 2, 4, 10, kInf, 4, 0, 0, none, none, 7}, false, 0, ensemble::kStrength},
        {{"ensemble 0 before seed", &signal, 2, 2, 4, 10, 0.2, 0, 0, 0, given(-1), none, 8}, false, 0,
         ensemble::kEnsemble},
        {{"ensemble 2.5", &signal, 2, 2, 4, 10, 0.2, 2.5, 0, 0, none, none, 7}, false, 0, ensemble::kEnsemble},
        {{"noise of N - 1 columns", &signal, 2, 2, 4, 10, 0.2, 0, 3, n - 1, none, none, 7}, false, 0,
         ensemble::kColumns},
        {{"noise holding a NaN", &signal, 2, 2, 4, 10, 0.2, 0, 3, n, none, none, 7}, true, 0, ensemble::kFinite},
        {{"seed 0.5 before numThreads", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, given(0.5), given(-1), 9}, false, 0,
         ensemble::kSeed},
        {{"seed with supplied noise", &signal, 2, 2, 4, 10, 0.2, 0, 3, n, given(0), none, 8}, false, 0,
         ensemble::kSeedWithNoise},
        {{"numThreads 1025", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, given(1), given(1025), 9}, false, 0,
         ensemble::kThreads},
        {{"numThreads -1", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, kEmptyArgument, given(-1), 9}, false, 0,
         ensemble::kThreads},
        {{"pairs with an odd count", &signal, 2, 2, 4, 10, 0.2, 3, 0, 0, given(1), given(2), 10, true}, false, 0,
         ensemble::kPairsOdd},
        {{"pairs with an odd count before settings", &signal, 2, 2, 4, 10, 0.2, 3, 0, 0, given(1), given(2), 11,
          true, 4}, false, 0, ensemble::kPairsOdd},
        {{"settings StopRule 'bogus'", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, given(1), given(2), 11, false, 4},
         false, 0, "settings field 'StopRule' must be 'fixed', 'cauchy', 'snumber' or 'threshold'"},
        {{"failing creation of the output", &signal, 2, 2, 4, 10, 0.2, 4, 0, 0, given(1), given(2), 9}, false, 1,
         kHostOutOfMemory},
    };
    for (const Refusal &r : refusals) {
        run.currentCase = "ensemble refusals: " + r.call.what;
        testHostReset();
        const std::vector<double> noise = noiseMatrix(r.call, r.nanInNoise);
        std::vector<mxArray *> args = makeArguments(r.call, noise);
        run.check(argumentsMade(args), "the host could not make the arguments");
        testHostFailCreation(r.failCreation);
        const MexOutcome o = call(run.entry, args, r.call.arguments);
        testHostFailCreation(0);
        writeOutcome(run, o);
        expectRefused(run, o, r.message);
        destroyArguments(args);
    }
}

// Whole decompositions: each on 1, 2 and 4 threads, and with numThreads left
// out (all cores), the seed left out or given as the call has it.
void runDecompositions(MexCaseRun &run, const std::vector<double> &co2)
{
    const std::vector<double> noise = whiteNoise(1000, 1000);
    const std::vector<double> tones = twoTones(4097);
    const std::vector<double> steps = steppedNoise(300, 4);
    const std::vector<double> one = {0.5};
    const std::vector<double> none;
    const Optional absent = kAbsentArgument;
    const EnsembleCall calls[] = {
        // Seeds beyond 2^32 and the largest, 2^53: 32-bit x86 converts them in two halves.
        {"noise 1000, mirror, not-a-knot, 6 columns, seed 2^32 + 5", &noise, 2, 2, 6, 10, 0.2, 8, 0, 0,
         given(4294967301.0), absent, 9},
        {"two tones 4097, extrapolated, natural, automatic count, seed []", &tones, 1, 3, 0, 10, 0.1, 6, 0, 0,
         kEmptyArgument, absent, 9},
        {"co2 weekly, no end knots, clamped, supplied 5 x N", &co2, 0, 1, 5, 5, 0.3, 0, 5, co2.size(), absent, absent, 9},
        {"co2 weekly, mirror, seed left out", &co2, 2, 2, 7, 10, 0.2, 4, 0, 0, absent, absent, 7},
        {"plateaus 300, 9 columns (the ensemble may stop early), seed 2^53", &steps, 2, 2, 9, 10, 0.2, 4, 0, 0,
         given(9007199254740992.0), absent, 9},
        {"one sample, supplied 3 x 1", &one, 2, 2, 2, 10, 0.2, 0, 3, 1, absent, absent, 9},
        {"empty signal, 3 columns", &none, 2, 2, 3, 10, 0.2, 4, 0, 0, given(1), absent, 9},
        {"noise 1000, mirror, 6 columns, complementary pairs of 6 members", &noise, 2, 2, 6, 10, 0.2, 6, 0, 0,
         given(3), absent, 10, true},
        // The members' settings struct, the eleventh argument.
        {"noise 1000, mirror, 6 columns, cauchy 0.1", &noise, 2, 2, 6, 10, 0.2, 6, 0, 0, given(3), absent, 11,
         false, 1},
        {"co2 weekly, extrapolated, automatic count, pchip, S-number 3, MaxNumExtrema 2", &co2, 1, 2, 0, 10, 0.2,
         4, 0, 0, given(5), absent, 11, false, 2},
        {"two tones 4097, mirror, 5 columns, threshold, MaxEnergyRatio 30, pairs", &tones, 2, 2, 5, 10, 0.2, 4,
         0, 0, given(1), absent, 11, true, 3},
    };
    const double threadCounts[] = {1, 2, 4, -1};  // -1: the default
    for (const EnsembleCall &base : calls) {
        const size_t n = base.signal->size();
        const size_t columns = base.imfs > 0 ? (size_t)base.imfs : automaticCount(n);
        const std::vector<double> noise = noiseMatrix(base, false);
        MexOutcome first;
        for (double threads : threadCounts) {
            EnsembleCall c = base;
            if (threads >= 0) {
                c.threads = given(threads);
                c.arguments = 9;
                if (c.seed.kind == Optional::kAbsent) c.seed = kEmptyArgument;
            } else {
                // The default: numThreads left out, and seed too where the call leaves it out.
                c.arguments = c.seed.kind == Optional::kAbsent ? 7 : 8;
            }
            if (c.pairs || c.settings != 0) {
                // pairs is the tenth, settings the eleventh: the ones before are given, [] for their defaults.
                if (c.seed.kind == Optional::kAbsent) c.seed = kEmptyArgument;
                if (c.threads.kind == Optional::kAbsent) c.threads = kEmptyArgument;
                c.arguments = c.settings != 0 ? 11 : 10;
            }
            const std::string label = threads >= 0 ? "numThreads " + decimal((unsigned long long)threads)
                                                   : std::string("numThreads left out");
            run.currentCase = "ensemble decompositions: " + base.what + ", " + label;
            testHostReset();
            std::vector<mxArray *> args = makeArguments(c, noise);
            run.check(argumentsMade(args), "the host could not make the arguments");
            const MexOutcome o = call(run.entry, args, c.arguments);
            expectAccepted(run, o, n, columns, base.imfs <= 0);
            const void *signalAfter = testHostData(args[0]);
            run.check(n == 0 || (signalAfter != nullptr &&
                                 std::memcmp(signalAfter, base.signal->data(), n * sizeof(double)) == 0),
                      "the input signal was changed");
            if (!noise.empty()) {
                const void *noiseAfter = testHostData(args[6]);
                run.check(noiseAfter != nullptr &&
                              std::memcmp(noiseAfter, noise.data(), noise.size() * sizeof(double)) == 0,
                          "the noise matrix was changed");
            }
            if (threads == threadCounts[0]) {
                first = o;
                // One report of the case: the other thread counts must match it here.
                run.currentCase = "ensemble decompositions: " + base.what;
                writeOutcome(run, o);
            } else {
                run.check(sameMatrixBits(first, o), "not the bits of numThreads 1");
            }
            destroyArguments(args);
        }
    }
}

}  // namespace

int runEnsembleMexCases(TestHostEntry entry, const char *co2Path, std::FILE *report, std::FILE *log)
{
    std::vector<double> co2;
    if (!readCo2(co2Path, co2)) {
        std::fprintf(log, "cannot read the CO2 record from %s\n", co2Path != nullptr ? co2Path : "(none)");
        return -1;
    }
    MexCaseRun run(entry, report, log);
    runRefusals(run, whiteNoise(64, 5));
    runDecompositions(run, co2);
    testHostReset();
    return run.failures;
}
