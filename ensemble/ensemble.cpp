// EEMD and CEEMDAN on runEmd, with worker threads inside each call.
//
// Reproducibility for any thread count: a member's result depends only on
// its index, and the sums over members are taken in member order, whatever
// order the workers finish in (MemberRun, below). The workers put results in
// a ring of S = min(E, T + max(2, ceil(T / 4))) slots (T workers), so the
// memory held grows with T, not with E. Workers never call user code: the
// calling thread waits, waking only to report progress every 50 ms (waking
// it per member would cost a short member a fifth of its time) and at the end.
//
// Every decomposition here must give the bits a fresh runEmd call would.
// A workspace is reused across members, and runEmd reads the upper and lower
// arrays it finds where an envelope has fewer than two knots, so they are set
// to +0.0 (a fresh workspace's contents) before each call.
//
// Peak memory, in doubles, with T threads (at most E), K columns, N samples
// and W = workspaceBytes(N, ...) / 8, about 11 N, for one workspace:
//   EEMD:    S K N (the ring) + T (N + W); the output columns hold the sums.
//   CEEMDAN: E N (each member's running noise residue, for K >= 3)
//            + S N (the ring) + T (3N + W) + (K + 2) N (r_{k-1}, r_k and
//            one spare redo buffer), plus K N per thread that has to redo a
//            noise decomposition (below), made when first needed; a bit
//            per member marks the members whose noise ran out of extrema.
// eemdBytes and ceemdanBytes add the bookkeeping to the byte (the *PeakBytes
// functions, beside the code that allocates).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "deviation.h"
#include "noise.h"
#include "velsift.h"
#include "velsift_ensemble.h"

namespace velsift {
namespace {

typedef std::mutex Mutex;
typedef std::condition_variable CondVar;
typedef std::thread Thread;

// The ring: a slot for each worker's member in flight, and a quarter more
// (at least 2) so that a worker that finishes before the members ahead of it
// can go on with another; never more than E.
int slotCount(int threads, int members)
{
    const int spare = (threads + 3) / 4 < 2 ? 2 : (threads + 3) / 4;
    const long long slots = (long long)threads + spare;
    return slots < members ? (int)slots : members;
}

double *allocDoubles(size_t count)
{
    return (double *)malloc((count > 0 ? count : 1) * sizeof(double));
}

// strength * std(y); exactly 0 for a strength of 0, whatever std(y) is.
double noiseScale(double strength, const double *y, int n)
{
    return strength == 0.0 ? 0.0 : strength * standardDeviation(y, n);
}

// Whether every sample of the K columns is finite: a finite input whose
// members or sums overflowed ends in VELSIFT_STATUS_NOT_FINITE, never 1.
bool columnsFinite(double *const *out, int columns, int n)
{
    bool finite = true;
    for (int k = 0; k < columns; ++k) {
        for (int i = 0; i < n; ++i) {
            finite &= std::isfinite(out[k][i]);
        }
    }
    return finite;
}

// Only the whole 2 MiB pages inside the block are advised, and only in a
// block of several; failure changes nothing.
void adviseHugePages(void *p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t huge = (uintptr_t)2 << 20;
    if (p == nullptr || bytes < 2 * huge) {
        return;
    }
    const uintptr_t from = ((uintptr_t)p + huge - 1) & ~(huge - 1);
    const uintptr_t to = ((uintptr_t)p + bytes) & ~(huge - 1);
    if (to > from) {
        (void)madvise((void *)from, to - from, MADV_HUGEPAGE);
    }
#else
    (void)p;
    (void)bytes;
#endif
}

// What a worker thread owns for the whole call.
struct ThreadBuffers {
    EmdWorkspace *ws = nullptr;
    double *input = nullptr;   // runEmd's signal
    double *first = nullptr;   // a first column
    double *second = nullptr;  // a second column
    double *redo = nullptr;    // CEEMDAN: K columns, made when first needed
    double **redoColumns = nullptr;
};

struct Call {
    int bc;
    int spline;
    int columns;  // K
    int passes;
    int autoIMF;
    int n;
    int members;  // E
    double strength;
    uint64_t seed;
    const double *noise;
    int pairs;
    EnsembleProgress progress;
    void *progressContext;
};

// Member i's noise vector w_i into dst; with x, x + a * w_i instead, in the
// same pass.
void memberNoise(const Call &c, int i, double *dst, const double *x = nullptr, double a = 0.0)
{
    const size_t n = (size_t)c.n;
    if (c.noise != nullptr) {
        const double *w = c.noise + (size_t)i * n;
        if (x == nullptr) {
            memcpy(dst, w, n * sizeof(double));
        } else {
            for (size_t k = 0; k < n; ++k) {
                dst[k] = x[k] + a * w[k];
            }
        }
    } else if (c.pairs && (i & 1)) {
        memberNoiseInto(c.seed, (long long)i - 1, c.n, true, x, a, dst);
    } else {
        memberNoiseInto(c.seed, i, c.n, false, x, a, dst);
    }
}

// A fresh workspace's envelopes (see the top of the file).
void clearEnvelopes(EmdWorkspace *ws, int n)
{
    memset(ws->upper, 0, (size_t)n * sizeof(double));
    memset(ws->lower, 0, (size_t)n * sizeof(double));
}

// One run of members. prepare() makes a worker's buffers on that worker
// (false: it could not, and the worker leaves its share to the others);
// work() computes member i into a slot; accumulate() adds the results of
// members first .. first + count - 1 (in slots[0 .. count - 1]), in that
// order, to the sums over samples [begin, end).
struct MemberJob {
    virtual bool prepare(int thread) = 0;
    virtual void work(int thread, int member, int slot) = 0;
    virtual void accumulate(int first, int count, const int *slots, int begin, int end) = 0;
    virtual ~MemberJob() {}
};

// The progress callback, called on the calling thread at most every kPeriod
// while members are added, and once at the end.
struct Progress {
    typedef std::chrono::steady_clock Clock;
    static constexpr std::chrono::milliseconds kPeriod{50};

    EnsembleProgress callback;
    void *context;
    long long total;
    long long base = 0;  // done before the current run (CEEMDAN's earlier stages)
    bool cancelled = false;
    Clock::time_point next = Clock::now() + kPeriod;

    Progress(EnsembleProgress f, void *c, long long t) : callback(f), context(c), total(t) {}

    bool due() const { return callback != nullptr && Clock::now() >= next; }

    // base + added members done; false once the callback asked to stop.
    bool report(long long added)
    {
        next = Clock::now() + kPeriod;
        if (callback != nullptr && callback(context, base + added, total) != 0) {
            cancelled = true;
        }
        return !cancelled;
    }

    // The run to the end; the answer is not asked for anything.
    void finish()
    {
        if (callback != nullptr) {
            (void)callback(context, total, total);
        }
    }
};

// sum = (member == 0 ? +0.0 : sum) + v over [begin, end); v NULL is +0.0.
void addInOrder(double *sum, const double *v, int member, int begin, int end)
{
    if (member == 0) {
        if (v != nullptr) {
            for (int k = begin; k < end; ++k) {
                sum[k] = 0.0 + v[k];
            }
        } else {
            for (int k = begin; k < end; ++k) {
                sum[k] = 0.0;
            }
        }
    } else if (v != nullptr) {
        for (int k = begin; k < end; ++k) {
            sum[k] = sum[k] + v[k];
        }
    } else {
        for (int k = begin; k < end; ++k) {
            sum[k] = sum[k] + 0.0;
        }
    }
}

// Samples a sum is taken over while it stays in the first-level cache: the
// members of a batch are added to one such block of a sum after another, so
// the sum is read and written once per batch, not once per member (on all
// cores the memory traffic of the adding, not the adding, is what costs).
const int kSumBlock = 512;

// Runs members 0..E-1 of `job` on up to `threads` workers, each member
// into a free slot of the ring. The sums are split into chunks of samples,
// each adding the members in member order; different chunks may be adding
// different members at once, so the adding is spread over the workers and
// pipelined instead of being one thread's serial task; a chunk takes all the
// computed members it is ready for (up to kBatch) at once. A worker first adds
// what a chunk is ready for (the member it has just computed first, while
// its result is in that worker's cache), else takes the next member once a
// slot is free. Freed slots are taken last in, first out, so that a run
// with few members in flight keeps writing memory that is still cached.
// The calling thread only reports progress, every kPeriod, and may stop the
// run: the workers then take no more members.
// The workers are started by the first run and serve every later one of
// the same call (CEEMDAN's stages), so a stage costs no thread start-up.
// A thread that cannot be started, or cannot make its buffers, leaves its
// share to the others; with no worker started the calling thread does all
// the work itself (worker 0's buffers are made before the run).
class MemberRun {
public:
    // Allocates the bookkeeping (may throw std::bad_alloc, before anything
    // is written); run() allocates nothing but the threads.
    MemberRun(MemberJob &job, int members, int threads, int slots, int n, Progress &progress)
        : job_(job), members_(members), slots_(slots), n_(n), chunks_(chunkCount(n, threads)),
          threads_(threads), progress_(progress), memberSlot_((size_t)slots + 1),
          memberDone_((size_t)slots + 1), freeSlots_((size_t)slots), chunkNext_((size_t)chunks_),
          chunkBusy_((size_t)chunks_)
    {
        workers_.reserve((size_t)threads);
    }
    // The bytes the constructor allocates (the workers' records aside).
    static long long bookkeepingBytes(int threads, int slots, int n)
    {
        const long long chunks = chunkCount(n, threads);
        return ((long long)slots + 1) * (long long)(sizeof(int) + sizeof(unsigned char)) +
               (long long)slots * (long long)sizeof(int) +
               chunks * (long long)(sizeof(int) + sizeof(unsigned char)) +
               (long long)threads * (long long)sizeof(Thread);
    }

    MemberRun(const MemberRun &) = delete;
    MemberRun &operator=(const MemberRun &) = delete;

    // The workers, started by the first run, serve every run of the call.
    ~MemberRun()
    {
        {
            std::unique_lock<Mutex> lock(mutex_);
            quit_ = true;
        }
        toWorkers_.notify_all();
        for (Thread &w : workers_) {
            w.join();
        }
    }

    // Returns false when the progress callback asked to stop; the members in
    // flight may still be running (the destructor waits for them).
    bool run()
    {
        std::vector<Thread> &workers = workers_;
        {
            // The previous run is over: every member added, no worker busy.
            std::unique_lock<Mutex> lock(mutex_);
            nextClaim_ = 0;
            added_ = 0;
            std::fill(memberDone_.begin(), memberDone_.end(), 0);
            // Slot 0 on top: a run on one thread uses it alone.
            for (int k = 0; k < slots_; ++k) {
                freeSlots_[(size_t)k] = slots_ - 1 - k;
            }
            freeCount_ = slots_;
            std::fill(chunkNext_.begin(), chunkNext_.end(), 0);
            std::fill(chunkBusy_.begin(), chunkBusy_.end(), 0);
            ++generation_;
        }
        toWorkers_.notify_all();
        if (!started_) {
            started_ = true;
            for (int t = 0; t < threads_; ++t) {
                try {
                    workers.emplace_back(&MemberRun::serve, this, t);
                } catch (const std::system_error &) {
                    break;
                } catch (const std::bad_alloc &) {
                    break;
                }
            }
        }
        if (workers.empty()) {
            loop(0, true);
            return !stop_;
        }
        std::unique_lock<Mutex> lock(mutex_);
        while (added_ < members_) {
            if (progress_.callback == nullptr) {
                toCaller_.wait(lock);
                continue;
            }
            toCaller_.wait_until(lock, progress_.next);
            if (added_ < members_ && progress_.due()) {
                const int added = added_;
                lock.unlock();
                const bool goOn = progress_.report(added);
                lock.lock();
                if (!goOn) {
                    stop_ = true;
                    toWorkers_.notify_all();
                    return false;
                }
            }
        }
        return true;
    }

private:
    static const int kBatch = 8;

    // Chunks of at least 512 samples, a few per worker.
    static int chunkCount(int n, int threads)
    {
        long long c = n / 512;
        if (c > 4LL * threads) {
            c = 4LL * threads;
        }
        return c < 1 ? 1 : (int)c;
    }

    // The bookkeeping entry of member i.
    size_t entry(int i) const
    {
        return (size_t)i % ((size_t)slots_ + 1);
    }

    // Under the lock: a chunk whose next member is computed, one waiting
    // for `mine` if there is such a chunk, or -1.
    int readyChunk(int mine) const
    {
        int any = -1;
        for (int c = 0; c < chunks_; ++c) {
            const int i = chunkNext_[(size_t)c];
            if (!chunkBusy_[(size_t)c] && i < members_ && memberDone_[entry(i)]) {
                if (i == mine) {
                    return c;
                }
                if (any < 0) {
                    any = c;
                }
            }
        }
        return any;
    }

    // A worker: each run it has not taken part in yet, until the end.
    void serve(int t)
    {
        if (t > 0 && !job_.prepare(t)) {
            return;
        }
        std::unique_lock<Mutex> lock(mutex_);
        long long seen = 0;
        for (;;) {
            if (quit_) {
                return;
            }
            if (generation_ != seen) {
                seen = generation_;
                lock.unlock();
                loop(t, false);
                lock.lock();
                continue;
            }
            toWorkers_.wait(lock);
        }
    }

    // One run: returns when every member is added, or the run stopped.
    // alone: the calling thread with no worker started, which reports
    // progress itself (outside the lock) and never waits.
    void loop(int t, bool alone)
    {
        std::unique_lock<Mutex> lock(mutex_);
        int mine = -1;  // the member this worker computed last
        for (;;) {
            if (stop_) {
                return;
            }
            const int c = readyChunk(mine);
            if (c >= 0) {
                const int i = chunkNext_[(size_t)c];
                int count = 1;
                while (count < kBatch && i + count < members_ && memberDone_[entry(i + count)]) {
                    ++count;
                }
                // These members' slots stay theirs until this chunk has them.
                int slots[kBatch];
                for (int k = 0; k < count; ++k) {
                    slots[k] = memberSlot_[entry(i + k)];
                }
                chunkBusy_[(size_t)c] = 1;
                lock.unlock();
                const int begin = (int)((long long)n_ * c / chunks_);
                const int end = (int)((long long)n_ * (c + 1) / chunks_);
                job_.accumulate(i, count, slots, begin, end);
                lock.lock();
                chunkBusy_[(size_t)c] = 0;
                chunkNext_[(size_t)c] = i + count;
                if (i + count < members_ && memberDone_[entry(i + count)]) {
                    toWorkers_.notify_one();  // the chunk is ready for the next member
                }
                addedToChunk();
                if (alone && added_ < members_ && progress_.due()) {
                    const int added = added_;
                    lock.unlock();
                    const bool goOn = progress_.report(added);
                    lock.lock();
                    stop_ = !goOn;
                }
                continue;
            }
            if (nextClaim_ < members_ && freeCount_ > 0) {
                const int i = nextClaim_++;
                const int slot = freeSlots_[(size_t)--freeCount_];
                memberSlot_[entry(i)] = slot;
                lock.unlock();
                job_.work(t, i, slot);
                lock.lock();
                memberDone_[entry(i)] = 1;
                mine = i;
                // Waiting workers only have something new to do when this
                // member is the next one of some chunk.
                if (i == added_ || readyChunk(-1) >= 0) {
                    toWorkers_.notify_all();
                }
                continue;
            }
            if (added_ == members_ || alone) {
                return;
            }
            toWorkers_.wait(lock);
        }
    }

    // Under the lock, after a chunk added a member: a member in every chunk
    // frees its slot and counts as done.
    void addedToChunk()
    {
        int lowest = members_;
        for (int c = 0; c < chunks_; ++c) {
            if (chunkNext_[(size_t)c] < lowest) {
                lowest = chunkNext_[(size_t)c];
            }
        }
        if (lowest > added_) {
            for (int i = added_; i < lowest; ++i) {
                freeSlots_[(size_t)freeCount_++] = memberSlot_[entry(i)];
                memberDone_[entry(i)] = 0;  // the entry now belongs to member i + slots_ + 1
            }
            added_ = lowest;
            toWorkers_.notify_all();
            // The calling thread reports progress on its own clock.
            if (added_ == members_) {
                toCaller_.notify_one();
            }
        }
    }

    MemberJob &job_;
    const int members_;
    const int slots_;
    const int n_;
    const int chunks_;
    const int threads_;
    Progress &progress_;
    Mutex mutex_;
    CondVar toWorkers_;
    CondVar toCaller_;
    long long generation_ = 0;  // runs begun
    bool started_ = false;
    bool quit_ = false;
    bool stop_ = false;  // the progress callback asked to stop
    int nextClaim_ = 0;
    int added_ = 0;  // members added to every chunk
    // The members from added_ to nextClaim_ (at most slots_ + 1 of them: a
    // member not yet added holds a slot), at entry(i): their slots and
    // whether they are computed. So the bookkeeping does not grow with E.
    std::vector<int> memberSlot_;
    std::vector<unsigned char> memberDone_;
    std::vector<int> freeSlots_;  // a stack of freeCount_ slots
    int freeCount_ = 0;
    std::vector<int> chunkNext_;
    std::vector<unsigned char> chunkBusy_;
    std::vector<Thread> workers_;
};

bool makeThreadBuffers(ThreadBuffers &b, int n, int bc, int columns);

// Everything a call allocates, released on every path.
struct Resources {
    std::vector<ThreadBuffers> threads;
    std::vector<double *> blocks;

    ~Resources()
    {
        for (ThreadBuffers &b : threads) {
            freeWorkspace(b.ws);
            free(b.input);
            free(b.first);
            free(b.second);
            free(b.redo);
            free(b.redoColumns);
        }
        for (double *p : blocks) {
            free(p);
        }
    }

    double *block(size_t count)
    {
        double *p = allocDoubles(count);
        if (p != nullptr) {
            blocks.push_back(p);  // reserved beforehand: does not throw
        }
        return p;
    }

    // One block for many columns, in huge pages where the system leaves
    // that to the program (Linux's transparent huge pages in "madvise"
    // mode): a call's ring is fresh memory, touched first by the workers,
    // and would otherwise take a page fault (and on return an unmapping
    // the other cores hear of) for every 4 KiB.
    double *largeBlock(size_t count)
    {
        double *p = block(count);
        adviseHugePages(p, count * sizeof(double));
        return p;
    }

    // Room for T workers' buffers, and worker 0's made; the others make
    // their own (makeThreadBuffers), on their threads, at the same time.
    bool makeThreads(int count, int n, int bc, int columns)
    {
        threads.resize((size_t)count);
        return makeThreadBuffers(threads[0], n, bc, columns);
    }
};

// A worker's workspace and buffers (`columns` of N beside the input), those
// it does not have yet.
bool makeThreadBuffers(ThreadBuffers &b, int n, int bc, int columns)
{
    if (b.ws == nullptr && createWorkspace(&b.ws, n, bc != VELSIFT_BC_NONE) != 1) {
        b.ws = nullptr;
        return false;
    }
    if (b.input == nullptr && (b.input = allocDoubles((size_t)n)) == nullptr) {
        return false;
    }
    if (columns >= 1 && b.first == nullptr && (b.first = allocDoubles((size_t)n)) == nullptr) {
        return false;
    }
    if (columns >= 2 && b.second == nullptr && (b.second = allocDoubles((size_t)n)) == nullptr) {
        return false;
    }
    return true;
}

// The checks of both calls. Returns 1 to run, 0 to refuse.
// The checks of the settings and the length alone.
bool settingsServe(const EnsembleSettings *s, int n)
{
    if (s == nullptr || n < 0) {
        return false;
    }
    if (s->toModifyBC < VELSIFT_BC_NONE || s->toModifyBC > VELSIFT_BC_MIRROR ||
        s->typeSpline < VELSIFT_SPLINE_CLAMPED || s->typeSpline > VELSIFT_SPLINE_NATURAL ||
        s->numIMF < 1 || s->numIteration < 1 || n > maxSignalLength(s->toModifyBC)) {
        return false;
    }
    if (s->ensembleSize < 1 || !(s->noiseStrength >= 0.0) || !std::isfinite(s->noiseStrength)) {
        return false;
    }
    if (s->pairs != 0 && ((s->ensembleSize & 1) != 0 || s->noise != nullptr)) {
        return false;
    }
    return true;
}

int checkCall(int32_t callGuard, const EnsembleSettings *s, int n, const double *signal,
              double **imfColumns)
{
    if (callGuard != VELSIFT_CALL_GUARD || !settingsServe(s, n)) {
        return 0;
    }
    if (n == 0) {
        return 1;
    }
    if (signal == nullptr || imfColumns == nullptr) {
        return 0;
    }
    for (int k = 0; k < s->numIMF; ++k) {
        if (imfColumns[k] == nullptr) {
            return 0;
        }
    }
    // One NaN would make std(x), and with it every member, NaN.
    for (int k = 0; k < n; ++k) {
        if (!std::isfinite(signal[k])) {
            return 0;
        }
    }
    if (s->noise != nullptr) {
        const size_t count = (size_t)s->ensembleSize * (size_t)n;
        for (size_t k = 0; k < count; ++k) {
            if (!std::isfinite(s->noise[k])) {
                return 0;
            }
        }
    }
    return 1;
}

Call makeCall(const EnsembleSettings *s, int n)
{
    Call c;
    c.bc = s->toModifyBC;
    c.spline = s->typeSpline;
    c.columns = s->numIMF;
    c.passes = s->numIteration;
    c.autoIMF = s->autoIMF;
    c.n = n;
    c.members = s->ensembleSize;
    c.strength = s->noiseStrength;
    c.seed = s->seed;
    c.noise = s->noise;
    c.pairs = s->pairs;
    c.progress = s->progress;
    c.progressContext = s->progressContext;
    return c;
}

int threadCount(const EnsembleSettings *s, int work)
{
    long long t = s->numThreads;
    if (t <= 0) {
        t = (long long)std::thread::hardware_concurrency();
    }
    if (t < 1) {
        t = 1;
    }
    if (t > VELSIFT_MAX_THREADS) {
        t = VELSIFT_MAX_THREADS;
    }
    if (t > work) {
        t = work;
    }
    return (int)t;
}

// Whether E x N doubles (and a little more) can be addressed at all.
bool sizeFits(long long count, long long n)
{
    return (unsigned long long)count * (unsigned long long)n <
           (unsigned long long)(std::numeric_limits<size_t>::max() / sizeof(double) / 4);
}

// The sizes of what the methods allocate, for eemdBytes and ceemdanBytes:
// each term is a block (or a vector's storage) the code below makes.

long long doublesBytes(long long count)
{
    return (count > 0 ? count : 1) * (long long)sizeof(double);
}

// makeThreadBuffers(b, n, bc, columns), with the workspace.
long long threadBufferBytes(int n, int bc, int columns)
{
    return workspaceBytes(n, bc != VELSIFT_BC_NONE) + (1 + (long long)columns) * doublesBytes(n);
}

// Resources with `threads` workers and room for `blocks` blocks.
long long resourceBytes(int threads, int blocks)
{
    return (long long)threads * (long long)sizeof(ThreadBuffers) +
           (long long)blocks * (long long)sizeof(double *);
}

struct Shape {
    int threads;
    int slots;
    bool fits;  // the blocks can be addressed
};

// ---------------------------------------------------------------- EEMD

Shape eemdShape(const EnsembleSettings *s, const Call &c)
{
    Shape h;
    h.threads = threadCount(s, c.members);
    h.slots = slotCount(h.threads, c.members);
    h.fits = sizeFits((long long)h.slots * c.columns + 2LL * h.threads, c.n);
    return h;
}

long long eemdPeakBytes(const EnsembleSettings *s, const Call &c)
{
    const Shape h = eemdShape(s, c);
    if (!h.fits) {
        return -1;
    }
    const long long ringColumns = (long long)h.slots * c.columns;
    return resourceBytes(h.threads, 1) + ringColumns * (long long)sizeof(double *) +
           (long long)h.slots * (long long)sizeof(int) +
           (long long)h.threads * threadBufferBytes(c.n, c.bc, 0) +
           doublesBytes(ringColumns * c.n) + MemberRun::bookkeepingBytes(h.threads, h.slots, c.n);
}

struct EemdJob : MemberJob {
    const Call *c;
    const double *x;
    double amplitude;
    ThreadBuffers *threads;
    double **slotColumns;  // slots x K pointers
    int *slotWritten;
    double **out;

    bool prepare(int t) override { return makeThreadBuffers(threads[t], c->n, c->bc, 0); }

    void work(int t, int member, int slot) override
    {
        ThreadBuffers &b = threads[t];
        const int n = c->n;
        double *y = b.input;
        // The noisy signal is built straight into runEmd's input.
        memberNoise(*c, member, y, x, amplitude);
        clearEnvelopes(b.ws, n);
        int written = 0;
        runEmd(VELSIFT_CALL_GUARD, c->bc, c->spline, c->columns, c->passes, c->autoIMF, n, y,
               &written, slotColumns + (size_t)slot * (size_t)c->columns, b.ws);
        slotWritten[slot] = written;
    }

    // Column k of the normalized columns: the residue in column K - 1,
    // +0.0 (NULL) between it and the last IMF.
    const double *normalized(int slot, int k) const
    {
        const int w = slotWritten[slot];
        double **cols = slotColumns + (size_t)slot * (size_t)c->columns;
        if (k < w - 1) {
            return cols[k];
        }
        return k == c->columns - 1 ? cols[w - 1] : nullptr;
    }

    // With the last member the sum is whole: the mean is taken in the same
    // pass, on the worker, rather than in one more pass on the caller.
    void accumulate(int first, int count, const int *slots, int begin, int end) override
    {
        const bool last = first + count == c->members;
        const double members = (double)c->members;
        for (int k = 0; k < c->columns; ++k) {
            double *o = out[k];
            for (int b = begin; b < end; b += kSumBlock) {
                const int e = end - b < kSumBlock ? end : b + kSumBlock;
                for (int m = 0; m < count; ++m) {
                    addInOrder(o, normalized(slots[m], k), first + m, b, e);
                }
                if (last) {
                    for (int i = b; i < e; ++i) {
                        o[i] = o[i] / members;
                    }
                }
            }
        }
    }
};

int eemd(const Call &c, const EnsembleSettings *s, const double *x, double **out)
{
    const Shape h = eemdShape(s, c);
    const int threads = h.threads;
    const int slots = h.slots;
    if (!h.fits) {
        return -1;
    }
    Resources r;
    std::vector<double *> slotColumns;
    std::vector<int> slotWritten;
    r.blocks.reserve(1);
    slotColumns.resize((size_t)slots * (size_t)c.columns);
    slotWritten.assign((size_t)slots, 0);
    if (!r.makeThreads(threads, c.n, c.bc, 0)) {
        return -1;
    }
    double *ring = r.largeBlock((size_t)slots * (size_t)c.columns * (size_t)c.n);
    if (ring == nullptr) {
        return -1;
    }
    for (size_t k = 0; k < slotColumns.size(); ++k) {
        slotColumns[k] = ring + k * (size_t)c.n;
    }
    EemdJob job;
    job.c = &c;
    job.x = x;
    job.amplitude = noiseScale(c.strength, x, c.n);
    if (!std::isfinite(job.amplitude)) {
        return VELSIFT_STATUS_NOT_FINITE;
    }
    job.threads = r.threads.data();
    job.slotColumns = slotColumns.data();
    job.slotWritten = slotWritten.data();
    job.out = out;
    Progress progress(c.progress, c.progressContext, c.members);
    MemberRun run(job, c.members, threads, slots, c.n, progress);
    if (!run.run()) {
        return VELSIFT_STATUS_CANCELLED;
    }
    if (!columnsFinite(out, c.columns, c.n)) {
        return VELSIFT_STATUS_NOT_FINITE;
    }
    progress.finish();
    return VELSIFT_STATUS_OK;
}

// ------------------------------------------------------------- CEEMDAN
//
// Stage k needs E_k(w_i), column k - 1 of the whole decomposition D(w_i, K),
// for every member. Keeping D(w_i, K) would take E K N doubles; instead each
// member keeps the running residue of its noise, and stage k decomposes it
// into one IMF and the next residue with a call of two columns. That gives
// the column of the whole decomposition, except where the first pass of the
// IMF has an envelope of fewer than two knots: the whole decomposition then
// reuses the envelope left by the IMF before, which the short call does not
// have. To see that case, the short call runs with NaN in those arrays: a
// NaN in its IMF means they were read, and then D(w_i, k + 1) is redone
// from w_i (regenerated or supplied) with fresh arrays.

bool hasNaN(const double *v, int n)
{
    bool any = false;
    for (int k = 0; k < n; ++k) {
        any |= (v[k] != v[k]);
    }
    return any;
}

struct CeemdanStage : MemberJob {
    const Call *c;
    int stage;              // k, from 1
    const double *rPrev;    // r_{k-1}; the signal for k = 1
    double scale;           // k = 1: strength * std(x); k >= 2: beta
    ThreadBuffers *threads;
    double *residues;       // member i's running noise residue at i N; NULL when K = 2
    std::atomic<uint64_t> *exhausted;  // bit i: member i's noise decomposition stopped; NULL when K = 2
    double **slots;
    double *sum;
    std::atomic<bool> overflowed{false};  // a member's std(E_1(w_i)) is not finite
    double *sharedRedo;     // K columns for a thread that cannot make its own
    double **sharedRedoColumns;
    Mutex *sharedRedoMutex;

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

    // E_k(w_i) into b.first.
    void noiseMode(ThreadBuffers &b, int i)
    {
        const int n = c->n;
        const size_t bytes = (size_t)n * sizeof(double);
        double *e = b.first;
        if (isExhausted(i)) {
            memset(e, 0, bytes);
            return;
        }
        if (stage == 1) {
            memberNoise(*c, i, b.input);
            clearEnvelopes(b.ws, n);
        } else {
            memcpy(b.input, residue(i), bytes);
            const double nan = std::numeric_limits<double>::quiet_NaN();
            for (int k = 0; k < n; ++k) {
                b.ws->upper[k] = nan;
                b.ws->lower[k] = nan;
            }
        }
        double *cols[2] = {e, b.second};
        int written = 0;
        runEmd(VELSIFT_CALL_GUARD, c->bc, c->spline, 2, c->passes, c->autoIMF, n, b.input,
               &written, cols, b.ws);
        if (written < 2) {
            markExhausted(i);
            memset(e, 0, bytes);
            return;
        }
        if (stage >= 2 && hasNaN(e, n)) {
            redo(b, i);
            return;
        }
        if (residues != nullptr) {
            memcpy(residue(i), b.second, bytes);
        }
    }

    // D(w_i, k + 1) from w_i: its column k - 1 into b.first, column k (the
    // residue after it) into the member's residue.
    void redo(ThreadBuffers &b, int i)
    {
        const int n = c->n;
        const size_t bytes = (size_t)n * sizeof(double);
        std::unique_lock<Mutex> lock;
        if (b.redo == nullptr) {
            b.redo = allocDoubles((size_t)c->columns * (size_t)n);
            b.redoColumns = (double **)malloc((size_t)c->columns * sizeof(double *));
        }
        double *base = b.redo;
        double **pc = b.redoColumns;
        if (base == nullptr || pc == nullptr) {
            lock = std::unique_lock<Mutex>(*sharedRedoMutex);
            base = sharedRedo;
            pc = sharedRedoColumns;
        }
        for (int k = 0; k <= stage; ++k) {
            pc[k] = base + (size_t)k * (size_t)n;
        }
        memberNoise(*c, i, b.input);
        clearEnvelopes(b.ws, n);
        int written = 0;
        runEmd(VELSIFT_CALL_GUARD, c->bc, c->spline, stage + 1, c->passes, c->autoIMF, n,
               b.input, &written, pc, b.ws);
        if (written < stage + 1) {
            markExhausted(i);
            memset(b.first, 0, bytes);
            return;
        }
        memcpy(b.first, pc[stage - 1], bytes);
        memcpy(residue(i), pc[stage], bytes);
    }

    void work(int t, int i, int slot) override
    {
        ThreadBuffers &b = threads[t];
        const int n = c->n;
        noiseMode(b, i);
        const double *e = b.first;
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
        clearEnvelopes(b.ws, n);
        double *cols[2] = {b.first, slots[slot]};
        int written = 0;
        runEmd(VELSIFT_CALL_GUARD, c->bc, c->spline, 2, c->passes, 0, n, y, &written, cols, b.ws);
        if (written < 2) {
            memcpy(slots[slot], b.first, (size_t)n * sizeof(double));
        }
    }

    void accumulate(int first, int count, const int *memberSlots, int begin, int end) override
    {
        for (int b = begin; b < end; b += kSumBlock) {
            const int e = end - b < kSumBlock ? end : b + kSumBlock;
            for (int m = 0; m < count; ++m) {
                addInOrder(sum, slots[memberSlots[m]], first + m, b, e);
            }
        }
    }
};

// The blocks CEEMDAN's Resources hold: the residues, the ring, r_{k-1},
// r_k and the shared redo buffer.
const int kCeemdanBlocks = 5;

size_t exhaustedWords(int members)
{
    return ((size_t)members + 63) / 64;
}

Shape ceemdanShape(const EnsembleSettings *s, const Call &c)
{
    Shape h;
    h.threads = threadCount(s, c.members);
    h.slots = slotCount(h.threads, c.members);
    const long long residues = c.columns >= 3 ? c.members : 0;
    h.fits = sizeFits(residues + h.slots + 3LL * h.threads + c.columns + 2, c.n);
    return h;
}

// With every worker's redo buffers made (each is made when first needed).
long long ceemdanPeakBytes(const EnsembleSettings *s, const Call &c)
{
    const int K = c.columns;
    if (K == 1) {
        return 0;
    }
    const Shape h = ceemdanShape(s, c);
    if (!h.fits) {
        return -1;
    }
    const long long n = c.n;
    long long bytes = resourceBytes(h.threads, kCeemdanBlocks) + doublesBytes((long long)h.slots * n) +
                      (long long)h.slots * (long long)sizeof(double *) +
                      (long long)h.threads * threadBufferBytes(c.n, c.bc, 2) + 2 * doublesBytes(n) +
                      (long long)K * (long long)sizeof(double *) +
                      MemberRun::bookkeepingBytes(h.threads, h.slots, c.n);
    if (K >= 3) {
        const long long redo = doublesBytes((long long)K * n) + (long long)K * (long long)sizeof(double *);
        bytes += doublesBytes((long long)c.members * n) +
                 (long long)exhaustedWords(c.members) * (long long)sizeof(uint64_t) +
                 doublesBytes((long long)K * n) + (long long)h.threads * redo;
    }
    // The first check, on buffers of its own, is over before the rest is made.
    const long long check = workspaceBytes(c.n, c.bc != VELSIFT_BC_NONE) + 3 * n * (long long)sizeof(double);
    return bytes > check ? bytes : check;
}

// Whether a decomposition of r with the call's settings stops before the
// first pass of its first IMF: one pass of a two-column call tells.
bool stopsAtOnce(const Call &c, ThreadBuffers &b, const double *r)
{
    memcpy(b.input, r, (size_t)c.n * sizeof(double));
    double *cols[2] = {b.first, b.second};
    int written = 0;
    runEmd(VELSIFT_CALL_GUARD, c.bc, c.spline, 2, 1, c.autoIMF, c.n, b.input, &written, cols, b.ws);
    return written < 2;
}

// stopsAtOnce on x before anything of the call is made: 1 when it stops,
// 0 when it does not, -1 when memory ran out.
int signalStopsAtOnce(const Call &c, const double *x)
{
    const size_t n = (size_t)c.n;
    std::vector<double> scratch(3 * n);
    memcpy(scratch.data(), x, n * sizeof(double));
    double *cols[2] = {scratch.data() + n, scratch.data() + 2 * n};
    int written = 0;
    const int status = runEmd(VELSIFT_CALL_GUARD, c.bc, c.spline, 2, 1, c.autoIMF, c.n,
                              scratch.data(), &written, cols, nullptr);
    return status == 1 ? (written < 2 ? 1 : 0) : -1;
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
    const Shape h = ceemdanShape(s, c);
    const int threads = h.threads;
    const int slots = h.slots;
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
    r.blocks.reserve(kCeemdanBlocks);
    double *residueBlock = keepResidues ? r.largeBlock((size_t)c.members * (size_t)n) : nullptr;
    double *slotBlock = r.largeBlock((size_t)slots * (size_t)n);
    if ((keepResidues && residueBlock == nullptr) || slotBlock == nullptr) {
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
    if (!r.makeThreads(threads, n, c.bc, 2)) {
        return -1;
    }
    double *bufA = r.block((size_t)n);
    double *bufB = r.block((size_t)n);
    double *sharedRedo = keepResidues ? r.block((size_t)K * (size_t)n) : nullptr;
    if (bufA == nullptr || bufB == nullptr || (keepResidues && sharedRedo == nullptr)) {
        return -1;
    }
    std::vector<double *> sharedRedoColumns((size_t)K);
    Mutex sharedRedoMutex;

    CeemdanStage job;
    job.c = &c;
    job.threads = r.threads.data();
    job.residues = residueBlock;
    job.exhausted = exhausted.get();
    job.slots = slotBuffers.data();
    job.sharedRedo = sharedRedo;
    job.sharedRedoColumns = sharedRedoColumns.data();
    job.sharedRedoMutex = &sharedRedoMutex;

    Progress progress(c.progress, c.progressContext, (long long)c.members * (long long)(K - 1));
    MemberRun run(job, c.members, threads, slots, n, progress);
    const double members = (double)c.members;
    const double *rPrev = x;
    double *rCur = bufA;
    double *rSpare = bufB;
    int modes = 0;
    for (int k = 1; k <= K - 1; ++k) {
        if (k > 1 && stopsAtOnce(c, r.threads[0], rPrev)) {
            break;
        }
        job.stage = k;
        job.rPrev = rPrev;
        job.scale = noiseScale(c.strength, rPrev, n);
        if (!std::isfinite(job.scale)) {
            return VELSIFT_STATUS_NOT_FINITE;
        }
        job.sum = rCur;
        progress.base = (long long)(k - 1) * c.members;
        if (!run.run()) {
            return VELSIFT_STATUS_CANCELLED;
        }
        double *d = out[k - 1];
        for (int i = 0; i < n; ++i) {
            rCur[i] = rCur[i] / members;
            d[i] = rPrev[i] - rCur[i];
        }
        rPrev = rCur;
        double *t = rSpare;
        rSpare = rCur;
        rCur = t;
        modes = k;
    }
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

// Runs one method behind the C API: refusals first, no exception out.
template <int (*Method)(const Call &, const EnsembleSettings *, const double *, double **)>
int runMethod(int32_t callGuard, const EnsembleSettings *s, int n, const double *signal,
              double **imfColumns)
{
    if (checkCall(callGuard, s, n, signal, imfColumns) != 1) {
        return 0;
    }
    if (n == 0) {
        return 1;
    }
    try {
        return Method(makeCall(s, n), s, signal, imfColumns);
    } catch (const std::bad_alloc &) {
        return -1;
    } catch (const std::system_error &) {
        return -1;
    }
}

template <long long (*Peak)(const EnsembleSettings *, const Call &)>
long long peakBytes(const EnsembleSettings *s, int n)
{
    if (!settingsServe(s, n)) {
        return -1;
    }
    return n == 0 ? 0 : Peak(s, makeCall(s, n));
}

}  // namespace
}  // namespace velsift

void initEnsembleSettings(EnsembleSettings *settings)
{
    if (settings == NULL) {
        return;
    }
    settings->toModifyBC = VELSIFT_BC_MIRROR;
    settings->typeSpline = VELSIFT_SPLINE_NOT_A_KNOT;
    settings->numIMF = 1;
    settings->numIteration = 10;
    settings->autoIMF = 0;
    settings->noiseStrength = 0.2;
    settings->ensembleSize = 100;
    settings->seed = 0;
    settings->noise = NULL;
    settings->pairs = 0;
    settings->numThreads = 0;
    settings->progress = NULL;
    settings->progressContext = NULL;
}

int runEemd(int32_t callGuard, const EnsembleSettings *settings, int signalLength,
            const double *signal, double **imfColumns)
{
    return velsift::runMethod<velsift::eemd>(callGuard, settings, signalLength, signal,
                                             imfColumns);
}

int runCeemdan(int32_t callGuard, const EnsembleSettings *settings, int signalLength,
               const double *signal, double **imfColumns)
{
    return velsift::runMethod<velsift::ceemdan>(callGuard, settings, signalLength, signal,
                                                imfColumns);
}

long long eemdBytes(const EnsembleSettings *settings, int signalLength)
{
    return velsift::peakBytes<velsift::eemdPeakBytes>(settings, signalLength);
}

long long ceemdanBytes(const EnsembleSettings *settings, int signalLength)
{
    return velsift::peakBytes<velsift::ceemdanPeakBytes>(settings, signalLength);
}
