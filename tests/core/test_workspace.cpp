/*
 * Follows sifting workspaces from creation to release: how many knot slots they get, that they
 * start zeroed, that refused lengths leave the caller's pointer alone, and that long ones ask
 * Linux for huge pages. The last test sifts the same signals twice, with a null workspace and with
 * a smaller knot-bound one, and compares the raw bytes. A workspace is created for one length and
 * end-knot choice, lent to runSift, then freed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>
#include "core/core_internal.h"
#include "core/spline/velsift_spline.h"

TEST(Workspace, CapacityFollowsEndKnotsItRecordsWhatItIsForAndEverythingIsZero)
{
    struct Case {
        int endKnots, capacity;
    };
    // End knots add two slots to the 7 samples, giving 9. The value 2 shows that the argument is a
    // yes or no: it adds two slots as well and is recorded as 1.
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
    // The sentinel is never dereferenced. Being neither null nor a real workspace, it exposes a
    // refusal that still stores something, even a null.
    EmdWorkspace *sentinel = reinterpret_cast<EmdWorkspace *>(0x1);
    for (int n : {0, -5}) {
        EmdWorkspace *ws = sentinel;
        EXPECT_EQ(createWorkspace(&ws, n, 0), 0);
        EXPECT_EQ(ws, sentinel);
    }
    EmdWorkspace *ws = sentinel;
    // INT_MAX - 1 plus the two end-knot slots no longer fits in an int.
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
        // A mapping's header starts with two hexadecimal addresses joined by a dash. Field names
        // such as AnonHugePages also begin with a hex digit, hence the check of the dash. The flag
        // then holds until the next header, as VmFlags comes later in the block.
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
    // The kernel brackets the mode in force, as in always [madvise] never. An empty string means
    // the file could not be read.
    if (modes.find("[never]") != std::string::npos || modes.empty()) {
        GTEST_SKIP() << "transparent huge pages are off here";
    }
#ifdef VELSIFT_TEST_EMULATED
    GTEST_SKIP() << "qemu-user ignores madvise (and says it succeeded)";
#endif
    EmdWorkspace *large = nullptr;
    ASSERT_EQ(createWorkspace(&large, 1 << 20, 1), 1);
    // Looking 4096 elements in, 32 KiB for doubles, keeps the probe off the array's first page,
    // which advice given in whole pages may not cover.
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

namespace {

// runSift of `signal` into four columns with its own workspace and with
// `lean`: the same columns, count and residue to the bit.
void expectSameBits(const std::vector<double> &signal, int bc, int spline, int rule, EmdWorkspace *lean)
{
    const int n = (int)signal.size(), K = 4;
    // The input array ends up holding the residue, so each run needs its own copy. Both sides
    // share the 7.0 fill, so a column that one run writes and the other skips shows up as a
    // difference.
    std::vector<double> a = signal, b = signal;
    std::vector<double> ca((size_t)K * n, 7.0), cb((size_t)K * n, 7.0);
    double *pa[K], *pb[K];
    for (int k = 0; k < K; ++k) {
        pa[k] = ca.data() + (size_t)k * n;
        pb[k] = cb.data() + (size_t)k * n;
    }
    SiftSettings s;
    initSiftSettings(&s);
    s.toModifyBC = bc;
    s.typeSpline = spline;
    s.numIMF = K;
    s.numIteration = 3;
    s.stopRule = rule;
    s.maxPasses = 4;
    SiftModeReport ma[K], mb[K];
    SiftReport ra = {0, 0, K - 1, ma}, rb = {0, 0, K - 1, mb};
    ASSERT_EQ(runSift(VELSIFT_CALL_GUARD, &s, n, a.data(), pa, &ra, nullptr), 1);
    ASSERT_EQ(runSift(VELSIFT_CALL_GUARD, &s, n, b.data(), pb, &rb, lean), 1);
    EXPECT_EQ(ra.columnsWritten, rb.columnsWritten);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(ca.data(), cb.data(), ca.size() * sizeof(double)), 0);
}

}  // namespace

// The ensembles' workspaces hold half the samples in knots and a few slots:
// the densest signals (an extremum of each kind every second sample) must
// give createWorkspace's bits under every end condition, spline kind and
// kind of pass, and the sanitizer builds see any slot written past the arrays.
TEST(Workspace, KnotBoundWorkspaceGivesTheBitsOfTheFullOneOnTheDensestSignals)
{
    // These values fit n / 2 + 16 capped at n, plus 2 for end knots: 1000 gives 516 and 518, while
    // 7 would give 19 and stays at 7.
    EXPECT_EQ(velsift::knotBoundCapacity(7, 0), 7);
    EXPECT_EQ(velsift::knotBoundCapacity(1000, 0), 516);
    EXPECT_EQ(velsift::knotBoundCapacity(1000, 1), 518);
    // Half plus 16 first drops below n at 33, where it is 32, so the lengths crowd around that
    // point.
    for (int n : {1, 2, 3, 5, 17, 18, 33, 34, 35, 36, 37, 38, 64, 65, 257, 4099, 4100}) {
        // Alternating samples, alone, on a slope and under a slow step.
        std::vector<std::vector<double>> signals(3, std::vector<double>((size_t)n));
        for (int i = 0; i < n; ++i) {
            const double sign = (i % 2 == 0) ? 1.0 : -1.0;
            signals[0][(size_t)i] = sign;
            signals[1][(size_t)i] = sign + 1e-3 * i;
            // The step changes at multiples of 40, between a low sample and the high one after it,
            // so the zigzag survives. With 1000 samples the 998 inner ones are 499 extrema of each
            // kind.
            signals[2][(size_t)i] = sign * (1.0 + 0.25 * (double)(i % 7)) + 0.5 * (double)((i / 40) % 3);
        }
        for (int bc = VELSIFT_BC_NONE; bc <= VELSIFT_BC_MIRROR; ++bc) {
            EmdWorkspace *lean = nullptr;
            // This workspace serves the signals, splines and rules below without being cleared, so
            // a result that depended on an earlier call's leftovers would differ from the
            // null-workspace run.
            ASSERT_EQ(velsift::createKnotBoundWorkspace(&lean, n, bc != VELSIFT_BC_NONE), 1);
            EXPECT_EQ(lean->maxima->count, velsift::knotBoundCapacity(n, bc != VELSIFT_BC_NONE));
            EXPECT_EQ(lean->spline->count, lean->maxima->count);
            for (size_t which = 0; which < signals.size(); ++which) {
                for (int spline = VELSIFT_SPLINE_CLAMPED; spline <= VELSIFT_SPLINE_PCHIP; ++spline) {
                    for (int rule : {VELSIFT_STOP_FIXED, VELSIFT_STOP_THRESHOLD}) {
                        SCOPED_TRACE(testing::Message() << "N " << n << " bc " << bc << " signal " << which
                                                        << " spline " << spline << " rule " << rule);
                        expectSameBits(signals[which], bc, spline, rule, lean);
                    }
                }
            }
            freeWorkspace(lean);
        }
    }
}
