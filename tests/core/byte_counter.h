// Counts the bytes that the code linked into a test program asks malloc,
// calloc, realloc and operator new for, and the most of them held at once,
// between startCountingBytes() and stopCountingBytes(). Built on the
// linker's symbol wrapping (-Wl,--wrap=malloc,...), Linux only: elsewhere
// kByteCounting is false and the counts stay 0.
#ifndef VELSIFT_TEST_BYTE_COUNTER_H
#define VELSIFT_TEST_BYTE_COUNTER_H

#ifdef VELSIFT_COUNT_BYTES
const bool kByteCounting = true;
#else
const bool kByteCounting = false;
#endif

// Blocks taken while counting and released while counting are subtracted.
void startCountingBytes();
void stopCountingBytes();
// The bytes of the blocks taken while counting that are still held.
long long countedBytesHeld();
// The most countedBytesHeld() was since startCountingBytes().
long long countedBytesPeak();

#endif
