#include "signal_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "memory.h"
#include "number_reader.h"
#include "printable.h"

namespace {

// The message of the call that just failed; errno is read before anything
// else can change it.
std::string failure(const char *what, const std::string &name)
{
    const int code = errno;
    return std::string(what) + " " + name + ": " + std::strerror(code);
}

}  // namespace

bool readSignal(const std::string &path, std::vector<double> &values, std::string &error,
                size_t chunkBytes)
{
    const bool fromStdin = path.empty() || path == "-";
    const std::string name = fromStdin ? std::string("standard input") : quoted(path);
    if (fromStdin) return readSignalFrom(STDIN_FILENO, name, values, error, chunkBytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = failure("cannot open", name);
        return false;
    }
    // Closed on every way out, std::bad_alloc included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    return readSignalFrom(fd, name, values, error, chunkBytes);
}

bool readSignalFrom(int fd, const std::string &name, std::vector<double> &values,
                    std::string &error, size_t chunkBytes)
{
    const uint64_t available = memoryAvailable();
    auto tooLarge = [&]() {
        error = name + " is too large: it needs more than the " + std::to_string(available) +
                " bytes of memory available";
        return false;
    };
    if (chunkBytes == 0) chunkBytes = 1;
    // Every byte of a file costs at least a byte of memory (a double per 8
    // bytes of text, or the text itself for a line longer than a chunk), so a
    // file larger than memory is refused before anything is allocated. Room
    // for a double per 8 bytes is taken at once, as readNumbers would.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if ((uint64_t)st.st_size > available) return tooLarge();
        values.reserve(values.size() + (size_t)st.st_size / 8);
    }
    std::string text;    // the line in progress, then the chunk read after it
    size_t line = 1;     // the number of text's first line
    for (;;) {
        const size_t kept = text.size();
        // A long line doubles the text's room while it grows.
        if ((double)(kept + chunkBytes) * 2.0 + (double)values.capacity() * sizeof(double) >
            (double)available) {
            return tooLarge();
        }
        text.resize(kept + chunkBytes);
        ssize_t n;
        do {
            n = ::read(fd, &text[kept], chunkBytes);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            error = failure("cannot read", name);
            return false;
        }
        text.resize(kept + (size_t)n);
        const bool end = (n == 0);
        // The complete lines go to the reader; the rest waits for its end.
        // The kept part has no line break, so only the new bytes are searched.
        size_t cut = text.size();
        if (!end) {
            while (cut > kept && text[cut - 1] != '\n') --cut;
            if (cut == kept) cut = 0;
        }
        if (cut > 0) {
            // At most one number per two bytes: room for them is made here,
            // growing by at least half, so that the reader never reallocates.
            const size_t most = values.size() + cut / 2 + 1;
            if (values.capacity() < most) {
                // Growing moves the numbers: the old and the new room are
                // held at once, and both must fit. When they do not, the
                // decomposition (a dozen doubles a sample at least) could
                // not fit either, so nothing that could run is refused.
                const size_t room = std::max(most, values.capacity() + values.capacity() / 2);
                if ((double)(values.capacity() + room) * sizeof(double) + (double)text.size() >
                    (double)available) {
                    return tooLarge();
                }
                values.reserve(room);
            }
            if (!readNumbers(text.data(), cut, values, error, line)) return false;
            line += (size_t)std::count(text.data(), text.data() + cut, '\n');
            text.erase(0, cut);
        }
        if (end) return true;
    }
}
