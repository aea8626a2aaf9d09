// EEMD: the mean over members of the decompositions of x + a w_i.
#include <stddef.h>

#include <atomic>
#include <cmath>
#include <vector>

#include <velsift/velsift.h>
#include "ensemble/buffers.h"
#include "ensemble/call.h"
#include "ensemble/decomposition.h"
#include "ensemble/member_run.h"

namespace velsift {
namespace {


RunShape eemdRunShape(const EnsembleSettings *s, const Call &c)
{
    RunShape h;
    h.threads = threadCount(s, c.members);
    h.slots = slotCount(h.threads, c.members);
    h.fits = sizeFits((long long)h.slots * c.columns + 2LL * h.threads, c.n);
    return h;
}


struct EemdJob : MemberJob {
    const Call *c;
    const double *x;
    double amplitude;
    ThreadBuffers *threads;
    double **slotColumns;  // slots x K pointers
    int *slotWritten;
    double **out;
    SiftModeReport *reports;  // with a record: K - 1 entries per worker
    std::atomic<bool> outOfMemory{false};

    bool prepare(int t) override { return makeThreadBuffers(threads[t], c->n, c->bc, 0); }

    void work(int t, int member, int slot) override
    {
        ThreadBuffers &b = threads[t];
        double *y = b.input;
        // The noisy signal is built straight into the decomposition's input.
        memberNoise(*c, member, y, x, amplitude);
        int written = 0;
        SiftModeReport *modes = reports + (size_t)t * (size_t)(c->columns - 1);
        if (decompose(*c, c->columns, c->autoIMF, y, slotColumns + (size_t)slot * (size_t)c->columns,
                      b.ws, modes, &written) != 1) {
            outOfMemory.store(true, std::memory_order_relaxed);
            written = 1;  // what the slot holds is not read for the result
        }
        slotWritten[slot] = written;
    }

    // Column k of the normalized columns: the residue in column K - 1,
    // +0.0 (NULL) between it and the last IMF.
    const double *normalized(int slot, int k) const
    {
        const int w = slotWritten[slot];
        double **cols = slotColumns + (size_t)slot * (size_t)c->columns;
        if (k < w - 1) {
            return cols[k];
        }
        return k == c->columns - 1 ? cols[w - 1] : nullptr;
    }

    // With the last member the sum is whole: the mean is taken in the same
    // pass, on the worker, rather than in one more pass on the caller.
    void accumulate(int first, int count, const int *slots, int begin, int end) override
    {
        const bool last = first + count == c->members;
        const double members = (double)c->members;
        for (int k = 0; k < c->columns; ++k) {
            double *o = out[k];
            for (int b = begin; b < end; b += kSumBlock) {
                const int e = end - b < kSumBlock ? end : b + kSumBlock;
                for (int m = 0; m < count; ++m) {
                    addInOrder(o, normalized(slots[m], k), first + m, b, e);
                }
                if (last) {
                    for (int i = b; i < e; ++i) {
                        o[i] = o[i] / members;
                    }
                }
            }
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
    const long long ringColumns = (long long)h.slots * c.columns;
    return resourceBytes(h.threads, 1) + ringColumns * (long long)sizeof(double *) +
           (long long)h.slots * (long long)sizeof(int) +
           (long long)h.threads * threadBufferBytes(c.n, c.bc, 0) +
           doublesBytes(ringColumns * c.n) + MemberRun::bookkeepingBytes(h.threads, h.slots, c.n) +
           workerSiftBytes(c) * h.threads;
}

int eemd(const Call &c, const EnsembleSettings *s, const double *x, double **out)
{
    const RunShape h = eemdRunShape(s, c);
    const int threads = h.threads;
    const int slots = h.slots;
    if (!h.fits) {
        return -1;
    }
    Resources r;
    std::vector<double *> slotColumns;
    std::vector<int> slotWritten;
    r.blocks.reserve(1);
    slotColumns.resize((size_t)slots * (size_t)c.columns);
    slotWritten.assign((size_t)slots, 0);
    std::vector<SiftModeReport> reports(c.sifted ? (size_t)threads * (size_t)(c.columns - 1) : 0);
    if (!r.makeThreads(threads, c.n, c.bc, 0)) {
        return -1;
    }
    double *ring = r.largeBlock((size_t)slots * (size_t)c.columns * (size_t)c.n);
    if (ring == nullptr) {
        return -1;
    }
    for (size_t k = 0; k < slotColumns.size(); ++k) {
        slotColumns[k] = ring + k * (size_t)c.n;
    }
    EemdJob job;
    job.c = &c;
    job.x = x;
    job.amplitude = noiseScale(c.strength, x, c.n);
    if (!std::isfinite(job.amplitude)) {
        return VELSIFT_STATUS_NOT_FINITE;
    }
    job.threads = r.threads.data();
    job.slotColumns = slotColumns.data();
    job.slotWritten = slotWritten.data();
    job.out = out;
    job.reports = reports.data();
    Progress progress(c.progress, c.progressContext, c.members);
    MemberRun run(job, c.members, threads, slots, c.n, progress);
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
