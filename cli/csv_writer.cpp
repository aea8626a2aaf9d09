#include "cli/csv_writer.h"

#include "cli/format_double.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

char *formatNumber(char *out, double v)
{
    return formatSeventeenDigits(out, v);
}

char *formatCsvRows(const double *const *columns, size_t numColumns, size_t firstRow,
                    size_t lastRow, char *out)
{
    for (size_t row = firstRow; row < lastRow; ++row) {
        for (size_t c = 0; c < numColumns; ++c) {
            out = formatNumber(out, columns[c][row]);
            *out++ = (c + 1 < numColumns) ? ',' : '\n';
        }
    }
    return out;
}

char *formatCsvValues(const double *const *columns, size_t numColumns, size_t first,
                      size_t last, char *out)
{
    size_t row = first / numColumns;
    size_t c = first % numColumns;
    for (size_t i = first; i < last; ++i) {
        out = formatNumber(out, columns[c][row]);
        if (++c < numColumns) {
            *out++ = ',';
        } else {
            *out++ = '\n';
            c = 0;
            ++row;
        }
    }
    return out;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= (size_t)n;
    }
    return true;
}

namespace {

// Formatting costs several times the parsing and the write itself, so blocks
// of values are formatted on worker threads while the main thread writes the
// finished ones in order. Small blocks keep the text in cache until written;
// a block may end inside a row, so that a row of millions of columns needs no
// buffer of its size.
constexpr size_t kBlockBytes = size_t(256) << 10;
constexpr size_t kValuesPerBlock = kBlockBytes / kMaxFieldChars;
// Below this many values one thread is quicker than starting others.
constexpr size_t kValuesPerThread = size_t(1) << 16;

unsigned threadCount(unsigned requested, size_t values)
{
    unsigned n = requested ? requested : std::thread::hardware_concurrency();
    n = std::min(std::max(n, 1u), 16u);
    return (unsigned)std::min<size_t>(n, std::max<size_t>(1, values / kValuesPerThread));
}

// The blocks in flight: block b lives in slot b % slots until written.
struct BlockRing {
    std::mutex lock;
    std::condition_variable changed;
    size_t nextToFormat = 0;  // the next block a worker takes
    size_t written = 0;       // blocks written so far
    bool stop = false;        // the writer gave up: workers end
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<char *> ends;  // nullptr while the slot's block is not ready
};

// How writeCsv splits its work.
struct WriterShape {
    size_t blockCount;
    size_t blockBytes;
    unsigned workers;
    size_t slots;  // buffers in flight
};

WriterShape writerShape(size_t numColumns, size_t rows, unsigned threads)
{
    WriterShape shape;
    // Saturated for an estimate made before the matrix; writeCsv's matrix exists.
    const size_t values = numColumns > SIZE_MAX / rows ? SIZE_MAX : rows * numColumns;
    shape.blockCount = values / kValuesPerBlock + (values % kValuesPerBlock != 0);
    shape.blockBytes = std::min(kValuesPerBlock, values) * kMaxFieldChars;
    shape.workers = threadCount(threads, values);
    shape.slots = shape.workers == 1 ? 1 : std::min(2 * (size_t)shape.workers, shape.blockCount);
    return shape;
}

}  // namespace

size_t csvWriterBytes(size_t numColumns, size_t rows, unsigned threads)
{
    if (rows == 0 || numColumns == 0) {
        return 0;
    }
    const WriterShape shape = writerShape(numColumns, rows, threads);
    return shape.slots * shape.blockBytes;
}

bool writeCsv(int fd, const double *const *columns, size_t numColumns, size_t rows,
              unsigned threads)
{
    if (rows == 0 || numColumns == 0) {
        return true;
    }
    const WriterShape shape = writerShape(numColumns, rows, threads);
    const size_t blockCount = shape.blockCount;
    const size_t blockBytes = shape.blockBytes;
    const unsigned workers = shape.workers;
    const size_t values = rows * numColumns;

    auto format = [&](size_t block, char *out) {
        const size_t first = block * kValuesPerBlock;
        return formatCsvValues(columns, numColumns, first,
                               std::min(values, first + kValuesPerBlock), out);
    };
    if (workers == 1) {
        std::unique_ptr<char[]> buffer(new char[blockBytes]);
        for (size_t b = 0; b < blockCount; ++b) {
            const char *end = format(b, buffer.get());
            if (!writeAll(fd, buffer.get(), (size_t)(end - buffer.get()))) return false;
        }
        return true;
    }

    BlockRing ring;
    const size_t slots = shape.slots;
    ring.buffers.resize(slots);
    ring.ends.assign(slots, nullptr);
    for (auto &b : ring.buffers) b.reset(new char[blockBytes]);

    auto work = [&]() {
        std::unique_lock<std::mutex> hold(ring.lock);
        for (;;) {
            // Wait for a block to take whose slot has been written out.
            ring.changed.wait(hold, [&] {
                return ring.stop || ring.nextToFormat >= blockCount ||
                       ring.nextToFormat < ring.written + slots;
            });
            if (ring.stop || ring.nextToFormat >= blockCount) return;
            const size_t block = ring.nextToFormat++;
            const size_t slot = block % slots;
            hold.unlock();
            char *end = format(block, ring.buffers[slot].get());
            hold.lock();
            ring.ends[slot] = end;
            ring.changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
        try {
            pool.emplace_back(work);
        } catch (const std::exception &) {  // no thread, or no memory for one
            break;  // fewer threads than hoped; at least one is needed below
        }
    }

    bool ok = true;
    std::unique_lock<std::mutex> hold(ring.lock);
    for (size_t b = 0; b < blockCount && ok; ++b) {
        const size_t slot = b % slots;
        if (pool.empty()) {
            // No thread could be started: format here.
            ring.ends[slot] = format(b, ring.buffers[slot].get());
        }
        ring.changed.wait(hold, [&] { return ring.ends[slot] != nullptr; });
        const char *begin = ring.buffers[slot].get();
        const size_t size = (size_t)(ring.ends[slot] - begin);
        hold.unlock();
        ok = writeAll(fd, begin, size);
        hold.lock();
        ring.ends[slot] = nullptr;
        ring.written = b + 1;
        ring.changed.notify_all();
    }
    ring.stop = true;
    ring.changed.notify_all();
    hold.unlock();
    for (auto &t : pool) t.join();
    return ok;
}
