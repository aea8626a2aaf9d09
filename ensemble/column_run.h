// EEMD's member scheduler: members on worker threads, each member's columns
// added into the sums as the member hands them over, in member order.
//
// Reproducibility for any thread count: column k of member i is added to
// sum k only after column k of member i - 1 (a ticket per column says whose
// turn it is), so every sum is taken in member order whatever order the
// workers finish in. A column whose turn has not come is parked in the
// buffer it was computed in, and whoever adds the column of the member before
// adds it too, so no worker waits for another while it has buffers left.
// Each worker has a fixed pool of buffers; a worker whose buffers are all
// parked waits for one to be added (back-pressure), as it does when every
// entry of the fixed table of parked columns is in use, which bounds the
// memory by the pools, whatever E and K. The worker of the lowest member in flight
// never waits: every column before its own is added, so its columns go
// straight into the sums.
// Workers never call user code: the calling thread waits, waking only to
// report progress every 50 ms and at the end.
#ifndef VELSIFT_ENSEMBLE_COLUMN_RUN_H
#define VELSIFT_ENSEMBLE_COLUMN_RUN_H

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ensemble/member_run.h"

namespace velsift {

class ColumnRun;

// What a worker's member decomposition hands its columns to: buffers of the
// worker's pool, and the member's columns in column order.
class ColumnSink {
public:
    // A free buffer of N doubles from the worker's pool, waiting for one
    // when all are parked; NULL when the run stopped.
    double *take();
    // Back to the pool unused.
    void release(double *buffer);
    // Column k of the member: `buffer` (from take(), no longer the
    // worker's), or NULL for +0.0 columns k .. last.
    void put(int k, double *buffer, int last);

private:
    friend class ColumnRun;
    ColumnRun *run_ = nullptr;
    int thread_ = 0;
    int member_ = 0;
};

// One run of members. prepare() makes a worker's buffers on that worker
// (false: it could not, and the worker leaves its share to the others);
// work() decomposes member i, putting its K columns in order.
struct ColumnJob {
    virtual bool prepare(int thread) = 0;
    virtual void work(int thread, int member, ColumnSink &sink) = 0;
    virtual ~ColumnJob() {}
};

// Runs members 0 .. E-1 of `job` on up to `threads` workers, each with a
// pool of `poolSize` buffers of N doubles (`pools` holds them, thread t's at
// pools[t * poolSize .. ]); the sums are out[0 .. K-1], each the sum over
// members, then divided by E when the last member is added.
// A thread that cannot be started, or cannot make its buffers, leaves its
// share to the others; with no worker started the calling thread does all
// the work itself (worker 0's buffers are made before the run).
class ColumnRun : private Awaited {
public:
    // Allocates the bookkeeping (may throw std::bad_alloc, before anything
    // is written); run() allocates nothing but the threads.
    ColumnRun(ColumnJob &job, int members, int threads, int columns, int n, int poolSize,
              double *const *pools, double **out, Progress &progress);
    // The bytes the constructor allocates (the workers' records aside).
    static long long bookkeepingBytes(int threads, int columns, int poolSize);

    ColumnRun(const ColumnRun &) = delete;
    ColumnRun &operator=(const ColumnRun &) = delete;
    ~ColumnRun();

    // Returns false when the progress callback asked to stop.
    bool run();

private:
    friend class ColumnSink;

    static const int kBatch = 8;

    // A parked column of `member`; buffer NULL for a +0.0 column.
    struct Parked {
        int member;
        int column;
        double *buffer;
        int owner;  // the worker whose pool the buffer is of
    };

    static int parkedCapacity(int threads, int poolSize);
    void startWorkers();
    void serve(int t);
    void loop(int t, bool alone);
    double *take(int t);
    void release(int t, double *buffer);
    void put(int t, int member, int k, double *buffer, int last);
    void putOne(int t, int member, int k, double *buffer);
    void giveBack(int owner, double *buffer);
    void wait(std::unique_lock<std::mutex> &lock);
    bool over() const override;
    long long done() const override;
    void wake();
    void add(int first, int count, int k, const double *const *columns);
    int findParked(int member, int k) const;
    void advance(int k, int member);

    ColumnJob &job_;
    const int members_;
    const int threads_;
    const int columns_;
    const int n_;
    const int poolSize_;
    double *const *pools_;
    double **out_;
    Progress &progress_;
    std::mutex mutex_;
    std::condition_variable toWorkers_;  // workers waiting in take() or put()
    std::condition_variable toIdle_;     // workers done, until the call ends
    std::condition_variable toCaller_;
    int waiting_ = 0;
    bool stop_ = false;
    int nextClaim_ = 0;
    int added_ = 0;                     // members every column of which is added
    std::vector<int> next_;             // per column: the member whose turn it is
    std::vector<double *> free_;        // per worker a stack of poolSize_ entries
    std::vector<int> freeCount_;
    std::vector<Parked> parked_;        // parkedCount_ in use, of a fixed capacity
    int parkedCount_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace velsift

#endif
