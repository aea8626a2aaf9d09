// The stop-rule cases of velsift_bench (bench_sift.cpp).
#ifndef VELSIFT_BENCH_SIFT_H
#define VELSIFT_BENCH_SIFT_H

// Registers the "sift" cases; with userMinTime the command line's
// --benchmark_min_time holds for them, else each runs about 0.2 s.
void registerSiftBenchmarks(bool userMinTime);

#endif
