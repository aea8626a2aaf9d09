// The input read in one go, and an output that appears only when complete.
#ifndef VELSIFT_CLI_FILES_H
#define VELSIFT_CLI_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The memory this process can count on, in bytes: the physical memory, or
// the address-space or data-segment limit when one is set and lower.
uint64_t memoryAvailable();

// The size of one read of the input.
constexpr size_t kReadChunkBytes = size_t(1) << 20;

// Reads the signal of `path` ("" or "-": standard input) as readNumbers does,
// a chunk at a time and cut at line breaks, so that besides the numbers only
// one chunk of text is held (or one line, when a line is longer). A regular
// file larger than memoryAvailable() is refused before anything is read; so
// is an input that outgrows it while read. On failure returns false with a
// one-line `error` naming the input (or readNumbers' message).
bool readSignal(const std::string &path, std::vector<double> &values, std::string &error,
                size_t chunkBytes = kReadChunkBytes);

// The same on an open descriptor, named `name` in messages (not closed here).
bool readSignalFrom(int fd, const std::string &name, std::vector<double> &values,
                    std::string &error, size_t chunkBytes = kReadChunkBytes);

// Standard output, or a file written under a temporary name in the same
// directory and renamed over `path` by commit(), so that a failed run leaves
// no file behind and an existing file untouched. A path that exists and is
// not a regular file (a device, a FIFO) is written in place.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // `path` "" or "-" is standard output.
    bool open(const std::string &path, std::string &error);
    int fd() const { return fd_; }
    // The name to put in a message about writing.
    std::string name() const;
    bool commit(std::string &error);

private:
    std::string path_;
    std::string targetPath_;  // path_ with symbolic links resolved
    std::string tempPath_;
    int fd_ = -1;
    bool toStdout_ = false;
    bool direct_ = false;
};

#endif
