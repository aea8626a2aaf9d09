// The rows of a (C, N) array decomposed by runEemd or runCeemdan, one
// channel after another, each on the ensemble's own worker threads. Plain
// C++ over the ensembles' records: the module calls it with the GIL
// released.
#ifndef VELSIFT_PYTHON_ENSEMBLE_CHANNELS_H
#define VELSIFT_PYTHON_ENSEMBLE_CHANNELS_H

#include <velsift/velsift_ensemble.h>

enum class EnsembleMethod { Eemd, Ceemdan };

// The first status that is not VELSIFT_STATUS_OK, at `channel`; the
// channels after it are not decomposed.
struct EnsembleChannelsStatus {
    int status;
    long long channel;
};

// Channel c's K = settings.numIMF columns: IMF k at imfs[(c (K - 1) + k) N],
// the residue (column K - 1) at residual[c N]. The settings' progress
// callback, when set, sees each channel's call on its own.
EnsembleChannelsStatus ensembleChannels(EnsembleMethod method, const EnsembleSettings &settings,
                                        long long channels, int n, const double *signals,
                                        double *imfs, double *residual);

#endif
