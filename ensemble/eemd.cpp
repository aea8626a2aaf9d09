// EEMD: the mean over members of the decompositions of x + a w_i.
//
// A member is sifted one mode at a time, each mode a kernel call that goes
// on from the envelopes of the call before, as the passes of one runEmd
// call do, so that the member's bits are runEmd's; each IMF goes to the
// sums (column_run.h) as soon as it is extracted, and a worker holds a few
// columns, not a whole result. A member under a record with a stop rule or
// a decomposition-level rule is one runSift call, whose K columns the
// worker holds until they are added.
#include <stddef.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <vector>

#include <velsift/velsift.h>
#include "core/core_internal.h"
#include "core/platform/huge_pages.h"
#include "core/passes/passes.h"
#include "ensemble/buffers.h"
#include "ensemble/call.h"
#include "ensemble/column_run.h"
#include "ensemble/decomposition.h"

namespace velsift {
namespace {

// The modes of one kernel call: each call scans its input for extrema once
// more and writes one more column than the modes, a cost a few modes share.
const int kModesPerCall = 3;

// Columns of at least this many samples (8 MiB) are far beyond the caches,
// where a mode is slow enough that the kernel call's own cost does not
// matter: one mode a call, and a pool of three, keeps a worker at 4 N
// doubles beside its workspace rather than 8.
const int kLargeColumn = 1 << 20;

int modesPerCall(int n)
{
    return n >= kLargeColumn ? 1 : kModesPerCall;
}

// The buffers of a worker's pool when the members are sifted mode by mode:
// the residue, the IMFs of a call, and room to park columns in while the
// members before have not reached them. A worker whose pool is all parked
// waits for the member before, so a member held up (on a shared machine, a
// processor taken away for a while) holds up the workers after it: with
// five to park in rather than three, EEMD at 1e5 on 15 threads ran about 4 %
// faster (seven gained no more). Columns of kLargeColumn samples and more
// keep one.
int modePool(int n)
{
    const int park = n >= kLargeColumn ? 1 : 5;
    return 1 + modesPerCall(n) + park;
}

RunShape eemdRunShape(const EnsembleSettings *s, const Call &c)
{
    RunShape h;
    h.threads = threadCount(s, c.members);
    h.slots = modeByMode(c) ? modePool(c.n) : c.columns;  // the pool's buffers per worker
    h.fits = sizeFits((long long)h.threads * (h.slots + 2), c.n);
    return h;
}

// The workers' pools, one block each, made by the worker that uses it.
struct Pools {
    std::vector<double *> blocks;
    std::vector<double *> buffers;  // threads x pool size
    ~Pools()
    {
        for (double *p : blocks) {
            free(p);
        }
    }
};

struct EemdJob : ColumnJob {
    const Call *c;
    const double *x;
    double amplitude;
    ThreadBuffers *threads;
    Pools *pools;
    int poolSize;
    SiftModeReport *reports;  // with a record: K - 1 entries per worker
    double **columnPointers;  // runSift's members: K per worker
    std::atomic<bool> outOfMemory{false};

    bool prepare(int t) override
    {
        if (!makeThreadBuffers(threads[t], c->n, c->bc, 0)) {
            return false;
        }
        const size_t count = (size_t)poolSize * (size_t)c->n;
        double *block = allocDoubles(count);
        if (block == nullptr) {
            return false;
        }
        // Fresh memory each call, touched by this worker alone: in huge
        // pages where the system leaves that to the program, as buffers.h says.
        adviseHugePages(block, count * sizeof(double));
        pools->blocks[(size_t)t] = block;
        for (int j = 0; j < poolSize; ++j) {
            pools->buffers[(size_t)t * (size_t)poolSize + (size_t)j] = block + (size_t)j * (size_t)c->n;
        }
        return true;
    }

    void work(int t, int member, ColumnSink &sink) override
    {
        if (modeByMode(*c)) {
            siftModes(t, member, sink);
        } else {
            siftWhole(t, member, sink);
        }
    }

    // The member's modes, up to kModesPerCall in a kernel call that leaves
    // what is left in r and goes on from the envelopes of the call before:
    // the IMFs go to the pool's buffers, the call's last column (a copy of
    // r) to the worker's own. The last residue goes to column K - 1, and an
    // early stop gives +0.0 columns up to it.
    void siftModes(int t, int member, ColumnSink &sink)
    {
        ThreadBuffers &b = threads[t];
        const int K = c->columns;
        double *r = sink.take();
        if (r == nullptr) {
            return;
        }
        // The noisy signal is built straight into the first mode's input.
        memberNoise(*c, member, r, x, amplitude);
        const bool mayStopEarly = !(c->bc == VELSIFT_BC_EXTRAPOLATE && c->autoIMF == 0);
        double *columns[kModesPerCall + 1];
        const int perCall = modesPerCall(c->n);
        for (int k = 0; k + 1 < K;) {
            const int modes = K - 1 - k < perCall ? K - 1 - k : perCall;
            for (int j = 0; j < modes; ++j) {
                columns[j] = sink.take();
                if (columns[j] == nullptr) {
                    for (int i = 0; i < j; ++i) {
                        sink.release(columns[i]);
                    }
                    sink.release(r);
                    return;
                }
            }
            columns[modes] = b.input;
            const SiftCall call = {c->bc, c->spline, modes + 1, c->passes, mayStopEarly,
                                   earlyStopThreshold(c->bc), c->n, r, columns, b.ws, k > 0};
            const int imfs = siftColumns(call) - 1;
            for (int j = 0; j < imfs; ++j) {
                sink.put(k + j, columns[j], k + j);
            }
            for (int j = imfs; j < modes; ++j) {
                sink.release(columns[j]);
            }
            if (imfs < modes) {
                sink.put(k + imfs, nullptr, K - 2);
                break;
            }
            k += modes;
        }
        sink.put(K - 1, r, K - 1);
    }

    // The member in one runSift call into K buffers of the pool, normalized
    // as it is put: the residue to column K - 1, +0.0 columns before it.
    void siftWhole(int t, int member, ColumnSink &sink)
    {
        ThreadBuffers &b = threads[t];
        const int K = c->columns;
        double **cols = columnPointers + (size_t)t * (size_t)K;
        for (int k = 0; k < K; ++k) {
            cols[k] = sink.take();
            if (cols[k] == nullptr) {
                for (int j = 0; j < k; ++j) {
                    sink.release(cols[j]);
                }
                return;
            }
        }
        memberNoise(*c, member, b.input, x, amplitude);
        int written = 0;
        SiftModeReport *modes = reports == NULL ? NULL : reports + (size_t)t * (size_t)(K - 1);
        if (decompose(*c, K, c->autoIMF, b.input, cols, b.ws, modes, &written) != 1) {
            outOfMemory.store(true, std::memory_order_relaxed);
            for (int k = 0; k < K; ++k) {
                sink.release(cols[k]);
            }
            return;
        }
        for (int k = 0; k + 1 < written; ++k) {
            sink.put(k, cols[k], k);
        }
        if (written < K) {
            sink.put(written - 1, nullptr, K - 2);
        }
        sink.put(K - 1, cols[written - 1], K - 1);
        for (int k = written; k < K; ++k) {
            sink.release(cols[k]);
        }
    }
};

}  // namespace

long long eemdPeakBytes(const EnsembleSettings *s, const Call &c)
{
    const RunShape h = eemdRunShape(s, c);
    if (!h.fits) {
        return -1;
    }
    const long long T = h.threads;
    return resourceBytes(h.threads, 0) + T * threadBufferBytes(c.n, c.bc, 0) +
           T * doublesBytes((long long)h.slots * c.n) + T * (long long)sizeof(double *) +
           T * h.slots * (long long)sizeof(double *) +
           ColumnRun::bookkeepingBytes(h.threads, c.columns, h.slots) + workerSiftBytes(c) * T +
           (modeByMode(c) ? 0 : T * c.columns * (long long)sizeof(double *));
}

int eemd(const Call &c, const EnsembleSettings *s, const double *x, double **out)
{
    const RunShape h = eemdRunShape(s, c);
    const int threads = h.threads;
    if (!h.fits) {
        return -1;
    }
    Resources r;
    Pools pools;
    pools.blocks.assign((size_t)threads, nullptr);
    pools.buffers.assign((size_t)threads * (size_t)h.slots, nullptr);
    std::vector<SiftModeReport> reports(c.sifted ? (size_t)threads * (size_t)(c.columns - 1) : 0);
    std::vector<double *> columnPointers(modeByMode(c) ? 0 : (size_t)threads * (size_t)c.columns);
    EemdJob job;
    job.c = &c;
    job.x = x;
    job.amplitude = noiseScale(c.strength, x, c.n);
    if (!std::isfinite(job.amplitude)) {
        return VELSIFT_STATUS_NOT_FINITE;
    }
    job.pools = &pools;
    job.poolSize = h.slots;
    job.reports = reports.data();
    job.columnPointers = columnPointers.data();
    if (!r.makeThreads(threads, c.n, c.bc, 0)) {
        return -1;
    }
    job.threads = r.threads.data();
    if (!job.prepare(0)) {
        return -1;
    }
    Progress progress(c.progress, c.progressContext, c.members);
    ColumnRun run(job, c.members, threads, c.columns, c.n, h.slots, pools.buffers.data(), out,
                  progress);
    if (!run.run()) {
        return VELSIFT_STATUS_CANCELLED;
    }
    if (job.outOfMemory.load()) {
        return VELSIFT_STATUS_OUT_OF_MEMORY;
    }
    if (!columnsFinite(out, c.columns, c.n)) {
        return VELSIFT_STATUS_NOT_FINITE;
    }
    progress.finish();
    return VELSIFT_STATUS_OK;
}

}  // namespace velsift
