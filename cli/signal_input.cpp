#include "cli/signal_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/memory.h"
#include "cli/number_reader.h"
#include "cli/printable.h"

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
                size_t chunkBytes, const InputLayout &layout, size_t *tableWidth)
{
    const bool fromStdin = path.empty() || path == "-";
    const std::string name = fromStdin ? std::string("standard input") : quoted(path);
    if (fromStdin) return readSignalFrom(STDIN_FILENO, name, values, error, chunkBytes, layout, tableWidth);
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
    return readSignalFrom(fd, name, values, error, chunkBytes, layout, tableWidth);
}

bool readSignalFrom(int fd, const std::string &name, std::vector<double> &values,
                    std::string &error, size_t chunkBytes, const InputLayout &layout,
                    size_t *tableWidth)
{
    const uint64_t available = memoryAvailable();
    auto tooLarge = [&]() {
        error = name + " is too large: it needs more than the " + std::to_string(available) +
                " bytes of memory available";
        return false;
    };
    if (chunkBytes == 0) chunkBytes = 1;
    // Every byte of a file costs at least a byte of memory (a double per 8
    // bytes of text at most), so a file larger than memory is refused before
    // anything is allocated. Room for a double per 8 bytes is taken at once,
    // as readNumbers would.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if ((uint64_t)st.st_size > available) return tooLarge();
        values.reserve(values.size() + (size_t)st.st_size / 8);
    }
    // The text held: one chunk, and the start of a field cut by its end.
    const double textBytes = (double)chunkBytes + (double)kMaxFieldBytes;
    if (textBytes + (double)values.capacity() * sizeof(double) > (double)available) {
        return tooLarge();
    }
    std::string text(chunkBytes, '\0');
    NumberScanner scanner(layout);
    for (;;) {
        ssize_t n;
        do {
            n = ::read(fd, &text[0], chunkBytes);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            error = failure("cannot read", name);
            return false;
        }
        if (n == 0) {
            const bool ok = scanner.finish(values, error);
            if (tableWidth) *tableWidth = scanner.width();
            return ok;
        }
        // At most one number per two bytes, and one more for a field begun
        // in the chunk before: room for them is made here, growing by at
        // least half, so that the reader never reallocates.
        const size_t most = values.size() + (size_t)n / 2 + 2;
        if (values.capacity() < most) {
            // Growing moves the numbers: the old and the new room are held
            // at once, and both must fit. When they do not, the
            // decomposition (a dozen doubles a sample at least) could not
            // fit either, so nothing that could run is refused.
            const size_t room = std::max(most, values.capacity() + values.capacity() / 2);
            if ((double)(values.capacity() + room) * sizeof(double) + textBytes >
                (double)available) {
                return tooLarge();
            }
            values.reserve(room);
        }
        if (!scanner.feed(text.data(), (size_t)n, values, error)) return false;
    }
}
