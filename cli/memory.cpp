#include "memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <initializer_list>

uint64_t memoryAvailable()
{
    uint64_t limit = UINT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) limit = (uint64_t)pages * (uint64_t)pageSize;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl;
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            (uint64_t)rl.rlim_cur < limit) {
            limit = (uint64_t)rl.rlim_cur;
        }
    }
    return limit;
}
