// Quick checks of libvelsift_ensemble by its author: thread-count
// invariance, the noise generator's statistics, CEEMDAN's redone noise
// decompositions against whole ones, progress on the calling thread, and
// that refusals write nothing.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_ensemble.h>

namespace {

// The signal is two sines plus a small integer-residue term and uses no random source, so a given
// n and variant produce the same samples on every call. variant shifts the phase of the fast sine
// and the residue term: i = 0 with variant = 1 gives sin(1) + 0 + 0.01.
std::vector<double> testSignal(int n, int variant)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) {
        x[(size_t)i] = sin(0.31 * i + variant) + 0.5 * sin(0.047 * i) + 0.01 * ((i * 37 + variant) % 11);
    }
    return x;
}

// Owns k columns of n samples and the pointer table that the library calls take. Every sample
// starts at fill, and the refusal tests compare against a fresh Columns to see that no -7.0 was
// overwritten. The implicit copy duplicates data but copies ptrs as they are, so a copy's ptrs
// still point into the source's buffers; a copy should be used through data only.
struct Columns {
    std::vector<std::vector<double>> data;
    std::vector<double *> ptrs;
    Columns(int k, int n, double fill = -7.0) : data((size_t)k, std::vector<double>((size_t)n, fill))
    {
        // The pointers are taken once data has its final size. Resizing data or one of its columns
        // later could move the buffers and leave ptrs dangling.
        for (auto &c : data) ptrs.push_back(c.data());
    }
};

// Compares representations, not values: +0.0 and -0.0 differ here, and two NaNs with the same bits
// are equal. b must have at least the columns of a, with the same length.
bool sameBits(const Columns &a, const Columns &b)
{
    for (size_t k = 0; k < a.data.size(); ++k) {
        if (memcmp(a.data[k].data(), b.data[k].data(), a.data[k].size() * sizeof(double)) != 0) return false;
    }
    return true;
}

// D(y, K) normalized, with a fresh workspace.
Columns decompose(const EnsembleSettings &s, int k, int autoIMF, std::vector<double> y)
{
    // runEmd may write fewer than k columns. The result is then brought to a fixed shape with the
    // residue in column k - 1 and zeros between the last mode and it. y is taken by value, so the
    // caller's vector stays unchanged whatever happens to the buffer.
    Columns c(k, (int)y.size());
    int written = 0;
    EXPECT_EQ(runEmd(VELSIFT_CALL_GUARD, s.toModifyBC, s.typeSpline, k, s.numIteration, autoIMF,
                     (int)y.size(), y.data(), &written, c.ptrs.data(), NULL), 1);
    if (written < k) {
        // The residue is copied before the fill, because its old place is zeroed too. With k = 7
        // and written = 3, column 2 goes to column 6 and columns 2 to 5 become zero, while columns
        // 0 and 1 stay.
        c.data[(size_t)k - 1] = c.data[(size_t)written - 1];
        for (int j = written - 1; j < k - 1; ++j) std::fill(c.data[(size_t)j].begin(), c.data[(size_t)j].end(), 0.0);
    }
    return c;
}

// Sample standard deviation with divisor n - 1; for {1, 2, 3} the mean is 2, q is 2 and the result
// is 1. The sums run strictly left to right, and since results built on them are compared bit for
// bit, reordering the additions could make serialCeemdan differ in the last place.
double stdOf(const std::vector<double> &y)
{
    const int n = (int)y.size();
    // A single sample would otherwise divide 0 by 0.
    if (n == 1) return 0.0;
    double s = 0.0;
    for (double v : y) s = s + v;
    const double m = s / n;
    double q = 0.0;
    for (double v : y) q = q + (v - m) * (v - m);
    return sqrt(q / (n - 1));
}

// Asks for two columns with autoIMF off and returns the last one written, which is what remains of
// y after one mode is taken out. serialCeemdan averages these over the members to get the next
// residue.
std::vector<double> localMean(const EnsembleSettings &s, std::vector<double> y)
{
    Columns c(2, (int)y.size());
    int written = 0;
    runEmd(VELSIFT_CALL_GUARD, s.toModifyBC, s.typeSpline, 2, s.numIteration, 0, (int)y.size(),
           y.data(), &written, c.ptrs.data(), NULL);
    return c.data[(size_t)written - 1];
}

// Tells whether runEmd finds no mode to take out of y. Only the number of columns written matters,
// so one sifting iteration is enough. Unlike localMean it passes on s.autoIMF, since that setting
// has a say in when to stop.
bool stopsAtOnce(const EnsembleSettings &s, std::vector<double> y)
{
    Columns c(2, (int)y.size());
    int written = 0;
    runEmd(VELSIFT_CALL_GUARD, s.toModifyBC, s.typeSpline, 2, 1, s.autoIMF, (int)y.size(), y.data(),
           &written, c.ptrs.data(), NULL);
    return written < 2;
}

// CEEMDAN from its definition, with every noise decomposition whole.
Columns serialCeemdan(const EnsembleSettings &s, const std::vector<double> &x)
{
    const int n = (int)x.size(), K = s.numIMF, E = s.ensembleSize;
    // dw[i].data[k - 1] is the k-th mode of noise member i. The modes are computed once, before
    // the stages, and do not depend on the signal.
    std::vector<Columns> dw;
    for (int i = 0; i < E; ++i) {
        std::vector<double> w((size_t)n);
        if (s.noise) {
            // Supplied noise is stored member after member, n samples each. The index is widened
            // before the multiplication so that i * n cannot overflow an int.
            memcpy(w.data(), s.noise + (size_t)i * n, (size_t)n * sizeof(double));
        } else {
            // With pairs set, members 2 and 3 both draw stream 2 and member 3 flips its sign, so
            // the two noises of a pair cancel exactly. Without pairs each member draws its own
            // stream.
            ensembleNoise(s.seed, s.pairs ? (i & ~1) : i, n, w.data());
            if (s.pairs && (i & 1)) for (double &v : w) v = -v;
        }
        dw.push_back(decompose(s, K, s.autoIMF, w));
    }
    Columns out(K, n);
    // r is the running residue. Each stage splits it into a mode and a new, smoother r, and m
    // counts the stages completed.
    std::vector<double> r = x;
    int m = 0;
    for (int k = 1; k <= K - 1; ++k) {
        // The test comes before any noise is added, so a residue with nothing left to extract ends
        // the loop and m stays at the last full stage.
        if (stopsAtOnce(s, r)) break;
        std::vector<double> sum((size_t)n, 0.0);
        const double base = s.noiseStrength * stdOf(r);
        for (int i = 0; i < E; ++i) {
            const std::vector<double> &e = dw[(size_t)i].data[(size_t)k - 1];
            double beta = base;
            // Only the first stage normalizes the noise mode to unit deviation; later stages use
            // the modes at the size the decomposition gave them. A constant mode has deviation 0
            // and gets amplitude 0 instead of a division by zero.
            if (k == 1) {
                const double sd = stdOf(e);
                beta = sd == 0.0 ? 0.0 : base / sd;
            }
            std::vector<double> y((size_t)n);
            for (int j = 0; j < n; ++j) y[(size_t)j] = r[(size_t)j] + beta * e[(size_t)j];
            std::vector<double> mean = localMean(s, y);
            for (int j = 0; j < n; ++j) sum[(size_t)j] = sum[(size_t)j] + mean[(size_t)j];
        }
        for (int j = 0; j < n; ++j) {
            const double rk = sum[(size_t)j] / E;
            // The mode is the old residue minus the new one, so it must be stored before r is
            // overwritten. The differences telescope, which is why all columns add up to x apart
            // from rounding.
            out.data[(size_t)k - 1][(size_t)j] = r[(size_t)j] - rk;
            r[(size_t)j] = rk;
        }
        m = k;
    }
    // Stages that never ran leave zero columns, and the residue still goes last. With K = 12 and a
    // stop at k = 4, m is 3: columns 3 to 10 are zeroed and column 11 receives r.
    for (int k = m; k < K - 1; ++k) std::fill(out.data[(size_t)k].begin(), out.data[(size_t)k].end(), 0.0);
    out.data[(size_t)K - 1] = r;
    return out;
}

// The library's defaults are filled in first so that the assignments after them hold. The seed is
// fixed, which lets separate runs with the same settings be compared bit for bit.
EnsembleSettings settings(int k, int e)
{
    EnsembleSettings s;
    initEnsembleSettings(&s);
    s.numIMF = k;
    s.ensembleSize = e;
    s.seed = 12345;
    return s;
}

TEST(EnsembleLibrary, NoiseIsStandardGaussianAndPure)
{
    // At this sample count the standard error of the mean is about 0.0022, so the tolerance of
    // 0.01 is over four times that. Seed and stream are fixed, so the outcome does not vary from
    // run to run.
    const int n = 200001;
    std::vector<double> a((size_t)n), b((size_t)n), c((size_t)n);
    ensembleNoise(7, 3, n, a.data());
    ensembleNoise(7, 3, n, b.data());
    ensembleNoise(7, 4, n, c.data());
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    EXPECT_NE(memcmp(a.data(), c.data(), a.size() * sizeof(double)), 0);
    // A shorter request must be a prefix of a longer one: the samples may not depend on the length
    // asked for.
    std::vector<double> shorter(10);
    ensembleNoise(7, 3, 10, shorter.data());
    EXPECT_EQ(memcmp(a.data(), shorter.data(), 10 * sizeof(double)), 0);
    double s = 0, q = 0, f = 0;
    int beyond2 = 0;
    for (double v : a) {
        s += v;
        q += v * v;
        f += v * v * v * v;
        beyond2 += fabs(v) > 2.0;
    }
    // A standard Gaussian has mean 0, second moment 1, fourth moment 3 and about 4.55 % of its
    // mass beyond two deviations. The last two catch a wrong shape that has the right variance.
    EXPECT_NEAR(s / n, 0.0, 0.01);
    EXPECT_NEAR(q / n, 1.0, 0.01);
    EXPECT_NEAR(f / n, 3.0, 0.06);
    EXPECT_NEAR((double)beyond2 / n, 0.0455, 0.003);
}

TEST(EnsembleLibrary, SameBitsForAnyThreadCount)
{
  // 5000 samples are added up in several chunks at once.
  for (int n : {700, 5000}) {
    const std::vector<double> x = testSignal(n, 1);
    for (int method = 0; method < 2; ++method) {
        for (int pairs = 0; pairs < 2; ++pairs) {
            EnsembleSettings s = settings(6, 10);
            s.numIteration = n > 1000 ? 3 : 10;
            s.pairs = pairs;
            s.numThreads = 1;
            Columns ref(6, n);
            auto run = method == 0 ? runEemd : runCeemdan;
            ASSERT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), ref.ptrs.data()), 1);
            // With 10 members, 3 and 7 threads cannot share the work evenly and 16 is more threads
            // than members. The reference comes from one thread, and each run writes to fresh
            // columns so that stale values cannot hide a difference.
            for (int t : {2, 3, 7, 16, 0}) {
                s.numThreads = t;
                Columns got(6, n);
                ASSERT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
                EXPECT_TRUE(sameBits(ref, got)) << "method " << method << " threads " << t << " n " << n;
            }
        }
    }
  }
}

TEST(EnsembleLibrary, OneMemberWithoutNoiseIsThePlainDecomposition)
{
    const int n = 500;
    const std::vector<double> x = testSignal(n, 2);
    EnsembleSettings s = settings(7, 1);
    s.noiseStrength = 0.0;
    Columns got(7, n);
    ASSERT_EQ(runEemd(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
    // autoIMF is passed as 0 here, so the ensemble call is held against a decomposition without
    // it.
    Columns plain = decompose(s, 7, 0, x);
    EXPECT_TRUE(sameBits(plain, got));
}

TEST(EnsembleLibrary, CeemdanMatchesWholeNoiseDecompositions)
{
    // Extrapolated ends without autoIMF never stop early, so late noise
    // residues have envelopes of fewer than two knots: the redone path.
    for (int bc = 0; bc <= 2; ++bc) {
        for (int n : {5, 6, 7, 9, 12, 16, 23, 40, 300}) {
          for (int sig = 0; sig < 4; ++sig) {
            const int K = 12;
            EnsembleSettings s = settings(K, 6);
            s.toModifyBC = bc;
            s.numIteration = 3;
            s.numThreads = 3;
            // The two bits of sig select the case: 0 and 1 use weak noise, 2 and 3 strong noise,
            // and odd values replace the smooth signal by noise from a seed other than the
            // members' own.
            s.noiseStrength = sig >= 2 ? 2.0 : 0.2;
            std::vector<double> x = testSignal(n, bc + n);
            if (sig & 1) ensembleNoise(99, bc, n, x.data());
            Columns got(K, n);
            ASSERT_EQ(runCeemdan(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
            Columns want = serialCeemdan(s, x);
            EXPECT_TRUE(sameBits(want, got)) << "bc " << bc << " n " << n << " signal " << sig;
            for (int j = 0; j < n; ++j) {
                // This check does not rely on serialCeemdan: modes and residue must rebuild the
                // input whatever the noise was. The tolerance covers the rounding of up to 12
                // subtractions and additions.
                double sum = 0.0;
                for (int k = 0; k < K; ++k) sum += got.data[(size_t)k][(size_t)j];
                EXPECT_NEAR(sum, x[(size_t)j], 1e-9);
            }
          }
        }
    }
}

// Filled by onProgress through the context pointer. caller must be set before the library call,
// and last starts at -1 so that a first report of 0 does not count as a decrease.
struct ProgressLog {
    std::thread::id caller;
    bool otherThread = false;
    long long last = -1;
    bool decreased = false;
    long long total = 0;
};

// Equal successive counts are accepted; only a step back is flagged. Returning 0 lets the call go
// on.
int onProgress(void *context, long long done, long long total)
{
    ProgressLog *log = (ProgressLog *)context;
    if (std::this_thread::get_id() != log->caller) log->otherThread = true;
    if (done < log->last) log->decreased = true;
    log->last = done;
    log->total = total;
    return 0;
}

TEST(EnsembleLibrary, ProgressOnTheCallingThread)
{
    const int n = 300;
    const std::vector<double> x = testSignal(n, 3);
    for (int method = 0; method < 2; ++method) {
        ProgressLog log;
        log.caller = std::this_thread::get_id();
        EnsembleSettings s = settings(4, 12);
        s.numThreads = 4;
        s.progress = onProgress;
        s.progressContext = &log;
        Columns got(4, n);
        ASSERT_EQ((method ? runCeemdan : runEemd)(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
        EXPECT_FALSE(log.otherThread);
        EXPECT_FALSE(log.decreased);
        EXPECT_EQ(log.last, log.total);
        // EEMD counts members, here 12. CEEMDAN counts members times stages, and 4 columns mean 3
        // stages, so 3 * 12 = 36.
        EXPECT_EQ(log.total, method ? 36 : 12);
    }
}

// stopAt has no default and must be set before use. askedAt means something only once asked is
// true.
struct StopLog {
    long long stopAt;  // the first call with done >= stopAt asks to stop
    long long calls = 0, last = -1, total = 0;
    bool calledAfterStop = false, asked = false;
    std::chrono::steady_clock::time_point askedAt;
};

int stopWhenReached(void *context, long long done, long long total)
{
    StopLog *log = (StopLog *)context;
    // asked still holds the answer of the previous call at this point, so the call that first asks
    // to stop is not itself counted as one after the stop.
    if (log->asked) log->calledAfterStop = true;
    ++log->calls;
    log->last = done;
    log->total = total;
    log->asked = done >= log->stopAt;
    if (log->asked) log->askedAt = std::chrono::steady_clock::now();
    return log->asked ? 1 : 0;
}

// Measures wall time on a monotonic clock around the library call alone. The status comes back
// through the reference and is left for the caller to check.
double secondsOf(int (*run)(int32_t, const EnsembleSettings *, int, const double *, double **),
                 const EnsembleSettings &s, const std::vector<double> &x, Columns &out, int &status)
{
    const auto start = std::chrono::steady_clock::now();
    status = run(VELSIFT_CALL_GUARD, &s, (int)x.size(), x.data(), out.ptrs.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(EnsembleLibrary, ProgressComesEveryFiftyMillisecondsNotPerMember)
{
    const int n = 60;
    const std::vector<double> x = testSignal(n, 5);
    for (int method = 0; method < 2; ++method) {
        for (int threads : {1, 3}) {
            StopLog log;
            // Far above the largest total of 60000, so the callback returns 0 each time and merely
            // counts.
            log.stopAt = 1LL << 62;  // never
            EnsembleSettings s = settings(4, 20000);
            s.numIteration = 2;
            s.numThreads = threads;
            s.progress = stopWhenReached;
            s.progressContext = &log;
            Columns got(4, n);
            int status = 0;
            const double seconds = secondsOf(method ? runCeemdan : runEemd, s, x, got, status);
            ASSERT_EQ(status, VELSIFT_STATUS_OK);
            EXPECT_EQ(log.last, log.total);
            EXPECT_EQ(log.total, method ? 60000 : 20000);
            // One call per 50 ms and the last; a little slack for late wake-ups.
            EXPECT_GE(log.calls, 1);
            // The bound follows the measured time: a run of 1.0 s allows 2 + 22 = 24 calls, while
            // a report per member would make 20000 or more.
            EXPECT_LE(log.calls, 2 + (long long)(seconds / 0.045)) << "method " << method << " threads "
                                                                     << threads << ", " << seconds << " s";
        }
    }
}

TEST(EnsembleLibrary, AProgressCallbackStopsTheCall)
{
    const int n = 200, members = 40000;
    const std::vector<double> x = testSignal(n, 6);
    for (int method = 0; method < 2; ++method) {
        auto run = method ? runCeemdan : runEemd;
        EnsembleSettings s = settings(5, 2000);
        s.numIteration = 3;
        s.numThreads = 1;
        // What the whole call of `members` would take on one thread.
        Columns whole(5, n);
        int status = 0;
        // The time of 2000 members is scaled by 40000 / 2000 = 20, which spares running the full
        // ensemble just to get a yardstick.
        const double wholeSeconds = secondsOf(run, s, x, whole, status) * (members / 2000);
        ASSERT_EQ(status, VELSIFT_STATUS_OK);
        // Stops at the first report, and in CEEMDAN's second stage of four too.
        for (long long stopAt : {0LL, method ? members + 1LL : members / 4LL}) {
            for (int threads : {1, 4}) {
                StopLog log;
                // A stopAt of 0 is met by the first report whatever its count. CEEMDAN with 5
                // columns has 4 stages of 40000 members, so 40001 is first reached in the second
                // stage; EEMD stops at 10000 of 40000.
                log.stopAt = stopAt;
                s.ensembleSize = members;
                s.numThreads = threads;
                s.progress = stopWhenReached;
                s.progressContext = &log;
                Columns got(5, n);
                secondsOf(run, s, x, got, status);
                // Taken right after the call has returned, so the lag includes the time the
                // library needs to wind down its workers.
                const double lag = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                 log.askedAt)
                                       .count();
                SCOPED_TRACE(testing::Message() << "method " << method << " threads " << threads
                                                << " stop at " << stopAt);
                EXPECT_EQ(status, VELSIFT_STATUS_CANCELLED);
                EXPECT_TRUE(log.asked);
                EXPECT_FALSE(log.calledAfterStop);
                EXPECT_LT(log.last, log.total);
                // From the stop request to the return: the members in flight, far
                // below the quarter of the call that is left at the least when
                // the request is ignored.
                EXPECT_LT(lag, wholeSeconds / (4.0 * threads)) << lag << " s of " << wholeSeconds;
            }
        }
    }
}

#if defined(__linux__)
// The threads of this process, from /proc.
int threadsNow()
{
    // Scans for the line that starts with "Threads:"; atoi skips the blank space after the colon.
    // The result is -1 if there is no such line, which the test catches by requiring a positive
    // count before it goes on.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 8, "Threads:") == 0) return std::atoi(line.c_str() + 8);
    }
    return -1;
}

// Keeps the largest count seen over all reports. The count covers the whole process, so the test
// subtracts the threads that existed before the call.
int mostThreads(void *context, long long, long long)
{
    int *most = (int *)context;
    const int now = threadsNow();
    if (now > *most) *most = now;
    return 0;
}

TEST(EnsembleLibrary, ThreadsAreCappedAtTheMostAndAtTheMembers)
{
    // The workers live until the call returns, so the last progress report
    // sees them all; the bits are those of one thread.
    const int n = 100;
    const std::vector<double> x = testSignal(n, 7);
    {
        // A threaded call first: a sanitizer's runtime starts a thread of
        // its own with the process's second one, and keeps it.
        EnsembleSettings s = settings(3, 4);
        s.numThreads = 2;
        Columns warm(3, n);
        ASSERT_EQ(runEemd(VELSIFT_CALL_GUARD, &s, n, x.data(), warm.ptrs.data()), 1);
    }
    // The baseline is read after the warm-up call, so a thread that call leaves behind is not
    // taken for a worker.
    const int before = threadsNow();
    ASSERT_GT(before, 0);
    for (int method = 0; method < 2; ++method) {
        auto run = method ? runCeemdan : runEemd;
        for (int members : {3000, 5}) {
            EnsembleSettings s = settings(3, members);
            s.numIteration = 1;
            s.numThreads = 1;
            Columns ref(3, n);
            ASSERT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), ref.ptrs.data()), 1);
            int most = 0;
            // More than either member count, so the request itself is never the limit. The
            // reference was computed before this with one thread and no callback.
            s.numThreads = 20000;
            s.progress = mostThreads;
            s.progressContext = &most;
            Columns got(3, n);
            ASSERT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
            EXPECT_TRUE(sameBits(ref, got)) << "method " << method << " E " << members;
            // The limit is the smaller of the members and VELSIFT_MAX_THREADS. The lower bound of
            // half of it shows that the call really runs in parallel; a cap of 5 accepts 2 to 5
            // additional threads.
            const int cap = members < VELSIFT_MAX_THREADS ? members : VELSIFT_MAX_THREADS;
            EXPECT_LE(most - before, cap) << "method " << method << " E " << members;
            EXPECT_GE(most - before, cap / 2) << "method " << method << " E " << members;
        }
    }
}
#endif

TEST(EnsembleLibrary, NonFiniteSignalsAndNullPointersAreRefused)
{
    const int n = 40;
    const std::vector<double> x = testSignal(n, 8);
    // One row spoils one thing: either a sample or a pointer. The "none" row spoils nothing and
    // must succeed, which shows that the other rows are refused for their defect and not for the
    // common setup.
    struct Case {
        const char *what;
        int sample;    // where the signal is spoiled, or -1
        double value;
        int pointer;   // 0 none, 1 settings, 2 signal, 3 imfColumns, 4 first column, 5 last column
    };
    const Case cases[] = {
        {"NaN first", 0, NAN, 0},      {"+Inf inside", 17, INFINITY, 0}, {"-Inf last", n - 1, -INFINITY, 0},
        {"NULL settings", -1, 0, 1},   {"NULL signal", -1, 0, 2},        {"NULL imfColumns", -1, 0, 3},
        {"NULL first column", -1, 0, 4}, {"NULL last column", -1, 0, 5}, {"none", -1, 0, 0},
    };
    for (int method = 0; method < 2; ++method) {
        auto run = method ? runCeemdan : runEemd;
        for (const Case &c : cases) {
            std::vector<double> y = x;
            if (c.sample >= 0) y[(size_t)c.sample] = c.value;
            EnsembleSettings s = settings(3, 4);
            s.noiseStrength = 0.0;  // a NaN must be refused even where no noise is added
            Columns got(3, n);
            // The NULL goes into a copy of the table, so got keeps its own pointers and its data
            // can still be inspected afterwards.
            std::vector<double *> pointers = got.ptrs;
            if (c.pointer == 4) pointers[0] = nullptr;
            if (c.pointer == 5) pointers[2] = nullptr;
            const int status = run(VELSIFT_CALL_GUARD, c.pointer == 1 ? nullptr : &s, n,
                                   c.pointer == 2 ? nullptr : y.data(), c.pointer == 3 ? nullptr : pointers.data());
            if (c.pointer == 0 && c.sample < 0) {
                EXPECT_EQ(status, VELSIFT_STATUS_OK) << method;
                continue;
            }
            EXPECT_EQ(status, VELSIFT_STATUS_REFUSED) << method << " " << c.what;
            // A fresh Columns holds the fill value throughout, so equality means that not one
            // sample was written before the refusal.
            EXPECT_TRUE(sameBits(Columns(3, n), got)) << method << " " << c.what;
        }
        // Nothing is read for N = 0.
        EnsembleSettings s = settings(3, 4);
        EXPECT_EQ(run(VELSIFT_CALL_GUARD, &s, 0, nullptr, nullptr), VELSIFT_STATUS_OK);
    }
}

TEST(EnsembleLibrary, AStrengthOfZeroAddsNoNoiseWhereTheStdOverflows)
{
    // |x| near 1e160: the plain sum of squares of N = 300 such samples
    // overflows, the decomposition does not. A strength of 0 gives
    // amplitude 0, not 0 x Inf: EEMD of one member is D(x), and CEEMDAN of
    // two identical members that of one.
    const int n = 300;
    std::vector<double> x = testSignal(n, 9);
    // A square near 1e320 is beyond the largest double, about 1.8e308, while the samples and their
    // sums stay far below it.
    for (double &v : x) v *= 1e160;
    EnsembleSettings s = settings(5, 1);
    s.noiseStrength = 0.0;
    Columns eemd(5, n);
    ASSERT_EQ(runEemd(VELSIFT_CALL_GUARD, &s, n, x.data(), eemd.ptrs.data()), VELSIFT_STATUS_OK);
    Columns plain = decompose(s, 5, 0, x);
    // Adding +0.0 changes only a negative zero, which becomes +0.0. Without this the bitwise
    // comparison would fail on zeros that differ in sign alone.
    for (auto &c : plain.data)
        for (double &v : c) v = 0.0 + v;  // the mean of one member: +0.0 + d
    EXPECT_TRUE(sameBits(plain, eemd));
    Columns one(5, n), two(5, n);
    ASSERT_EQ(runCeemdan(VELSIFT_CALL_GUARD, &s, n, x.data(), one.ptrs.data()), VELSIFT_STATUS_OK);
    s.ensembleSize = 2;
    ASSERT_EQ(runCeemdan(VELSIFT_CALL_GUARD, &s, n, x.data(), two.ptrs.data()), VELSIFT_STATUS_OK);
    // Two equal members average to (a + a) / 2, which is exactly a, so a bitwise match can be
    // demanded.
    EXPECT_TRUE(sameBits(one, two));
    for (const auto &c : two.data)
        for (double v : c) ASSERT_TRUE(std::isfinite(v));
}

// Columns times a power of two, exactly.
Columns scaled(Columns c, double power)
{
    // Multiplying by a power of two changes only the exponent as long as the result neither
    // overflows nor becomes subnormal. c is a copy, so the caller's columns keep their values.
    for (auto &col : c.data)
        for (double &v : col) v *= power;
    return c;
}

TEST(EnsembleLibrary, StandardDeviationsDoNotOverflowWhereTheDecompositionDoesNot)
{
    // Scaling by a power of two changes no rounding, so a call on 2^532 x
    // (|x| near 1e160, where the plain sum of squares of N = 1000 samples
    // overflows) is the call on x times 2^532, bit for bit.
    const int n = 1000;
    // 2^532 is about 1.4e160, and its square, 2^1064, lies above the double range that ends just
    // below 2^1024. The noise amplitude follows the deviation of the signal, so the added noise
    // has to scale by the same factor.
    const double up = 0x1p532;
    const std::vector<double> x = testSignal(n, 10);
    std::vector<double> big = x;
    for (double &v : big) v *= up;
    for (int method = 0; method < 2; ++method) {
        auto run = method ? runCeemdan : runEemd;
        EnsembleSettings s = settings(5, 6);
        s.numIteration = 4;
        s.numThreads = 2;
        Columns small(5, n), large(5, n);
        ASSERT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), small.ptrs.data()), VELSIFT_STATUS_OK);
        ASSERT_EQ(run(VELSIFT_CALL_GUARD, &s, n, big.data(), large.ptrs.data()), VELSIFT_STATUS_OK) << method;
        EXPECT_TRUE(sameBits(scaled(small, up), large)) << "method " << method;
    }
}

TEST(EnsembleLibrary, CeemdanKeepsSuppliedNoiseOfLargeMagnitude)
{
    // Stage 1 divides E_1(w) by its std: noise times 2^997 (about 1e300)
    // gives the bits of the noise itself, not those of a strength of 0.
    const int n = 300, members = 4;
    const std::vector<double> x = testSignal(n, 11);
    std::vector<double> noise((size_t)members * n), huge;
    for (int i = 0; i < members; ++i) ensembleNoise(5, i, n, noise.data() + (size_t)i * n);
    huge = noise;
    for (double &v : huge) v *= 0x1p997;
    // Two columns mean a single stage, the one that divides the noise mode by its deviation, so
    // the factor 2^997 cancels. A further stage would use the noise modes undivided and the
    // equality would no longer hold.
    EnsembleSettings s = settings(2, members);
    Columns given(2, n), large(2, n), none(2, n);
    s.noise = noise.data();
    ASSERT_EQ(runCeemdan(VELSIFT_CALL_GUARD, &s, n, x.data(), given.ptrs.data()), VELSIFT_STATUS_OK);
    s.noise = huge.data();
    ASSERT_EQ(runCeemdan(VELSIFT_CALL_GUARD, &s, n, x.data(), large.ptrs.data()), VELSIFT_STATUS_OK);
    s.noiseStrength = 0.0;
    ASSERT_EQ(runCeemdan(VELSIFT_CALL_GUARD, &s, n, x.data(), none.ptrs.data()), VELSIFT_STATUS_OK);
    EXPECT_TRUE(sameBits(given, large));
    // Guards against a trivial match: if the huge noise were dropped, its result would equal that
    // of strength 0.
    EXPECT_FALSE(sameBits(none, large));
}

TEST(EnsembleLibrary, AResultThatOverflowsIsNotFiniteNeverOk)
{
    // Finite spikes near the top of the range: the decomposition overflows
    // (with a strength of 0, the plain one), or std(x) itself does.
    const std::vector<double> spikes = {0, 1.5e308, 0, -1.5e308, 0, 1.5e308, 0, -1.5e308};
    // The mean is 0 and the deviation is 1.7e308 * sqrt(4 / 3), about 1.96e308, so here the true
    // standard deviation itself is out of range.
    const std::vector<double> edges = {1.7e308, -1.7e308, 1.7e308, -1.7e308};
    for (int method = 0; method < 2; ++method) {
        auto run = method ? runCeemdan : runEemd;
        for (const auto *x : {&spikes, &edges}) {
            for (double strength : {0.0, 0.2}) {
                EnsembleSettings s = settings(3, 4);
                s.noiseStrength = strength;
                const int n = (int)x->size();
                Columns got(3, n);
                const int status = run(VELSIFT_CALL_GUARD, &s, n, x->data(), got.ptrs.data());
                SCOPED_TRACE(testing::Message() << "method " << method << " N " << n << " strength " << strength);
                // CEEMDAN's local means of the spikes alone may stay finite.
                if (method == 0 || strength > 0.0) {
                    EXPECT_EQ(status, VELSIFT_STATUS_NOT_FINITE);
                }
                bool finite = true;
                for (const auto &c : got.data)
                    for (double v : c) finite &= std::isfinite(v);
                // The rule under test: OK promises that every output sample is finite, and the
                // only other status allowed here is NOT_FINITE. Infinite output under NOT_FINITE
                // is accepted.
                if (status == VELSIFT_STATUS_OK) {
                    EXPECT_TRUE(finite);
                } else {
                    EXPECT_EQ(status, VELSIFT_STATUS_NOT_FINITE);
                }
            }
        }
    }
}

TEST(EnsembleLibrary, RefusalsWriteNothing)
{
    const int n = 50;
    const std::vector<double> x = testSignal(n, 4);
    std::vector<double> noise((size_t)n * 4, 0.5);
    for (int method = 0; method < 2; ++method) {
        auto run = method ? runCeemdan : runEemd;
        for (int which = 0; which < 10; ++which) {
            // Settings and guard are rebuilt for each case, so each call carries exactly one
            // invalid value.
            EnsembleSettings s = settings(3, 4);
            int32_t guard = VELSIFT_CALL_GUARD;
            int len = n;
            switch (which) {
            case 0: guard = 1; break;
            case 1: s.toModifyBC = 3; break;
            case 2: s.typeSpline = 0; break;
            case 3: s.numIMF = 0; break;
            case 4: s.numIteration = 0; break;
            case 5: s.ensembleSize = 0; break;
            // Pairs need an even number of members; 3 leaves one without a partner.
            case 6: s.ensembleSize = 3; s.pairs = 1; break;
            case 7: s.noiseStrength = -0.1; break;
            case 8: s.noiseStrength = INFINITY; break;
            // Index 77 is sample 27 of member 1, so the check has to cover the noise of all
            // members and not just the first. The NaN stays in the shared buffer after this case.
            case 9: noise[77] = NAN; s.noise = noise.data(); break;
            }
            Columns got(3, n);
            EXPECT_EQ(run(guard, &s, len, x.data(), got.ptrs.data()), 0) << which;
            Columns untouched(3, n);
            EXPECT_TRUE(sameBits(untouched, got)) << which;
        }
        EnsembleSettings s = settings(3, 4);
        s.noise = noise.data();
        s.pairs = 1;
        // Clears the NaN left by case 9. The refusal that follows is then due to pairs being
        // combined with supplied noise, as the same call with pairs = 0 succeeds.
        noise[77] = 0.5;
        Columns got(3, n);
        EXPECT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 0);
        s.pairs = 0;
        EXPECT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
        EXPECT_EQ(run(VELSIFT_CALL_GUARD, &s, 0, x.data(), got.ptrs.data()), 1);
    }
}

}  // namespace
