// CEEMDAN: stage k's residue r_k is the mean over members of the local
// means M(r_{k-1} + beta_k E_k(w_i)), E_k(w) the k-th IMF of w's whole
// decomposition; IMF k is r_{k-1} - r_k.
//
// Stage k needs E_k(w_i), column k - 1 of the whole decomposition D(w_i, K),
// for every member. Keeping D(w_i, K) would take E K N doubles; instead each
// member keeps the running residue of its noise, and stage k decomposes it
// into one IMF and the next residue with a call of two columns. That gives
// the column of the whole decomposition, except where the first pass of the
// IMF has an envelope of fewer than two knots: the whole decomposition then
// reuses the envelope left by the IMF before, where the short call, as any
// runEmd call's first IMF, has 0.0 throughout. That case is told from the
// running residue's extrema (firstPassReusesEnvelope), and then
// D(w_i, k + 1) is redone from w_i (regenerated or supplied) instead: mode
// by mode in the worker's own buffers, each kernel call going on from the
// envelopes of the one before, as runEmd's passes do; a member under a
// record with a stop rule or a decomposition-level rule in one runSift call
// of k + 1 columns, in buffers made when first needed.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <velsift/velsift.h>
#include "core/core_internal.h"
#include "core/passes/passes.h"
#include "core/sift/stop_measures.h"
#include "ensemble/buffers.h"
#include "ensemble/call.h"
#include "ensemble/decomposition.h"
#include "ensemble/deviation.h"
#include "ensemble/member_run.h"

namespace velsift {
namespace {

// Whether the first pass of a decomposition of r draws an envelope through
// fewer than two knots, the case where it takes the envelope its array
// holds. The knots are r's strict interior extrema and the end knots:
// extrapolation puts two on each envelope, so never; the mirror puts two on
// each when both kinds have an interior extremum, else none (so with no
// extremum of a kind, that envelope has one knot, the reserved first);
// without end knots, an envelope of fewer than two extrema.
bool firstPassReusesEnvelope(int bc, const double *r, int n)
{
    if (bc == VELSIFT_BC_EXTRAPOLATE) {
        return false;
    }
    const int enough = bc == VELSIFT_BC_MIRROR ? 1 : 2;
    int maxima = 0;
    int minima = 0;
    for (int k = 1; k + 1 < n && (maxima < enough || minima < enough); ++k) {
        maxima += r[k] > r[k - 1] && r[k] > r[k + 1];
        minima += r[k] < r[k - 1] && r[k] < r[k + 1];
    }
    return maxima < enough || minima < enough;
}

// Whether a decomposition of r with the call's settings stops before the
// first pass of its first IMF: one pass of a two-column call tells.
// With a record, its extrema rule tells too, and its energy ratio rule
// from stage 2 on (stage 1's r is x). 1 when it stops, 0 when it does not,
// -1 when memory ran out.
int stopsAtOnce(const Call &c, ThreadBuffers &b, const double *r, double signalEnergy)
{
    if (endsByEnergyRatio(c, signalEnergy, r)) {
        return 1;
    }
    memcpy(b.input, r, (size_t)c.n * sizeof(double));
    double *cols[2] = {b.first, b.second};
    return stopsBeforeFirstImf(c, b.input, cols, b.ws);
}

struct CeemdanStage : MemberJob {
    const Call *c;
    int stage;              // k, from 1: the run's number
    const double *rPrev;    // r_{k-1}; the signal for k = 1
    double scale;           // k = 1: strength * std(x); k >= 2: beta
    ThreadBuffers *threads;
    double *residues;       // member i's running noise residue at i N; NULL when K = 2
    std::atomic<uint64_t> *exhausted;  // bit i: member i's noise decomposition stopped; NULL when K = 2
    double **slots;
    std::atomic<bool> overflowed{false};  // a member's std(E_1(w_i)) is not finite
    double *sharedRedo;     // K columns for a thread that cannot make its own
    double **sharedRedoColumns;
    std::mutex *sharedRedoMutex;
    double *noiseEnergies;  // S(w_i), with the energy ratio rule and K >= 3; else NULL
    SiftModeReport *reports;  // with a record: K - 1 entries per worker
    std::atomic<bool> outOfMemory{false};  // a member's runSift ran out of scratch
    double **aheadModes;    // E_{k+1}(w_i) of members i < aheadMembers, made ahead
    int aheadMembers;
    // The stages one after another, by the worker that ends each (next and
    // keep, on that worker's buffers): r_k is summed into rCur, rSpare holds
    // r_{k-1} (a spare at stage 1, where r_0 is x).
    double **out;
    double *rCur;
    double *rSpare;
    int stagesDone = 0;
    double signalEnergy;
    int status = VELSIFT_STATUS_OK;  // an error that ended the stages

    // Stage k's settings, rPrev being r_{k-1}; false when it does not run:
    // a noise scale beyond the double range is an error unless a
    // decomposition of r_{k-1} would stop at once anyway (checked on b).
    bool beginStage(int k, ThreadBuffers &b)
    {
        stage = k;
        scale = noiseScale(c->strength, rPrev, c->n);
        if (std::isfinite(scale)) {
            return true;
        }
        const int stops = k > 1 ? stopsAtOnce(*c, b, rPrev, signalEnergy) : 0;
        status = stops < 0 ? VELSIFT_STATUS_OUT_OF_MEMORY
                           : stops == 0 ? VELSIFT_STATUS_NOT_FINITE : VELSIFT_STATUS_OK;
        return false;
    }

    // Stage k's mean r_k and IMF k, then stage k + 1's settings.
    bool next(int t, long long run) override
    {
        const int k = (int)run;
        if (outOfMemory.load()) {
            status = VELSIFT_STATUS_OUT_OF_MEMORY;
            return false;
        }
        const int n = c->n;
        const double members = (double)c->members;
        double *d = out[k - 1];
        for (int i = 0; i < n; ++i) {
            rCur[i] = rCur[i] / members;
            d[i] = rPrev[i] - rCur[i];
        }
        rPrev = rCur;
        double *spare = rSpare;
        rSpare = rCur;
        rCur = spare;
        stagesDone = k;
        return k + 1 <= c->columns - 1 && beginStage(k + 1, threads[t]);
    }

    // Whether stage k runs at all is checked while its members already do:
    // it seldom does not, and then the run is given up.
    bool keep(int t, long long) override
    {
        const int stops = stopsAtOnce(*c, threads[t], rPrev, signalEnergy);
        if (stops < 0) {
            status = VELSIFT_STATUS_OUT_OF_MEMORY;
        }
        return stops == 0;
    }

    SiftModeReport *modes(int t) const
    {
        return reports == NULL ? NULL : reports + (size_t)t * (size_t)(c->columns - 1);
    }

    // decompose() on worker t's buffers; a failure ends the call as out of
    // memory, and counts as a stop before the first IMF meanwhile.
    int decomposeOn(int t, int columns, int autoIMF, double *y, double **cols)
    {
        int written = 0;
        if (decompose(*c, columns, autoIMF, y, cols, threads[t].ws, modes(t), &written) != 1) {
            outOfMemory.store(true, std::memory_order_relaxed);
            memcpy(cols[0], y, (size_t)c->n * sizeof(double));
            return 1;
        }
        return written;
    }

    bool prepare(int t) override { return makeThreadBuffers(threads[t], c->n, c->bc, 2); }

    double *residue(int i) const { return residues + (size_t)i * (size_t)c->n; }

    // Only stages from 2 on read the marks, and they exist for K >= 3.
    bool isExhausted(int i) const
    {
        return exhausted != nullptr &&
               (exhausted[i / 64].load(std::memory_order_relaxed) >> (i % 64) & 1) != 0;
    }

    void markExhausted(int i)
    {
        if (exhausted != nullptr) {
            exhausted[i / 64].fetch_or((uint64_t)1 << (i % 64), std::memory_order_relaxed);
        }
    }

    // E_k(w_i) into e, for stage k; from stage 2 on, member i's stage k - 1
    // is added.
    void noiseMode(int t, int i, int stage, double *e)
    {
        ThreadBuffers &b = threads[t];
        const int n = c->n;
        const size_t bytes = (size_t)n * sizeof(double);
        if (isExhausted(i)) {
            memset(e, 0, bytes);
            return;
        }
        // Stage 1 decomposes w_i itself; from stage 2 on, a short call whose
        // first pass reuses an envelope is redone.
        bool reuses = false;
        if (stage == 1) {
            memberNoise(*c, i, b.input);
            if (noiseEnergies != nullptr) {
                noiseEnergies[i] = sumOfSquares(b.input, n);
            }
        } else {
            // The energy ratio compares with w_i, which the short call does not see.
            if (noiseEnergies != nullptr && endsByEnergyRatio(*c, noiseEnergies[i], residue(i))) {
                markExhausted(i);
                memset(e, 0, bytes);
                return;
            }
            reuses = firstPassReusesEnvelope(c->bc, residue(i), n);
            memcpy(b.input, residue(i), bytes);
        }
        double *cols[2] = {e, b.second};
        const int written = decomposeOn(t, 2, c->autoIMF, b.input, cols);
        // A stop before the first pass reads no envelope; it is the whole
        // decomposition's stop too, and cheaper told by the short call.
        if (written < 2) {
            markExhausted(i);
            memset(e, 0, bytes);
            return;
        }
        if (reuses) {
            redo(t, i, stage, e);
            return;
        }
        if (residues != nullptr) {
            memcpy(residue(i), b.second, bytes);
        }
    }

    // D(w_i, k + 1) from w_i, for stage k: its column k - 1 into e, column
    // k (the residue after it) into the member's residue.
    void redo(int t, int i, int stage, double *e)
    {
        if (modeByMode(*c)) {
            redoByModes(t, i, stage, e);
        } else {
            redoWhole(t, i, stage, e);
        }
    }

    // Modes 0 .. k - 1 of w_i, each a kernel call of two columns on what is
    // left (b.input), the last one's residue straight into the member's.
    void redoByModes(int t, int i, int stage, double *e)
    {
        ThreadBuffers &b = threads[t];
        memberNoise(*c, i, b.input);
        const bool mayStopEarly = !(c->bc == VELSIFT_BC_EXTRAPOLATE && c->autoIMF == 0);
        for (int k = 0; k < stage; ++k) {
            double *cols[2] = {e, k + 1 == stage ? residue(i) : b.second};
            const SiftCall call = {c->bc, c->spline, 2, c->passes, mayStopEarly,
                                   earlyStopThreshold(c->bc), c->n, b.input, cols, b.ws, k > 0};
            if (siftColumns(call) < 2) {
                markExhausted(i);
                memset(e, 0, (size_t)c->n * sizeof(double));
                return;
            }
        }
    }

    void redoWhole(int t, int i, int stage, double *e)
    {
        ThreadBuffers &b = threads[t];
        const int n = c->n;
        const size_t bytes = (size_t)n * sizeof(double);
        std::unique_lock<std::mutex> lock;
        if (b.redo == nullptr) {
            b.redo = allocDoubles((size_t)c->columns * (size_t)n);
            b.redoColumns = (double **)malloc((size_t)c->columns * sizeof(double *));
        }
        double *base = b.redo;
        double **pc = b.redoColumns;
        if (base == nullptr || pc == nullptr) {
            lock = std::unique_lock<std::mutex>(*sharedRedoMutex);
            base = sharedRedo;
            pc = sharedRedoColumns;
        }
        for (int k = 0; k <= stage; ++k) {
            pc[k] = base + (size_t)k * (size_t)n;
        }
        memberNoise(*c, i, b.input);
        const int written = decomposeOn(t, stage + 1, c->autoIMF, b.input, pc);
        if (written < stage + 1) {
            markExhausted(i);
            memset(e, 0, bytes);
            return;
        }
        memcpy(e, pc[stage - 1], bytes);
        memcpy(residue(i), pc[stage], bytes);
    }

    void work(int t, int i, int slot, bool prepared) override
    {
        ThreadBuffers &b = threads[t];
        const int n = c->n;
        const double *e = prepared ? aheadModes[i] : b.first;
        if (!prepared) {
            noiseMode(t, i, stage, b.first);
        }
        double beta = scale;
        if (stage == 1) {
            const double sd = standardDeviation(e, n);
            // A noise mode beyond the double range would otherwise get beta 0.
            if (!std::isfinite(sd)) {
                overflowed.store(true, std::memory_order_relaxed);
            }
            beta = (sd == 0.0 || scale == 0.0) ? 0.0 : scale / sd;
        }
        double *y = b.input;
        for (int k = 0; k < n; ++k) {
            y[k] = rPrev[k] + beta * e[k];
        }
        // M(y): the last written column of two, with autoIMF 0.
        double *cols[2] = {b.first, slots[slot]};
        const int written = decomposeOn(t, 2, 0, y, cols);
        if (written < 2) {
            memcpy(slots[slot], b.first, (size_t)n * sizeof(double));
        }
    }

    // The next stage's noise modes, from stage 2 on (stage 1 makes w_i).
    int aheadCount(long long run) const override
    {
        return run >= 2 && run <= c->columns - 1 ? aheadMembers : 0;
    }

    void ahead(int t, int i, long long run) override
    {
        noiseMode(t, i, (int)run, aheadModes[i]);
    }

    void accumulate(int first, int count, const int *memberSlots, int begin, int end) override
    {
        for (int b = begin; b < end; b += kSumBlock) {
            const int e = end - b < kSumBlock ? end : b + kSumBlock;
            for (int m = 0; m < count; ++m) {
                addInOrder(rCur, slots[memberSlots[m]], first + m, b, e);
            }
        }
    }
};

// The blocks CEEMDAN's Resources hold: the residues, the ring, the noise
// modes made ahead, r_{k-1}, r_k and the shared redo buffer; and the noise
// energies, for the energy ratio rule.
const int kCeemdanBlocks = 6;

bool keepsNoiseEnergies(const Call &c)
{
    return c.ratio > 0.0 && c.columns >= 3;
}

int ceemdanBlocks(const Call &c)
{
    return kCeemdanBlocks + (keepsNoiseEnergies(c) ? 1 : 0);
}


size_t exhaustedWords(int members)
{
    return ((size_t)members + 63) / 64;
}

// The members whose next noise mode may be made ahead: three a worker,
// about what fills a stage's wait for its last members (with two, the
// workers still waited a twentieth of a call at 1e4 on 15 threads).
int aheadMembers(const Call &c, int threads)
{
    const long long ahead = c.columns >= 3 ? 3LL * threads : 0;
    return ahead < c.members ? (int)ahead : c.members;
}

RunShape ceemdanRunShape(const EnsembleSettings *s, const Call &c)
{
    RunShape h;
    h.threads = threadCount(s, c.members);
    h.slots = slotCount(h.threads, c.members);
    const long long residues = c.columns >= 3 ? c.members : 0;
    h.fits = sizeFits(residues + h.slots + aheadMembers(c, h.threads) + 3LL * h.threads + c.columns + 2,
                      c.n);
    return h;
}

// stopsAtOnce on x before anything of the call is made: 1 when it stops,
// 0 when it does not, -1 when memory ran out.
int signalStopsAtOnce(const Call &c, const double *x)
{
    const size_t n = (size_t)c.n;
    std::vector<double> scratch(3 * n);
    memcpy(scratch.data(), x, n * sizeof(double));
    double *cols[2] = {scratch.data() + n, scratch.data() + 2 * n};
    return stopsBeforeFirstImf(c, scratch.data(), cols, nullptr);
}

}  // namespace

// With every worker's redo buffers made (each is made when first needed).
long long ceemdanPeakBytes(const EnsembleSettings *s, const Call &c)
{
    const int K = c.columns;
    if (K == 1) {
        return 0;
    }
    const RunShape h = ceemdanRunShape(s, c);
    if (!h.fits) {
        return -1;
    }
    const long long n = c.n;
    const int ahead = aheadMembers(c, h.threads);
    long long bytes = resourceBytes(h.threads, ceemdanBlocks(c)) + doublesBytes((long long)h.slots * n) +
                      (long long)h.slots * (long long)sizeof(double *) +
                      (long long)h.threads * threadBufferBytes(c.n, c.bc, 2) + 2 * doublesBytes(n) +
                      (long long)K * (long long)sizeof(double *) +
                      MemberRun::bookkeepingBytes(h.threads, h.slots, ahead, c.n) +
                      workerSiftBytes(c) * h.threads;
    if (keepsNoiseEnergies(c)) {
        bytes += doublesBytes(c.members);
    }
    if (K >= 3) {
        bytes += doublesBytes((long long)c.members * n) +
                 (long long)exhaustedWords(c.members) * (long long)sizeof(uint64_t) +
                 doublesBytes((long long)ahead * n) + (long long)ahead * (long long)sizeof(double *);
    }
    if (K >= 3 && !modeByMode(c)) {
        const long long redo = doublesBytes((long long)K * n) + (long long)K * (long long)sizeof(double *);
        bytes += doublesBytes((long long)K * n) + (long long)h.threads * redo;
    }
    // The first check, on buffers of its own, is over before the rest is made.
    const long long check = threadBufferBytes(c.n, c.bc, 2) +
                            firstCheckScratchBytes(c);
    return bytes > check ? bytes : check;
}

int ceemdan(const Call &c, const EnsembleSettings *s, const double *x, double **out)
{
    const int n = c.n;
    const size_t bytes = (size_t)n * sizeof(double);
    const int K = c.columns;
    if (K == 1) {
        memcpy(out[0], x, bytes);
        Progress(c.progress, c.progressContext, 0).finish();
        return VELSIFT_STATUS_OK;
    }
    const RunShape h = ceemdanRunShape(s, c);
    const int threads = h.threads;
    const int slots = h.slots;
    const int ahead = aheadMembers(c, threads);
    const bool keepResidues = K >= 3;
    if (!h.fits) {
        return -1;
    }
    // Nothing of the ensemble is made when no stage can run.
    const int stops = signalStopsAtOnce(c, x);
    if (stops < 0) {
        return VELSIFT_STATUS_OUT_OF_MEMORY;
    }
    if (stops == 1) {
        for (int k = 0; k < K - 1; ++k) {
            memset(out[k], 0, bytes);
        }
        memcpy(out[K - 1], x, bytes);
        Progress(c.progress, c.progressContext, (long long)c.members * (long long)(K - 1)).finish();
        return VELSIFT_STATUS_OK;
    }
    // The big blocks first: a call that cannot fit fails at once.
    Resources r;
    r.blocks.reserve((size_t)ceemdanBlocks(c));
    double *residueBlock = keepResidues ? r.largeBlock((size_t)c.members * (size_t)n) : nullptr;
    double *slotBlock = r.largeBlock((size_t)slots * (size_t)n);
    double *aheadBlock = keepResidues ? r.largeBlock((size_t)ahead * (size_t)n) : nullptr;
    if ((keepResidues && (residueBlock == nullptr || aheadBlock == nullptr)) || slotBlock == nullptr) {
        return -1;
    }
    std::unique_ptr<std::atomic<uint64_t>[]> exhausted;
    if (keepResidues) {
        exhausted.reset(new std::atomic<uint64_t>[exhaustedWords(c.members)]());
    }
    std::vector<double *> slotBuffers((size_t)slots);
    for (size_t i = 0; i < slotBuffers.size(); ++i) {
        slotBuffers[i] = slotBlock + i * (size_t)n;
    }
    std::vector<double *> aheadModes((size_t)ahead);
    for (size_t i = 0; i < aheadModes.size(); ++i) {
        aheadModes[i] = aheadBlock + i * (size_t)n;
    }
    if (!r.makeThreads(threads, n, c.bc, 2)) {
        return -1;
    }
    double *bufA = r.block((size_t)n);
    double *bufB = r.block((size_t)n);
    // Runs of runSift's members redo in K columns, the others in a worker's buffers.
    const bool redoBuffers = keepResidues && !modeByMode(c);
    double *sharedRedo = redoBuffers ? r.block((size_t)K * (size_t)n) : nullptr;
    if (bufA == nullptr || bufB == nullptr || (redoBuffers && sharedRedo == nullptr)) {
        return -1;
    }
    std::vector<double *> sharedRedoColumns((size_t)K);
    std::mutex sharedRedoMutex;
    double *noiseEnergies = keepsNoiseEnergies(c) ? r.block((size_t)c.members) : nullptr;
    if (keepsNoiseEnergies(c) && noiseEnergies == nullptr) {
        return -1;
    }
    std::vector<SiftModeReport> reports(c.sifted ? (size_t)threads * (size_t)(K - 1) : 0);

    CeemdanStage job;
    job.c = &c;
    job.threads = r.threads.data();
    job.residues = residueBlock;
    job.exhausted = exhausted.get();
    job.slots = slotBuffers.data();
    job.sharedRedo = sharedRedo;
    job.sharedRedoColumns = sharedRedoColumns.data();
    job.sharedRedoMutex = &sharedRedoMutex;
    job.noiseEnergies = noiseEnergies;
    job.reports = reports.data();
    job.aheadModes = aheadModes.data();
    job.aheadMembers = ahead;

    job.out = out;
    job.rPrev = x;
    job.rCur = bufA;
    job.rSpare = bufB;
    job.signalEnergy = c.ratio > 0.0 ? sumOfSquares(x, n) : 0.0;
    if (!job.beginStage(1, r.threads[0])) {
        return job.status;
    }
    Progress progress(c.progress, c.progressContext, (long long)c.members * (long long)(K - 1));
    MemberRun run(job, c.members, threads, slots, ahead, n, progress);
    if (!run.run()) {
        return VELSIFT_STATUS_CANCELLED;
    }
    if (job.status != VELSIFT_STATUS_OK) {
        return job.status;
    }
    const int modes = job.stagesDone;
    const double *rPrev = job.rPrev;
    for (int k = modes; k < K - 1; ++k) {
        memset(out[k], 0, bytes);
    }
    memcpy(out[K - 1], rPrev, bytes);
    if (job.overflowed.load() || !columnsFinite(out, K, n)) {
        return VELSIFT_STATUS_NOT_FINITE;
    }
    progress.finish();
    return VELSIFT_STATUS_OK;
}

}  // namespace velsift
