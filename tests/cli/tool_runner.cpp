/*
 * Runs the velsift program as a child process and hands its output and exit code back to the
 * tests. A ScratchDir owns a fresh temporary directory for its lifetime, and the runners keep the
 * child's redirected streams there as files, which they remove after a run. One runner gives the
 * child plain files for all three streams, the other a pseudo-terminal that it reads until the
 * child closes it. Both build the argument list before forking, and report a failed fork as a test
 * failure.
 */
#include "tests/cli/tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

ScratchDir::ScratchDir()
{
    std::string pattern = ::testing::TempDir() + "velsift-cli-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a scratch directory from " << pattern;
    }
    dir_ = buffer.data();
}

ScratchDir::~ScratchDir()
{
    // rmdir removes only an empty directory, so the files go first. unlink does not take
    // subdirectories, so the directory must stay flat to vanish.
    for (const std::string &name : entries()) unlink(path(name).c_str());
    rmdir(dir_.c_str());
}

void ScratchDir::write(const std::string &name, const std::string &content) const
{
    std::ofstream f(path(name), std::ios::binary);
    f << content;
    EXPECT_TRUE(f.good()) << name;
}

std::string ScratchDir::read(const std::string &name) const
{
    // A missing file reads as an empty string; exists() tells the two apart.
    std::ifstream f(path(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool ScratchDir::exists(const std::string &name) const
{
    struct stat st;
    return lstat(path(name).c_str(), &st) == 0;
}

std::vector<std::string> ScratchDir::entries() const
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir_.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> toolCommand()
{
    // No comma stands between the two macros, so the emulator macro must be empty or bring its own
    // trailing comma; two bare string literals would be joined into one word.
    return {VELSIFT_TOOL_EMULATOR VELSIFT_TOOL_PATH};
}

std::string toolShellCommand()
{
    std::string command;
    for (const std::string &word : toolCommand()) {
        command += (command.empty() ? "'" : " '") + word + "'";
    }
    return command;
}

ToolRun runTool(const ScratchDir &dir, const std::vector<std::string> &args,
                const std::string &input, long fileSizeLimit)
{
    // The streams live beside the test's own files, under names no test uses.
    const std::string in = dir.path(".stdin"), out = dir.path(".stdout"), err = dir.path(".stderr");
    // Files instead of pipes let input and output be of any size without parent and child blocking
    // on each other.
    dir.write(".stdin", input);

    std::vector<std::string> argv = toolCommand();
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> pointers;
    // Taken only once argv is complete: growing it could move the strings and leave these pointers
    // dangling.
    for (std::string &a : argv) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);

    ToolRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child: only async-signal-safe calls until exec.
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(127);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        if (fileSizeLimit > 0) {
            // Past the limit a write fails with EFBIG instead of raising SIGXFSZ.
            signal(SIGXFSZ, SIG_IGN);
            // The limit and the ignored signal both survive execv, so they govern the tool, its
            // redirected stdout and stderr included.
            const struct rlimit limit = {(rlim_t)fileSizeLimit, (rlim_t)fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 marks a run ended by a signal; 127 can also mean that the child could not open its files
    // or start the tool.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = dir.read(".stdout");
    run.err = dir.read(".stderr");
    for (const char *name : {".stdin", ".stdout", ".stderr"}) unlink(dir.path(name).c_str());
    return run;
}

TerminalRun runOnTerminal(const ScratchDir &dir, const std::vector<std::string> &args,
                          const std::string &input, bool typed, int stopSignal,
                          const std::string &stopWhenShown)
{
    dir.write(".tin", typed ? "" : input);
    const std::string in = dir.path(".tin"), out = dir.path(".tout");
    std::vector<std::string> argv = toolCommand();
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> pointers;
    for (std::string &a : argv) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);

    TerminalRun run;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0) _exit(127);
        // Standard error stays on the terminal either way; with `typed` standard input does too,
        // and .tin is only an empty placeholder.
        if (!typed) dup2(fdIn, 0);
        dup2(fdOut, 1);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    // Typed into a terminal in canonical mode, Ctrl-D at a line's start ends it.
    if (typed) {
        // `input` has to end in a line break, or Ctrl-D would only hand over the unfinished line
        // instead of ending the input.
        const std::string keys = input + "\x04";
        if (write(master, keys.data(), keys.size()) != (ssize_t)keys.size()) {
            ADD_FAILURE() << "cannot type into the terminal";
        }
    }
    bool signalled = false;
    char buffer[4096];
    // A run that outlives a minute is ended, for the test to go on.
    for (int waited = 0;;) {
        struct pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 100) == 0) {
            // With no text to wait for, the signal goes out at the first 100 ms that pass without
            // output.
            if (stopSignal != 0 && !signalled && stopWhenShown.empty()) {
                signalled = kill(pid, stopSignal) == 0;
            }
            // Counts the quiet 100 ms polls: 600 of them make 60 s. The loop goes on after the
            // kill, until the read below finds the terminal closed.
            if (++waited == 600) {
                ADD_FAILURE() << "the run did not end within a minute";
                kill(pid, SIGKILL);
            }
            continue;
        }
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            run.terminal.append(buffer, (size_t)got);
            // Searches all the output so far, so a text split between two reads is still found;
            // `signalled` keeps it to one signal.
            if (stopSignal != 0 && !signalled && !stopWhenShown.empty() &&
                run.terminal.find(stopWhenShown) != std::string::npos) {
                signalled = kill(pid, stopSignal) == 0;
            }
        } else if (got == 0 || errno != EINTR) {
            break;  // EIO once the child has closed the terminal
        }
    }
    close(master);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = dir.read(".tout");
    unlink(in.c_str());
    unlink(out.c_str());
    return run;
}

std::string oneColumn(const std::vector<double> &x)
{
    std::string text;
    char buffer[64];
    for (double v : x) {
        // 17 significant digits bring every finite double back exactly when parsed.
        std::snprintf(buffer, sizeof buffer, "%.17g\n", v);
        text += buffer;
    }
    return text;
}
