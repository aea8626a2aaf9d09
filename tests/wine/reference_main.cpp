// The Linux side of the Wine comparisons: the case sections run through the
// native build's mexFunction under the in-process test host, and the
// ensemble library's cases (section "ensemble_library").
//
//   velsift_wine_reference SECTION REPORT [CO2_CSV]
//
// Exit status: 0 when every check passed, 1 when one failed, 2 when the run
// could not start.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "ensemble_library_cases.h"
#include "mex_cases.h"

namespace {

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
    const int failures = std::strcmp(argv[1], "ensemble_library") == 0
                             ? runEnsembleLibraryCases(co2, countProcessThreads, report, stderr)
                             : runMexCaseSection(mexFunction, argv[1], co2, report, stderr);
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
