// Quick checks of libvelsift_ensemble by its author: thread-count
// invariance, the noise generator's statistics, CEEMDAN's redone noise
// decompositions against whole ones, progress on the calling thread, and
// that refusals write nothing.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <thread>
#include <vector>

#include "velsift.h"
#include "velsift_ensemble.h"

namespace {

// The signal depends only on n and variant, so a test can rebuild the same input. The last term is
// a small sawtooth-like ripple of at most 0.1 that keeps the sum from being just two smooth sines.
std::vector<double> testSignal(int n, int variant)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) {
        x[(size_t)i] = sin(0.31 * i + variant) + 0.5 * sin(0.047 * i) + 0.01 * ((i * 37 + variant) % 11);
    }
    return x;
}

// ptrs holds the raw column addresses the library writes through, taken once data is fully built.
// Moving a Columns keeps them valid, but a copy's ptrs would still point into the source. The fill
// of -7.0 marks cells that nothing has written.
struct Columns {
    std::vector<std::vector<double>> data;
    std::vector<double *> ptrs;
    Columns(int k, int n, double fill = -7.0) : data((size_t)k, std::vector<double>((size_t)n, fill))
    {
        for (auto &c : data) ptrs.push_back(c.data());
    }
};

// Compares bytes, not values, so 0.0 and -0.0 differ and one changed last bit fails. The shape
// comes from a; b must have at least as many columns of at least that length.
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
    // y is a copy because runEmd gets a writable pointer to it.
    Columns c(k, (int)y.size());
    int written = 0;
    EXPECT_EQ(runEmd(VELSIFT_CALL_GUARD, s.toModifyBC, s.typeSpline, k, s.numIteration, autoIMF,
                     (int)y.size(), y.data(), &written, c.ptrs.data(), NULL), 1);
    // An early stop leaves the residue in column written - 1, so it is moved to the last column
    // and the gap is zeroed. With k = 6 and written = 3, column 2 is copied to column 5, then
    // columns 2, 3 and 4 become zero. The copy must come before the zeroing.
    if (written < k) {
        c.data[(size_t)k - 1] = c.data[(size_t)written - 1];
        for (int j = written - 1; j < k - 1; ++j) std::fill(c.data[(size_t)j].begin(), c.data[(size_t)j].end(), 0.0);
    }
    return c;
}

// Sample deviation with divisor n - 1; a single sample gives 0 instead of 0/0. Its value feeds a
// bitwise comparison, so even the order of the additions matters.
double stdOf(const std::vector<double> &y)
{
    const int n = (int)y.size();
    if (n == 1) return 0.0;
    double s = 0.0;
    for (double v : y) s = s + v;
    const double m = s / n;
    double q = 0.0;
    for (double v : y) q = q + (v - m) * (v - m);
    return sqrt(q / (n - 1));
}

// Asks for one component plus the residue and returns the last column written, which is what
// remains of y once the component is taken out. If only one column was written, that column is
// returned.
std::vector<double> localMean(const EnsembleSettings &s, std::vector<double> y)
{
    Columns c(2, (int)y.size());
    int written = 0;
    runEmd(VELSIFT_CALL_GUARD, s.toModifyBC, s.typeSpline, 2, s.numIteration, 0, (int)y.size(),
           y.data(), &written, c.ptrs.data(), NULL);
    return c.data[(size_t)written - 1];
}

// Only the number of columns counts here: fewer than two means that no component was split off
// before the residue. Unlike localMean, it passes on the caller's autoIMF.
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
    std::vector<Columns> dw;
    for (int i = 0; i < E; ++i) {
        std::vector<double> w((size_t)n);
        if (s.noise) {
            memcpy(w.data(), s.noise + (size_t)i * n, (size_t)n * sizeof(double));
        } else {
            // In pairs, members 2 and 3 both draw stream 2, and member 3 negates it, so each
            // pair's noise cancels exactly.
            ensembleNoise(s.seed, s.pairs ? (i & ~1) : i, n, w.data());
            if (s.pairs && (i & 1)) for (double &v : w) v = -v;
        }
        dw.push_back(decompose(s, K, s.autoIMF, w));
    }
    Columns out(K, n);
    std::vector<double> r = x;
    int m = 0;
    for (int k = 1; k <= K - 1; ++k) {
        if (stopsAtOnce(s, r)) break;
        std::vector<double> sum((size_t)n, 0.0);
        // The noise is scaled to the current residue, not to the original signal, so base is
        // computed anew at each stage.
        const double base = s.noiseStrength * stdOf(r);
        for (int i = 0; i < E; ++i) {
            const std::vector<double> &e = dw[(size_t)i].data[(size_t)k - 1];
            double beta = base;
            // Only the first stage divides by the noise mode's own deviation. With strength 0.2, a
            // residue deviation of 1 and a mode deviation of 0.5, beta is 0.4 and the added noise
            // has deviation 0.2. A flat mode gets beta 0, which avoids a division by zero.
            if (k == 1) {
                const double sd = stdOf(e);
                beta = sd == 0.0 ? 0.0 : base / sd;
            }
            std::vector<double> y((size_t)n);
            for (int j = 0; j < n; ++j) y[(size_t)j] = r[(size_t)j] + beta * e[(size_t)j];
            std::vector<double> mean = localMean(s, y);
            for (int j = 0; j < n; ++j) sum[(size_t)j] = sum[(size_t)j] + mean[(size_t)j];
        }
        // The component is the old residue minus the mean of the local means, so it must be stored
        // before r is overwritten. The differences telescope, which is why all columns add up to x
        // apart from rounding.
        for (int j = 0; j < n; ++j) {
            const double rk = sum[(size_t)j] / E;
            out.data[(size_t)k - 1][(size_t)j] = r[(size_t)j] - rk;
            r[(size_t)j] = rk;
        }
        m = k;
    }
    // After a stop at k = 4 with K = 12, m is 3: columns 3 to 10 are zeroed and column 11 takes
    // the residue.
    for (int k = m; k < K - 1; ++k) std::fill(out.data[(size_t)k].begin(), out.data[(size_t)k].end(), 0.0);
    out.data[(size_t)K - 1] = r;
    return out;
}

// Defaults are filled in first, so the assignments after it survive. The fixed seed makes each run
// repeatable.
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
    const int n = 200001;
    std::vector<double> a((size_t)n), b((size_t)n), c((size_t)n);
    ensembleNoise(7, 3, n, a.data());
    ensembleNoise(7, 3, n, b.data());
    ensembleNoise(7, 4, n, c.data());
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    EXPECT_NE(memcmp(a.data(), c.data(), a.size() * sizeof(double)), 0);
    // A shorter request must give the start of the longer one, so a sample may not depend on n.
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
    // A standard Gaussian has mean 0, second moment 1, fourth moment 3 and about 4.55% of its
    // values beyond two deviations. The tolerances are only a few standard errors wide for this n;
    // the fixed seed keeps the outcome steady, but another seed could miss them.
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
            // Ten members is an even count, which pairs = 1 requires.
            EnsembleSettings s = settings(6, 10);
            s.numIteration = n > 1000 ? 3 : 10;
            s.pairs = pairs;
            s.numThreads = 1;
            Columns ref(6, n);
            auto run = method == 0 ? runEemd : runCeemdan;
            ASSERT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), ref.ptrs.data()), 1);
            // 16 exceeds the ten members, so some threads can have no member of their own.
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
    // With zero strength the single member is the signal itself, so averaging must change no bit,
    // and the residue must sit in the last column as decompose puts it.
    s.noiseStrength = 0.0;
    Columns got(7, n);
    ASSERT_EQ(runEemd(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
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
            // The four cases cross the input, sines or pure noise, with weak or strong added
            // noise: 0 and 1 use 0.2, 2 and 3 use 2.0, and odd ones replace the sines.
            s.noiseStrength = sig >= 2 ? 2.0 : 0.2;
            std::vector<double> x = testSignal(n, bc + n);
            if (sig & 1) ensembleNoise(99, bc, n, x.data());
            Columns got(K, n);
            ASSERT_EQ(runCeemdan(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
            Columns want = serialCeemdan(s, x);
            EXPECT_TRUE(sameBits(want, got)) << "bc " << bc << " n " << n << " signal " << sig;
            for (int j = 0; j < n; ++j) {
                double sum = 0.0;
                for (int k = 0; k < K; ++k) sum += got.data[(size_t)k][(size_t)j];
                EXPECT_NEAR(sum, x[(size_t)j], 1e-9);
            }
          }
        }
    }
}

// last starts at -1 so that a first report of 0 does not count as a decrease. Repeated values are
// allowed too.
struct ProgressLog {
    std::thread::id caller;
    bool otherThread = false;
    long long last = -1;
    bool decreased = false;
    long long total = 0;
};

void onProgress(void *context, long long done, long long total)
{
    ProgressLog *log = (ProgressLog *)context;
    if (std::this_thread::get_id() != log->caller) log->otherThread = true;
    if (done < log->last) log->decreased = true;
    log->last = done;
    log->total = total;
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
        // EEMD counts its 12 members; 36 equals 12 members times the 3 components that precede the
        // residue when numIMF is 4.
        EXPECT_EQ(log.total, method ? 36 : 12);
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
            case 6: s.ensembleSize = 3; s.pairs = 1; break;
            case 7: s.noiseStrength = -0.1; break;
            case 8: s.noiseStrength = INFINITY; break;
            // With 50 samples per member, index 77 is sample 27 of member 1, so checking the first
            // member alone would not find the NaN.
            case 9: noise[77] = NAN; s.noise = noise.data(); break;
            }
            Columns got(3, n);
            EXPECT_EQ(run(guard, &s, len, x.data(), got.ptrs.data()), 0) << which;
            Columns untouched(3, n);
            EXPECT_TRUE(sameBits(untouched, got)) << which;
        }
        // Supplied noise together with pairs is refused. The same buffer is accepted once pairs is
        // off, which shows that the combination was the cause. The NaN from case 9 must be cleared
        // first. A length of 0 counts as success, not as a refusal.
        EnsembleSettings s = settings(3, 4);
        s.noise = noise.data();
        s.pairs = 1;
        noise[77] = 0.5;
        Columns got(3, n);
        EXPECT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 0);
        s.pairs = 0;
        EXPECT_EQ(run(VELSIFT_CALL_GUARD, &s, n, x.data(), got.ptrs.data()), 1);
        EXPECT_EQ(run(VELSIFT_CALL_GUARD, &s, 0, x.data(), got.ptrs.data()), 1);
    }
}

}  // namespace
