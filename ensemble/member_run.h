// CEEMDAN's member scheduler: runs of members (its stages) one after
// another on worker threads, each run's results added up in member order
// (EEMD's is column_run.h).
//
// Reproducibility for any thread count: a member's result depends only on
// its index, and the sums over members are taken in member order, whatever
// order the workers finish in. The workers put results in a ring of
// S = min(E, 2T + 2) slots (T workers), so the memory held
// grows with T, not with E. Workers never call user code: the calling thread
// waits, waking only to report progress every 50 ms (waking it per member
// would cost a short member a fifth of its time) and at the end.
#ifndef VELSIFT_ENSEMBLE_MEMBER_RUN_H
#define VELSIFT_ENSEMBLE_MEMBER_RUN_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <velsift/velsift_ensemble.h>

namespace velsift {

// The ring's slot count S for `threads` workers and `members` members.
int slotCount(int threads, int members);

// One run of members. prepare() makes a worker's buffers on that worker
// (false: it could not, and the worker leaves its share to the others);
// work() computes member i into a slot, `prepared` when ahead() did its
// share beforehand; accumulate() adds the results of members first .. first
// + count - 1 (in slots[0 .. count - 1]), in that order, to the sums over
// samples [begin, end).
// The runs follow one another (runs counted from 1): the worker that adds
// a run's last member calls next(run), which ends the run and prepares the
// next, true to begin it at once, false when no run follows; that worker
// then calls keep(run + 1) while the workers already take the new run's
// members, and keep may give the run up (false: no run follows then).
// next and keep never run at the same time, nor with any member's work().
// A run's members 0 .. aheadCount(run) - 1 may have a share that does not
// depend on the run before: ahead(t, i, run) does member i's, once the run
// before has added member i, on a worker that has nothing else to do
// (CEEMDAN's next noise mode, while a stage waits for its last members).
// aheadCount is asked under the run's lock and reads nothing next changes;
// neither may ahead().
struct MemberJob {
    virtual bool prepare(int thread) = 0;
    virtual void work(int thread, int member, int slot, bool prepared) = 0;
    virtual void accumulate(int first, int count, const int *slots, int begin, int end) = 0;
    virtual bool next(int thread, long long run) = 0;
    virtual bool keep(int thread, long long run) = 0;
    virtual int aheadCount(long long run) const = 0;
    virtual void ahead(int thread, int member, long long run) = 0;
    virtual ~MemberJob() {}
};

// What the calling thread waits for, asked under the run's lock: whether
// the run is over, and the members done so far.
struct Awaited {
    virtual bool over() const = 0;
    virtual long long done() const = 0;

protected:
    ~Awaited() {}
};

// The progress callback, called on the calling thread at most every kPeriod
// while members are added, and once at the end.
struct Progress {
    typedef std::chrono::steady_clock Clock;
    static constexpr std::chrono::milliseconds kPeriod{50};

    EnsembleProgress callback;
    void *context;
    long long total;
    bool cancelled = false;
    Clock::time_point next = Clock::now() + kPeriod;

    Progress(EnsembleProgress f, void *c, long long t) : callback(f), context(c), total(t) {}

    bool due() const { return callback != nullptr && Clock::now() >= next; }

    // `done` members done; false once the callback asked to stop.
    bool report(long long done)
    {
        next = Clock::now() + kPeriod;
        if (callback != nullptr && callback(context, done, total) != 0) {
            cancelled = true;
        }
        return !cancelled;
    }

    // The calling thread's part of a run, `lock` held on the run's mutex:
    // waits on toCaller until run.over(), reporting run.done() every kPeriod
    // meanwhile. False, with `stop` set and toWorkers woken, once the
    // callback asked to stop.
    bool await(std::unique_lock<std::mutex> &lock, std::condition_variable &toCaller,
               const Awaited &run, bool &stop, std::condition_variable &toWorkers)
    {
        while (!run.over()) {
            if (callback == nullptr) {
                toCaller.wait(lock);
                continue;
            }
            toCaller.wait_until(lock, next);
            if (!run.over() && due()) {
                const long long now = run.done();
                lock.unlock();
                const bool goOn = report(now);
                lock.lock();
                if (!goOn) {
                    stop = true;
                    toWorkers.notify_all();
                    return false;
                }
            }
        }
        return true;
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
// Inline: the jobs' accumulate() calls it per member and block.
inline void addInOrder(double *sum, const double *v, int member, int begin, int end)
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
// The worker that adds a run's last member turns to the next run itself:
// waking the calling thread for it cost CEEMDAN at 1e4 on 15 threads a
// twentieth of its time, there being more threads than processors. The
// calling thread only reports progress, every kPeriod, and may stop the
// runs: the workers then take no more members.
// The workers are started by the first run and serve every later one of
// the same call, so a stage costs no thread start-up.
// A thread that cannot be started, or cannot make its buffers, leaves its
// share to the others; with no worker started the calling thread does all
// the work itself (worker 0's buffers are made before the run).
class MemberRun : private Awaited {
public:
    // Allocates the bookkeeping (may throw std::bad_alloc, before anything
    // is written); run() allocates nothing but the threads. `ahead`: the
    // most members aheadCount() gives.
    MemberRun(MemberJob &job, int members, int threads, int slots, int ahead, int n,
              Progress &progress);
    // The bytes the constructor allocates (the workers' records aside).
    static long long bookkeepingBytes(int threads, int slots, int ahead, int n);

    MemberRun(const MemberRun &) = delete;
    MemberRun &operator=(const MemberRun &) = delete;

    // The workers, started by the first run, serve every run of the call.
    ~MemberRun();

    // The runs from the first until next() or keep() says no run follows.
    // Returns false when the progress callback asked to stop; the members
    // in flight may still be running (the destructor waits for them).
    bool run();

private:
    static const int kBatch = 8;
    static const int kChunkSamples = 16384;

    static int chunkCount(int n, int threads);
    void startWorkers();
    size_t entry(int i) const;
    int readyChunk(int mine) const;
    void serve(int t);
    void loop(int t, bool alone);
    bool aheadRunning(int member) const;
    void doAhead(std::unique_lock<std::mutex> &lock, int t);
    void addedToChunk();
    void beginRun();
    void turn(std::unique_lock<std::mutex> &lock, int t);
    bool over() const override;
    long long done() const override;

    MemberJob &job_;
    const int members_;
    const int slots_;
    const int n_;
    const int chunks_;
    const int threads_;
    Progress &progress_;
    std::mutex mutex_;
    std::condition_variable toWorkers_;
    std::condition_variable toCaller_;
    long long generation_ = 0;  // runs begun
    bool quit_ = false;
    bool stop_ = false;     // the progress callback asked to stop
    bool over_ = false;     // no run follows
    bool ended_ = false;    // this run's last member is added; a worker turns to the next
    bool keeping_ = false;  // keep() is asked of this run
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
    // The shares done ahead: for this run's members (prepared_) and for the
    // next run's (aheadFor_), a state each; aheadNext_ of the next run's
    // aheadLimit_ are handed out.
    enum : unsigned char { kNotAhead, kAheadRunning, kAheadDone };
    std::vector<unsigned char> prepared_;
    std::vector<unsigned char> aheadFor_;
    int aheadNext_ = 0;
    int aheadLimit_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace velsift

#endif
