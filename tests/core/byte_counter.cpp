#include "tests/core/byte_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// The sizes of the blocks taken while counting, by address: an open
// addressing table with room for far more blocks than a test holds.
const size_t kSlots = (size_t)1 << 18;
struct Entry {
    uintptr_t address;  // 0: empty; 1: removed
    size_t bytes;
};
Entry gTable[kSlots];
std::mutex gMutex;
std::atomic<bool> gCounting{false};
long long gHeld = 0;
long long gPeak = 0;

size_t slotOf(uintptr_t address)
{
    return (size_t)((address >> 4) * 0x9e3779b97f4a7c15ULL >> 46) & (kSlots - 1);
}

// Used by the wrapped allocation calls below, where the build counts.
[[maybe_unused]] void record(void *block, size_t bytes)
{
    if (block == nullptr || !gCounting.load()) return;
    std::lock_guard<std::mutex> lock(gMutex);
    for (size_t i = slotOf((uintptr_t)block), tries = 0; tries < kSlots; i = (i + 1) & (kSlots - 1), ++tries) {
        if (gTable[i].address <= 1) {
            gTable[i].address = (uintptr_t)block;
            gTable[i].bytes = bytes;
            gHeld += (long long)bytes;
            if (gHeld > gPeak) gPeak = gHeld;
            return;
        }
    }
}

[[maybe_unused]] void forget(void *block)
{
    if (block == nullptr) return;
    std::lock_guard<std::mutex> lock(gMutex);
    for (size_t i = slotOf((uintptr_t)block), tries = 0; tries < kSlots; i = (i + 1) & (kSlots - 1), ++tries) {
        if (gTable[i].address == (uintptr_t)block) {
            gTable[i].address = 1;
            gHeld -= (long long)gTable[i].bytes;
            return;
        }
        if (gTable[i].address == 0) return;
    }
}

}  // namespace

void startCountingBytes()
{
    std::lock_guard<std::mutex> lock(gMutex);
    for (Entry &e : gTable) e.address = 0;
    gHeld = 0;
    gPeak = 0;
    gCounting.store(true);
}

void stopCountingBytes() { gCounting.store(false); }

long long countedBytesHeld()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gHeld;
}

long long countedBytesPeak()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gPeak;
}

#ifdef VELSIFT_COUNT_BYTES
// This program's own calls of malloc, calloc, realloc and free come here
// (-Wl,--wrap=...); the __real_ names reach the C library. Blocks of the C
// library's own calls are not in the table and are released as they are.
extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);

void *__wrap_malloc(size_t size)
{
    void *block = __real_malloc(size);
    record(block, size);
    return block;
}

void *__wrap_calloc(size_t count, size_t size)
{
    void *block = __real_calloc(count, size);
    record(block, count * size);
    return block;
}

void *__wrap_realloc(void *block, size_t size)
{
    forget(block);
    void *moved = __real_realloc(block, size);
    record(moved, size);
    return moved;
}

void __wrap_free(void *block)
{
    forget(block);
    __real_free(block);
}
}

// The runtime's own allocations for the library (a thread's record, the
// vectors' storage) come through operator new, replaced here to use the
// wrapped malloc.
void *operator new(size_t size)
{
    void *block = malloc(size > 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return malloc(size > 0 ? size : 1); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return malloc(size > 0 ? size : 1); }
void operator delete(void *block) noexcept { free(block); }
void operator delete[](void *block) noexcept { free(block); }
void operator delete(void *block, size_t) noexcept { free(block); }
void operator delete[](void *block, size_t) noexcept { free(block); }
#endif
