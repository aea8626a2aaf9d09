#include "allocation_counter.h"

#include <cstddef>

namespace {

long gBalance = 0;
long gAttempted = 0;
long gUntilFailure = 0;

// Counts one attempt; true when this one is to fail.
bool attemptFails()
{
    ++gAttempted;
    return gUntilFailure > 0 && --gUntilFailure == 0;
}

}  // namespace

long allocationBalance()
{
    return gBalance;
}

long allocationsAttempted()
{
    return gAttempted;
}

void failAllocation(long nth)
{
    gUntilFailure = nth > 0 ? nth : 0;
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
