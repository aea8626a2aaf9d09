// Two builds of the sifting passes in one process, called in turn on the same
// signals: the fair comparison on a shared machine, whose slow spells then
// fall on both builds alike. scripts/ab-passes.sh builds the passes of two
// revisions, renames their entries abPassesA and abPassesB and links them
// with this file.
//
//   ab_passes [spline bc]     spline 1..3 (default 3), end condition 0..2 (0)
//   AB_LENGTHS="1000 5000"     other signal lengths (default 1e4, 1e5, 1e6)
//
// Prints, per length and signal, each build's fastest call in ns per sample
// and sifting pass, and the median over the calls of B's time over A's.
// Fails when the two builds' columns differ in a single bit.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include <velsift/velsift.h>
#include "arguments/emd_arguments.h"
#include "bench/bench_signals.h"
#include "core/passes/passes.h"

// Unmangled, the names the script gives the entries.
extern "C" int abPassesA(const velsift::SiftCall &call);
extern "C" int abPassesB(const velsift::SiftCall &call);

using velsift::runEmdWithKernel;

namespace {

double threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

// One timed call of a build; the signal is restored first, as runEmd overwrites it.
double timedCall(velsift::PassesEntry kernel, const std::vector<double> &pristine, std::vector<double> &signal,
                 int spline, int bc, int numIMF, double **columns, EmdWorkspace *ws,
                 int *written)
{
    signal = pristine;
    const double t0 = threadCpuNanoseconds();
    const int status = velsift::runEmdWithKernel(kernel, VELSIFT_CALL_GUARD, bc, spline, numIMF, 10, 1,
                                        (int)signal.size(), signal.data(), written, columns, ws);
    const double t = threadCpuNanoseconds() - t0;
    if (status != 1) {
        std::fprintf(stderr, "runEmd did not run\n");
        std::exit(1);
    }
    return t;
}

}  // namespace

int main(int argc, char **argv)
{
    const int spline = argc > 1 ? std::atoi(argv[1]) : 3;
    const int bc = argc > 2 ? std::atoi(argv[2]) : 0;
    std::vector<int> lengths = {10000, 100000, 1000000};
    if (const char *given = std::getenv("AB_LENGTHS")) {
        std::istringstream in(given);
        lengths.clear();
        for (int n; in >> n;) {
            if (n >= 1) lengths.push_back(n);
        }
    }
    const bench::Signal signals[] = {bench::Signal::WhiteNoise, bench::Signal::TwoTones};
    int differ = 0;
    for (int n : lengths) {
        for (bench::Signal kind : signals) {
            const std::vector<double> pristine = bench::makeSignal(kind, n);
            const int numIMF = automaticImfCount((size_t)n);
            // Each build writes its own columns, compared once all calls are done.
            std::vector<double> storageA((size_t)numIMF * (size_t)n);
            std::vector<double> storageB((size_t)numIMF * (size_t)n);
            std::vector<double *> columnsA((size_t)numIMF);
            std::vector<double *> columnsB((size_t)numIMF);
            for (int c = 0; c < numIMF; ++c) {
                columnsA[(size_t)c] = storageA.data() + (size_t)c * n;
                columnsB[(size_t)c] = storageB.data() + (size_t)c * n;
            }
            EmdWorkspace *ws = nullptr;
            if (createWorkspace(&ws, n, bc != 0) != 1) return 1;
            std::vector<double> signal;
            const int calls = n >= 1000000 ? 8 : (n >= 100000 ? 40 : 200);
            std::vector<double> a, b, ratio;
            int writtenA = 0;
            int writtenB = 0;
            for (int c = 0; c < calls; ++c) {
                a.push_back(timedCall(abPassesA, pristine, signal, spline, bc, numIMF,
                                      columnsA.data(), ws, &writtenA));
                b.push_back(timedCall(abPassesB, pristine, signal, spline, bc, numIMF,
                                      columnsB.data(), ws, &writtenB));
                ratio.push_back(b.back() / a.back());
            }
            const bool same = writtenA == writtenB &&
                              std::memcmp(storageA.data(), storageB.data(),
                                          (size_t)writtenA * (size_t)n * sizeof(double)) == 0;
            differ += same ? 0 : 1;
            std::sort(ratio.begin(), ratio.end());
            const double passes = 10.0 * (writtenA > 1 ? writtenA - 1 : 1) * n;
            std::printf("N %7d %-9s A %.3f  B %.3f ns/sample/pass (fastest)  B/A median %.3f%s\n",
                        n, bench::signalName(kind), *std::min_element(a.begin(), a.end()) / passes,
                        *std::min_element(b.begin(), b.end()) / passes, ratio[ratio.size() / 2],
                        same ? "" : "  COLUMNS DIFFER");
            freeWorkspace(ws);
        }
    }
    return differ == 0 ? 0 : 1;
}
