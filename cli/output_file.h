// An output that appears only when complete.
#ifndef VELSIFT_CLI_OUTPUT_FILE_H
#define VELSIFT_CLI_OUTPUT_FILE_H

#include <string>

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
