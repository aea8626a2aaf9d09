/*
 * Polls the caught-signal state and turns it into the callbacks' nonzero stop result.
 */
#include "cli/ensemble_progress.h"

#include "cli/progress_bar.h"
#include "cli/stop_signals.h"

int drawProgressOrStop(void *context, long long done, long long total)
{
    // Tested before the cast, so a stopping call never touches the bar.
    if (StopOnSignals::received() != 0) return 1;
    static_cast<ProgressBar *>(context)->update(done, total);
    return 0;
}

int pollStop(void *, long long, long long)
{
    return StopOnSignals::received() != 0 ? 1 : 0;
}
