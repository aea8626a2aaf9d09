// Throughput of runEmd, per sample and sifting pass, against a memory floor.
//
// Every decomposition case: white noise and a two-tone signal, N = 1e3 .. 1e6,
// 10 passes per IMF, the automatic number of columns (numIMF =
// automaticImfCount(N), autoIMF = 1), each spline kind (1, 2, 3), each end
// condition (0, 1, 2), once with a workspace made beforehand and once letting
// runEmd make its own.
//
// runEmd overwrites its signal with the residue, so each timed iteration first
// copies the pristine signal into the buffer it hands over. That memcpy is
// inside the timing on purpose: it is one read and one write of N doubles,
// against the 10 passes of extrema search, two envelopes and the mean update
// per IMF, and pausing the timer around it costs more than the copy itself.
// The "copy" case times that memcpy alone, so its share can be read off.
//
// The "overhead" cases (N = 1e3 and 1e4, natural splines, no end knots) time
// what a call spends outside its sifting passes; see runOverhead.
//
// The "floor" case streams through three arrays of N doubles the way a pass
// must at least touch them (read work, write upper and lower, update work),
// nothing else. Its ns_per_sample_pass is about the least a pass could cost on
// this machine; bench/report.py prints each case's ratio to it.
//
// ns_per_sample_pass = CPU time / (N * passes), where for runEmd the passes are
// those actually run: (columnsWritten - 1) * 10, since the last column is the
// residue and is not sifted (a decomposition that stops early sifts fewer).
//
// With no --benchmark_min_time on the command line, each case runs for about
// 0.2 s, except N = 1e6 which runs a fixed 2 iterations, so a full run stays
// at a few minutes.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <velsift/velsift.h>
#include "arguments/emd_arguments.h"
#include "bench/bench_sift.h"
#include "bench/bench_signals.h"

namespace {

using bench::makeSignal;
using bench::Signal;
using bench::signalName;

constexpr int kPasses = 10;
const int kLengths[] = {1000, 10000, 100000, 1000000};

struct WorkspaceDeleter {
    void operator()(EmdWorkspace *ws) const { freeWorkspace(ws); }
};
using WorkspacePtr = std::unique_ptr<EmdWorkspace, WorkspaceDeleter>;

WorkspacePtr makeWorkspace(int n, int endKnots)
{
    EmdWorkspace *ws = nullptr;
    if (createWorkspace(&ws, n, endKnots) != 1) {
        return WorkspacePtr();
    }
    return WorkspacePtr(ws);
}

// The counters come from this thread's CPU clock read around the timed loop:
// the same time the library reports as "CPU", but in plain nanoseconds, so
// ns_per_sample_pass reads as nanoseconds on the console and in JSON alike
// (an inverted rate counter would print as seconds on the console).
double threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

void runDecomposition(benchmark::State &state, Signal kind, int n, int typeSpline, int toModifyBC,
                      bool supplyWorkspace)
{
    const std::vector<double> pristine = makeSignal(kind, n);
    const int numIMF = automaticImfCount((size_t)n);
    std::vector<double> signal((size_t)n);
    std::vector<double> storage((size_t)numIMF * (size_t)n);
    std::vector<double *> columns((size_t)numIMF);
    for (int c = 0; c < numIMF; ++c) {
        columns[(size_t)c] = storage.data() + (size_t)c * (size_t)n;
    }
    // Touch the outputs once so the first timed iteration pays no page faults
    // the later ones do not.
    std::memset(storage.data(), 0, storage.size() * sizeof(double));

    WorkspacePtr workspace;
    if (supplyWorkspace) {
        workspace = makeWorkspace(n, toModifyBC != 0 ? 1 : 0);
        if (!workspace) {
            state.SkipWithError("createWorkspace failed");
            return;
        }
        // A supplied workspace is one that is reused: one untimed call faults
        // its pages in, so the timing is of the steady state. Without one,
        // every call allocates afresh and pays for it, which is the point of
        // timing both.
        int warmColumns = 0;
        std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
        if (runEmd(VELSIFT_CALL_GUARD, toModifyBC, typeSpline, numIMF, kPasses, 1, n, signal.data(),
                   &warmColumns, columns.data(), workspace.get()) != 1) {
            state.SkipWithError("runEmd did not run");
            return;
        }
    }

    int columnsWritten = 0;
    const double start = threadCpuNanoseconds();
    for (auto _ : state) {
        std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
        const int status = runEmd(VELSIFT_CALL_GUARD, toModifyBC, typeSpline, numIMF, kPasses, 1, n,
                                  signal.data(), &columnsWritten, columns.data(), workspace.get());
        if (status != 1) {
            state.SkipWithError("runEmd did not run");
            return;
        }
        benchmark::DoNotOptimize(signal.data());
        benchmark::DoNotOptimize(storage.data());
        benchmark::ClobberMemory();
    }

    const double elapsed = threadCpuNanoseconds() - start;
    const double passes = (double)(columnsWritten - 1) * kPasses;
    state.counters["columns"] = columnsWritten;
    state.counters["passes"] = passes;
    state.counters["ns_per_sample_pass"] =
        passes > 0 ? elapsed / ((double)state.iterations() * n * passes) : 0.0;
}

// The least a pass can cost: one read of work, a write of upper and lower,
// and a write of work, over N doubles. The factors are opaque to the compiler
// and add up to zero, so work keeps its values from pass to pass (no drift
// toward denormals) while every store still has to happen.
//
// Each element is loaded once into a local. Reading work[k] back after the
// store to upper[k] (which the compiler must do, not knowing the arrays are
// apart) is an 8x slowdown when the three arrays share their address modulo
// 4096, as separate large callocs do: every such load waits on the store it
// is falsely taken to depend on. That would measure the allocator's layout,
// not the memory.
void runFloor(benchmark::State &state, int n)
{
    WorkspacePtr workspace = makeWorkspace(n, 0);
    if (!workspace) {
        state.SkipWithError("createWorkspace failed");
        return;
    }
    double *work = workspace->work;
    double *upper = workspace->upper;
    double *lower = workspace->lower;
    const std::vector<double> pristine = makeSignal(Signal::WhiteNoise, n);
    std::memcpy(work, pristine.data(), (size_t)n * sizeof(double));
    std::memset(upper, 0, (size_t)n * sizeof(double));  // fault the pages in before timing
    std::memset(lower, 0, (size_t)n * sizeof(double));
    double a = 1.5;
    double b = -1.5;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);

    const double start = threadCpuNanoseconds();
    for (auto _ : state) {
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int k = 0; k < n; ++k) {
                const double w = work[k];
                const double u = w * a;
                const double l = w * b;
                upper[k] = u;
                lower[k] = l;
                work[k] = w - (u + l) * 0.5;
            }
            benchmark::DoNotOptimize(work);
            benchmark::DoNotOptimize(upper);
            benchmark::DoNotOptimize(lower);
            benchmark::ClobberMemory();
        }
    }
    const double elapsed = threadCpuNanoseconds() - start;
    state.counters["passes"] = kPasses;
    state.counters["ns_per_sample_pass"] = elapsed / ((double)state.iterations() * n * kPasses);
}

// What a small call spends outside its sifting passes. Each iteration makes
// two calls on the same signal: the real one (10 passes per mode), and one
// with no pass at all but the same number of columns, which still does all
// the rest: argument checks, the workspace (allocated and released when none
// is supplied), and copying every column and the residue. The second call's
// time over the first's is the share reported as outside_share_percent, an
// upper bound: the real call folds most of those copies into its passes.
void runOverhead(benchmark::State &state, Signal kind, int n, bool supplyWorkspace)
{
    const std::vector<double> pristine = makeSignal(kind, n);
    const int numIMF = automaticImfCount((size_t)n);
    std::vector<double> signal((size_t)n);
    std::vector<double> storage((size_t)numIMF * (size_t)n, 0.0);
    std::vector<double *> columns((size_t)numIMF);
    for (int c = 0; c < numIMF; ++c) {
        columns[(size_t)c] = storage.data() + (size_t)c * (size_t)n;
    }
    WorkspacePtr workspace;
    if (supplyWorkspace) {
        workspace = makeWorkspace(n, 0);
        if (!workspace) {
            state.SkipWithError("createWorkspace failed");
            return;
        }
    }
    // The number of columns the real call writes: the pass-free call is given
    // exactly that many, so both copy the same columns.
    int written = 0;
    std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
    if (runEmd(VELSIFT_CALL_GUARD, 0, 3, numIMF, kPasses, 1, n, signal.data(), &written,
               columns.data(), workspace.get()) != 1) {
        state.SkipWithError("runEmd did not run");
        return;
    }
    double full = 0.0;
    double outside = 0.0;
    for (auto _ : state) {
        std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
        double t0 = threadCpuNanoseconds();
        int columnsWritten = 0;
        runEmd(VELSIFT_CALL_GUARD, 0, 3, numIMF, kPasses, 1, n, signal.data(), &columnsWritten,
               columns.data(), workspace.get());
        double t1 = threadCpuNanoseconds();
        std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
        double t2 = threadCpuNanoseconds();
        runEmd(VELSIFT_CALL_GUARD, 0, 3, written, 0, 1, n, signal.data(), &columnsWritten,
               columns.data(), workspace.get());
        double t3 = threadCpuNanoseconds();
        full += t1 - t0;
        outside += t3 - t2;
        benchmark::DoNotOptimize(storage.data());
        benchmark::ClobberMemory();
    }
    const double calls = (double)state.iterations();
    state.counters["columns"] = written;
    state.counters["ns_per_call"] = full / calls;
    state.counters["ns_outside_passes"] = outside / calls;
    state.counters["outside_share_percent"] = full > 0 ? 100.0 * outside / full : 0.0;
}

// The signal restore of runDecomposition on its own, per sample.
void runCopy(benchmark::State &state, int n)
{
    const std::vector<double> pristine = makeSignal(Signal::WhiteNoise, n);
    std::vector<double> signal((size_t)n);
    const double start = threadCpuNanoseconds();
    for (auto _ : state) {
        std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
        benchmark::DoNotOptimize(signal.data());
        benchmark::ClobberMemory();
    }
    const double elapsed = threadCpuNanoseconds() - start;
    state.counters["ns_per_sample"] = elapsed / ((double)state.iterations() * n);
}

bool hasFlag(int argc, char **argv, const char *prefix)
{
    const size_t len = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, len) == 0) {
            return true;
        }
    }
    return false;
}

void applyDefaultLength(benchmark::internal::Benchmark *b, int n, bool userMinTime)
{
    if (userMinTime) {
        return;
    }
    if (n >= 1000000) {
        b->Iterations(2);
    } else {
        b->MinTime(0.2);
    }
}

void registerAll(bool userMinTime)
{
    const Signal signals[] = {Signal::WhiteNoise, Signal::TwoTones};
    for (int n : kLengths) {
        const std::string size = "/n:" + std::to_string(n);
        applyDefaultLength(
            benchmark::RegisterBenchmark(("floor" + size).c_str(),
                                         [n](benchmark::State &st) { runFloor(st, n); }),
            n, userMinTime);
        applyDefaultLength(
            benchmark::RegisterBenchmark(("copy" + size).c_str(),
                                         [n](benchmark::State &st) { runCopy(st, n); }),
            n, userMinTime);
        if (n <= 10000) {
            for (Signal s : signals) {
                for (int ws = 1; ws >= 0; --ws) {
                    const std::string name = std::string("overhead") + size + "/signal:" +
                                             signalName(s) + "/workspace:" + std::to_string(ws);
                    applyDefaultLength(benchmark::RegisterBenchmark(
                                           name.c_str(),
                                           [=](benchmark::State &st) {
                                               runOverhead(st, s, n, ws != 0);
                                           }),
                                       n, userMinTime);
                }
            }
        }
        for (Signal s : signals) {
            for (int spline = 1; spline <= 3; ++spline) {
                for (int bc = 0; bc <= 2; ++bc) {
                    for (int ws = 1; ws >= 0; --ws) {
                        const std::string name = std::string("emd") + size + "/signal:" + signalName(s) +
                                                 "/spline:" + std::to_string(spline) +
                                                 "/bc:" + std::to_string(bc) +
                                                 "/workspace:" + std::to_string(ws);
                        applyDefaultLength(benchmark::RegisterBenchmark(
                                               name.c_str(),
                                               [=](benchmark::State &st) {
                                                   runDecomposition(st, s, n, spline, bc, ws != 0);
                                               }),
                                           n, userMinTime);
                    }
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const bool userMinTime = hasFlag(argc, argv, "--benchmark_min_time");
    registerAll(userMinTime);
    registerSiftBenchmarks(userMinTime);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
