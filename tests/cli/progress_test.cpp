// The ensembles' progress callbacks and the bar they draw.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "cli/ensemble_progress.h"
#include "cli/progress_bar.h"
#include "cli/stop_signals.h"

namespace {

// What the bar wrote to `fd`, a pipe's reading end left non-blocking.
std::string drained(int fd)
{
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)got);
    return text;
}

// A caught SIGINT or SIGTERM makes both callbacks ask the call to stop,
// and nothing more: the process goes on, to clean up, and the bar is left
// for its owner to clear.
TEST(cliProgress, AStopSignalAsksTheCallToStop)
{
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        ASSERT_EQ(::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
        {
            StopOnSignals stop;
            ProgressBar bar(true, pipeFds[1], "members");
            EXPECT_EQ(drawProgressOrStop(&bar, 1, 10), 0);
            EXPECT_EQ(pollStop(nullptr, 1, 10), 0);
            EXPECT_NE(drained(pipeFds[0]).find("] 1/10 members"), std::string::npos);
            ASSERT_EQ(std::raise(sig), 0);
            EXPECT_EQ(StopOnSignals::received(), sig);
            EXPECT_NE(drawProgressOrStop(&bar, 10, 10), 0);
            EXPECT_NE(pollStop(nullptr, 2, 10), 0);
            EXPECT_EQ(drained(pipeFds[0]), "");
        }
        // The handlers from before are back: the default action here.
        struct sigaction now;
        ASSERT_EQ(::sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
}

// The time left, from the time per member so far, appears once a member is
// done and a second has gone by.
TEST(cliProgress, TheBarShowsTheTimeLeftOnceItMeansSomething)
{
    const struct {
        long long done, total;
        double elapsed;
        const char *line;
    } cases[] = {
        {0, 100, 0.0, "[........................] 0/100 members, 0:00 elapsed"},
        {37, 100, 0.4, "[########................] 37/100 members, 0:00 elapsed"},
        {0, 100, 5.0, "[........................] 0/100 members, 0:05 elapsed"},
        {25, 100, 3.0, "[######..................] 25/100 members, 0:03 elapsed, 0:09 left"},
        {1, 3, 3600.0, "[########................] 1/3 members, 1:00:00 elapsed, 2:00:00 left"},
        {100, 100, 2.0, "[########################] 100/100 members, 0:02 elapsed, 0:00 left"},
        {1, 1000000, 1.0, "[........................] 1/1000000 members, 0:01 elapsed, -:-- left"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatProgress(c.done, c.total, c.elapsed, "members"), c.line);
    }
}

}  // namespace
