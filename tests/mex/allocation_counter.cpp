#include "tests/mex/allocation_counter.h"

#include <atomic>
#include <cstddef>

namespace {

// Atomic: the ensembles' workers allocate their own buffers on their threads.
std::atomic<long> gBalance{0};
std::atomic<long> gAttempted{0};
std::atomic<long> gUntilFailure{0};

// Counts one attempt; true for exactly the one that is to fail, whichever
// thread makes it.
bool attemptFails()
{
    ++gAttempted;
    long left = gUntilFailure.load();
    while (left > 0 && !gUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

}  // namespace

long allocationBalance()
{
    return gBalance.load();
}

long allocationsAttempted()
{
    return gAttempted.load();
}

void failAllocation(long nth)
{
    gUntilFailure.store(nth > 0 ? nth : 0);
}

#ifdef VELSIFT_COUNT_ALLOCATIONS
// The linker sends this program's own calls of malloc, calloc and free here
// (-Wl,--wrap=...); the __real_ names reach the C library.
extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void __real_free(void *block);

void *__wrap_malloc(size_t size)
{
    if (attemptFails()) return nullptr;
    void *block = __real_malloc(size);
    if (block != nullptr) ++gBalance;
    return block;
}

void *__wrap_calloc(size_t count, size_t size)
{
    if (attemptFails()) return nullptr;
    void *block = __real_calloc(count, size);
    if (block != nullptr) ++gBalance;
    return block;
}

void __wrap_free(void *block)
{
    if (block != nullptr) --gBalance;
    __real_free(block);
}
}
#endif
