// The member scheduler of column_run.h.
#include "ensemble/column_run.h"
#include "ensemble/gated_start.h"

namespace velsift {

double *ColumnSink::take()
{
    return run_->take(thread_);
}

void ColumnSink::release(double *buffer)
{
    run_->release(thread_, buffer);
}

void ColumnSink::put(int k, double *buffer, int last)
{
    run_->put(thread_, member_, k, buffer, last);
}

// Each worker parks at most its pool's buffers, and as many +0.0 columns
// again before it waits for an entry.
int ColumnRun::parkedCapacity(int threads, int poolSize)
{
    return 2 * threads * poolSize;
}

ColumnRun::ColumnRun(ColumnJob &job, int members, int threads, int columns, int n, int poolSize,
                     double *const *pools, double **out, Progress &progress)
    : job_(job), members_(members), threads_(threads), columns_(columns), n_(n),
      poolSize_(poolSize), pools_(pools), out_(out), progress_(progress), next_((size_t)columns, 0),
      free_((size_t)threads * (size_t)poolSize), freeCount_((size_t)threads, 0),
      parked_((size_t)parkedCapacity(threads, poolSize))
{
    workers_.reserve((size_t)threads);
    // Worker 0's pool is made before the run; the others' by their workers.
    for (int j = 0; j < poolSize; ++j) {
        free_[(size_t)j] = pools[j];
    }
    freeCount_[0] = poolSize;
}

long long ColumnRun::bookkeepingBytes(int threads, int columns, int poolSize)
{
    return (long long)columns * (long long)sizeof(int) +
           (long long)threads * (long long)poolSize * (long long)sizeof(double *) +
           (long long)threads * (long long)sizeof(int) +
           (long long)parkedCapacity(threads, poolSize) * (long long)sizeof(Parked) +
           (long long)threads * (long long)sizeof(std::thread);
}

ColumnRun::~ColumnRun()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_ = true;
    }
    toWorkers_.notify_all();
    toIdle_.notify_all();
    for (std::thread &w : workers_) {
        w.join();
    }
}

bool ColumnRun::run()
{
    startWorkers();
    if (workers_.empty()) {
        loop(0, true);
        return !progress_.cancelled;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return progress_.await(lock, toCaller_, *this, stop_, toWorkers_);
}

// Under the lock: every member added.
bool ColumnRun::over() const
{
    return added_ == members_;
}

long long ColumnRun::done() const
{
    return added_;
}

void ColumnRun::startWorkers()
{
    startBehindGate(mutex_, workers_, threads_, [this](int t) { serve(t); });
}

void ColumnRun::serve(int t)
{
    {
        std::lock_guard<std::mutex> gate(mutex_);  // every worker started
    }
    if (t > 0) {
        if (!job_.prepare(t)) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        const size_t first = (size_t)t * (size_t)poolSize_;
        for (size_t j = 0; j < (size_t)poolSize_; ++j) {
            free_[first + j] = pools_[first + j];
        }
        freeCount_[(size_t)t] = poolSize_;
    }
    loop(t, false);
    // The workers end with the call, as the callback that reports its end
    // may see (and as CEEMDAN's stay for their next stage).
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        toIdle_.wait(lock);
    }
}

// Members claimed in order until none is left or the run stopped. alone:
// the calling thread with no worker started, which reports progress itself
// (outside the lock) between members.
void ColumnRun::loop(int t, bool alone)
{
    ColumnSink sink;
    sink.run_ = this;
    sink.thread_ = t;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_ || nextClaim_ >= members_) {
                return;
            }
            sink.member_ = nextClaim_++;
        }
        job_.work(t, sink.member_, sink);
        if (alone && progress_.due()) {
            int added;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                added = added_;
            }
            if (added < members_ && !progress_.report(added)) {
                std::unique_lock<std::mutex> lock(mutex_);
                stop_ = true;
            }
        }
    }
}

double *ColumnRun::take(int t)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (freeCount_[(size_t)t] == 0 && !stop_) {
        wait(lock);
    }
    if (stop_) {
        return nullptr;
    }
    return free_[(size_t)t * (size_t)poolSize_ + (size_t)--freeCount_[(size_t)t]];
}

void ColumnRun::release(int t, double *buffer)
{
    if (buffer == nullptr) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    giveBack(t, buffer);
    wake();
}

// Under the lock: the parked entry of column k of `member`, or -1.
int ColumnRun::findParked(int member, int k) const
{
    for (int p = 0; p < parkedCount_; ++p) {
        const Parked &e = parked_[(size_t)p];
        if (e.member == member && e.column == k) {
            return p;
        }
    }
    return -1;
}

// Under the lock: waits for a buffer, an entry or a column's turn.
void ColumnRun::wait(std::unique_lock<std::mutex> &lock)
{
    ++waiting_;
    toWorkers_.wait(lock);
    --waiting_;
}

// Under the lock, after a change a waiting worker may look for: the waits
// are rare, and waking none costs nothing.
void ColumnRun::wake()
{
    if (waiting_ > 0) {
        toWorkers_.notify_all();
    }
}

// Under the lock: a buffer back to its worker's pool.
void ColumnRun::giveBack(int owner, double *buffer)
{
    if (buffer != nullptr) {
        free_[(size_t)owner * (size_t)poolSize_ + (size_t)freeCount_[(size_t)owner]++] = buffer;
    }
}

// Under the lock: column k's turn passes to `member`.
void ColumnRun::advance(int k, int member)
{
    const int before = next_[(size_t)k];
    next_[(size_t)k] = member;
    if (before == added_) {
        int lowest = members_;
        for (int j = 0; j < columns_; ++j) {
            if (next_[(size_t)j] < lowest) {
                lowest = next_[(size_t)j];
            }
        }
        if (lowest > added_) {
            added_ = lowest;
            if (added_ == members_) {
                toCaller_.notify_one();
            }
        }
    }
}

// sum k += column k of members first .. first + count - 1 (NULL: +0.0),
// in that order, block by block: a block of the sum stays in the first-level
// cache while the members are added to it, so the sum is read and written
// once for them all. The last member's pass takes the mean too.
void ColumnRun::add(int first, int count, int k, const double *const *columns)
{
    double *o = out_[k];
    const bool last = first + count == members_;
    const double members = (double)members_;
    for (int b = 0; b < n_; b += kSumBlock) {
        const int e = n_ - b < kSumBlock ? n_ : b + kSumBlock;
        for (int m = 0; m < count; ++m) {
            addInOrder(o, columns[m], first + m, b, e);
        }
        if (last) {
            for (int i = b; i < e; ++i) {
                o[i] = o[i] / members;
            }
        }
    }
}

void ColumnRun::put(int t, int member, int k, double *buffer, int last)
{
    putOne(t, member, k, buffer);
    for (int column = k + 1; column <= last; ++column) {
        putOne(t, member, column, nullptr);
    }
}

// Column k of `member` from worker t: added now if its turn has come, else
// parked, or, with every entry in use, once one of the two happens. Having
// added it, the worker adds the parked columns k of the members after it
// while their turn follows.
void ColumnRun::putOne(int t, int member, int k, double *v)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_) {
            giveBack(t, v);
            wake();
            return;
        }
        if (next_[(size_t)k] == member) {
            break;
        }
        if (parkedCount_ < (int)parked_.size()) {
            parked_[(size_t)parkedCount_++] = Parked{member, k, v, t};
            return;
        }
        wait(lock);
    }
    // This column and those of the members after it that are parked, up to
    // kBatch at once, then those parked meanwhile.
    int first = member;
    double *batch[kBatch];
    int owners[kBatch];
    batch[0] = v;
    owners[0] = t;
    int count = 1;
    for (;;) {
        for (int p; count < kBatch && (p = findParked(first + count, k)) >= 0; ++count) {
            batch[count] = parked_[(size_t)p].buffer;
            owners[count] = parked_[(size_t)p].owner;
            parked_[(size_t)p] = parked_[(size_t)--parkedCount_];
        }
        lock.unlock();
        add(first, count, k, batch);
        lock.lock();
        for (int m = 0; m < count; ++m) {
            giveBack(owners[m], batch[m]);
        }
        first += count;
        const int p = findParked(first, k);
        if (p < 0) {
            advance(k, first);
            // Workers may wait for a buffer, an entry or this column's turn.
            wake();
            return;
        }
        batch[0] = parked_[(size_t)p].buffer;
        owners[0] = parked_[(size_t)p].owner;
        parked_[(size_t)p] = parked_[(size_t)--parkedCount_];
        count = 1;
    }
}

}  // namespace velsift
