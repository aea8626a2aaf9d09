// Running the built velsift program from the tests, with its standard streams
// in files of a scratch directory.
#ifndef VELSIFT_TEST_CLI_TOOL_RUNNER_H
#define VELSIFT_TEST_CLI_TOOL_RUNNER_H

#include <string>
#include <vector>

// A fresh directory under the test temporary directory, removed with its
// files at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    void write(const std::string &name, const std::string &content) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    std::vector<std::string> entries() const;  // sorted, without "." and ".."

private:
    std::string dir_;
};

// The words that start the built velsift: its path, after the emulator that
// runs it in a cross build (a program of the target cannot exec it itself).
std::vector<std::string> toolCommand();
// The same words quoted for /bin/sh.
std::string toolShellCommand();

struct ToolRun {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The samples as the tool's input: one a line, with 17 significant digits.
std::string oneColumn(const std::vector<double> &x);

// Runs velsift with `args` and `input` on its standard input. A nonzero
// `fileSizeLimit` caps the size of the files it writes (writes beyond fail
// with EFBIG), to make a write fail on purpose.
ToolRun runTool(const ScratchDir &dir, const std::vector<std::string> &args,
                const std::string &input = "", long fileSizeLimit = 0);

struct TerminalRun {
    int exitCode = -1;     // -1 when the program did not exit normally
    int signal = 0;        // the signal that ended it, if one did
    std::string out;       // standard output, a file
    std::string terminal;  // what the pseudo-terminal showed
};

// velsift with standard error on a pseudo-terminal and standard output on a
// file. Standard input is `input` in a file, or with `typed` the terminal,
// on which `input` is typed. A nonzero `stopSignal` is sent once the
// terminal shows `stopWhenShown` (by default a progress bar), or with it
// empty once the run has shown nothing for a tenth of a second.
TerminalRun runOnTerminal(const ScratchDir &dir, const std::vector<std::string> &args,
                          const std::string &input, bool typed = false, int stopSignal = 0,
                          const std::string &stopWhenShown = "\r[");

#endif
