// The first ensemble call of a process against the calls after it: what a
// MEX user's every call costs. Each of P fresh processes (this program run
// again with --child) makes three runEemd calls in a row; the program prints
// the medians over the processes of each call's wall time and of the first
// call's over the second's and the third's.
//
//   velsift_first_call [N [THREADS [PROCESSES [METHOD]]]]
//       N 10000, THREADS 14, PROCESSES 15, METHOD eemd (or ceemdan)
//
// The two-tone signal of bench_signals.h, E = 100, strength 0.2, mirror
// ends, not-a-knot splines, 10 passes, the automatic K, as in
// bench_ensemble.cpp. Linux and other POSIX systems; no Google Benchmark.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include "arguments/emd_arguments.h"
#include "bench/bench_signals.h"

namespace {

const int kCalls = 3;

double milliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

// The calls of one process, their wall times on stdout.
int child(int n, int threads, bool ceemdan)
{
    const std::vector<double> x = bench::makeSignal(bench::Signal::TwoTones, n);
    EnsembleSettings s;
    initEnsembleSettings(&s);
    s.numIMF = automaticImfCount((size_t)n);
    s.autoIMF = 1;
    s.numThreads = threads;
    std::vector<double> out((size_t)s.numIMF * (size_t)n);
    std::vector<double *> columns((size_t)s.numIMF);
    for (int k = 0; k < s.numIMF; ++k) {
        columns[(size_t)k] = out.data() + (size_t)k * (size_t)n;
    }
    for (int c = 0; c < kCalls; ++c) {
        const double t0 = milliseconds();
        const int status = (ceemdan ? runCeemdan : runEemd)(VELSIFT_CALL_GUARD, &s, n, x.data(),
                                                             columns.data());
        const double t = milliseconds() - t0;
        if (status != VELSIFT_STATUS_OK) {
            fprintf(stderr, "the call failed: %d\n", status);
            return 1;
        }
        printf("%.3f\n", t);
    }
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--child") == 0) {
        return argc == 5 ? child(atoi(argv[2]), atoi(argv[3]), strcmp(argv[4], "ceemdan") == 0) : 2;
    }
    const int n = argc > 1 ? atoi(argv[1]) : 10000;
    const int threads = argc > 2 ? atoi(argv[2]) : 14;
    const int processes = argc > 3 ? atoi(argv[3]) : 15;
    const std::string method = argc > 4 ? argv[4] : "eemd";
    if (n < 1 || threads < 1 || processes < 1 || (method != "eemd" && method != "ceemdan")) {
        fprintf(stderr, "usage: %s [N [THREADS [PROCESSES [eemd|ceemdan]]]]\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<double>> calls((size_t)kCalls);
    std::vector<double> overSecond, overThird;
    const std::string command = std::string("'") + argv[0] + "' --child " + std::to_string(n) +
                                " " + std::to_string(threads) + " " + method;
    for (int p = 0; p < processes; ++p) {
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == NULL) {
            perror("popen");
            return 1;
        }
        double t[kCalls];
        int read = 0;
        while (read < kCalls && fscanf(pipe, "%lf", &t[read]) == 1) {
            ++read;
        }
        if (pclose(pipe) != 0 || read != kCalls) {
            fprintf(stderr, "process %d did not make its calls\n", p);
            return 1;
        }
        for (int c = 0; c < kCalls; ++c) {
            calls[(size_t)c].push_back(t[c]);
        }
        overSecond.push_back(t[0] / t[1]);
        overThird.push_back(t[0] / t[2]);
    }
    printf("%s N %d, %d threads, medians of %d processes: first %.2f ms, second %.2f, third "
           "%.2f; first / second %.2f, first / third %.2f\n",
           method.c_str(), n, threads, processes, median(calls[0]), median(calls[1]),
           median(calls[2]), median(overSecond), median(overThird));
    return 0;
}
