// workspaceBytes against what createWorkspace really asks malloc and calloc for.
#include <gtest/gtest.h>

#include <climits>

#include <velsift/velsift.h>
#include "core/core_internal.h"
#include "tests/core/byte_counter.h"

// Counting brackets the life of one workspace: the reading before the release gives the bytes it
// holds, and the one after must be back at zero. The expectations wait until counting has stopped,
// so nothing they allocate is included.
TEST(WorkspaceBytes, AreTheBytesCreateWorkspaceAllocates)
{
    if (!kByteCounting) GTEST_SKIP() << "bytes are not counted on this platform";
    for (int n : {1, 2, 7, 1000, 65537}) {
        for (int endKnots : {0, 1, 5}) {
            EmdWorkspace *ws = nullptr;
            startCountingBytes();
            ASSERT_EQ(createWorkspace(&ws, n, endKnots), 1);
            const long long held = countedBytesHeld();
            freeWorkspace(ws);
            const long long left = countedBytesHeld();
            stopCountingBytes();
            EXPECT_EQ(workspaceBytes(n, endKnots), held) << "N " << n << " endKnots " << endKnots;
            EXPECT_EQ(left, 0) << "N " << n;
        }
    }
}

TEST(WorkspaceBytes, GrowWithTheLengthAndAreMinusOneWhereCreateWorkspaceRefuses)
{
    // Three arrays of N doubles, two sets of N (+ 2) positions and values,
    // five spline arrays of N (+ 2) doubles, and the four records.
    EXPECT_EQ(workspaceBytes(1001, 0) - workspaceBytes(1000, 0), 3 * 8 + 2 * (4 + 8) + 5 * 8);
    EXPECT_EQ(workspaceBytes(1000, 1) - workspaceBytes(1000, 0), 2 * (2 * (4 + 8) + 5 * 8));
    EXPECT_GT(workspaceBytes(INT_MAX, 0), 88LL * INT_MAX);
    // INT_MAX - 2 is the longest length whose two extra slots still fit in an int; one more is
    // refused below. The LL keeps the product out of int arithmetic.
    EXPECT_GT(workspaceBytes(INT_MAX - 2, 1), 88LL * (INT_MAX - 2));
    for (int n : {0, -1, INT_MIN}) EXPECT_EQ(workspaceBytes(n, 0), -1) << n;
    EXPECT_EQ(workspaceBytes(INT_MAX - 1, 1), -1);
    EXPECT_EQ(workspaceBytes(INT_MAX, 1), -1);
}

TEST(WorkspaceBytes, KnotBoundOnesAreTheBytesTheyAllocate)
{
    if (!kByteCounting) GTEST_SKIP() << "bytes are not counted on this platform";
    for (int n : {1, 7, 40, 1000, 65537}) {
        for (int endKnots : {0, 1}) {
            EmdWorkspace *ws = nullptr;
            startCountingBytes();
            ASSERT_EQ(velsift::createKnotBoundWorkspace(&ws, n, endKnots), 1);
            const long long held = countedBytesHeld();
            freeWorkspace(ws);
            const long long left = countedBytesHeld();
            stopCountingBytes();
            EXPECT_EQ(velsift::knotBoundWorkspaceBytes(n, endKnots), held) << "N " << n << " endKnots " << endKnots;
            EXPECT_EQ(left, 0) << "N " << n;
        }
    }
    // Half the knot slots of the full workspace at large N: 7 doubles a
    // sample where it has 11.
    EXPECT_EQ(velsift::knotBoundWorkspaceBytes(1000001, 1) - velsift::knotBoundWorkspaceBytes(1000000, 1), 3 * 8);
    // One extra sample left half of N, rounded down, at 500000, so just the three sample arrays
    // grew above. The second also adds a knot slot: 48 + 24 + 40 = 112 bytes, or 56 a sample.
    EXPECT_EQ(velsift::knotBoundWorkspaceBytes(1000002, 1) - velsift::knotBoundWorkspaceBytes(1000000, 1),
              2 * (3 * 8) + 2 * (4 + 8) + 5 * 8);
    EXPECT_EQ(velsift::knotBoundWorkspaceBytes(0, 0), -1);
    // Half of INT_MAX in knot slots would fit in an int, yet this length is refused, as it is for
    // the full workspace.
    EXPECT_EQ(velsift::knotBoundWorkspaceBytes(INT_MAX, 1), -1);
}
