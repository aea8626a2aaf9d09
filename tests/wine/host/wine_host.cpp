// The Windows host program of the Wine tests. It loads a MEX module with
// LoadLibrary, finds mexFunction with GetProcAddress and calls it through the
// test host, whose two halves are the stand-in libmx.dll and libmex.dll beside
// this program (the module binds its imports to them).
//
//   velsift_wine_host MODULE SECTION REPORT [CO2_CSV]
//
// SECTION is one of velsift's case sections (arguments, refusals,
// decompositions, all; see tests/wine/mex_cases.h), "eemd" or "ceemdan" (the
// ensemble entries' cases, tests/wine/ensemble_mex_cases.h, through the
// module's entry, which is the one the name says), "sift" (velsift_sift's
// cases, tests/wine/sift_mex_cases.h), or "stack" and
// "ensemble_stack": velsift's or an ensemble entry's calls made directly and
// from a misaligned stack (32-bit only), which must give the same bits.
// Exit status: 0 when every check passed, 1 when one failed, 2 when the run
// could not start (usage, a module that does not load, unreadable data).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/expected_messages.h"
#include "tests/support/signals.h"
#include "tests/wine/ensemble_mex_cases.h"
#include "tests/wine/host/misaligned_call.h"
#include "tests/wine/host/windows_path.h"
#include "tests/wine/mex_case_run.h"
#include "tests/wine/mex_cases.h"
#include "tests/wine/sift_mex_cases.h"
#include "tests/wine/hht_mex_cases.h"

namespace {

// A call of the stack sections: the signal as a row, then scalars.
struct StackCall {
    const char *what;
    std::vector<double> signal;
    std::vector<double> scalars;  // velsift's four, and an ensemble entry's further ones
    const char *message;          // NULL: accepted
};

std::vector<mxArray *> makeStackArguments(const StackCall &c)
{
    std::vector<mxArray *> args;
    args.push_back(testHostCreateDoubles(1, c.signal.size(), c.signal.data()));
    for (double v : c.scalars) args.push_back(testHostCreateScalar(v));
    return args;
}

std::vector<StackCall> velsiftStackCalls()
{
    return {
        {"noise 4097, extrapolated ends, natural, automatic", whiteNoise(4097, 77), {1, 3, 0, 10}, nullptr},
        {"two tones 1000, mirror, not-a-knot, 6 columns", twoTones(1000), {2, 2, 6, 10}, nullptr},
        {"noise 257, no end knots, clamped, automatic", whiteNoise(257, 78), {0, 1, 0, 4}, nullptr},
        {"four arguments", whiteNoise(8, 79), {2, 2, 0}, expected::kCount},
        {"typeSpline 7", whiteNoise(8, 79), {2, 7, 0, 10}, expected::kSpline},
        {"2^30 columns: the host raises inside the module's call", whiteNoise(10, 80), {2, 2, 1073741824.0, 10},
         kHostOutOfMemory},
    };
}

// The ensemble entries' calls: noiseStrength, ensemble, seed, numThreads
// after velsift's four; the decompositions on several worker threads.
std::vector<StackCall> ensembleStackCalls()
{
    return {
        {"noise 4097, mirror, not-a-knot, 6 columns, E 6, 4 threads", whiteNoise(4097, 81),
         {2, 2, 6, 10, 0.2, 6, 3, 4}, nullptr},
        {"two tones 1000, extrapolated ends, natural, automatic, E 4, 2 threads", twoTones(1000),
         {1, 3, 0, 10, 0.2, 4, 1, 2}, nullptr},
        {"six arguments", whiteNoise(8, 82), {2, 2, 0, 10, 0.2}, expected::ensemble::kCount},
        {"numThreads 2000", whiteNoise(8, 82), {2, 2, 0, 10, 0.2, 4, 0, 2000}, expected::ensemble::kThreads},
        {"2^30 columns: the host raises inside the module's call", whiteNoise(10, 83),
         {2, 2, 1073741824.0, 10, 0.2, 2, 0, 2}, kHostOutOfMemory},
    };
}

// Each call made directly and then from the stack shifted by 0, 4, 8 and 12
// bytes: the same outcome, bit for bit, and the shift seen by the entry.
int runStack(TestHostEntry entry, const std::vector<StackCall> &calls, std::FILE *report)
{
    if (!misalignedCallsAvailable()) {
        std::fprintf(stderr, "the stack section is for the 32-bit module only\n");
        return -1;
    }
    const unsigned shifts[] = {0, 4, 8, 12};
    int failures = 0;
    auto fail = [&failures](const std::string &what) {
        ++failures;
        std::fprintf(stderr, "FAILED: stack: %s\n", what.c_str());
    };
    unsigned misalignedSeen = 0;
    for (const StackCall &c : calls) {
        testHostReset();
        std::vector<mxArray *> given = makeStackArguments(c);
        const MexOutcome direct = callMexEntry(entry, given);
        const bool directOk = c.message == nullptr ? direct.failed == 0 && direct.placed
                                                   : direct.failed == 1 && direct.message == c.message;
        if (!directOk) fail(std::string(c.what) + ": the direct call gave " + direct.message);
        for (unsigned shift : shifts) {
            gVelsiftMisalignTarget = entry;
            gVelsiftMisalignShift = shift;
            gVelsiftObservedAlignment = 99;
            const MexOutcome shifted = callMexEntry(velsiftMisalignedEntry, given);
            const unsigned observed = gVelsiftObservedAlignment;
            const unsigned expected = (16u - shift) % 16u;
            std::fprintf(report, "%s: shift %u, argument block at 16n + %u: failed %d, %s\n", c.what,
                         shift, observed, shifted.failed,
                         sameMatrixBits(direct, shifted) ? "same bits" : "DIFFERENT BITS");
            const std::string label = std::string(c.what) + ", shift " + std::to_string(shift);
            if (observed != expected) {
                fail(label + ": the entry saw the argument block at 16n + " + std::to_string(observed) +
                     ", expected 16n + " + std::to_string(expected));
            }
            if (observed != 0 && observed == expected) ++misalignedSeen;
            if (shifted.failed != direct.failed || shifted.message != direct.message ||
                shifted.printed != direct.printed || shifted.placed != direct.placed) {
                fail(label + ": outcome differs from the direct call: " + shifted.message);
            }
            if (!sameMatrixBits(direct, shifted)) fail(label + ": the matrix differs from the direct call");
            if (shifted.misuses != 0 || shifted.liveArraysLeft != 0) {
                fail(label + ": misused the MEX operations or left arrays alive");
            }
        }
        destroyArguments(given);
    }
    // Three misaligned shifts per call, each seen by the entry.
    const unsigned wanted = 3u * (unsigned)calls.size();
    if (misalignedSeen != wanted) {
        fail("misaligned calls made: " + std::to_string(misalignedSeen) + " of " + std::to_string(wanted));
    }
    std::fprintf(report, "misaligned calls: %u\n", misalignedSeen);
    return failures;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: velsift_wine_host MODULE SECTION REPORT [CO2_CSV]\n");
        return 2;
    }
    const std::string modulePath = windowsPath(argv[1]);
    const char *section = argv[2];
    const std::string reportPath = windowsPath(argv[3]);
    const std::string co2Path = argc > 4 ? windowsPath(argv[4]) : std::string();

    HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "LoadLibrary(%s) failed: error %lu\n", modulePath.c_str(),
                     (unsigned long)GetLastError());
        return 2;
    }
    // The address of an exported function, as the Windows API hands it out.
    FARPROC address = GetProcAddress(module, "mexFunction");
    if (address == nullptr) {
        std::fprintf(stderr, "%s exports no mexFunction\n", modulePath.c_str());
        return 2;
    }
    TestHostEntry entry;
    static_assert(sizeof entry == sizeof address, "function pointers of one size");
    std::memcpy(&entry, &address, sizeof entry);

    // Binary mode: the report must be the same bytes as the Linux run's.
    std::FILE *report = std::fopen(reportPath.c_str(), "wb");
    if (report == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", reportPath.c_str());
        return 2;
    }
    int failures;
    if (std::strcmp(section, "stack") == 0) {
        failures = runStack(entry, velsiftStackCalls(), report);
    } else if (std::strcmp(section, "ensemble_stack") == 0) {
        failures = runStack(entry, ensembleStackCalls(), report);
    } else if (std::strcmp(section, "eemd") == 0 || std::strcmp(section, "ceemdan") == 0) {
        failures = runEnsembleMexCases(entry, co2Path.empty() ? nullptr : co2Path.c_str(), report, stderr);
    } else if (std::strcmp(section, "sift") == 0) {
        failures = runSiftMexCases(entry, co2Path.empty() ? nullptr : co2Path.c_str(), report, stderr);
    } else if (std::strcmp(section, "hht") == 0) {
        failures = runHhtMexCases(entry, report, stderr);
    } else {
        failures = runMexCaseSection(entry, section, co2Path.empty() ? nullptr : co2Path.c_str(),
                                     report, stderr);
    }
    const bool written = std::fclose(report) == 0;
    FreeLibrary(module);
    if (failures < 0 || !written) {
        std::fprintf(stderr, "the %s section could not run\n", section);
        return 2;
    }
    if (failures > 0) {
        std::fprintf(stderr, "%d checks failed in the %s section\n", failures, section);
        return 1;
    }
    return 0;
}
