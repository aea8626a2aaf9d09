// The Windows side of the ensemble library's Wine cases: libvelsift_ensemble
// linked into a Windows program, its worker threads started by the MinGW-w64
// runtime linked in with it.
//
//   velsift_wine_ensemble_library ensemble_library REPORT CO2_CSV
//
// Exit status: 0 when every check passed, 1 when one failed, 2 when the run
// could not start.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/wine/ensemble_library_cases.h"
#include "tests/wine/host/windows_path.h"

namespace {

// The threads of this process in a snapshot of the system's.
int countProcessThreads()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD self = GetCurrentProcessId();
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || std::strcmp(argv[1], "ensemble_library") != 0) {
        std::fprintf(stderr, "usage: velsift_wine_ensemble_library ensemble_library REPORT CO2_CSV\n");
        return 2;
    }
    const std::string reportPath = windowsPath(argv[2]);
    const std::string co2Path = windowsPath(argv[3]);
    std::FILE *report = std::fopen(reportPath.c_str(), "wb");
    if (report == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", reportPath.c_str());
        return 2;
    }
    const int failures = runEnsembleLibraryCases(co2Path.c_str(), countProcessThreads, report, stderr);
    const bool written = std::fclose(report) == 0;
    if (failures < 0 || !written) {
        std::fprintf(stderr, "the ensemble library section could not run\n");
        return 2;
    }
    if (failures > 0) {
        std::fprintf(stderr, "%d checks failed in the ensemble library section\n", failures);
        return 1;
    }
    return 0;
}
