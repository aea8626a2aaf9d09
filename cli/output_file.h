// An output that appears only when complete.
#ifndef VELSIFT_CLI_OUTPUT_FILE_H
#define VELSIFT_CLI_OUTPUT_FILE_H

#include <sys/stat.h>

#include <string>

// Where -o writes, in one of three ways:
// - standard output and the descriptors that name it or another one of this
//   process (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) are
//   written through that descriptor, in its own mode: appending stays
//   appending, exactly as if written to standard output;
// - a path that resolves to something that is not a regular file (a device,
//   a FIFO, a socket, a file of /proc) is written in place, never replaced;
// - a regular file, or a new one, is written under a short temporary name in
//   the same directory and renamed over the target by commit(), so that a
//   failed run leaves no file behind and an existing file untouched. The
//   replacement keeps the old file's mode, and its owner where permitted.
//   A file its user may not write is refused, as cp refuses it.
//   Symbolic links are followed, dangling ones too: the file is created
//   where the link points. Until then a terminating signal (SIGINT, SIGTERM,
//   SIGHUP, ...) removes the temporary before it ends the process as usual.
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
    enum class Kind { Stdout, Through, Replace };
    bool openThrough(const std::string &path, std::string &error);
    bool openReplacement(const std::string &dir, const std::string &base, const struct stat *old,
                         std::string &error);
    void discardTemporary();

    Kind kind_ = Kind::Stdout;
    std::string path_;
    std::string base_;      // the target's name in dirFd_
    std::string tempName_;  // the temporary's name in dirFd_
    int dirFd_ = -1;
    int fd_ = -1;
    bool truncateAtCommit_ = false;  // a regular file written in place
};

#endif
