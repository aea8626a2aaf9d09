#include <gtest/gtest.h>

#include <climits>

#include "core_internal.h"
#include "velsift_spline.h"

TEST(Workspace, CapacityFollowsEndKnotsAndEverythingIsZero)
{
    struct Case {
        int endKnots, capacity;
    };
    for (Case c : {Case{0, 7}, Case{1, 9}, Case{2, 9}}) {
        EmdWorkspace *ws = nullptr;
        ASSERT_EQ(createWorkspace(&ws, 7, c.endKnots), 1);
        EXPECT_EQ(ws->maxima->count, c.capacity);
        EXPECT_EQ(ws->minima->count, c.capacity);
        EXPECT_EQ(ws->spline->count, c.capacity);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(ws->work[i], 0.0);
            EXPECT_EQ(ws->upper[i], 0.0);
            EXPECT_EQ(ws->lower[i], 0.0);
        }
        for (int i = 0; i < c.capacity; ++i) {
            EXPECT_EQ(ws->maxima->positions[i], 0);
            EXPECT_EQ(ws->minima->values[i], 0.0);
            EXPECT_EQ(ws->spline->m[i], 0.0);
            EXPECT_EQ(ws->spline->super[i], 0.0);
        }
        freeWorkspace(ws);
    }
}

TEST(Workspace, RefusedLengthsStoreNothing)
{
    EmdWorkspace *sentinel = reinterpret_cast<EmdWorkspace *>(0x1);
    for (int n : {0, -5}) {
        EmdWorkspace *ws = sentinel;
        EXPECT_EQ(createWorkspace(&ws, n, 0), 0);
        EXPECT_EQ(ws, sentinel);
    }
    EmdWorkspace *ws = sentinel;
    EXPECT_EQ(createWorkspace(&ws, INT_MAX - 1, 1), 0);
    EXPECT_EQ(ws, sentinel);
    freeWorkspace(nullptr);
}
