// A SplineWork of a given capacity, released with the test.
#ifndef VELSIFT_TEST_SPLINE_FIXTURE_H
#define VELSIFT_TEST_SPLINE_FIXTURE_H

#include <gtest/gtest.h>

#include "core/spline/velsift_spline.h"

// Creates a spline workspace and frees it at scope end; copying is deleted so it is freed once,
// and a failed creation is recorded without stopping the test.
struct ScopedSplineWork {
    SplineWork *work = nullptr;
    explicit ScopedSplineWork(int capacity) { EXPECT_EQ(velsift::createSplineWork(&work, capacity), 1); }
    ~ScopedSplineWork() { velsift::freeSplineWork(work); }
    ScopedSplineWork(const ScopedSplineWork &) = delete;
    ScopedSplineWork &operator=(const ScopedSplineWork &) = delete;
    SplineWork *operator->() const { return work; }
};

#endif
