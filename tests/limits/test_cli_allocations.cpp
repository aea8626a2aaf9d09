// The command line's reading and writing path when an allocation fails. The
// tool turns std::bad_alloc into "velsift: out of memory" (main catches it),
// so each step must either do its work, report a failure, or throw
// bad_alloc with nothing leaked; none may end the process. This program
// replaces the global operator new to make the nth allocation from a point
// on fail, and counts the blocks taken and given back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cli/csv_writer.h"
#include "cli/number_reader.h"
#include "cli/signal_input.h"
#include "cli/zeroed_buffer.h"

namespace {

std::atomic<long> gUntilFailure{0};  // 0: nothing armed
std::atomic<long> gAttempts{0};
std::atomic<long> gLive{0};

void *allocate(size_t size)
{
    gAttempts.fetch_add(1);
    long armed = gUntilFailure.load();
    while (armed > 0 && !gUntilFailure.compare_exchange_weak(armed, armed - 1)) {
    }
    if (armed == 1) throw std::bad_alloc();
    void *block = std::malloc(size ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    gLive.fetch_add(1);
    return block;
}

void release(void *block)
{
    if (block == nullptr) return;
    gLive.fetch_sub(1);
    std::free(block);
}

}  // namespace

void *operator new(size_t size) { return allocate(size); }
void *operator new[](size_t size) { return allocate(size); }
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, size_t) noexcept { release(block); }
void operator delete[](void *block, size_t) noexcept { release(block); }

namespace {

// What one step did with its nth allocation failing.
enum class Outcome { Done, Refused, OutOfMemory };

// Runs `step` once without a failure to count its allocations, then once for
// each of them failing in turn; every run must end in one of the outcomes
// above with as many blocks alive as before. Returns how often bad_alloc
// came back, which the caller expects to be most of the runs.
template <typename Step>
long failEachAllocation(const char *what, Step step)
{
    const long before = gAttempts.load();
    EXPECT_EQ(step(), Outcome::Done) << what;
    const long needed = gAttempts.load() - before;
    EXPECT_GT(needed, 0) << what;
    long outOfMemory = 0;
    for (long nth = 1; nth <= needed; ++nth) {
        const long live = gLive.load();
        gUntilFailure.store(nth);
        Outcome outcome;
        try {
            outcome = step();
        } catch (const std::bad_alloc &) {
            outcome = Outcome::OutOfMemory;
        }
        gUntilFailure.store(0);
        if (outcome == Outcome::OutOfMemory) ++outOfMemory;
        EXPECT_EQ(gLive.load(), live) << what << ": allocation " << nth << " of " << needed
                                      << " leaked";
    }
    return outOfMemory;
}

size_t openDescriptors()
{
    size_t count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += ::fcntl(fd, F_GETFD) != -1;
    return count;
}

std::string numbersText(int n)
{
    std::string text;
    char field[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(field, sizeof field, "%.17g\n", std::sin(i * 0.1));
        text += field;
    }
    return text;
}

}  // namespace

TEST(cliAllocations, ReadingEndsInItsNumbersOrOutOfMemory)
{
    char path[] = "/tmp/velsift-allocations-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = numbersText(3000);
    ASSERT_EQ(::write(fd, text.data(), text.size()), (ssize_t)text.size());
    ::close(fd);
    const size_t descriptors = openDescriptors();
    const long outOfMemory = failEachAllocation("readSignal", [&] {
        std::vector<double> values;
        std::string error;
        // Small chunks, so that the numbers grow several times while read.
        if (!readSignal(path, values, error, 4096)) return Outcome::Refused;
        return values.size() == 3000 ? Outcome::Done : Outcome::Refused;
    });
    ::unlink(path);
    EXPECT_GT(outOfMemory, 0);
    EXPECT_EQ(openDescriptors(), descriptors) << "the input was left open";
}

TEST(cliAllocations, WritingOnSeveralThreadsEndsInItsTextOrOutOfMemory)
{
    // Enough values for several formatting threads.
    const size_t rows = 100000;
    std::vector<double> a(rows), b(rows);
    for (size_t i = 0; i < rows; ++i) {
        a[i] = std::sin((double)i);
        b[i] = std::cos((double)i);
    }
    const double *columns[2] = {a.data(), b.data()};
    const int sink = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(sink, 0);
    const long outOfMemory = failEachAllocation("writeCsv", [&] {
        return writeCsv(sink, columns, 2, rows, 4) ? Outcome::Done : Outcome::Refused;
    });
    ::close(sink);
    EXPECT_GT(outOfMemory, 0);
}

TEST(cliAllocations, TheMatrixIsMadeOrRefused)
{
    // Large enough to be mapped and faulted in on several threads.
    // Whether a failed allocation of a helper thread is absorbed or thrown,
    // the process goes on and the blocks are given back.
    failEachAllocation("ZeroedBuffer", [&] {
        ZeroedBuffer matrix;
        if (!matrix.allocate(size_t(4) << 20)) return Outcome::Refused;
        return matrix.data()[(size_t(4) << 20) - 1] == 0.0 ? Outcome::Done : Outcome::Refused;
    });
}
