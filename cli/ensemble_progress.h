// The ensembles' progress callbacks of the command line. Both ask the call to
// stop once StopOnSignals caught a signal: the library then returns
// VELSIFT_STATUS_CANCELLED and the run cleans up before it ends by the signal.
#ifndef VELSIFT_CLI_ENSEMBLE_PROGRESS_H
#define VELSIFT_CLI_ENSEMBLE_PROGRESS_H

// With a bar: `context` is the ProgressBar, redrawn until a stop is asked.
int drawProgressOrStop(void *context, long long done, long long total);

// Without one: only the stop flag is read (`context` unused), so that a run
// with no bar pays for no drawing, yet still stops on SIGINT and SIGTERM.
int pollStop(void *context, long long done, long long total);

#endif
