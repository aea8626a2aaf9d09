// The member scheduler of member_run.h.
#include "ensemble/member_run.h"
#include "ensemble/gated_start.h"

#include <algorithm>
#include <new>

namespace velsift {

// The ring: a slot for each worker's member in flight, and as many again
// plus 2, so that workers that finish before the members ahead of them go
// on with others (with a quarter more, a stage on all cores spent a tenth
// of its time waiting for a slot); never more than E.
int slotCount(int threads, int members)
{
    const long long slots = 2LL * threads + 2;
    return slots < members ? (int)slots : members;
}

MemberRun::MemberRun(MemberJob &job, int members, int threads, int slots, int ahead, int n,
                     Progress &progress)
    : job_(job), members_(members), slots_(slots), n_(n), chunks_(chunkCount(n, threads)),
      threads_(threads), progress_(progress), memberSlot_((size_t)slots + 1),
      memberDone_((size_t)slots + 1), freeSlots_((size_t)slots), chunkNext_((size_t)chunks_),
      chunkBusy_((size_t)chunks_), prepared_((size_t)ahead), aheadFor_((size_t)ahead)
{
    workers_.reserve((size_t)threads);
}

long long MemberRun::bookkeepingBytes(int threads, int slots, int ahead, int n)
{
    const long long chunks = chunkCount(n, threads);
    return ((long long)slots + 1) * (long long)(sizeof(int) + sizeof(unsigned char)) +
           (long long)slots * (long long)sizeof(int) +
           chunks * (long long)(sizeof(int) + sizeof(unsigned char)) +
           2LL * ahead * (long long)sizeof(unsigned char) +
           (long long)threads * (long long)sizeof(std::thread);
}

MemberRun::~MemberRun()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        quit_ = true;
    }
    toWorkers_.notify_all();
    for (std::thread &w : workers_) {
        w.join();
    }
}

// Under the lock: a run begins.
void MemberRun::beginRun()
{
    nextClaim_ = 0;
    added_ = 0;
    ended_ = false;
    std::fill(memberDone_.begin(), memberDone_.end(), 0);
    // Slot 0 on top: a run on one thread uses it alone.
    for (int k = 0; k < slots_; ++k) {
        freeSlots_[(size_t)k] = slots_ - 1 - k;
    }
    freeCount_ = slots_;
    std::fill(chunkNext_.begin(), chunkNext_.end(), 0);
    std::fill(chunkBusy_.begin(), chunkBusy_.end(), 0);
    // A share still running ahead marks this run's entry when done.
    prepared_.swap(aheadFor_);
    std::fill(aheadFor_.begin(), aheadFor_.end(), kNotAhead);
    ++generation_;
    aheadNext_ = 0;
    aheadLimit_ = job_.aheadCount(generation_ + 1);
    if (aheadLimit_ > (int)aheadFor_.size()) {
        aheadLimit_ = (int)aheadFor_.size();
    }
}

bool MemberRun::run()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        beginRun();
    }
    startWorkers();
    if (workers_.empty()) {
        loop(0, true);
        return !stop_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return progress_.await(lock, toCaller_, *this, stop_, toWorkers_);
}

bool MemberRun::over() const
{
    return over_;
}

// Under the lock: the members of every run so far added.
long long MemberRun::done() const
{
    return (generation_ - 1) * (long long)members_ + added_;
}

// Under the lock, released meanwhile, by the worker that added the run's
// last member (or that asked keep() of a run that ended meanwhile): the
// next run, or the end.
void MemberRun::turn(std::unique_lock<std::mutex> &lock, int t)
{
    for (;;) {
        const long long run = generation_;
        bool more = false;
        if (!stop_) {
            lock.unlock();
            more = job_.next(t, run);
            lock.lock();
        }
        if (more && !stop_) {
            beginRun();
            keeping_ = true;
            toWorkers_.notify_all();
            lock.unlock();
            more = job_.keep(t, run + 1);
            lock.lock();
            keeping_ = false;
        }
        if (!more || stop_) {
            over_ = true;
            toWorkers_.notify_all();
            toCaller_.notify_one();
            return;
        }
        // The run may have ended while keep() was asked: its turn is this
        // worker's.
        if (!ended_) {
            return;
        }
    }
}

// Chunks of at least kChunkSamples samples, a few per worker: every chunk
// a member is added to costs a turn of the lock, and adding to chunks of
// fewer samples spends more on the lock than the adding spreads.
int MemberRun::chunkCount(int n, int threads)
{
    long long c = n / kChunkSamples;
    if (c > 4LL * threads) {
        c = 4LL * threads;
    }
    return c < 1 ? 1 : (int)c;
}

// The bookkeeping entry of member i.
size_t MemberRun::entry(int i) const
{
    return (size_t)i % ((size_t)slots_ + 1);
}

// Under the lock: a chunk whose next member is computed, one waiting
// for `mine` if there is such a chunk, or -1.
int MemberRun::readyChunk(int mine) const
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

void MemberRun::startWorkers()
{
    startBehindGate(mutex_, workers_, threads_, [this](int t) { serve(t); });
}

// A worker: each run it has not taken part in yet, until the end.
void MemberRun::serve(int t)
{
    {
        std::lock_guard<std::mutex> gate(mutex_);  // every worker started
    }
    if (t > 0 && !job_.prepare(t)) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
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

// Returns when every member of the run is added, or the runs are over.
// alone: the calling thread with no worker started, which goes through
// every run, reports progress itself (outside the lock) and never waits.
void MemberRun::loop(int t, bool alone)
{
    std::unique_lock<std::mutex> lock(mutex_);
    int mine = -1;  // the member this worker computed last
    for (;;) {
        if (stop_ || quit_ || over_) {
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
            // Members of a run given up may still end it: no run follows.
            if (added_ == members_ && !ended_ && !over_) {
                ended_ = true;
                if (!keeping_) {
                    turn(lock, t);
                }
            }
            if (alone && !over_ && progress_.due()) {
                const long long now = done();
                lock.unlock();
                const bool goOn = progress_.report(now);
                lock.lock();
                stop_ = !goOn;
            }
            continue;
        }
        if (nextClaim_ < members_ && freeCount_ > 0 && !aheadRunning(nextClaim_)) {
            const int i = nextClaim_++;
            const bool prepared = i < (int)prepared_.size() && prepared_[(size_t)i] == kAheadDone;
            const int slot = freeSlots_[(size_t)--freeCount_];
            memberSlot_[entry(i)] = slot;
            lock.unlock();
            job_.work(t, i, slot, prepared);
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
        // Nothing of this run to do: the next run's share of a member this
        // one has added, if it has one.
        if (!alone && aheadNext_ < aheadLimit_ && aheadNext_ < added_) {
            doAhead(lock, t);
            continue;
        }
        if (added_ == members_ || alone) {
            return;
        }
        toWorkers_.wait(lock);
    }
}

// Under the lock: whether member i's share is still being done ahead (its
// claim waits for it, which the worker doing it ends soon).
bool MemberRun::aheadRunning(int member) const
{
    return member < (int)prepared_.size() && prepared_[(size_t)member] == kAheadRunning;
}

// Under the lock, released meanwhile: the next run's share of member
// aheadNext_. The next run may have begun when it is done.
void MemberRun::doAhead(std::unique_lock<std::mutex> &lock, int t)
{
    const int i = aheadNext_++;
    const long long run = generation_ + 1;
    aheadFor_[(size_t)i] = kAheadRunning;
    lock.unlock();
    job_.ahead(t, i, run);
    lock.lock();
    if (generation_ + 1 == run) {
        aheadFor_[(size_t)i] = kAheadDone;
    } else {
        prepared_[(size_t)i] = kAheadDone;
        toWorkers_.notify_all();  // its claim may be waiting
    }
}

// Under the lock, after a chunk added a member: a member in every chunk
// frees its slot and counts as done.
void MemberRun::addedToChunk()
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
    }
}

}  // namespace velsift
