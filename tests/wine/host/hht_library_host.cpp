// The Windows side of the Hilbert-Huang library's Wine cases.
//
//   velsift_wine_hht_library hht_library REPORT
//
// Exit status: 0 when every check passed, 1 when one failed, 2 when the run
// could not start.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/wine/hht_library_cases.h"
#include "tests/wine/host/windows_path.h"

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4 || std::strcmp(argv[1], "hht_library") != 0) {
        std::fprintf(stderr, "usage: velsift_wine_hht_library hht_library REPORT\n");
        return 2;
    }
    const std::string reportPath = windowsPath(argv[2]);
    std::FILE *report = std::fopen(reportPath.c_str(), "wb");
    if (report == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", reportPath.c_str());
        return 2;
    }
    const int failures = runHhtLibraryCases(report, stderr);
    if (std::fclose(report) != 0) {
        std::fprintf(stderr, "the hht library section could not run\n");
        return 2;
    }
    if (failures > 0) {
        std::fprintf(stderr, "%d checks failed in the hht library section\n", failures);
        return 1;
    }
    return 0;
}
