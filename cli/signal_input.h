// The input signal, read a chunk at a time.
#ifndef VELSIFT_CLI_SIGNAL_INPUT_H
#define VELSIFT_CLI_SIGNAL_INPUT_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/number_reader.h"

// The size of one read of the input.
constexpr size_t kReadChunkBytes = size_t(1) << 20;

// Reads the signal of `path` ("" or "-": standard input) as readNumbers does,
// a chunk at a time, so that besides the numbers only one chunk of text is
// held (and the start of a field that continues into the next chunk, at most
// kMaxFieldBytes), however long its lines. A regular file larger than
// memoryAvailable() is refused before anything is read; so is an input that
// outgrows it while read. On failure returns false with a one-line `error`
// naming the input (or the reader's message).
// With layout.table, *tableWidth (when given) receives the fields a line.
bool readSignal(const std::string &path, std::vector<double> &values, std::string &error,
                size_t chunkBytes = kReadChunkBytes, const InputLayout &layout = InputLayout(),
                size_t *tableWidth = nullptr);

// The same on an open descriptor, named `name` in messages (not closed here).
bool readSignalFrom(int fd, const std::string &name, std::vector<double> &values,
                    std::string &error, size_t chunkBytes = kReadChunkBytes,
                    const InputLayout &layout = InputLayout(), size_t *tableWidth = nullptr);

#endif
