// SIGINT and SIGTERM while an ensemble runs: recorded instead of ending the
// process at once, so that the progress callback asks the call to stop and
// the run ends cleanly (no output, the progress bar cleared).
#ifndef VELSIFT_CLI_STOP_SIGNALS_H
#define VELSIFT_CLI_STOP_SIGNALS_H

class StopOnSignals {
public:
    // Catches SIGINT and SIGTERM from now on, unless ignored (as nohup or a
    // background job of a shell leaves them), until destroyed.
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals &) = delete;
    StopOnSignals &operator=(const StopOnSignals &) = delete;

    // The signal caught, 0 when none was.
    static int received();
};

// Ends the process by `sig` with its default action, so that the shell sees
// the status it expects (128 + sig: 130 for SIGINT, 143 for SIGTERM).
[[noreturn]] void endBySignal(int sig);

#endif
