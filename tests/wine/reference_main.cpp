// The Linux side of the Wine comparisons: the case sections run through the
// native build's entries under the in-process test host (velsift's
// mexFunction; "eemd" and "ceemdan": the ensemble entries' cases through the
// body of velsift_eemd's or velsift_ceemdan's mexFunction; "sift":
// velsift_sift's cases through its mexFunction, which has its own name
// here), the ensemble library's cases (section "ensemble_library") and the
// Hilbert-Huang library's (section "hht_library").
//
//   velsift_wine_reference SECTION REPORT [CO2_CSV]
//
// Exit status: 0 when every check passed, 1 when one failed, 2 when the run
// could not start.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "gateway/ensemble_mex.h"
#include "tests/wine/ensemble_library_cases.h"
#include "tests/wine/ensemble_mex_cases.h"
#include "tests/wine/hht_library_cases.h"
#include "tests/wine/mex_cases.h"
#include "tests/wine/sift_mex_cases.h"
#include "tests/wine/hht_mex_cases.h"

namespace {

// What the mexFunction of velsift_eemd and of velsift_ceemdan do.
void eemdEntry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ensembleMexFunction(kEnsembleMethodEemd, nlhs, plhs, nrhs, prhs);
}

void ceemdanEntry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ensembleMexFunction(kEnsembleMethodCeemdan, nlhs, plhs, nrhs, prhs);
}

// The entries of /proc/self/task, one per thread.
int countProcessThreads()
{
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

}  // namespace

// velsift_sift's mexFunction, renamed in its object (CMakeLists.txt), as
// every entry's has one name.
extern "C" void velsiftSiftMexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
// velsift_hht_mex's, likewise.
extern "C" void velsiftHhtMexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: velsift_wine_reference SECTION REPORT [CO2_CSV]\n");
        return 2;
    }
    std::FILE *report = std::fopen(argv[2], "wb");
    if (report == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    const char *co2 = argc > 3 ? argv[3] : nullptr;
    const char *section = argv[1];
    int failures;
    if (std::strcmp(section, "hht_library") == 0) {
        failures = runHhtLibraryCases(report, stderr);
    } else if (std::strcmp(section, "ensemble_library") == 0) {
        failures = runEnsembleLibraryCases(co2, countProcessThreads, report, stderr);
    } else if (std::strcmp(section, "eemd") == 0 || std::strcmp(section, "ceemdan") == 0) {
        failures = runEnsembleMexCases(std::strcmp(section, "eemd") == 0 ? eemdEntry : ceemdanEntry, co2,
                                       report, stderr);
    } else if (std::strcmp(section, "sift") == 0) {
        failures = runSiftMexCases(velsiftSiftMexFunction, co2, report, stderr);
    } else if (std::strcmp(section, "hht") == 0) {
        failures = runHhtMexCases(velsiftHhtMexFunction, report, stderr);
    } else {
        failures = runMexCaseSection(mexFunction, section, co2, report, stderr);
    }
    const bool written = std::fclose(report) == 0;
    if (failures < 0 || !written) {
        std::fprintf(stderr, "the %s section could not run\n", argv[1]);
        return 2;
    }
    if (failures > 0) {
        std::fprintf(stderr, "%d checks failed in the %s section\n", failures, argv[1]);
        return 1;
    }
    return 0;
}
