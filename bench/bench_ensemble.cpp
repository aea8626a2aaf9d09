// Wall time of runEemd and runCeemdan, E = 100, against the plain decomposition.
//
// The two-tone signal of bench_signals.h at N = 1e4 and 1e5, mirror ends,
// not-a-knot splines, 10 passes per IMF, the automatic K (autoIMF 1), noise
// strength 0.2, seed 0; each method on one thread, on 2, 4 and 8 threads and
// on all cores. The "plain" case is runEmd on the same signal with the same
// arguments, one call with a workspace made beforehand. The "members" case is runEmd on each of
// EEMD's member signals x + a w_i in turn (made beforehand, untimed), with a
// workspace per thread: on one thread what EEMD's members cost without the
// ensemble around them, and on all cores a plain loop of independent calls,
// the machine's own ceiling for the ensembles' scaling. The "ceemdan_members"
// case is the same for CEEMDAN's member decompositions, noise included
// (runCeemdanMembers), on the stage residues of an untimed CEEMDAN call.
//
// Counters:
//   seconds          wall time of one call.
//   ns_per_member_pass  seconds / (N * passes), per sample per pass per member.
//                    EEMD: the passes its members really run, (written - 1) x
//                    10 each, counted by decomposing every member x + a w_i
//                    with runEmd once, untimed. CEEMDAN: nominal, 2 x 10
//                    passes per member per mode written (one IMF of the
//                    member's noise, one local mean). plain: the passes run.
//   member_over_plain  (EEMD, CEEMDAN and members, one thread)
//                    ns_per_member_pass over plain's at the same N.
//   member_over_members  (EEMD, one thread) ns_per_member_pass over members'
//                    at the same N: a member against runEmd of its own signal.
//   efficiency       (more threads) t1 / (T x tT), t1 from the one-thread case.
//   peak_MiB         (EEMD and CEEMDAN) the memory one call adds at its peak: the maximum
//                    resident set of a child process that makes the call,
//                    less its resident set before it (after malloc_trim, and
//                    with the high-water mark reset there where Linux can).
//   bytes_MiB        (EEMD and CEEMDAN) what eemdBytes or ceemdanBytes says
//                    the call allocates.
//
// N = 1e4 runs for about 0.5 s a case, N = 1e5 one call a case, unless
// --benchmark_min_time is given.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_ensemble.h>
#include "arguments/emd_arguments.h"
#include "bench/bench_signals.h"

namespace {

constexpr int kPasses = 10;
constexpr int kMembers = 100;
const int kLengths[] = {10000, 100000};

enum class Method { Plain, Members, Eemd, CeemdanMembers, Ceemdan };

const char *methodName(Method m)
{
    return m == Method::Plain            ? "plain"
           : m == Method::Members        ? "members"
           : m == Method::Eemd           ? "eemd"
           : m == Method::CeemdanMembers ? "ceemdan_members"
                                         : "ceemdan";
}

struct Setup {
    std::vector<double> signal;
    int numIMF;
    std::vector<double> storage;
    std::vector<double *> columns;

    explicit Setup(int n)
        : signal(bench::makeSignal(bench::Signal::TwoTones, n)),
          numIMF(automaticImfCount((size_t)n)),
          storage((size_t)numIMF * (size_t)n, 0.0),
          columns((size_t)numIMF)
    {
        for (int c = 0; c < numIMF; ++c) columns[(size_t)c] = storage.data() + (size_t)c * n;
    }
};

EnsembleSettings settingsFor(int numIMF, int threads)
{
    EnsembleSettings s;
    initEnsembleSettings(&s);
    s.toModifyBC = VELSIFT_BC_MIRROR;
    s.typeSpline = VELSIFT_SPLINE_NOT_A_KNOT;
    s.numIMF = numIMF;
    s.numIteration = kPasses;
    s.autoIMF = 1;
    s.ensembleSize = kMembers;
    s.numThreads = threads;
    return s;
}

double standardDeviation(const std::vector<double> &x);

// EEMD's member signals x + a w_i, as runEemd forms them.
std::vector<double> memberSignals(const std::vector<double> &x)
{
    const size_t n = x.size();
    const double a = 0.2 * standardDeviation(x);
    std::vector<double> all(n * kMembers), noise(n);
    for (int i = 0; i < kMembers; ++i) {
        ensembleNoise(0, i, (int)n, noise.data());
        for (size_t k = 0; k < n; ++k) all[(size_t)i * n + k] = x[k] + a * noise[k];
    }
    return all;
}

// worker() on `count` threads, this one among them, until each returns.
template <class Worker>
void onThreads(int count, Worker &worker)
{
    std::vector<std::thread> pool;
    for (int t = 1; t < count; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread &t : pool) t.join();
}

// The members decomposed one after another on `threads` threads (0: all
// cores), each thread with its own workspace, columns and copy of the input,
// taking the next member as it finishes one: nothing shared but the counter.
int runMembers(const Setup &setup, const std::vector<double> &members, int threads)
{
    const int n = (int)setup.signal.size();
    const int count = threads > 0 ? threads : (int)std::thread::hardware_concurrency();
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    auto worker = [&]() {
        EmdWorkspace *ws = nullptr;
        if (createWorkspace(&ws, n, 1) != 1) {
            failed = 1;
            return;
        }
        std::vector<double> input((size_t)n), storage((size_t)setup.numIMF * n);
        std::vector<double *> columns((size_t)setup.numIMF);
        for (int c = 0; c < setup.numIMF; ++c) columns[(size_t)c] = storage.data() + (size_t)c * n;
        for (int i; (i = next++) < kMembers;) {
            std::memcpy(input.data(), members.data() + (size_t)i * n, (size_t)n * sizeof(double));
            int written = 0;
            if (runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT,
                       setup.numIMF, kPasses, 1, n, input.data(), &written, columns.data(),
                       ws) != 1) {
                failed = 1;
            }
        }
        freeWorkspace(ws);
    };
    onThreads(count, worker);
    return failed ? 0 : 1;
}

// What CEEMDAN's members decompose, made beforehand from an untimed call:
// each member's noise, and the residues r_0 = x .. r_(m-1) of its m stages.
struct CeemdanWork {
    std::vector<double> noise;      // kMembers x N
    std::vector<double> residues;   // m x N
    int stages = 0;
};

// CEEMDAN's member decompositions, noise included, as a plain loop on
// `threads` threads with nothing shared but the counter: member i's noise
// decomposed into K columns, then at each stage k the local mean D(y, 2) of
// y = r_(k-1) + beta E_k(w_i), beta = 0.2 std(x) / std(E_1(w_i)) at stage 1
// and 0.2 std(r_(k-1)) after, as runCeemdan's workers do for each member.
int runCeemdanMembers(const Setup &setup, const CeemdanWork &w, int threads)
{
    const int n = (int)setup.signal.size();
    const int K = setup.numIMF;
    const int count = threads > 0 ? threads : (int)std::thread::hardware_concurrency();
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<double> scales((size_t)w.stages, 0.0);
    for (int k = 1; k < w.stages; ++k) {
        const std::vector<double> r(w.residues.begin() + (size_t)k * n, w.residues.begin() + (size_t)(k + 1) * n);
        scales[(size_t)k] = 0.2 * standardDeviation(r);
    }
    const double first = 0.2 * standardDeviation(setup.signal);
    auto worker = [&]() {
        EmdWorkspace *ws = nullptr;
        if (createWorkspace(&ws, n, 1) != 1) {
            failed = 1;
            return;
        }
        std::vector<double> input((size_t)n), storage((size_t)K * n), pair((size_t)2 * n);
        std::vector<double *> columns((size_t)K);
        for (int c = 0; c < K; ++c) columns[(size_t)c] = storage.data() + (size_t)c * n;
        double *halves[2] = {pair.data(), pair.data() + n};
        for (int i; (i = next++) < kMembers;) {
            std::memcpy(input.data(), w.noise.data() + (size_t)i * n, (size_t)n * sizeof(double));
            int written = 0;
            if (runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, K, kPasses, 1, n,
                       input.data(), &written, columns.data(), ws) != 1) {
                failed = 1;
                continue;
            }
            const std::vector<double> e1(storage.begin(), storage.begin() + n);
            const double spread = standardDeviation(e1);
            for (int k = 0; k < w.stages && k < written; ++k) {
                const double beta = k == 0 ? (spread > 0.0 ? first / spread : 0.0) : scales[(size_t)k];
                const double *r = w.residues.data() + (size_t)k * n;
                const double *e = columns[(size_t)k];
                for (int j = 0; j < n; ++j) input[(size_t)j] = r[j] + beta * e[j];
                int two = 0;
                if (runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, 2, kPasses, 1, n,
                           input.data(), &two, halves, ws) != 1) {
                    failed = 1;
                }
            }
        }
        freeWorkspace(ws);
    };
    onThreads(count, worker);
    return failed ? 0 : 1;
}

int runOnce(Method m, Setup &setup, int threads, EmdWorkspace *ws, std::vector<double> &scratch,
            int *written, const std::vector<double> &members, const CeemdanWork *stages = nullptr)
{
    const int n = (int)setup.signal.size();
    if (m == Method::Plain) {
        std::memcpy(scratch.data(), setup.signal.data(), (size_t)n * sizeof(double));
        return runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT,
                      setup.numIMF, kPasses, 1, n, scratch.data(), written, setup.columns.data(),
                      ws);
    }
    if (m == Method::Members) {
        *written = setup.numIMF;
        return runMembers(setup, members, threads);
    }
    if (m == Method::CeemdanMembers) {
        *written = setup.numIMF;
        return stages != nullptr ? runCeemdanMembers(setup, *stages, threads) : 0;
    }
    const EnsembleSettings s = settingsFor(setup.numIMF, threads);
    *written = setup.numIMF;
    return (m == Method::Eemd ? runEemd : runCeemdan)(VELSIFT_CALL_GUARD, &s, n,
                                                      setup.signal.data(), setup.columns.data());
}

double standardDeviation(const std::vector<double> &x)
{
    double sum = 0.0;
    for (double v : x) sum += v;
    const double mean = sum / (double)x.size();
    double squares = 0.0;
    for (double v : x) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (double)(x.size() - 1));
}

// The passes EEMD's members run: each member decomposed once with runEmd.
double eemdPasses(const Setup &setup)
{
    const int n = (int)setup.signal.size();
    const double a = 0.2 * standardDeviation(setup.signal);
    std::vector<double> noise((size_t)n), y((size_t)n);
    std::vector<double> storage((size_t)setup.numIMF * n);
    std::vector<double *> columns((size_t)setup.numIMF);
    for (int c = 0; c < setup.numIMF; ++c) columns[(size_t)c] = storage.data() + (size_t)c * n;
    double passes = 0.0;
    for (int i = 0; i < kMembers; ++i) {
        ensembleNoise(0, i, n, noise.data());
        for (int k = 0; k < n; ++k) y[(size_t)k] = setup.signal[(size_t)k] + a * noise[(size_t)k];
        int written = 0;
        runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, setup.numIMF,
               kPasses, 1, n, y.data(), &written, columns.data(), nullptr);
        passes += (double)(written - 1) * kPasses;
    }
    return passes;
}

// The same for every case of one N: counted once.
double cachedEemdPasses(const Setup &setup)
{
    static std::map<size_t, double> counted;
    const auto found = counted.find(setup.signal.size());
    if (found != counted.end()) return found->second;
    return counted[setup.signal.size()] = eemdPasses(setup);
}

// CEEMDAN's nominal passes: the modes written are the columns before the
// residue that are not all +0.0.
double ceemdanPasses(const Setup &setup)
{
    const size_t n = setup.signal.size();
    int modes = 0;
    for (int c = 0; c + 1 < setup.numIMF; ++c) {
        for (size_t k = 0; k < n; ++k) {
            if (setup.columns[(size_t)c][k] != 0.0) {
                modes = c + 1;
                break;
            }
        }
    }
    return (double)kMembers * modes * 2 * kPasses;
}

// CEEMDAN's stage residues from one call on all cores, and the noise.
CeemdanWork ceemdanWork(Setup &setup)
{
    const int n = (int)setup.signal.size();
    CeemdanWork w;
    w.noise.resize((size_t)kMembers * n);
    for (int i = 0; i < kMembers; ++i) ensembleNoise(0, i, n, w.noise.data() + (size_t)i * n);
    const EnsembleSettings s = settingsFor(setup.numIMF, 0);
    if (runCeemdan(VELSIFT_CALL_GUARD, &s, n, setup.signal.data(), setup.columns.data()) != 1) return w;
    w.stages = (int)(ceemdanPasses(setup) / (2.0 * kPasses * kMembers));
    w.residues.resize((size_t)w.stages * n);
    std::vector<double> r = setup.signal;
    for (int k = 0; k < w.stages; ++k) {
        std::memcpy(w.residues.data() + (size_t)k * n, r.data(), (size_t)n * sizeof(double));
        for (int j = 0; j < n; ++j) r[(size_t)j] = r[(size_t)j] - setup.columns[(size_t)k][(size_t)j];
    }
    return w;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// The child's high-water mark of its resident set in bytes, reset first to
// the resident set it has now, -1 where the system cannot: it starts as the
// parent's resident set at the fork, heap the parent freed included.
long resetPeakResident()
{
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return -1;
    const bool done = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && done ? 0 : -1;
}

long peakResidentBytes()
{
    long kib = -1;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
        }
        std::fclose(f);
    }
    return kib < 0 ? -1 : kib * 1024;
}

// The bytes one call adds to the resident set at its peak, in a child process.
double peakBytes(Method m, Setup &setup, int threads)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<double> scratch(setup.signal.size(), 0.0);
        // The heap the parent freed stays resident, and a call that reused it
        // would not raise the peak: it is handed back first.
        malloc_trim(0);
        const long before = residentBytes();
        const bool reset = resetPeakResident() == 0;
        int written = 0;
        runOnce(m, setup, threads, nullptr, scratch, &written, {});
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const long highWater = reset ? peakResidentBytes() : -1;
        const double peak = (highWater >= 0 ? (double)highWater : (double)usage.ru_maxrss * 1024.0) - (double)before;
        if (write(fds[1], &peak, sizeof peak) != (ssize_t)sizeof peak) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double peak = -1;
    if (pid < 0 || read(fds[0], &peak, sizeof peak) != (ssize_t)sizeof peak) peak = -1;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return peak;
}

// One-thread figures, for the all-core cases' efficiency and the ratios.
std::map<std::string, double> gSeconds, gNsPerPass;

std::string key(Method m, int n)
{
    return std::string(methodName(m)) + "/" + std::to_string(n);
}

void runCase(benchmark::State &state, Method m, int n, int threads)
{
    Setup setup(n);
    std::vector<double> scratch((size_t)n, 0.0);
    const std::vector<double> members =
        m == Method::Members ? memberSignals(setup.signal) : std::vector<double>();
    const CeemdanWork stages = m == Method::CeemdanMembers ? ceemdanWork(setup) : CeemdanWork();
    EmdWorkspace *ws = nullptr;
    if (m == Method::Plain && createWorkspace(&ws, n, 1) != 1) {
        state.SkipWithError("createWorkspace failed");
        return;
    }
    int written = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = runOnce(m, setup, threads, ws, scratch, &written, members, &stages);
        const auto stop = std::chrono::steady_clock::now();
        if (status != 1) {
            state.SkipWithError("the call did not run");
            break;
        }
        const double t = std::chrono::duration<double>(stop - start).count();
        state.SetIterationTime(t);
        seconds += t;
        benchmark::ClobberMemory();
    }
    freeWorkspace(ws);
    if (state.iterations() == 0) return;
    seconds /= (double)state.iterations();

    const double passes = m == Method::Plain ? (double)(written - 1) * kPasses
                          : m == Method::Eemd || m == Method::Members ? cachedEemdPasses(setup)
                          : m == Method::CeemdanMembers ? (double)kMembers * stages.stages * 2 * kPasses
                                                        : ceemdanPasses(setup);
    const double nsPerPass = passes > 0 ? seconds * 1e9 / ((double)n * passes) : 0.0;
    const unsigned cores = std::thread::hardware_concurrency();
    state.counters["seconds"] = seconds;
    state.counters["ns_per_member_pass"] = nsPerPass;
    const double used = threads > 0 ? threads : (double)cores;
    state.counters["threads"] = used;
    if (threads == 1) {
        gSeconds[key(m, n)] = seconds;
        gNsPerPass[key(m, n)] = nsPerPass;
        const auto plain = gNsPerPass.find(key(Method::Plain, n));
        if (m != Method::Plain && plain != gNsPerPass.end() && plain->second > 0) {
            state.counters["member_over_plain"] = nsPerPass / plain->second;
        }
        const auto alone = gNsPerPass.find(key(Method::Members, n));
        if (m == Method::Eemd && alone != gNsPerPass.end() && alone->second > 0) {
            state.counters["member_over_members"] = nsPerPass / alone->second;
        }
    } else {
        const auto one = gSeconds.find(key(m, n));
        if (one != gSeconds.end() && used > 0) {
            state.counters["efficiency"] = one->second / (used * seconds);
        }
    }
    if (m == Method::Eemd || m == Method::Ceemdan) {
        state.counters["peak_MiB"] = peakBytes(m, setup, threads) / 1048576.0;
        const EnsembleSettings s = settingsFor(setup.numIMF, threads);
        state.counters["bytes_MiB"] = (double)(m == Method::Eemd ? eemdBytes : ceemdanBytes)(&s, n) / 1048576.0;
    }
}

bool hasFlag(int argc, char **argv, const char *prefix)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
    }
    return false;
}

void registerAll(bool userMinTime)
{
    for (int n : kLengths) {
        for (Method m : {Method::Plain, Method::Members, Method::Eemd, Method::CeemdanMembers, Method::Ceemdan}) {
            // 0: all cores; the steps between, for the scaling against the
            // plain loop's at the same thread count.
            for (int threads : {1, 2, 4, 8, 0}) {
                if (m == Method::Plain && threads != 1) continue;
                if (threads > 1 && threads >= (int)std::thread::hardware_concurrency()) continue;
                const std::string name = std::string(methodName(m)) + "/n:" + std::to_string(n) +
                                         "/threads:" +
                                         (threads == 0 ? std::string("all") : std::to_string(threads));
                auto *b = benchmark::RegisterBenchmark(
                    name.c_str(), [=](benchmark::State &st) { runCase(st, m, n, threads); });
                b->UseManualTime()->Unit(benchmark::kMillisecond);
                if (!userMinTime) {
                    if (n >= 100000 && m != Method::Plain) {
                        b->Iterations(1);
                    } else {
                        b->MinTime(0.5);
                    }
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    registerAll(hasFlag(argc, argv, "--benchmark_min_time"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
