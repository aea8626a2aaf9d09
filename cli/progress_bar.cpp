/*
 * Draws a progress line over its predecessor. update() formats the counts and the time since
 * construction, then pads and writes the text. finish() blanks the line using the width update()
 * remembered.
 */
#include "cli/progress_bar.h"

#include <cstdio>

#include "cli/csv_writer.h"

namespace {

std::string clock(double seconds)
{
    // The negated test also catches NaN; 359999 seconds is 99:59:59, the longest time shown.
    if (!(seconds >= 0) || seconds > 359999) return "-:--";
    const long s = (long)(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    }
    return text;
}

}  // namespace

std::string formatProgress(long long done, long long total, double elapsedSeconds,
                           const char *unit)
{
    constexpr int kCells = 24;
    // The cast truncates, so a cell fills only once it is earned: 37 of 100 gives 8.88, hence 8
    // cells.
    const int filled = total > 0 ? (int)((double)done / (double)total * kCells) : 0;
    std::string line = "[";
    for (int i = 0; i < kCells; ++i) line += i < filled ? '#' : '.';
    line += "] " + std::to_string(done) + "/" + std::to_string(total) + " " + unit + ", " +
            clock(elapsedSeconds) + " elapsed";
    if (done > 0 && elapsedSeconds >= 1.0) {
        // With 37 of 100 done after 3 s, 3 x 63 / 37 is about 5.1, shown as 0:05.
        line += ", " + clock(elapsedSeconds * (double)(total - done) / (double)done) + " left";
    }
    return line;
}

ProgressBar::ProgressBar(bool enabled, int fd, const char *unit)
    : enabled_(enabled), fd_(fd), unit_(unit), start_(std::chrono::steady_clock::now()),
      lastDraw_(start_)
{
}

void ProgressBar::update(long long done, long long total)
{
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && done < total && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    std::string line = "\r" + formatProgress(done, total, elapsed, unit_);
    // The leading \r takes no column, so it is left out of the width.
    const size_t width = line.size() - 1;
    if (width < width_) line += std::string(width_ - width, ' ');  // the longer line before
    width_ = width;
    drawn_ = true;
    writeAll(fd_, line.data(), line.size());
}

void ProgressBar::finish()
{
    if (!drawn_) return;
    const std::string clear = "\r" + std::string(width_, ' ') + "\r";
    writeAll(fd_, clear.data(), clear.size());
    drawn_ = false;
    // Later update() calls draw nothing, and the destructor's finish() returns at once.
    enabled_ = false;
}
