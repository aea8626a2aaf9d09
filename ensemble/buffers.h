// What a call of the ensembles allocates, and the bytes of each piece, for
// eemdBytes and ceemdanBytes.
#ifndef VELSIFT_ENSEMBLE_BUFFERS_H
#define VELSIFT_ENSEMBLE_BUFFERS_H

#include <stddef.h>

#include <vector>

#include <velsift/velsift.h>

namespace velsift {

// malloc of count doubles (at least one), NULL when memory ran out.
double *allocDoubles(size_t count);

// What a worker thread owns for the whole call. Its workspace (one of
// createKnotBoundWorkspace, with room for the knots a decomposition can
// find) serves one runEmd call after another: runEmd's result does not
// depend on what the workspace held.
struct ThreadBuffers {
    EmdWorkspace *ws = nullptr;
    double *input = nullptr;   // runEmd's signal
    double *first = nullptr;   // a first column
    double *second = nullptr;  // a second column
    double *redo = nullptr;    // CEEMDAN: K columns, made when first needed
    double **redoColumns = nullptr;
};

// A worker's workspace and buffers (`columns` of N beside the input), those
// it does not have yet.
bool makeThreadBuffers(ThreadBuffers &b, int n, int bc, int columns);

// Everything a call allocates, released on every path.
struct Resources {
    std::vector<ThreadBuffers> threads;
    std::vector<double *> blocks;  // reserved before the first block()

    ~Resources();

    // A block of count doubles, NULL when memory ran out.
    double *block(size_t count);

    // One block for many columns, in huge pages where the system leaves
    // that to the program (Linux's transparent huge pages in "madvise"
    // mode): a call's ring is fresh memory, touched first by the workers,
    // and would otherwise take a page fault (and on return an unmapping
    // the other cores hear of) for every 4 KiB.
    double *largeBlock(size_t count);

    // Room for T workers' buffers, and worker 0's made; the others make
    // their own (makeThreadBuffers), on their threads, at the same time.
    bool makeThreads(int count, int n, int bc, int columns);
};

// The bytes of the pieces above, as the size calls count them.
long long doublesBytes(long long count);
// makeThreadBuffers(b, n, bc, columns), with the workspace.
long long threadBufferBytes(int n, int bc, int columns);
// Resources with `threads` workers and room for `blocks` blocks.
long long resourceBytes(int threads, int blocks);

}  // namespace velsift

#endif
