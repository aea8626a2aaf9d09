// The fixture of the tests that call an entry's mexFunction in the test
// host: each test starts with a fresh host and no failing allocation.
#ifndef VELSIFT_TEST_MEX_HOST_TEST_H
#define VELSIFT_TEST_MEX_HOST_TEST_H

#include <gtest/gtest.h>

#include "tests/host/test_host.h"
#include "tests/mex/allocation_counter.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { testHostReset(); }
    void TearDown() override
    {
        // No MEX operation was called on a wrong array, and no data was read
        // from an array that is not double.
        EXPECT_EQ(testHostMisuses(), 0u);
        failAllocation(0);
        testHostReset();
    }
};

#endif
