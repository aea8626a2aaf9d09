// Where -o writes: descriptors and devices written through in their own mode,
// files replaced whole with their mode and owner, links followed, long names,
// and the temporary removed when a signal ends the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/tool_runner.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELSIFT_TEST_HAS_TSAN 1
#endif
#endif
#ifndef VELSIFT_TEST_HAS_TSAN
#define VELSIFT_TEST_HAS_TSAN 0
#endif

namespace {

const char kFive[] = "1\n3\n2\n5\n4\n";

// What velsift --imfs 2 writes for kFive.
std::string expectedCsv(const ScratchDir &dir)
{
    const ToolRun run = runTool(dir, {"--imfs", "2"}, kFive);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.out.empty());
    return run.out;
}

struct Spawned {
    pid_t pid = -1;
    std::string errPath;
};

// Starts velsift with `args`, standard input from `input` (a path), standard
// error into `errPath` and the descriptors of `fds` (child number, parent
// descriptor; -1 closes it) in place. `isolateDev` first gives the child a
// /dev of its own holding only the stdout link, so that a run gone wrong
// cannot touch the machine's. A root test may run it as user `asUser`.
Spawned spawnTool(const std::vector<std::string> &args, const std::string &input,
                  const std::string &errPath, const std::vector<std::pair<int, int>> &fds,
                  bool isolateDev = false, uid_t asUser = (uid_t)-1)
{
    std::vector<std::string> argv = toolCommand();
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> pointers;
    for (std::string &a : argv) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    std::vector<std::pair<int, int>> placed = fds;
    Spawned s;
    s.errPath = errPath;
    s.pid = fork();
    if (s.pid == 0) {
        if (isolateDev) {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", "/dev", "tmpfs", 0, nullptr) != 0 ||
                symlink("/proc/self/fd/1", "/dev/stdout") != 0) {
                _exit(126);
            }
        }
        if (asUser != (uid_t)-1 &&
            (setgroups(0, nullptr) != 0 || setgid(asUser) != 0 || setuid(asUser) != 0)) {
            _exit(126);
        }
        // The signals the tests send end the child as they would a shell's.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        const int in = open(input.c_str(), O_RDONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0) _exit(127);
        // Above every descriptor a test names, so that dup2 below cannot
        // overwrite one still to be placed.
        for (auto &fd : placed) {
            if (fd.second >= 0) fd.second = fcntl(fd.second, F_DUPFD, 20);
        }
        dup2(in, 0);
        dup2(err, 2);
        for (const auto &fd : placed) {
            if (fd.second < 0) {
                close(fd.first);
            } else {
                dup2(fd.second, fd.first);
            }
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    return s;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs to the end; the exit status, or -1 when ended by a signal.
int runTo(const Spawned &s, std::string *err = nullptr)
{
    const int status = waitFor(s.pid);
    if (err != nullptr) {
        FILE *f = fopen(s.errPath.c_str(), "rb");
        err->clear();
        if (f != nullptr) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) err->append(buffer, n);
            fclose(f);
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct DescriptorCase {
    const char *what;
    const char *target;   // the name given to -o
    int childFd;          // where the log's descriptor goes in velsift
    int flags;            // how the log is opened
};

// Whatever -o names that is a descriptor of the process is written through
// that very descriptor: a log opened for appending keeps what it held, one
// opened at its start is written from there, as if written to standard
// output.
TEST(cliOutputTarget, DescriptorsAreWrittenThroughInTheirOwnMode)
{
    ScratchDir dir;
    const std::string csv = expectedCsv(dir);
    dir.write("five.csv", kFive);
    ASSERT_EQ(symlink("/dev/stdout", dir.path("to-stdout").c_str()), 0);
    const DescriptorCase cases[] = {
        {"stdout, appending", "/dev/stdout", 1, O_WRONLY | O_APPEND},
        {"fd 3, appending", "/dev/fd/3", 3, O_WRONLY | O_APPEND},
        {"proc fd, appending", "/proc/self/fd/1", 1, O_WRONLY | O_APPEND},
        {"stderr, appending", "/dev/stderr", 2, O_WRONLY | O_APPEND},
        {"a link to stdout", "to-stdout", 1, O_WRONLY | O_APPEND},
        {"stdout, at the start", "/dev/stdout", 1, O_WRONLY},
    };
    for (const DescriptorCase &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("log.txt", "keep\n");
        const int log = open(dir.path("log.txt").c_str(), c.flags);
        ASSERT_GE(log, 0);
        const std::string target =
            c.target[0] == '/' ? std::string(c.target) : dir.path(c.target);
        std::vector<std::pair<int, int>> fds = {{c.childFd, log}};
        const Spawned s = spawnTool({"--imfs", "2", dir.path("five.csv"), "-o", target},
                                    dir.path("five.csv"), dir.path("err.txt"), fds);
        std::string err;
        EXPECT_EQ(runTo(s, &err), 0) << err;
        close(log);
        const bool appending = (c.flags & O_APPEND) != 0;
        // Written at offset 0 of "keep\n", the CSV covers it.
        EXPECT_EQ(dir.read("log.txt"), appending ? "keep\n" + csv : csv);
        if (c.childFd != 2) {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(dir.entries(),
                  (std::vector<std::string>{"err.txt", "five.csv", "log.txt", "to-stdout"}));
    }
}

// A socket as standard output (a service's journal) cannot be opened by its
// /dev/stdout name at all; its descriptor is written.
TEST(cliOutputTarget, ASocketAsStandardOutputIsWritten)
{
    ScratchDir dir;
    const std::string csv = expectedCsv(dir);
    dir.write("five.csv", kFive);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const Spawned s = spawnTool({"--imfs", "2", "-o", "/dev/stdout"}, dir.path("five.csv"),
                                dir.path("err.txt"), {{1, pair[1]}});
    close(pair[1]);
    std::string received;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pair[0], buffer, sizeof buffer)) > 0) received.append(buffer, (size_t)n);
    close(pair[0]);
    std::string err;
    EXPECT_EQ(runTo(s, &err), 0) << err;
    EXPECT_EQ(received, csv);
}

// With standard output closed, -o /dev/stdout is refused before anything is
// done, and the link stays a link. As root this runs in a /dev of its own.
TEST(cliOutputTarget, AClosedDescriptorIsRefused)
{
    ScratchDir dir;
    dir.write("five.csv", kFive);
    const bool root = geteuid() == 0;
    struct stat before;
    ASSERT_EQ(lstat("/dev/stdout", &before), 0);
    const struct { const char *target; bool isolate; } cases[] = {
        {"/dev/stdout", root}, {"/dev/fd/7", false}, {"/proc/self/fd/1", false}};
    std::string unisolated;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        const Spawned s = spawnTool({"--imfs", "2", "-o", c.target}, dir.path("five.csv"),
                                    dir.path("err.txt"), {{1, -1}, {7, -1}}, c.isolate);
        std::string err;
        const int code = runTo(s, &err);
        if (code == 126) {
            unisolated = c.target;  // without the right to mount, not run as root
            continue;
        }
        EXPECT_EQ(code, 2);
        EXPECT_EQ(err, "velsift: cannot open '" + std::string(c.target) +
                           "': Bad file descriptor\n");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"err.txt", "five.csv"}));
    }
    struct stat after;
    ASSERT_EQ(lstat("/dev/stdout", &after), 0);
    EXPECT_TRUE(S_ISLNK(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (!unisolated.empty()) GTEST_SKIP() << "no /dev of its own could be made for " << unisolated;
}

// Devices and FIFOs are written in place, never replaced.
TEST(cliOutputTarget, ADeviceAndAFifoAreWrittenInPlace)
{
    ScratchDir dir;
    const std::string csv = expectedCsv(dir);
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const ToolRun run = runTool(dir, {"--imfs", "2", "-o", "/dev/null"}, kFive);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
    struct stat null;
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    dir.write("five.csv", kFive);
    const Spawned s = spawnTool({"--imfs", "2", "-o", dir.path("fifo")}, dir.path("five.csv"),
                                dir.path("err.txt"), {});
    const int reader = open(dir.path("fifo").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string received;
    char buffer[4096];
    ssize_t n;
    while ((n = read(reader, buffer, sizeof buffer)) > 0) received.append(buffer, (size_t)n);
    close(reader);
    EXPECT_EQ(runTo(s), 0);
    EXPECT_EQ(received, csv);
    struct stat st;
    ASSERT_EQ(lstat(dir.path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A link is followed to where it points, also when nothing is there yet: the
// link stays, and the file appears at its end.
TEST(cliOutputTarget, LinksAreFollowedDanglingOnesToo)
{
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;  // name, points to
        std::string written;  // the file that must hold the CSV
    } cases[] = {
        {"dangling", {{"out.csv", "result.csv"}}, "result.csv"},
        {"a chain", {{"out.csv", "mid.csv"}, {"mid.csv", "end.csv"}}, "end.csv"},
        {"to a file", {{"out.csv", "old.csv"}}, "old.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string csv = expectedCsv(dir);
        dir.write("old.csv", "old\n");
        for (const auto &link : c.links) {
            ASSERT_EQ(symlink(link.second.c_str(), dir.path(link.first).c_str()), 0);
        }
        const ToolRun run = runTool(dir, {"--imfs", "2", "-o", dir.path("out.csv")}, kFive);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(dir.read(c.written), csv);
        for (const auto &link : c.links) {
            struct stat st;
            ASSERT_EQ(lstat(dir.path(link.first).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " was replaced";
        }
        std::vector<std::string> expected = {"old.csv", c.written};
        for (const auto &link : c.links) expected.push_back(link.first);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(dir.entries(), expected);
    }
}

// Names up to the file system's longest are written, with a temporary of
// their directory.
TEST(cliOutputTarget, NamesUpToTheLongestAreWritten)
{
    std::string accents;
    for (int i = 0; i < 127; ++i) accents += "\xc3\xa9";  // e acute, 254 bytes
    const std::string names[] = {std::string(240, 'a'), std::string(250, 'b'),
                                 std::string(255, 'c'), accents + "z"};
    ScratchDir dir;
    const std::string csv = expectedCsv(dir);
    for (const std::string &name : names) {
        SCOPED_TRACE(name.size());
        const ToolRun run = runTool(dir, {"--imfs", "2", "-o", dir.path(name)}, kFive);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(dir.read(name), csv);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
        unlink(dir.path(name).c_str());
    }
}

// A replaced file keeps its mode, and as root its owner and group, as install
// and cp -p keep them.
TEST(cliOutputTarget, AReplacedFileKeepsItsModeAndOwner)
{
    const bool root = geteuid() == 0;
    // A file of mode 0444 only root may replace (AReadOnlyFileIsReplacedOnlyByRoot).
    const struct { mode_t mode; uid_t uid; gid_t gid; } cases[] = {
        {0600, 12345, 12346}, {0640, 12345, 0}, {0604, 0, 12346}, {0444, 0, 0}};
    ScratchDir dir;
    const std::string csv = expectedCsv(dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.uid));
        if (!root && (c.mode & 0200) == 0) continue;
        const std::string path = dir.path("out.csv");
        dir.write("out.csv", "old\n");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const uid_t uid = root ? c.uid : geteuid();
        const gid_t gid = root ? c.gid : getegid();
        if (root) {
            ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
        }
        const ToolRun run = runTool(dir, {"--imfs", "2", "-o", path}, kFive);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(dir.read("out.csv"), csv);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        unlink(path.c_str());
    }
    if (!root) GTEST_SKIP() << "the owners of other users need root; the modes were checked";
}

// -o refuses a file its user may not write, as the shell and cp refuse it,
// and leaves it as it was; root replaces it, as cp lets root write it. Run
// as root, the refusal is checked as an unprivileged user.
TEST(cliOutputTarget, AReadOnlyFileIsReplacedOnlyByRoot)
{
    const bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    ScratchDir dir;
    const std::string csv = expectedCsv(dir);
    const std::string path = dir.path("out.csv");
    dir.write("five.csv", kFive);
    for (const bool asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "root" : "another user");
        if (asRoot && !root) continue;
        dir.write("out.csv", "old\n");
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        const uid_t user = root && !asRoot ? nobody : (uid_t)-1;
        if (user != (uid_t)-1) {
            ASSERT_EQ(chown(dir.path("").c_str(), user, user), 0);
            ASSERT_EQ(chown(path.c_str(), user, user), 0);
        }
        const Spawned s = spawnTool({"--imfs", "2", "-o", path}, dir.path("five.csv"),
                                    dir.path("err.txt"), {}, false, user);
        std::string err;
        const int code = runTo(s, &err);
        ASSERT_NE(code, 126) << "cannot run as user " << user;
        if (asRoot) {
            EXPECT_EQ(code, 0) << err;
            EXPECT_EQ(dir.read("out.csv"), csv);
        } else {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(err, "velsift: cannot write '" + path + "': Permission denied\n");
            EXPECT_EQ(dir.read("out.csv"), "old\n");
        }
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"err.txt", "five.csv", "out.csv"}));
        unlink(path.c_str());
        unlink(dir.path("err.txt").c_str());
    }
    if (!root) GTEST_SKIP() << "root's replacement of a read-only file needs root; the refusal was checked";
}

// --help and --version report a failed write like every other output.
TEST(cliOutputTarget, HelpAndVersionReportAFullDisk)
{
    ScratchDir dir;
    dir.write("empty", "");
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    for (const char *flag : {"--help", "--version"}) {
        SCOPED_TRACE(flag);
        const Spawned s = spawnTool({flag}, dir.path("empty"), dir.path("err.txt"), {{1, full}});
        std::string err;
        EXPECT_EQ(runTo(s, &err), 2);
        EXPECT_EQ(err, "velsift: cannot write standard output: No space left on device\n");
    }
    close(full);
}

bool hasTemporary(const ScratchDir &dir)
{
    for (const std::string &name : dir.entries()) {
        if (name.find(".velsift-") != std::string::npos) return true;
    }
    return false;
}

// A run ended by SIGINT, SIGTERM or SIGHUP removes its temporary and ends
// with the signal's own status; a file it would have replaced is untouched.
TEST(cliOutputTarget, ASignalRemovesTheTemporary)
{
#if defined(__SANITIZE_THREAD__) || VELSIFT_TEST_HAS_TSAN
    // ThreadSanitizer holds an asynchronous signal back until the process
    // next enters the C library, which a long decomposition may never do.
    GTEST_SKIP() << "ThreadSanitizer defers signal handlers";
#endif
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        ScratchDir dir;
        dir.write("five.csv", kFive);
        for (const bool existing : {false, true}) {
            if (existing) dir.write("out.csv", "old\n");
            // Hours of passes: it is the signal that ends the run.
            const Spawned s = spawnTool(
                {"--imfs", "2", "--iterations", "2000000000", "-o", dir.path("out.csv")},
                dir.path("five.csv"), dir.path("err.txt"), {});
            ASSERT_GT(s.pid, 0);
            bool seen = false;
            for (int i = 0; i < 1000 && !seen; ++i) {
                seen = hasTemporary(dir);
                if (!seen) usleep(10000);
            }
            EXPECT_TRUE(seen) << "no temporary appeared";
            ASSERT_EQ(kill(s.pid, sig), 0);
            // Ended within 10 s, or killed for the test to go on.
            int status = 0;
            pid_t done = 0;
            for (int i = 0; i < 1000 && done == 0; ++i) {
                done = waitpid(s.pid, &status, WNOHANG);
                if (done == 0) usleep(10000);
            }
            if (done == 0) {
                kill(s.pid, SIGKILL);
                waitFor(s.pid);
                ADD_FAILURE() << "the run did not end on the signal";
                continue;
            }
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_FALSE(hasTemporary(dir));
            EXPECT_EQ(dir.exists("out.csv"), existing);
            if (existing) {
                EXPECT_EQ(dir.read("out.csv"), "old\n");
            }
        }
    }
}

}  // namespace
