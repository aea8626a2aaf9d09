// The rows of a (C, N) array decomposed by runSift, channels on threads.
// Plain C++ over the core's records: no Python here, so the module calls it
// with the GIL released.
#ifndef VELSIFT_PYTHON_SIFT_CHANNELS_H
#define VELSIFT_PYTHON_SIFT_CHANNELS_H

#include <velsift/velsift_sift.h>

// Where the channels' results go. With K = settings.numIMF: `imfs` holds
// C x (K - 1) x N doubles, `residual` C x N, `modes` C x (K - 1) entries,
// `written` and `reasons` C ints; every array but `modes` zero on entry.
struct SiftChannelsOutput {
    double *imfs;
    double *residual;
    SiftModeReport *modes;
    int *written;  // report.columnsWritten, the residue's column included
    int *reasons;  // VELSIFT_END_*
};

// Asked by the calling thread after each channel it decomposed: nonzero
// stops the call, the channels not yet begun left undone.
typedef int (*SiftChannelsStop)(void *context);

// What a call did: `status` VELSIFT_STATUS_OK, or the first failure in
// channel order (VELSIFT_STATUS_REFUSED, _OUT_OF_MEMORY, or _NOT_FINITE
// for a finite channel whose decomposition overflowed), at `channel`;
// VELSIFT_STATUS_CANCELLED when `stop` asked the call to stop.
struct SiftChannelsStatus {
    int status;
    long long channel;
};

// Decomposes the C rows of `signals` (C x N doubles, read only) with
// `settings` on min(C, threads or all cores) threads; channel c's IMF k
// lands at imfs[(c (K - 1) + k) N], its residue at residual[c N] (the
// column of the residue is not left among the IMFs). The bits do not
// depend on the thread count. `stop` may be NULL.
SiftChannelsStatus siftChannels(const SiftSettings &settings, long long channels, int n,
                                const double *signals, int threads,
                                const SiftChannelsOutput &out, SiftChannelsStop stop = nullptr,
                                void *stopContext = nullptr);

#endif
