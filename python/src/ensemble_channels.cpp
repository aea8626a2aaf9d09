/*
 * Runs the chosen ensemble on each channel in turn and stops at the first failure. The K - 1 IMF
 * columns point into `imfs` and the last into `residual`, so the engine writes straight into the
 * caller's arrays.
 */
#include "python/src/ensemble_channels.h"

#include <cstddef>
#include <vector>

EnsembleChannelsStatus ensembleChannels(EnsembleMethod method, const EnsembleSettings &settings,
                                        long long channels, int n, const double *signals,
                                        double *imfs, double *residual)
{
    const std::size_t k = (std::size_t)settings.numIMF;
    const std::size_t length = (std::size_t)n;
    std::vector<double *> columns(k);
    for (long long c = 0; c < channels; ++c) {
        for (std::size_t j = 0; j + 1 < k; ++j) {
            // With K = 3 and N = 100, IMF 1 of channel 1 starts at (1 * 2 + 1) * 100 = 300.
            columns[j] = imfs + ((std::size_t)c * (k - 1) + j) * length;
        }
        columns[k - 1] = residual + (std::size_t)c * length;
        const double *signal = signals + (std::size_t)c * length;
        const auto run = method == EnsembleMethod::Eemd ? runEemd : runCeemdan;
        const int status = run(VELSIFT_CALL_GUARD, &settings, n, signal, columns.data());
        if (status != VELSIFT_STATUS_OK) return {status, c};
    }
    return {VELSIFT_STATUS_OK, -1};
}
