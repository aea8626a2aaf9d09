// The ensembles' progress callback of the command line. It asks the call to
// stop once StopOnSignals caught a signal: the library then returns
// VELSIFT_STATUS_CANCELLED and the run cleans up before it ends by the signal.
#ifndef VELSIFT_CLI_ENSEMBLE_PROGRESS_H
#define VELSIFT_CLI_ENSEMBLE_PROGRESS_H

// `context` is the ProgressBar, redrawn until a stop is asked.
int drawProgressOrStop(void *context, long long done, long long total);

#endif
