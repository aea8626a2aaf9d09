/*
 * Rounds a block of at least 4 MiB inward to whole 4 KiB pages and hands that range to madvise on
 * Linux.
 */
#include "core/platform/huge_pages.h"

#include <stdint.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velsift {

void adviseHugePages(void *p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const size_t largeBlock = (size_t)4 << 20;
    if (p == NULL || bytes < largeBlock) {
        return;
    }
    const uintptr_t page = 4096;
    // The start is rounded up and the end down: p = 0x1010 gives from = 0x2000.
    const uintptr_t from = ((uintptr_t)p + page - 1) & ~(page - 1);
    const uintptr_t to = ((uintptr_t)p + bytes) & ~(page - 1);
    if (to > from) {
        (void)madvise((void *)from, to - from, MADV_HUGEPAGE);
    }
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace velsift
