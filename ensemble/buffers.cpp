// The ensembles' allocations of buffers.h.
#include "ensemble/buffers.h"

#include <stdlib.h>

#include "core/core_internal.h"
#include "core/platform/huge_pages.h"

namespace velsift {

double *allocDoubles(size_t count)
{
    // malloc may return NULL for zero bytes, which callers would read as failure, so an empty
    // request still gets one double. The contents are uninitialised.
    return (double *)malloc((count > 0 ? count : 1) * sizeof(double));
}

// Makes only what is still NULL, so a repeated call keeps earlier buffers and adds the missing
// ones. Their sizes are not compared, so n and bc must stay the same for one b. After a failure, b
// keeps what it already got.
bool makeThreadBuffers(ThreadBuffers &b, int n, int bc, int columns)
{
    if (b.ws == nullptr && createKnotBoundWorkspace(&b.ws, n, bc != VELSIFT_BC_NONE) != 1) {
        b.ws = nullptr;
        return false;
    }
    if (b.input == nullptr && (b.input = allocDoubles((size_t)n)) == nullptr) {
        return false;
    }
    if (columns >= 1 && b.first == nullptr && (b.first = allocDoubles((size_t)n)) == nullptr) {
        return false;
    }
    if (columns >= 2 && b.second == nullptr && (b.second = allocDoubles((size_t)n)) == nullptr) {
        return false;
    }
    return true;
}

Resources::~Resources()
{
    for (ThreadBuffers &b : threads) {
        freeWorkspace(b.ws);
        free(b.input);
        free(b.first);
        free(b.second);
        free(b.redo);
        free(b.redoColumns);
    }
    for (double *p : blocks) {
        free(p);
    }
}

double *Resources::block(size_t count)
{
    double *p = allocDoubles(count);
    if (p != nullptr) {
        blocks.push_back(p);  // reserved beforehand: does not throw
    }
    return p;
}

double *Resources::largeBlock(size_t count)
{
    double *p = block(count);
    adviseHugePages(p, count * sizeof(double));
    return p;
}

bool Resources::makeThreads(int count, int n, int bc, int columns)
{
    threads.resize((size_t)count);
    // Only the first entry gets its buffers here, so count must be at least 1.
    return makeThreadBuffers(threads[0], n, bc, columns);
}

long long doublesBytes(long long count)
{
    return (count > 0 ? count : 1) * (long long)sizeof(double);
}

long long threadBufferBytes(int n, int bc, int columns)
{
    // The 1 is the input buffer: with n = 1000 and two columns, 3 * 8000 = 24000 bytes join the
    // workspace's, for 8-byte doubles.
    return knotBoundWorkspaceBytes(n, bc != VELSIFT_BC_NONE) + (1 + (long long)columns) * doublesBytes(n);
}

long long resourceBytes(int threads, int blocks)
{
    return (long long)threads * (long long)sizeof(ThreadBuffers) +
           (long long)blocks * (long long)sizeof(double *);
}

}  // namespace velsift
