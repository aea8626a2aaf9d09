// The output matrix: zero-filled doubles, released on scope exit.
#ifndef VELSIFT_CLI_ZEROED_BUFFER_H
#define VELSIFT_CLI_ZEROED_BUFFER_H

#include <cstddef>

class ZeroedBuffer {
public:
    ZeroedBuffer() = default;
    ~ZeroedBuffer();
    ZeroedBuffer(const ZeroedBuffer &) = delete;
    ZeroedBuffer &operator=(const ZeroedBuffer &) = delete;

    // Makes room for `count` zeros; false when memory ran out or the size
    // overflows.
    bool allocate(size_t count);
    double *data() const { return data_; }

private:
    double *data_ = nullptr;
    size_t bytes_ = 0;
    bool mapped_ = false;
};

#endif
