// How much memory the command line may count on, and how much a run holds.
#ifndef VELSIFT_CLI_MEMORY_H
#define VELSIFT_CLI_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <string>

// The memory this process can count on, in bytes: the physical memory, or
// the address-space or data-segment limit, or the memory limit of the
// process's control group, when one is set and lower.
uint64_t memoryAvailable();

// The lowest memory limit on the control group that `procCgroupFile` (the
// format of /proc/self/cgroup) names, or on any group above it, read under
// `cgroupRoot` (where /sys/fs/cgroup is): cgroup v2's memory.max, v1's
// memory/.../memory.limit_in_bytes. UINT64_MAX when there is none.
uint64_t cgroupMemoryLimit(const std::string &procCgroupFile, const std::string &cgroupRoot);

// What the command line itself holds at its peak while it decomposes n
// samples into numColumns columns, in bytes, saturating at UINT64_MAX: the
// signal (signalCapacity doubles as allocated), the matrix, the column
// pointers, and with `csv` the CSV writer's buffers. The libraries' own
// allocations come on top (memory_fit.h).
uint64_t toolMemoryNeeded(size_t n, size_t signalCapacity, size_t numColumns, bool csv);

// a + b, and a * b, saturating at UINT64_MAX.
uint64_t saturatedAdd(uint64_t a, uint64_t b);
uint64_t saturatedProduct(uint64_t a, uint64_t b);

#endif
