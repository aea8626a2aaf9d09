/*
 * Turns SIGINT and SIGTERM into a flag that running code can poll. The constructor clears the flag
 * and installs the handler, the handler stores the signal's number, and the destructor puts the
 * earlier actions back. The state is file-wide, so only one object may live at a time: a second
 * would save recordStop as the earlier action and clear a signal already caught.
 */
#include "cli/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM};
constexpr int kCount = sizeof kStopSignals / sizeof kStopSignals[0];

// Lock-free, so that the handler on any thread may set it.
std::atomic<int> gReceived{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");
struct sigaction gPrevious[kCount];
bool gInstalled[kCount];

extern "C" void recordStop(int sig)
{
    // The exchange succeeds only from 0, so the first signal is kept: SIGINT followed by SIGTERM
    // still reads as SIGINT.
    int none = 0;
    gReceived.compare_exchange_strong(none, sig);
}

}  // namespace

StopOnSignals::StopOnSignals()
{
    gReceived.store(0);
    for (int i = 0; i < kCount; ++i) {
        gInstalled[i] = false;
        // A null new action only queries, so an ignored signal is never caught, even briefly.
        if (::sigaction(kStopSignals[i], nullptr, &gPrevious[i]) != 0 ||
            gPrevious[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = recordStop;
        sigemptyset(&action.sa_mask);
        gInstalled[i] = ::sigaction(kStopSignals[i], &action, nullptr) == 0;
    }
}

StopOnSignals::~StopOnSignals()
{
    for (int i = 0; i < kCount; ++i) {
        if (gInstalled[i]) ::sigaction(kStopSignals[i], &gPrevious[i], nullptr);
        gInstalled[i] = false;
    }
}

int StopOnSignals::received()
{
    return gReceived.load();
}

void endBySignal(int sig)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    // raise() on a blocked signal would leave it pending and return.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig);  // not reached: the default action ends the process
}
