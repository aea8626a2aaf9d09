// eemdBytes and ceemdanBytes against the most bytes runEemd and runCeemdan
// really hold at once, counted by wrapping the allocation calls: equal but
// for the C++ runtime's record of each worker thread, which they leave out.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include "tests/core/byte_counter.h"

namespace {

// std::thread's record of a worker (its callable and arguments), at most.
const long long kThreadRecordMost = 64;

// A worker's workspace as the header counts it: its knot arrays hold
// min(N + e, floor(N / 2) + e + 16) slots.
long long workerWorkspaceBytes(long long n, int bc)
{
    const long long e = bc != 0 ? 2 : 0;
    const long long slots = n + e < n / 2 + e + 16 ? n + e : n / 2 + e + 16;
    return 152 + 24 * n + 64 * slots;
}

struct Shape {
    int n, bc, K, E, threads, pairs;
    bool supplied;
    bool stopsAtOnce;  // CEEMDAN runs no stage
};

std::vector<double> signalOf(int n)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) x[(size_t)i] = (double)((i * 7919) % 101) / 50.0 - 1.0 + 0.3 * (double)(i % 13);
    return x;
}

struct Held {
    int status;
    long long peak;
    long long left;
};

Held count(bool ceemdan, const EnsembleSettings &s, int n, const double *x, double **columns)
{
    startCountingBytes();
    Held h;
    h.status = (ceemdan ? runCeemdan : runEemd)(VELSIFT_CALL_GUARD, &s, n, x, columns);
    h.peak = countedBytesPeak();
    h.left = countedBytesHeld();
    stopCountingBytes();
    return h;
}

}  // namespace

TEST(EnsembleBytes, AreThePeakTheCallsHold)
{
    if (!kByteCounting) GTEST_SKIP() << "bytes are not counted on this platform";
    // Extrapolated ends with a given K never stop early, so late noise
    // residues of CEEMDAN may take the redone path and its buffers. With one
    // worker its record lives through the whole call, so the peak is the
    // prediction and one record exactly; with more, a worker that starts
    // late makes its buffers after others ended and took their records.
    const Shape shapes[] = {
        {1, 2, 3, 4, 1, 0, false, true},     {50, 0, 2, 6, 1, 0, false, false},  {300, 2, 6, 10, 1, 1, false, false},
        {40, 1, 12, 6, 1, 0, false, false},  {2600, 2, 4, 5, 1, 0, true, false}, {64, 2, 1, 3, 1, 0, false, false},
        {9, 1, 30, 4, 1, 0, false, false},   {1, 2, 3, 4, 2, 0, false, true},    {300, 2, 6, 10, 3, 1, false, false},
        {40, 1, 12, 6, 3, 0, false, false},  {2600, 2, 4, 5, 2, 0, true, false}, {200, 1, 5, 40, 16, 0, false, false},
        {9, 1, 30, 4, 4, 0, false, false},   {1 << 20, 2, 3, 2, 1, 0, false, false},
    };
    long long oneRecord = -1;  // of the first call with one worker
    for (const Shape &h : shapes) {
        const std::vector<double> x = signalOf(h.n);
        std::vector<double> noise((size_t)h.E * (size_t)h.n);
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = (double)((i * 48271) % 97) / 48.0 - 1.0;
        std::vector<double> block((size_t)h.K * (size_t)h.n);
        std::vector<double *> columns;
        for (int k = 0; k < h.K; ++k) columns.push_back(block.data() + (size_t)k * (size_t)h.n);
        EnsembleSettings s;
        initEnsembleSettings(&s);
        s.toModifyBC = h.bc;
        s.numIMF = h.K;
        s.numIteration = 2;
        s.ensembleSize = h.E;
        s.numThreads = h.threads;
        s.pairs = h.pairs;
        s.noise = h.supplied ? noise.data() : nullptr;
        SCOPED_TRACE(testing::Message() << "N " << h.n << " bc " << h.bc << " K " << h.K << " E " << h.E
                                        << " threads " << h.threads);
        const long long workers = h.threads < h.E ? h.threads : h.E;

        const Held eemd = count(false, s, h.n, x.data(), columns.data());
        ASSERT_EQ(eemd.status, VELSIFT_STATUS_OK);
        EXPECT_EQ(eemd.left, 0);
        const long long eemdPredicted = eemdBytes(&s, h.n);
        const long long records = eemd.peak - eemdPredicted;
        EXPECT_GE(records, 0) << "EEMD predicted " << eemdPredicted << ", held " << eemd.peak;
        EXPECT_LE(records, workers * kThreadRecordMost) << "EEMD predicted " << eemdPredicted << ", held " << eemd.peak;
        if (workers == 1) {
            if (oneRecord < 0) oneRecord = records;
            EXPECT_EQ(records, oneRecord) << "EEMD predicted " << eemdPredicted << ", held " << eemd.peak;
        }

        const Held ceemdan = count(true, s, h.n, x.data(), columns.data());
        ASSERT_EQ(ceemdan.status, VELSIFT_STATUS_OK);
        EXPECT_EQ(ceemdan.left, 0);
        const long long predicted = ceemdanBytes(&s, h.n);
        if (h.K == 1) {
            EXPECT_EQ(predicted, 0);
            EXPECT_EQ(ceemdan.peak, 0);
            continue;
        }
        if (h.stopsAtOnce) {
            // Only the first check's buffers: a workspace, its input and two columns.
            EXPECT_EQ(ceemdan.peak, workerWorkspaceBytes(h.n, h.bc) + 3LL * h.n * 8);
            EXPECT_GE(predicted, ceemdan.peak);
            continue;
        }
        // A noise decomposition is redone in the worker's own buffers.
        const long long unused = predicted - ceemdan.peak;
        EXPECT_GE(unused, -workers * kThreadRecordMost) << "CEEMDAN predicted " << predicted << ", held " << ceemdan.peak;
        EXPECT_LE(unused, 0) << "CEEMDAN predicted " << predicted << ", held " << ceemdan.peak;
        if (workers == 1) {
            EXPECT_EQ(unused + oneRecord, 0) << "CEEMDAN predicted " << predicted << ", held " << ceemdan.peak;
        }
    }
}

// A record's members take runSift's scratch and report, and CEEMDAN's
// energy ratio rule a double per member: a call with a record holds, beyond
// the same call without one, what the size calls add for it.
TEST(EnsembleBytes, CountWhatARecordAdds)
{
    if (!kByteCounting) GTEST_SKIP() << "bytes are not counted on this platform";
    struct Rule { const char *what; int stopRule, maxNumExtrema; double ratio; int spline; };
    const Rule rules[] = {{"cauchy", VELSIFT_STOP_CAUCHY, -1, 0.0, 2}, {"fixed, 1 extremum", VELSIFT_STOP_FIXED, 1, 0.0, 2},
                          {"threshold, 20 dB", VELSIFT_STOP_THRESHOLD, -1, 20.0, 2}, {"pchip", VELSIFT_STOP_FIXED, -1, 0.0, 4}};
    const int n = 700, K = 4, E = 5;
    const std::vector<double> x = signalOf(n);
    std::vector<double> block((size_t)K * n);
    std::vector<double *> columns;
    for (int k = 0; k < K; ++k) columns.push_back(block.data() + (size_t)k * n);
    EnsembleSettings plain;
    initEnsembleSettings(&plain);
    plain.toModifyBC = 1;  // extrapolated ends: no noise decomposition is redone
    plain.numIMF = K;
    plain.numIteration = 10;
    plain.ensembleSize = E;
    plain.numThreads = 1;
    for (const Rule &rule : rules) {
        SCOPED_TRACE(rule.what);
        SiftSettings record;
        initSiftSettings(&record);
        record.toModifyBC = 1;
        record.typeSpline = rule.spline;
        record.numIMF = K;
        record.stopRule = rule.stopRule;
        record.numIteration = 10;
        record.maxNumExtrema = rule.maxNumExtrema;
        record.maxEnergyRatio = rule.ratio;
        EnsembleSettings sifted = plain;
        sifted.sift = &record;
        for (bool ceemdan : {false, true}) {
            auto bytes = ceemdan ? ceemdanBytes : eemdBytes;
            const Held without = count(ceemdan, plain, n, x.data(), columns.data());
            const Held with = count(ceemdan, sifted, n, x.data(), columns.data());
            ASSERT_EQ(without.status, VELSIFT_STATUS_OK);
            ASSERT_EQ(with.status, VELSIFT_STATUS_OK);
            EXPECT_EQ(with.left, 0);
            const long long added = bytes(&sifted, n) - bytes(&plain, n);
            // runSift's members would redo a noise decomposition in a
            // worker's K columns, made when first needed, which the size
            // calls count and extrapolated ends never need.
            const bool wholeMembers = rule.stopRule != VELSIFT_STOP_FIXED || rule.maxNumExtrema >= 0 || rule.ratio > 0.0;
            const long long redo = ceemdan && wholeMembers ? 8LL * K * n + 8LL * K : 0;
            EXPECT_EQ(with.peak - without.peak, added - redo) << (ceemdan ? "CEEMDAN" : "EEMD");
            // (EEMD's pool differs with the record's members as well.)
            if (ceemdan && rule.stopRule != VELSIFT_STOP_FIXED) {
                EXPECT_GE(added, 3LL * n * 8);
            }
        }
    }
}

// Beyond the output, EEMD holds each worker's workspace and a pool of a few
// columns, whatever the members and the columns: the counted peak does not
// grow with E, nor with K but for its 4 bytes of bookkeeping a column.
TEST(EnsembleBytes, EemdPeakGrowsNeitherWithTheEnsembleNorWithTheColumns)
{
    if (!kByteCounting) GTEST_SKIP() << "bytes are not counted on this platform";
    const int n = 3000, threads = 3;
    const std::vector<double> x = signalOf(n);
    const int kinds[2] = {3, 12}, sizes[2] = {6, 60};
    long long peak[2][2];
    for (int k = 0; k < 2; ++k) {
        for (int e = 0; e < 2; ++e) {
            std::vector<double> block((size_t)kinds[k] * n);
            std::vector<double *> columns;
            for (int j = 0; j < kinds[k]; ++j) columns.push_back(block.data() + (size_t)j * n);
            EnsembleSettings s;
            initEnsembleSettings(&s);
            s.numIMF = kinds[k];
            s.numIteration = 2;
            s.ensembleSize = sizes[e];
            s.numThreads = threads;
            const Held h = count(false, s, n, x.data(), columns.data());
            ASSERT_EQ(h.status, VELSIFT_STATUS_OK);
            peak[k][e] = h.peak;
            // A few columns of N per worker beside its workspace.
            EXPECT_LE(h.peak, threads * (workerWorkspaceBytes(n, 1) + 10LL * n * 8) + 16384)
                << "K " << kinds[k] << " E " << sizes[e];
        }
    }
    // The C++ runtime's record of a worker may be held or not at the peak.
    const long long records = threads * kThreadRecordMost;
    for (int k = 0; k < 2; ++k) {
        EXPECT_LE(std::llabs(peak[k][1] - peak[k][0]), records) << "K " << kinds[k] << ": E " << sizes[0]
                                                                 << " holds " << peak[k][0] << " bytes, E "
                                                                 << sizes[1] << " " << peak[k][1];
    }
    for (int e = 0; e < 2; ++e) {
        EXPECT_LE(peak[1][e] - peak[0][e], 4LL * (kinds[1] - kinds[0]) + records)
            << "E " << sizes[e] << ": K " << kinds[0] << " holds " << peak[0][e] << " bytes, K " << kinds[1] << " "
            << peak[1][e];
    }
}

// Nor does CEEMDAN's beyond its E x N noise residues: a noise decomposition
// that must be redone from its start is redone in its worker's buffers,
// whatever K; the columns add a pointer each.
TEST(EnsembleBytes, CeemdanPeakDoesNotGrowWithTheColumns)
{
    if (!kByteCounting) GTEST_SKIP() << "bytes are not counted on this platform";
    const int n = 3000, threads = 3, E = 6;
    const std::vector<double> x = signalOf(n);
    const int kinds[2] = {3, 12};
    long long peak[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<double> block((size_t)kinds[k] * n);
        std::vector<double *> columns;
        for (int j = 0; j < kinds[k]; ++j) columns.push_back(block.data() + (size_t)j * n);
        EnsembleSettings s;
        initEnsembleSettings(&s);
        s.numIMF = kinds[k];
        s.numIteration = 2;
        s.ensembleSize = E;
        s.numThreads = threads;
        const Held h = count(true, s, n, x.data(), columns.data());
        ASSERT_EQ(h.status, VELSIFT_STATUS_OK);
        peak[k] = h.peak;
    }
    EXPECT_LE(peak[1] - peak[0], 8LL * (kinds[1] - kinds[0]) + threads * kThreadRecordMost)
        << "K " << kinds[0] << " holds " << peak[0] << " bytes, K " << kinds[1] << " " << peak[1];
}

TEST(EnsembleBytes, AreMinusOneForRefusedSettingsAndUnaddressableSizes)
{
    EnsembleSettings s;
    initEnsembleSettings(&s);
    s.numIMF = 4;
    s.numThreads = 2;
    for (auto bytes : {eemdBytes, ceemdanBytes}) {
        EXPECT_GT(bytes(&s, 100), 0);
        EXPECT_EQ(bytes(&s, 0), 0);
        EXPECT_EQ(bytes(nullptr, 100), -1);
        EXPECT_EQ(bytes(&s, -1), -1);
        EnsembleSettings bad = s;
        bad.ensembleSize = 0;
        EXPECT_EQ(bytes(&bad, 100), -1);
        bad = s;
        bad.pairs = 1;
        bad.ensembleSize = 3;
        EXPECT_EQ(bytes(&bad, 100), -1);
        bad = s;
        bad.toModifyBC = 7;
        EXPECT_EQ(bytes(&bad, 100), -1);
        // E x N doubles beyond what can be addressed.
        bad = s;
        bad.ensembleSize = INT_MAX;
        bad.numIMF = INT_MAX;
        EXPECT_EQ(bytes(&bad, INT_MAX), -1);
    }
    // CEEMDAN's E x N block of noise residues is there for K >= 3 only.
    s.ensembleSize = 1000000;
    s.numIMF = 3;
    const long long three = ceemdanBytes(&s, 50);
    s.numIMF = 2;
    EXPECT_GT(three - ceemdanBytes(&s, 50), 1000000LL * 50 * 8);
}

TEST(EnsembleBytes, CeemdanHoldsNoBookkeepingPerMemberBeyondItsResidues)
{
    // Two million members of 8 samples: beyond the E x N block of noise
    // residues (K >= 3), at most a bit per member; a pointer and a flag per
    // member would be 18 MB more. (The ring's two more slots and their
    // bookkeeping take a few hundred bytes.)
    if (!kByteCounting) GTEST_SKIP() << "bytes are not counted on this platform";
    const int n = 8, small = 2, large = 2000000;
    const std::vector<double> x = signalOf(n);
    std::vector<double> block(3 * n);
    double *columns[3] = {block.data(), block.data() + n, block.data() + 2 * n};
    EnsembleSettings s;
    initEnsembleSettings(&s);
    s.numIMF = 3;
    s.numIteration = 1;
    s.numThreads = 2;
    s.ensembleSize = small;
    const Held few = count(true, s, n, x.data(), columns);
    s.ensembleSize = large;
    const Held many = count(true, s, n, x.data(), columns);
    ASSERT_EQ(few.status, VELSIFT_STATUS_OK);
    ASSERT_EQ(many.status, VELSIFT_STATUS_OK);
    const long long residues = (long long)(large - small) * n * 8;
    EXPECT_LE(many.peak - few.peak, residues + large / 8 + 1024) << "peak " << few.peak << " bytes with E " << small
                                                              << ", " << many.peak << " with E " << large;
    EXPECT_GE(many.peak - few.peak, residues);
}

TEST(EnsembleBytes, FollowTheFormulasOfTheHeader)
{
    if (sizeof(void *) != 8) GTEST_SKIP() << "the header's numbers are those of 64-bit systems";
    struct Case { int n, bc, K, E, threads; };
    const Case cases[] = {{100, 2, 4, 50, 3},       {5000, 0, 7, 9, 16},        {1, 1, 3, 1000, 1},
                          {70000, 2, 2, 2000, 1500}, {(1 << 20) - 1, 0, 3, 2, 2}, {1 << 20, 1, 3, 2, 2},
                          {10000000, 2, 23, 4, 15}};
    for (const Case &c : cases) {
        EnsembleSettings s;
        initEnsembleSettings(&s);
        s.toModifyBC = c.bc;
        s.numIMF = c.K;
        s.ensembleSize = c.E;
        s.numThreads = c.threads;
        const long long N = c.n, K = c.K, E = c.E, p = 8, r = 48, t = 8;
        long long T = c.threads < c.E ? c.threads : c.E;
        if (T > VELSIFT_MAX_THREADS) T = VELSIFT_MAX_THREADS;
        const long long S = 2 * T + 2 < E ? 2 * T + 2 : E;
        long long C = N / 16384 < 1 ? 1 : N / 16384;
        if (C > 4 * T) C = 4 * T;
        const long long W = workerWorkspaceBytes(N, c.bc);
        const long long A = K >= 3 ? (3 * T < E ? 3 * T : E) : 0;
        const long long B = 5 * (S + 1) + 4 * S + 5 * C + 2 * A + t * T;
        SCOPED_TRACE(testing::Message() << "N " << N << " K " << K << " E " << E << " T " << T);
        const long long P = N >= (1 << 20) ? 3 : 9, q = 24;
        EXPECT_EQ(eemdBytes(&s, c.n), T * (W + 8 * N * (1 + P)) + r * T + p * T * (1 + 2 * P) + 4 * K + 4 * T +
                                          2 * q * T * P + t * T);
        long long ceemdan = 8 * S * N + T * (W + 24 * N) + 16 * N + r * T + p * (6 + S + K) + B;
        if (K >= 3) ceemdan += 8 * E * N + 8 * ((E + 63) / 64) + A * (8 * N + p);
        EXPECT_EQ(ceemdanBytes(&s, c.n), ceemdan);

        // A record adds each worker's runSift scratch and report, and for
        // CEEMDAN's energy ratio rule a double per member and a block.
        SiftSettings record;
        initSiftSettings(&record);
        record.toModifyBC = c.bc;
        record.numIMF = c.K;
        EnsembleSettings sifted = s;
        sifted.sift = &record;
        sifted.numIMF = 1;
        const long long perThread = siftBytes(&record, c.n) + 32 * (K - 1);
        // The Cauchy rule's members are one runSift call each: a pool of K.
        EXPECT_EQ(eemdBytes(&sifted, c.n), T * (W + 8 * N * (1 + K)) + r * T + p * T * (1 + 2 * K) + 4 * K +
                                               4 * T + 2 * q * T * K + t * T + T * perThread + p * T * K);
        // Its members redo a noise decomposition in K columns.
        const long long redo = K >= 3 ? 8 * K * N + T * (8 * K * N + p * K) + 8 * E + p : 0;
        EXPECT_EQ(ceemdanBytes(&sifted, c.n), ceemdan + T * perThread + redo);
    }
}
