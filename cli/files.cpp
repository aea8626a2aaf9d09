#include "files.h"

#include "printable.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "number_reader.h"

namespace {

// The message of the call that just failed; errno is read before anything
// else can change it.
std::string failure(const char *what, const std::string &name)
{
    const int code = errno;
    return std::string(what) + " " + name + ": " + std::strerror(code);
}

}  // namespace

uint64_t memoryAvailable()
{
    uint64_t limit = UINT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) limit = (uint64_t)pages * (uint64_t)pageSize;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl;
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            (uint64_t)rl.rlim_cur < limit) {
            limit = (uint64_t)rl.rlim_cur;
        }
    }
    return limit;
}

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

OutputFile::~OutputFile()
{
    if (fd_ >= 0 && !toStdout_) {
        ::close(fd_);
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
    }
}

bool OutputFile::open(const std::string &path, std::string &error)
{
    if (path.empty() || path == "-") {
        toStdout_ = true;
        fd_ = STDOUT_FILENO;
        return true;
    }
    path_ = path;
    // Something that is not a regular file (a device such as /dev/null, a
    // FIFO) is written in place: renaming over it would replace it.
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) {
            error = failure("cannot open", quoted(path));
            return false;
        }
        direct_ = true;
        return true;
    }
    // A regular file is replaced by renaming a complete temporary over it.
    // Through a symbolic link, the file it points to is the one replaced.
    std::string target = path;
    if (exists) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    const size_t baseStart = (slash == std::string::npos) ? 0 : slash + 1;
    const std::string dir = target.substr(0, baseStart);
    const std::string base = target.substr(baseStart);
    std::string pattern = dir + "." + base + ".velsift-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        error = failure("cannot create", quoted(path));
        return false;
    }
    fd_ = fd;
    tempPath_ = buffer.data();
    targetPath_ = target;
    // mkstemp makes the file private; keep the mode of the file replaced, or
    // give the one a plain create would.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    return true;
}

std::string OutputFile::name() const
{
    return toStdout_ ? std::string("standard output") : quoted(path_);
}

bool OutputFile::commit(std::string &error)
{
    if (toStdout_) {
        return true;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error = failure("cannot write", name());
        return false;
    }
    if (direct_) {
        return true;
    }
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        error = failure("cannot replace", name());
        return false;
    }
    tempPath_.clear();
    return true;
}
