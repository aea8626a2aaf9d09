#include "cli/zeroed_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Large matrices are mapped directly, asked for huge pages and faulted in on
// several threads at once: left to the core, which fills every column, the
// faults of hundreds of megabytes cost a tenth of the decomposition.
constexpr size_t kMapThreshold = size_t(8) << 20;
constexpr size_t kPage = 4096;
constexpr unsigned kFaultThreads = 8;
// Only this much is faulted in ahead: beyond it (thousands of columns asked
// for) the columns an early stop leaves unwritten should cost no memory.
constexpr size_t kFaultLimit = size_t(1) << 30;

// Writes a zero into every page (the mapping reads as zeros already).
void touchPages(volatile char *p, size_t bytes)
{
    for (size_t i = 0; i < bytes; i += kPage) p[i] = 0;
}

void faultIn(char *p, size_t bytes)
{
    const size_t slice = (bytes / kFaultThreads + kPage - 1) / kPage * kPage;
    std::vector<std::thread> pool;
    size_t done = 0;
    for (unsigned t = 1; t < kFaultThreads && done + slice < bytes; ++t) {
        try {
            pool.emplace_back(touchPages, p + done, slice);
            done += slice;
        } catch (const std::exception &) {  // no thread, or no memory for one
            break;  // the rest is touched here
        }
    }
    touchPages(p + done, bytes - done);
    for (auto &t : pool) t.join();
}

}  // namespace

ZeroedBuffer::~ZeroedBuffer()
{
    if (mapped_) {
        ::munmap(data_, bytes_);
    } else {
        std::free(data_);
    }
}

bool ZeroedBuffer::allocate(size_t count)
{
    if (count > SIZE_MAX / sizeof(double)) {
        return false;
    }
    const size_t bytes = count * sizeof(double);
    if (bytes >= kMapThreshold) {
        void *p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
        if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint; fine if refused
#endif
            faultIn(static_cast<char *>(p), bytes < kFaultLimit ? bytes : kFaultLimit);
            data_ = static_cast<double *>(p);
            bytes_ = bytes;
            mapped_ = true;
            return true;
        }
    }
    data_ = static_cast<double *>(std::calloc(count ? count : 1, sizeof(double)));
    return data_ != nullptr;
}
