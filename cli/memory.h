// How much memory the command line may count on.
#ifndef VELSIFT_CLI_MEMORY_H
#define VELSIFT_CLI_MEMORY_H

#include <cstdint>

// The memory this process can count on, in bytes: the physical memory, or
// the address-space or data-segment limit when one is set and lower.
uint64_t memoryAvailable();

#endif
