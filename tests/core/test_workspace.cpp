#include <gtest/gtest.h>

#include <climits>

#include <velsift/velsift.h>
#include "core/spline/velsift_spline.h"

TEST(Workspace, CapacityFollowsEndKnotsItRecordsWhatItIsForAndEverythingIsZero)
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
        EXPECT_EQ(ws->signalLength, 7);
        EXPECT_EQ(ws->endKnots, c.endKnots != 0 ? 1 : 0);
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

#if defined(__linux__)
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The VmFlags line of the mapping of this process that holds address p.
std::string mappingFlags(const void *p)
{
    std::ifstream smaps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0;
        uintptr_t to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = (from <= at && at < to);
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

}  // namespace

// Long signals' arrays are advised to be backed by huge pages (flag "hg");
// short ones are left alone.
TEST(Workspace, LongSignalsAskForHugePages)
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(mode, modes);
    if (modes.find("[never]") != std::string::npos || modes.empty()) {
        GTEST_SKIP() << "transparent huge pages are off here";
    }
#ifdef VELSIFT_TEST_EMULATED
    GTEST_SKIP() << "qemu-user ignores madvise (and says it succeeded)";
#endif
    EmdWorkspace *large = nullptr;
    ASSERT_EQ(createWorkspace(&large, 1 << 20, 1), 1);
    EXPECT_NE(mappingFlags(large->work + 4096).find(" hg"), std::string::npos);
    EXPECT_NE(mappingFlags(large->spline->m + 4096).find(" hg"), std::string::npos);
    EXPECT_NE(mappingFlags(large->minima->positions + 4096).find(" hg"), std::string::npos);
    EXPECT_EQ(large->work[(1 << 20) - 1], 0.0);
    EXPECT_EQ(large->spline->m[(1 << 20) + 1], 0.0);
    freeWorkspace(large);

    EmdWorkspace *small = nullptr;
    ASSERT_EQ(createWorkspace(&small, 1000, 0), 1);
    EXPECT_EQ(mappingFlags(small->work).find(" hg"), std::string::npos);
    freeWorkspace(small);
}
#endif
