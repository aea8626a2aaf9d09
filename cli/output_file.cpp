#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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
