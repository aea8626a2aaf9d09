// The Linux side of the Wine comparisons: the case sections run through the
// native build's mexFunction under the in-process test host.
//
//   velsift_wine_reference SECTION REPORT [CO2_CSV]
//
// Exit status: 0 when every check passed, 1 when one failed, 2 when the run
// could not start.
#include <cstdio>

#include "mex_cases.h"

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
    const int failures = runMexCaseSection(mexFunction, argv[1], argc > 3 ? argv[3] : nullptr,
                                           report, stderr);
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
