#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "cli/zeroed_buffer.h"

namespace {

// Small buffers come from calloc, large ones from a mapping faulted in ahead;
// both must read as zeros everywhere and take writes everywhere.
TEST(cliZeroedBuffer, ReadsAsZerosAndTakesWrites)
{
    for (size_t count : {size_t(1), size_t(1000), size_t(3) << 20}) {
        SCOPED_TRACE(count);
        ZeroedBuffer buffer;
        ASSERT_TRUE(buffer.allocate(count));
        double *d = buffer.data();
        size_t nonzero = 0;
        for (size_t i = 0; i < count; i += 7) nonzero += d[i] != 0.0;
        nonzero += d[count - 1] != 0.0;
        EXPECT_EQ(nonzero, 0u);
        for (size_t i = 0; i < count; ++i) d[i] = (double)i;
        EXPECT_EQ(d[count - 1], (double)(count - 1));
    }
}

TEST(cliZeroedBuffer, RefusesASizeThatOverflows)
{
    ZeroedBuffer buffer;
    EXPECT_FALSE(buffer.allocate(SIZE_MAX / 4));
    EXPECT_EQ(buffer.data(), nullptr);
}

}  // namespace
