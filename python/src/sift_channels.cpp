#include "python/src/sift_channels.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "arguments/emd_arguments.h"
#include "python/src/kept_workspace.h"
#include "python/src/worker_count.h"

namespace {

struct Shared {
    const SiftSettings &settings;
    long long channels;
    int n;
    const double *signals;
    const SiftChannelsOutput &out;
    SiftChannelsStop stop;
    void *stopContext;
    std::atomic<long long> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failure;
    SiftChannelsStatus first{VELSIFT_STATUS_OK, -1};
};

void fail(Shared &s, int status, long long channel)
{
    std::lock_guard<std::mutex> hold(s.failure);
    if (s.first.status == VELSIFT_STATUS_OK || channel < s.first.channel) {
        s.first = {status, channel};
    }
}

// One channel: the signal copied into its residual row, which runSift turns
// into the residue; the residue's column goes to `last`, scratch of N.
// `columns` has room for K pointers.
int siftOne(Shared &s, long long c, double *last, double **columns, EmdWorkspace *workspace)
{
    const size_t n = (size_t)s.n;
    const int k = s.settings.numIMF;
    double *imfs = s.out.imfs + (size_t)c * (size_t)(k - 1) * n;
    double *signal = s.out.residual + (size_t)c * n;
    std::memcpy(signal, s.signals + (size_t)c * n, n * sizeof(double));
    for (int j = 0; j + 1 < k; ++j) columns[j] = imfs + (size_t)j * n;
    columns[k - 1] = last;
    SiftReport report = {0, 0, k - 1, k > 1 ? s.out.modes + (size_t)c * (size_t)(k - 1) : nullptr};
    const int status = runSift(VELSIFT_CALL_GUARD, &s.settings, s.n, signal, columns, &report,
                               workspace);
    if (status != VELSIFT_STATUS_OK) return status;
    s.out.written[c] = report.columnsWritten;
    s.out.reasons[c] = report.reason;
    // A finite channel whose decomposition overflowed has no result.
    const int finiteInput = samplesAreFinite(s.signals + (size_t)c * n, n);
    if (!decompositionIsFinite(finiteInput, columns, report.columnsWritten, n)) {
        return VELSIFT_STATUS_NOT_FINITE;
    }
    // The residue is in `signal` as well; an IMF column it took goes back to zeros.
    if (report.columnsWritten < k) {
        std::memset(columns[report.columnsWritten - 1], 0, n * sizeof(double));
    }
    return VELSIFT_STATUS_OK;
}

void work(Shared &s, bool calling)
{
    // A worker's own buffers; no exception may leave the thread.
    std::vector<double> last;
    std::vector<double *> columns;
    try {
        last.resize((size_t)s.n);
        columns.resize((size_t)s.settings.numIMF);
    } catch (const std::bad_alloc &) {
        fail(s, VELSIFT_STATUS_OUT_OF_MEMORY, 0);
        return;
    }
    // A large signal's workspace serves this call's channels only.
    EmdWorkspace *workspace = keptWorkspace(s.n);
    EmdWorkspace *own = nullptr;
    if (workspace == nullptr && createWorkspace(&own, s.n, 1) == 1) workspace = own;
    for (long long c = s.next++; c < s.channels && !s.stopped; c = s.next++) {
        const int status = siftOne(s, c, last.data(), columns.data(), workspace);
        if (status != VELSIFT_STATUS_OK) fail(s, status, c);
        if (calling && s.stop != nullptr && s.stop(s.stopContext) != 0) s.stopped = true;
    }
    freeWorkspace(own);
}

}  // namespace

SiftChannelsStatus siftChannels(const SiftSettings &settings, long long channels, int n,
                                const double *signals, int threads,
                                const SiftChannelsOutput &out, SiftChannelsStop stop,
                                void *stopContext)
{
    Shared shared{settings, channels, n, signals, out, stop, stopContext,
                  {0}, {false}, {}, {VELSIFT_STATUS_OK, -1}};
    const long long workers = workerCount(threads, channels);
    std::vector<std::thread> pool;
    try {
        for (long long t = 1; t < workers; ++t) {
            pool.emplace_back(work, std::ref(shared), false);
        }
    } catch (const std::exception &) {
        // Fewer threads give the same bits.
    }
    work(shared, true);
    for (std::thread &t : pool) t.join();
    if (shared.stopped) return {VELSIFT_STATUS_CANCELLED, -1};
    return shared.first;
}
