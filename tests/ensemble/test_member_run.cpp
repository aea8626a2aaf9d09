// CEEMDAN's member scheduler with a job of its own: the runs follow one
// another on the workers, and a run given up is followed by none, even when
// its members end it after it was given up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ensemble/member_run.h"

namespace velsift {
namespace {

using Clock = std::chrono::steady_clock;

// Waits (a little at a time) until ready() or 10 s have gone by.
template <class Ready>
bool waitFor(Ready ready)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

// Member i of run r puts r * 100 + i into its slot; the sums are the
// members' values in member order, one list a run. The run given up is
// given up while its last member is being added: member 0 ends after the
// others, so that one batch adds them all, and that adding goes on until
// keep() has answered.
struct ListJob : MemberJob {
    int runs = 0;               // next() begins runs 2 .. runs
    long long giveUp = 0;       // keep() gives this run up
    std::vector<double> slots;
    std::mutex mutex;
    std::vector<std::vector<int>> added;  // per run, the members in the order added
    std::vector<long long> nexts;         // the runs next() was called for
    std::atomic<long long> current{1};
    std::atomic<int> worked{0};           // members of the run given up that are done
    std::atomic<bool> adding{false};      // its members are being added
    std::atomic<bool> answered{false};    // keep() answered for it
    std::atomic<bool> timedOut{false};

    bool prepare(int) override { return true; }

    void work(int, int member, int slot, bool) override
    {
        const long long run = current.load();
        if (run == giveUp) {
            const int others = (int)slots.size() - 1;
            if (member == 0 && !waitFor([&] { return worked.load() == others; })) timedOut = true;
            ++worked;
        }
        slots[(size_t)slot] = (double)(run * 100 + member);
    }

    void accumulate(int first, int count, const int *memberSlots, int, int) override
    {
        if ((long long)slots[(size_t)memberSlots[0]] / 100 == giveUp) {
            adding = true;
            if (!waitFor([this] { return answered.load(); })) timedOut = true;
            // Long enough for the scheduler to take the answer in first.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (int m = 0; m < count; ++m) {
            const long long value = (long long)slots[(size_t)memberSlots[m]];
            EXPECT_EQ(value % 100, first + m);
            added[(size_t)(value / 100)].push_back(first + m);
        }
    }

    bool next(int, long long run) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            nexts.push_back(run);
        }
        if (run >= runs) return false;
        current = run + 1;
        return true;
    }

    bool keep(int, long long run) override
    {
        if (run != giveUp) return true;
        if (!waitFor([this] { return adding.load(); })) timedOut = true;
        answered = true;
        return false;
    }

    int aheadCount(long long) const override { return 0; }
    void ahead(int, int, long long) override {}
};

TEST(MemberRun, RunsFollowInOrderAndAGivenUpRunHasNoSuccessor)
{
    struct Case { int members, threads, runs; long long giveUp; };
    // Three members with a slot each on four workers, so that all of a run's
    // members are in flight while the fourth asks keep(); and more members
    // than slots.
    const Case cases[] = {{3, 4, 5, 0}, {3, 4, 5, 3}, {40, 4, 6, 0}, {3, 4, 2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "E " << c.members << " T " << c.threads << " runs " << c.runs
                                        << " given up " << c.giveUp);
        ListJob job;
        job.runs = c.runs;
        job.giveUp = c.giveUp;
        const int slots = slotCount(c.threads, c.members);
        job.slots.assign((size_t)slots, 0.0);
        job.added.resize((size_t)c.runs + 1);
        Progress progress(nullptr, nullptr, (long long)c.members * c.runs);
        {
            MemberRun run(job, c.members, c.threads, slots, 0, 1, progress);
            ASSERT_TRUE(run.run());
        }
        ASSERT_FALSE(job.timedOut);
        const long long last = c.giveUp > 0 ? c.giveUp - 1 : c.runs;
        std::vector<long long> expected;
        for (long long r = 1; r <= last; ++r) expected.push_back(r);
        EXPECT_EQ(job.nexts, expected);
        for (long long r = 1; r <= last; ++r) {
            std::vector<int> order((size_t)c.members);
            for (int i = 0; i < c.members; ++i) order[(size_t)i] = i;
            EXPECT_EQ(job.added[(size_t)r], order) << "run " << r;
        }
    }
}

}  // namespace
}  // namespace velsift
