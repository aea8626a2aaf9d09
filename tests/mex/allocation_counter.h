// Counts the heap blocks that the code linked into this test program takes
// and gives back (the gateway, the core and the test host), and can make one
// allocation fail. Built on the linker's symbol wrapping of malloc, calloc and
// free; where that is not available, kAllocationCounting is false and the
// counts stay 0.
#ifndef VELSIFT_TEST_ALLOCATION_COUNTER_H
#define VELSIFT_TEST_ALLOCATION_COUNTER_H

#ifdef VELSIFT_COUNT_ALLOCATIONS
const bool kAllocationCounting = true;
#else
const bool kAllocationCounting = false;
#endif

// Successful allocations minus releases of non-null blocks, since the start.
long allocationBalance();
// Allocations attempted since the start (successful or failed).
long allocationsAttempted();
// The nth allocation from now (1 = the next one) returns NULL, once; 0 disarms.
void failAllocation(long nth);

#endif
