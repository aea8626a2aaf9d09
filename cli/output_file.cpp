#include "cli/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/printable.h"

namespace {

// The message of the call that just failed; errno is read before anything
// else can change it.
std::string failure(const char *what, const std::string &name)
{
    const int code = errno;
    return std::string(what) + " " + name + ": " + std::strerror(code);
}

std::string failure(const char *what, const std::string &name, int code)
{
    errno = code;
    return failure(what, name);
}

// --- The temporary file and the signals that would end the run -------------

// Signals whose default action ends the process: each removes the temporary
// first. One ignored when the run starts (nohup's SIGHUP) stays ignored.
const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ};
constexpr size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// What the handler reads: the temporary's directory and name, set while the
// signals are blocked. There is one output, so one temporary at a time.
volatile sig_atomic_t gArmed = 0;
int gTempDir = -1;
char gTempName[NAME_MAX + 1];
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];

extern "C" void removeTemporaryAndEnd(int sig)
{
    // Only async-signal-safe calls: the path was formatted beforehand.
    if (gArmed) ::unlinkat(gTempDir, gTempName, 0);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    // Still blocked here: delivered with its default action on return, so
    // that the process ends with the status the signal gives.
    ::raise(sig);
}

void blockEndingSignals(sigset_t *previous)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kEndingSignals) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, previous);
}

void restoreSignalMask(const sigset_t *previous)
{
    ::pthread_sigmask(SIG_SETMASK, previous, nullptr);
}

void installHandlers()
{
    for (size_t i = 0; i < kSignalCount; ++i) {
        gInstalled[i] = false;
        if (::sigaction(kEndingSignals[i], nullptr, &gPrevious[i]) != 0 ||
            gPrevious[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
        gInstalled[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
}

void restoreHandlers()
{
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (gInstalled[i]) ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
        gInstalled[i] = false;
    }
}

// ".NAME.velsift-XXXXXX" with NAME cut to a few dozen bytes (at a character
// boundary of UTF-8), so that the temporary of any name the file system
// takes is a name it takes too.
std::string temporaryNameFor(const std::string &base, uint64_t random)
{
    constexpr size_t kKeep = 32;
    size_t keep = base.size() < kKeep ? base.size() : kKeep;
    while (keep > 0 && keep < base.size() && ((unsigned char)base[keep] & 0xC0) == 0x80) --keep;
    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "." + base.substr(0, keep) + ".velsift-";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[random % 62];
        random /= 62;
    }
    return name;
}

uint64_t mixed(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// --- Where a path leads ------------------------------------------------------

// `path` without empty and "." components ("//dev/./stdout" is /dev/stdout).
std::string normalized(const std::string &path)
{
    std::string out = (!path.empty() && path[0] == '/') ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty() && out.back() != '/') out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out.empty() ? "." : out;
}

// A descriptor number: one to nine digits.
bool descriptorNumber(const std::string &text, int &number)
{
    if (text.empty() || text.size() > 9) return false;
    int n = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    number = n;
    return true;
}

bool startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Whether `path` names a descriptor of this process by its name alone, as
// written or with the directory resolved: /proc/PID/fd and
// /proc/PID/task/TID/fd are where /dev/fd, /proc/self and /proc/thread-self
// lead.
bool namesDescriptor(const std::string &path, int &number)
{
    const char *const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int n = 0; n < 3; ++n) {
        if (path == kStandard[n]) {
            number = n;
            return true;
        }
    }
    const std::string own = "/proc/" + std::to_string((long)::getpid()) + "/";
    for (const std::string &prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
          std::string("/proc/thread-self/fd/"), own + "fd/"}) {
        if (startsWith(path, prefix)) return descriptorNumber(path.substr(prefix.size()), number);
    }
    if (startsWith(path, own + "task/")) {
        const size_t slash = path.find('/', own.size() + 5);
        if (slash != std::string::npos && path.compare(slash, 4, "/fd/") == 0) {
            return descriptorNumber(path.substr(slash + 4), number);
        }
    }
    return false;
}

struct Target {
    enum Kind { Descriptor, Through, Create, Replace, Failed } kind = Failed;
    int descriptor = -1;
    std::string dir, base;  // Create, Replace
    std::string path;       // Through
    struct stat old;        // Replace
    int error = 0;          // Failed
};

// Follows `path` link by link to what -o should write.
Target resolve(const std::string &path)
{
    Target t;
    // A trailing slash asks for a directory: left to open to refuse.
    if (path.back() == '/') {
        t.kind = Target::Through;
        t.path = path;
        return t;
    }
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const std::string name = normalized(current);
        if (namesDescriptor(name, t.descriptor)) {
            t.kind = Target::Descriptor;
            return t;
        }
        const size_t slash = name.rfind('/');
        const std::string dirPart =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        if (base.empty() || base == "." || base == "..") {
            t.kind = Target::Through;
            t.path = name;
            return t;
        }
        char *real = ::realpath(dirPart.c_str(), nullptr);
        if (real == nullptr) {
            t.error = errno;
            return t;
        }
        const std::string dir = real;
        std::free(real);
        const std::string full = (dir == "/" ? "" : dir) + "/" + base;
        if (namesDescriptor(full, t.descriptor)) {
            t.kind = Target::Descriptor;
            return t;
        }
        // The links of /proc lead to what their text does not name (another
        // process's descriptors, pipes): the kernel follows them.
        if (dir == "/proc" || startsWith(dir, "/proc/")) {
            t.kind = Target::Through;
            t.path = full;
            return t;
        }
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                t.error = errno;
                return t;
            }
            t.kind = Target::Create;
            t.dir = dir;
            t.base = base;
            return t;
        }
        if (S_ISLNK(st.st_mode)) {
            std::vector<char> link((size_t)PATH_MAX + 1);
            const ssize_t n = ::readlink(full.c_str(), link.data(), link.size());
            if (n < 0 || (size_t)n >= link.size()) {
                t.error = n < 0 ? errno : ENAMETOOLONG;
                return t;
            }
            const std::string to(link.data(), (size_t)n);
            current = (!to.empty() && to[0] == '/') ? to : dir + "/" + to;
            if (to.empty() || to.back() == '/') {
                t.kind = Target::Through;
                t.path = current;
                return t;
            }
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            t.kind = Target::Replace;
            t.dir = dir;
            t.base = base;
            t.old = st;
            return t;
        }
        t.kind = Target::Through;
        t.path = full;
        return t;
    }
    t.error = ELOOP;
    return t;
}

// A stream connection to the Unix socket at `path`.
int connectSocket(const std::string &path)
{
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, (const struct sockaddr *)&address, sizeof address) != 0) {
        const int code = errno;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

}  // namespace

OutputFile::~OutputFile()
{
    if (fd_ >= 0 && kind_ != Kind::Stdout) {
        ::close(fd_);
    }
    discardTemporary();
    if (dirFd_ >= 0) {
        ::close(dirFd_);
    }
}

void OutputFile::discardTemporary()
{
    if (tempName_.empty()) return;
    sigset_t mask;
    blockEndingSignals(&mask);
    ::unlinkat(dirFd_, tempName_.c_str(), 0);
    gArmed = 0;
    tempName_.clear();
    restoreHandlers();
    restoreSignalMask(&mask);
}

bool OutputFile::open(const std::string &path, std::string &error)
{
    if (path.empty() || path == "-") {
        kind_ = Kind::Stdout;
        fd_ = STDOUT_FILENO;
        return true;
    }
    path_ = path;
    const Target target = resolve(path);
    switch (target.kind) {
    case Target::Failed:
        error = failure("cannot open", quoted(path), target.error);
        return false;
    case Target::Descriptor: {
        // Written through a copy of the descriptor itself: reopening the
        // path would start a new file description (at offset 0, without
        // O_APPEND), or fail for a socket.
        const int flags = ::fcntl(target.descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            error = failure("cannot open", quoted(path), EBADF);
            return false;
        }
        fd_ = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) {
            error = failure("cannot open", quoted(path));
            return false;
        }
        kind_ = Kind::Through;
        return true;
    }
    case Target::Through:
        return openThrough(target.path, error);
    case Target::Create:
        return openReplacement(target.dir, target.base, nullptr, error);
    case Target::Replace:
        // Replaced only where its user could write it in place, as cp would
        // (root may replace a read-only file, as cp lets root write it).
        if (::faccessat(AT_FDCWD, (target.dir + "/" + target.base).c_str(), W_OK, AT_EACCESS) !=
            0) {
            error = failure("cannot write", quoted(path));
            return false;
        }
        return openReplacement(target.dir, target.base, &target.old, error);
    }
    return false;
}

bool OutputFile::openThrough(const std::string &path, std::string &error)
{
    // Without O_TRUNC: a device or FIFO has nothing to cut, and a regular
    // file met here is cut to what was written only at commit(), so that a
    // failed run leaves it as it was.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        fd_ = connectSocket(path);
    } else {
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (fd_ < 0) {
        error = failure("cannot open", quoted(path_));
        return false;
    }
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) truncateAtCommit_ = true;
    kind_ = Kind::Through;
    return true;
}

bool OutputFile::openReplacement(const std::string &dir, const std::string &base,
                                 const struct stat *old, std::string &error)
{
#ifdef O_PATH
    dirFd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    dirFd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    if (dirFd_ < 0) {
        error = failure("cannot create", quoted(path_));
        return false;
    }
    base_ = base;
    kind_ = Kind::Replace;

    // Created and recorded for the handler with the signals blocked, so that
    // no signal finds a temporary it does not know of.
    sigset_t mask;
    blockEndingSignals(&mask);
    installHandlers();
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = mixed((uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 30) ^
                          ((uint64_t)::getpid() << 12));
    int fd = -1;
    std::string name;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        seed = mixed(seed);
        name = temporaryNameFor(base, seed);
        // A replacement starts private: it takes the old file's mode below,
        // before anything is written. A new file gets what a plain create
        // gives (0666 less the umask).
        fd = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int code = errno;
        restoreHandlers();
        restoreSignalMask(&mask);
        error = failure("cannot create", quoted(path_), code);
        return false;
    }
    std::memcpy(gTempName, name.c_str(), name.size() + 1);
    gTempDir = dirFd_;
    gArmed = 1;
    tempName_ = name;
    restoreSignalMask(&mask);
    fd_ = fd;

    if (old != nullptr) {
        // As install and cp -p do: the owner and group where permitted (the
        // group alone when only that is), then the mode, whose set-ID bits
        // are kept only with the owner and group.
        if (::fchown(fd_, old->st_uid, old->st_gid) != 0) (void)::fchown(fd_, (uid_t)-1, old->st_gid);
        struct stat now;
        mode_t mode = old->st_mode & 07777;
        if (::fstat(fd_, &now) != 0 || now.st_uid != old->st_uid || now.st_gid != old->st_gid) {
            mode &= 0777;
        }
        (void)::fchmod(fd_, mode);
    }
    return true;
}

std::string OutputFile::name() const
{
    return kind_ == Kind::Stdout ? std::string("standard output") : quoted(path_);
}

bool OutputFile::commit(std::string &error)
{
    if (kind_ == Kind::Stdout) {
        return true;
    }
    if (truncateAtCommit_) {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(fd_, end) != 0) {
            error = failure("cannot write", name());
            return false;
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error = failure("cannot write", name());
        return false;
    }
    if (kind_ == Kind::Through) {
        return true;
    }
    sigset_t mask;
    blockEndingSignals(&mask);
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, base_.c_str()) != 0) {
        error = failure("cannot replace", name());
        restoreSignalMask(&mask);
        return false;  // the destructor removes the temporary
    }
    gArmed = 0;
    tempName_.clear();
    restoreHandlers();
    // A signal that came meanwhile ends the process now, the output complete.
    restoreSignalMask(&mask);
    return true;
}
