// The command line against inputs larger than memory: a file larger than the
// memory available is refused before anything is allocated, so is a piped
// input or a decomposition that would outgrow it, with a clear message and
// nothing on standard output; and reading holds the numbers and one chunk of
// text, not the whole text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_ensemble.h>
#include "cli/memory.h"
#include "cli/memory_fit.h"

namespace {

// A fresh folder for the test's files, removed at the end.
class Scratch {
public:
    Scratch()
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velsift-limits-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) dir_ = buffer.data();
    }
    ~Scratch()
    {
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    bool ok() const { return !dir_.empty(); }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    long maxRssKb = 0;
};

// Runs `command` through /bin/sh with its output in files; the resource
// figures are those of the shell's children, the tool among them.
ToolRun runShell(const Scratch &dir, const std::string &command)
{
    const std::string out = dir.path("stdout"), err = dir.path("stderr");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string full = "{ " + command + "; } >'" + out + "' 2>'" + err + "' </dev/null";
        ::execl("/bin/sh", "sh", "-c", full.c_str(), (char *)nullptr);
        ::_exit(127);
    }
    ToolRun r;
    int status = 0;
    struct rusage usage;
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.maxRssKb = usage.ru_maxrss;
    }
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

std::string tool()
{
    return std::string("'") + VELSIFT_TOOL_PATH + "'";
}

// Sanitized builds reserve terabytes of address space and keep freed memory
// in quarantine: address-space limits and resident sizes mean nothing there.
constexpr bool kSanitized = VELSIFT_TOOL_SANITIZED != 0;

bool startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TEST(cliLimits, AFileLargerThanMemoryIsRefusedBeforeReading)
{
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    const uint64_t available = memoryAvailable();
    ASSERT_GT(available, 0u);
    ASSERT_LT(available, (uint64_t)1 << 50) << "no bound on memory found";
    // A sparse file: its size costs no disk, and no byte of it may be read.
    const std::string input = dir.path("huge.csv");
    const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t)(available + 4096)), 0);
    ::close(fd);

    const ToolRun r = runShell(dir, tool() + " '" + input + "' -o '" + dir.path("out.csv") + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(startsWith(r.err, "velsift: '" + input + "' is too large: it needs more than the " +
                                      std::to_string(available) + " bytes of memory available"))
        << r.err;
    EXPECT_FALSE(std::ifstream(dir.path("out.csv")).good()) << "an output file was left";
}

TEST(cliLimits, ADecompositionLargerThanMemoryIsRefusedBeforeItsMatrix)
{
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    // 1000 samples into 10^9 columns: 8 TB of matrix.
    std::string samples;
    for (int i = 0; i < 1000; ++i) samples += std::to_string(std::sin(i * 0.3)) + "\n";
    std::ofstream(dir.path("in.csv")) << samples;
    const ToolRun r = runShell(dir, tool() + " --imfs 1000000000 '" + dir.path("in.csv") + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    const std::string prefix = "velsift: the decomposition of 1000 samples into 1000000000 "
                               "columns needs about ";
    ASSERT_TRUE(startsWith(r.err, prefix)) << r.err;
    // The matrix and its column pointers, then the signal, the workspace and
    // the writer's buffers: a few megabytes at most.
    const double needed = std::strtod(r.err.c_str() + prefix.size(), nullptr);
    const double matrixAndPointers = 8e12 + 8e9;
    EXPECT_GE(needed, matrixAndPointers + 1000 * (8 + 88));
    EXPECT_LT(needed, matrixAndPointers + 16e6);
    EXPECT_NE(r.err.find(" bytes, more than the "), std::string::npos) << r.err;
}

// Under a memory limit, what the run holds besides the matrix counts too: a
// million columns' pointers are refused before they are made, and a row of
// millions of columns is written without a buffer of its size.
TEST(cliLimits, WideMatricesAreCountedAndWrittenInBoundedBuffers)
{
    if (kSanitized) GTEST_SKIP() << "address-space limits do not apply to sanitized builds";
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    const std::string limit = "ulimit -v 524288; exec ";  // 512 MiB
    std::ofstream(dir.path("one.csv")) << "1\n";
    std::ofstream(dir.path("two.csv")) << "1\n2\n";
    // 1 x 40e6: a 320 MB matrix and 320 MB of pointers.
    ToolRun r = runShell(dir, limit + tool() + " --imfs 40000000 '" + dir.path("one.csv") + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(startsWith(r.err, "velsift: the decomposition of 1 samples into 40000000 "
                                  "columns needs about "))
        << r.err;
    // 2 x 5e6: 80 MB of matrix, 40 MB of pointers, 100 MB of text a row.
    const std::string out = dir.path("wide.csv");
    r = runShell(dir, limit + tool() + " --imfs 5000000 '" + dir.path("two.csv") + "' -o '" + out +
                          "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = readFile(out);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 2 * (5000000 - 1));
    EXPECT_EQ(text.compare(text.size() - 5, 5, ",0,0\n"), 0);
}

TEST(cliLimits, TheEstimateCountsWhatTheRunHolds)
{
    // 1 sample into 1e9 columns: 8 GB of matrix and 8 GB of pointers, which
    // an estimate of the matrix alone missed.
    const uint64_t wide = toolMemoryNeeded(1, 1, 1000000000, true);
    EXPECT_GE(wide, 16000000000u);
    EXPECT_LT(wide, 16000000000u + (16u << 20));
    // The signal as allocated and the matrix.
    const uint64_t tall = toolMemoryNeeded(1000000, 2000000, 1, false);
    EXPECT_GE(tall, (uint64_t)1000000 * 8 * (2 + 1));
    EXPECT_LT(tall, (uint64_t)1000000 * 8 * (2 + 1) + 4096);
    EXPECT_GT(toolMemoryNeeded(1000000, 1000000, 1, true), toolMemoryNeeded(1000000, 1000000, 1, false));
    EXPECT_EQ(toolMemoryNeeded(SIZE_MAX / 4, SIZE_MAX / 4, 8, true), UINT64_MAX);
    // runEmd's own workspace comes on top, as the core sizes it for the end
    // condition: fitting to the byte.
    for (const int bc : {VELSIFT_BC_NONE, VELSIFT_BC_MIRROR}) {
        const uint64_t needed = tall + (uint64_t)workspaceBytes(1000000, bc != VELSIFT_BC_NONE);
        EXPECT_EQ(emdMemoryRefusal(1000000, 1, bc, tall, needed), "");
        EXPECT_NE(emdMemoryRefusal(1000000, 1, bc, tall, needed - 1), "");
    }
}

// The number after `option` in `message`, 0 when it is not there.
long long suggested(const std::string &message, const std::string &option)
{
    const size_t at = message.find("; ");
    if (at == std::string::npos) return 0;
    const size_t found = message.find(option, at);
    return found == std::string::npos ? 0 : std::atoll(message.c_str() + found + option.size());
}

// An ensemble that does not fit is refused with what drives its size, and
// the largest --threads and --ensemble that would fit, each of which fits
// while one more does not.
TEST(cliLimits, AnEnsembleTooLargeForMemorySaysWhatWouldFit)
{
    const struct {
        const char *name;
        bool ceemdan;
        int n, numIMF, members, threads;
        bool pairs;
        const char *noiseFile;
        uint64_t available;  // 0: what the same run on 4 threads needs
        const char *how, *fits;
    } cases[] = {
        {"eemd on 16 threads", false, 1000, 8, 100, 16, false, "", 0,
         " with --ensemble 100 on 16 threads needs about ", "; --threads 4 or --ensemble "},
        {"ceemdan's E x N block", true, 1000, 4, 2147483647, 4, false, "", 1000000000,
         " with --ensemble 2147483647 on 4 threads needs about ", "; --ensemble "},
        {"ceemdan in pairs", true, 500, 5, 1000000, 3, true, "", 100000000,
         " with --ensemble 1000000 on 3 threads needs about ", "; --ensemble "},
        {"supplied noise", false, 1000, 6, 5000, 1, false, "n.csv", 20000000,
         " with the 5000 members of --noise 'n.csv' on 1 thread needs about ",
         "; a --noise file of "},
        {"nothing fits", false, 1000, 6, 10, 2, false, "", 4096,
         " with --ensemble 10 on 2 threads needs about ",
         "; not even one member on one thread fits: it needs a shorter signal or fewer --imfs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EnsembleRun run;
        initEnsembleSettings(&run.settings);
        run.settings.numIMF = c.numIMF;
        run.settings.ensembleSize = c.members;
        run.settings.numThreads = c.threads;
        run.settings.pairs = c.pairs;
        run.ceemdan = c.ceemdan;
        run.n = (size_t)c.n;
        run.toolBytes = toolMemoryNeeded(run.n, run.n, (size_t)c.numIMF, true);
        run.noiseFile = c.noiseFile;
        const uint64_t available =
            c.available != 0 ? c.available : ensembleMemoryNeeded(run, c.members, 4);
        const std::string message = ensembleMemoryRefusal(run, available);
        const std::string start = "the decomposition of " + std::to_string(c.n) + " samples into " +
                                  std::to_string(c.numIMF) + " columns" + c.how;
        EXPECT_TRUE(startsWith(message, start)) << message;
        EXPECT_NE(message.find(" bytes, more than the " + std::to_string(available) +
                               " bytes of memory available" + c.fits),
                  std::string::npos)
            << message;
        const long long threads = suggested(message, "--threads ");
        if (threads > 0) {
            EnsembleRun fewer = run;
            fewer.settings.numThreads = (int)threads;
            EXPECT_EQ(ensembleMemoryRefusal(fewer, available), "");
            fewer.settings.numThreads = (int)threads + 1;
            EXPECT_NE(ensembleMemoryRefusal(fewer, available), "");
        }
        const long long members =
            suggested(message, c.noiseFile[0] ? "a --noise file of " : "--ensemble ");
        if (members > 0) {
            const int step = c.pairs ? 2 : 1;
            EXPECT_EQ(members % step, 0);
            EnsembleRun fewer = run;
            fewer.settings.ensembleSize = (int)members;
            EXPECT_EQ(ensembleMemoryRefusal(fewer, available), "");
            fewer.settings.ensembleSize = (int)members + step;
            EXPECT_NE(ensembleMemoryRefusal(fewer, available), "");
        }
        EXPECT_EQ(threads > 0 || members > 0, c.fits[2] != 'n') << message;
    }
}

// A fake control-group tree: the limit is the lowest of the group's and its
// parents', "max" or a missing file is none, and cgroup v1's memory
// controller is read where it is mounted.
TEST(cliLimits, AControlGroupsMemoryLimitIsFound)
{
    const struct {
        const char *what;
        std::string procCgroup;
        std::vector<std::pair<std::string, std::string>> files;  // under the root
        uint64_t limit;
    } cases[] = {
        {"v2, own limit", "0::/user/job\n", {{"user/job/memory.max", "1048576\n"}}, 1048576},
        {"v2, a parent's lower limit", "0::/user/job\n",
         {{"user/job/memory.max", "max\n"}, {"user/memory.max", "4096\n"}}, 4096},
        {"v2, a child's lower limit", "0::/user/job\n",
         {{"user/job/memory.max", "8192\n"}, {"user/memory.max", "65536\n"}}, 8192},
        {"v2, none", "0::/user/job\n", {{"user/job/memory.max", "max\n"}}, UINT64_MAX},
        {"v2, no such group", "0::/elsewhere\n", {}, UINT64_MAX},
        {"v1", "5:cpu:/x\n4:memory:/docker/abc\n0::/\n",
         {{"memory/docker/abc/memory.limit_in_bytes", "268435456\n"}}, 268435456},
        {"v1 unlimited", "4:memory:/a\n",
         {{"memory/a/memory.limit_in_bytes", "9223372036854771712\n"}}, 9223372036854771712u},
        // A container sees its own group at the root of the mount.
        {"v1, the group mounted as the root", "4:memory:/docker/abc\n",
         {{"memory/memory.limit_in_bytes", "536870912\n"}}, 536870912},
        {"v1 and v2, the lower", "4:memory:/a\n0::/b\n",
         {{"memory/a/memory.limit_in_bytes", "300000\n"}, {"b/memory.max", "200000\n"}}, 200000},
        {"not a number", "0::/a\n", {{"a/memory.max", "lots\n"}}, UINT64_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Scratch dir;
        ASSERT_TRUE(dir.ok());
        std::ofstream(dir.path("cgroup")) << c.procCgroup;
        const std::string root = dir.path("fs");
        for (const auto &file : c.files) {
            const std::string path = root + "/" + file.first;
            ASSERT_EQ(std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
            std::ofstream(path) << file.second;
        }
        EXPECT_EQ(cgroupMemoryLimit(dir.path("cgroup"), root), c.limit);
    }
    EXPECT_EQ(cgroupMemoryLimit("/nonexistent/cgroup", "/nonexistent"), UINT64_MAX);
    // The real one bounds what the tool counts on.
    EXPECT_LE(memoryAvailable(), cgroupMemoryLimit("/proc/self/cgroup", "/sys/fs/cgroup"));
}

TEST(cliLimits, UnderAnAddressSpaceLimitInputsAreRefusedOrDecomposed)
{
    if (kSanitized) GTEST_SKIP() << "address-space limits do not apply to sanitized builds";
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    const std::string limit = "ulimit -v 524288; ";  // 512 MiB
    // A sparse 600 MB file: refused by its size.
    const std::string sparse = dir.path("sparse.csv");
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t)600 << 20), 0);
    ::close(fd);
    ToolRun r = runShell(dir, limit + "exec " + tool() + " '" + sparse + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(startsWith(r.err, "velsift: '" + sparse + "' is too large: it needs more than the "
                                  "536870912 bytes of memory available"))
        << r.err;

    // 2 GB of "1" lines through a pipe: a billion numbers, refused while read.
    r = runShell(dir, limit + "yes 1 | head -c 2000000000 | " + tool() + " --imfs 2");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(startsWith(r.err, "velsift: standard input is too large: it needs more than the "
                                  "536870912 bytes of memory available"))
        << r.err;

    // What fits is decomposed: 10^6 samples.
    std::ofstream big(dir.path("million.csv"));
    for (int i = 0; i < 1000000; ++i) big << std::sin(i * 0.001) + 0.1 * std::sin(i * 0.37) << "\n";
    big.close();
    r = runShell(dir, limit + "exec " + tool() + " --imfs 3 --summary '" + dir.path("million.csv") +
                          "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(startsWith(r.out, "1000000 samples, 3 of 3 columns written")) << r.out;
}

TEST(cliLimits, ReadingHoldsTheNumbersNotTheText)
{
    if (kSanitized)
        GTEST_SKIP() << "resident sizes of sanitized builds include their shadow memory";
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    // Two million samples as %.17g: 8 bytes each as numbers, about 20 as text.
    const int n = 2000000;
    {
        FILE *f = std::fopen(dir.path("signal.csv").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < n; ++i) std::fprintf(f, "%.17g\n", std::sin(i * 0.01) + 1e-3 * (i % 7));
        std::fclose(f);
    }
    struct stat st;
    ASSERT_EQ(::stat(dir.path("signal.csv").c_str(), &st), 0);
    const double signalMb = n * 8.0 / 1e6;
    const double textMb = (double)st.st_size / 1e6;
    ASSERT_GT(textMb, 2 * signalMb);

    // One column: the tool holds the numbers and a one-column matrix; the
    // core's workspace is allocated zeroed and, with nothing to sift, never
    // touched. A tiny input gives the tool's own size.
    std::ofstream(dir.path("tiny.csv")) << "1\n2\n3\n";
    const ToolRun base =
        runShell(dir, "exec " + tool() + " --imfs 1 --summary '" + dir.path("tiny.csv") + "'");
    const ToolRun r =
        runShell(dir, "exec " + tool() + " --imfs 1 --summary '" + dir.path("signal.csv") + "'");
    ASSERT_EQ(base.exitCode, 0) << base.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const double grewMb = (double)(r.maxRssKb - base.maxRssKb) * 1024.0 / 1e6;
    std::printf("%d samples, %.1f MB of text: %.1f MB resident beyond the tool's own "
                "(%.2f signal copies)\n", n, textMb, grewMb, grewMb / signalMb);
    // Two copies (the numbers and the matrix) and a few MB of chunk and
    // slack; holding the text as well would add 2.5 copies.
    EXPECT_LT(grewMb, 2 * signalMb + 6.0);
}
