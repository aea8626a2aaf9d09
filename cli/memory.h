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

// What a run that decomposes n samples into numColumns columns holds at its
// peak, in bytes, saturating at UINT64_MAX: the signal (signalCapacity
// doubles as allocated), the matrix, the column pointers, the core's
// workspace, and with `csv` the CSV writer's buffers.
uint64_t runMemoryNeeded(size_t n, size_t signalCapacity, size_t numColumns, bool csv);

// What an ensemble adds to runMemoryNeeded, in bytes, saturating: the
// library's per-thread workspaces and member buffers on `threads` workers,
// for CEEMDAN (`ceemdan`) the E x N doubles of the members' noise state, and
// with `suppliedNoise` the E x N doubles of a --noise file.
uint64_t ensembleMemoryNeeded(size_t n, size_t numColumns, size_t members, size_t threads,
                              bool ceemdan, bool suppliedNoise);

#endif
