// The progress bar of the ensembles, on standard error.
#ifndef VELSIFT_CLI_PROGRESS_BAR_H
#define VELSIFT_CLI_PROGRESS_BAR_H

#include <chrono>
#include <string>

// One line redrawn in place with \r, at most ten times a second (and at the
// first and the last step), and cleared by finish(). Drawn only when
// `enabled`, on descriptor `fd`.
class ProgressBar {
public:
    ProgressBar(bool enabled, int fd, const char *unit);
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void update(long long done, long long total);
    // Clears the line, once.
    void finish();

private:
    bool enabled_;
    int fd_;
    const char *unit_;
    std::chrono::steady_clock::time_point start_, lastDraw_;
    bool drawn_ = false;
    size_t width_ = 0;  // of the line drawn
};

// "[#####.....] 37/100 members, 0:03 elapsed, 0:05 left". The time left is
// the elapsed time per member done times the members to go, shown from the
// first second on, once a member is done: earlier it would mostly measure
// the start-up.
std::string formatProgress(long long done, long long total, double elapsedSeconds,
                           const char *unit);

#endif
