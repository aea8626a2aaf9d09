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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memory.h"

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
    EXPECT_TRUE(startsWith(r.err, "velsift: the decomposition of 1000 samples into 1000000000 "
                                  "columns needs about 8000000096000 bytes, more than the "))
        << r.err;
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
