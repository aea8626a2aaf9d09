// Many decompositions at once on several threads: the core keeps no global
// state, so every result must be the single-threaded one, bit for bit, with
// a NULL workspace as with each thread's own workspaces. Built in a
// ThreadSanitizer build as well, where any data race fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <velsift/velsift.h>
#include "tests/support/signals.h"

namespace {

struct Job {
    int toModifyBC;
    int typeSpline;
    int numIMF;
    int numIteration;
    int autoIMF;
    std::vector<double> signal;
};

struct Result {
    int status = -99;
    int written = -1;
    std::vector<double> bits;  // residue, then every column, as written
};

// A spread of lengths, end conditions, splines and counts, with signals that
// stop early, have plateaus or carry NaN, so that every path of the core runs.
std::vector<Job> makeJobs()
{
    std::vector<Job> jobs;
    const int lengths[] = {1, 2, 5, 37, 300, 1500};
    uint64_t seed = 1;
    for (int n : lengths) {
        for (int bc = 0; bc <= 2; ++bc) {
            for (int spline = 1; spline <= 3; ++spline) {
                Job j{bc, spline, 2 + (n + bc + spline) % 5, 3 + (bc * 3 + spline) % 8,
                      (n + spline) % 2, {}};
                switch ((bc + spline + n) % 4) {
                case 0: j.signal = twoTones(n); break;
                case 1: j.signal = whiteNoise(n, seed++); break;
                case 2: j.signal = steppedNoise(n, seed++); break;
                default:
                    j.signal = whiteNoise(n, seed++);
                    if (n > 4) j.signal[(size_t)n / 3] = std::numeric_limits<double>::quiet_NaN();
                    break;
                }
                jobs.push_back(std::move(j));
            }
        }
    }
    return jobs;
}

Result runJob(const Job &job, EmdWorkspace *workspace)
{
    const size_t n = job.signal.size();
    std::vector<double> residue = job.signal;
    std::vector<std::vector<double>> columns((size_t)job.numIMF, std::vector<double>(n, -1.0));
    std::vector<double *> pointers;
    for (auto &c : columns) pointers.push_back(c.data());
    Result r;
    r.status = runEmd(VELSIFT_CALL_GUARD, job.toModifyBC, job.typeSpline, job.numIMF,
                      job.numIteration, job.autoIMF, (int)n, residue.data(), &r.written,
                      pointers.data(), workspace);
    r.bits = residue;
    for (const auto &c : columns) r.bits.insert(r.bits.end(), c.begin(), c.end());
    return r;
}

bool sameResult(const Result &a, const Result &b)
{
    return a.status == b.status && a.written == b.written && a.bits.size() == b.bits.size() &&
           std::memcmp(a.bits.data(), b.bits.data(), a.bits.size() * sizeof(double)) == 0;
}

// One worker's run: its jobs in its own order, each once without a workspace
// and once with the worker's workspace for that length and kind of end, which
// it keeps from job to job. A workspace carries envelope values from one call
// to the next, so the reference runs the same sequence on workspaces of its own.
struct Sequence {
    std::vector<size_t> order;
    std::vector<Result> withoutWorkspace;
    std::vector<Result> withWorkspace;
};

void runSequence(const std::vector<Job> &jobs, Sequence &s, int rounds)
{
    std::map<std::pair<size_t, int>, EmdWorkspace *> workspaces;
    for (int round = 0; round < rounds; ++round) {
        for (size_t index : s.order) {
            const Job &job = jobs[index];
            const std::pair<size_t, int> key(job.signal.size(), job.toModifyBC != 0);
            EmdWorkspace *&ws = workspaces[key];
            if (ws == nullptr && createWorkspace(&ws, (int)key.first, key.second) != 1)
                ws = nullptr;
            s.withoutWorkspace.push_back(runJob(job, nullptr));
            s.withWorkspace.push_back(ws != nullptr ? runJob(job, ws) : Result{});
        }
    }
    for (auto &entry : workspaces) freeWorkspace(entry.second);
}

std::vector<size_t> shuffledOrder(size_t count, uint64_t seed)
{
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    for (size_t i = count; i > 1; --i) std::swap(order[i - 1], order[nextRandom(seed) % i]);
    return order;
}

unsigned workerCount()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::max(4u, std::min(8u, hardware));
}

}  // namespace

TEST(concurrentDecompositions, EveryThreadGetsTheSingleThreadedBits)
{
    const std::vector<Job> jobs = makeJobs();
    const int rounds = 2;
    const unsigned workers = workerCount();

    // References, one thread: each job alone, and each worker's sequence.
    std::vector<Result> alone;
    for (const Job &job : jobs) {
        alone.push_back(runJob(job, nullptr));
        ASSERT_EQ(alone.back().status, 1);
    }
    std::vector<Sequence> expected(workers), actual(workers);
    for (unsigned w = 0; w < workers; ++w) {
        expected[w].order = actual[w].order = shuffledOrder(jobs.size(), 100 + w);
        runSequence(jobs, expected[w], rounds);
    }

    // All workers start together and run their sequences at the same time.
    std::atomic<unsigned> ready{0};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            ready.fetch_add(1);
            while (ready.load() < workers) std::this_thread::yield();
            runSequence(jobs, actual[w], rounds);
        });
    }
    for (auto &t : threads) t.join();

    size_t compared = 0;
    for (unsigned w = 0; w < workers; ++w) {
        const Sequence &e = expected[w];
        const Sequence &a = actual[w];
        ASSERT_EQ(a.withoutWorkspace.size(), jobs.size() * rounds);
        ASSERT_EQ(a.withWorkspace.size(), jobs.size() * rounds);
        for (size_t k = 0; k < a.withoutWorkspace.size(); ++k) {
            const size_t index = e.order[k % jobs.size()];
            EXPECT_TRUE(sameResult(a.withoutWorkspace[k], alone[index]))
                << "worker " << w << ", job " << index << " without a workspace";
            EXPECT_EQ(a.withWorkspace[k].status, 1) << "worker " << w << ", job " << index;
            EXPECT_TRUE(sameResult(a.withWorkspace[k], e.withWorkspace[k]))
                << "worker " << w << ", job " << index << " with the worker's workspace";
            compared += 2;
        }
    }
    EXPECT_EQ(compared, (size_t)workers * jobs.size() * rounds * 2);
}

TEST(concurrentDecompositions, FreshWorkspacesOnManyThreadsMatchNone)
{
    // Create, use and free on every thread at once: the allocations of one
    // thread never meet another's, and a fresh workspace gives the bits of none.
    const std::vector<Job> jobs = makeJobs();
    std::vector<Result> alone;
    for (const Job &job : jobs) alone.push_back(runJob(job, nullptr));

    const unsigned workers = workerCount();
    std::vector<std::vector<Result>> results(workers);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (size_t k = 0; k < jobs.size(); ++k) {
                const Job &job = jobs[(k + w * 7) % jobs.size()];
                EmdWorkspace *ws = nullptr;
                if (createWorkspace(&ws, (int)job.signal.size(), job.toModifyBC != 0) != 1) {
                    results[w].push_back(Result{});
                    continue;
                }
                results[w].push_back(runJob(job, ws));
                freeWorkspace(ws);
            }
        });
    }
    for (auto &t : threads) t.join();
    for (unsigned w = 0; w < workers; ++w) {
        ASSERT_EQ(results[w].size(), jobs.size());
        for (size_t k = 0; k < jobs.size(); ++k) {
            const size_t index = (k + w * 7) % jobs.size();
            EXPECT_TRUE(sameResult(results[w][k], alone[index]))
                << "worker " << w << ", job " << index;
        }
    }
}
