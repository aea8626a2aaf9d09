// The core and the MEX entry at the edges of what they accept: lengths near
// the int limits (as unbacked arrays of the test host, so no memory is
// needed), counts of IMFs far beyond N, millions of passes on a short
// signal, and every allocation of createWorkspace and runEmd failing in
// turn. Each ends in a decomposition, a refusal or -1, with nothing leaked and
// nothing written where it may not be.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>
#include "arguments/emd_arguments.h"
#include "tests/host/test_host.h"
#include "tests/mex/allocation_counter.h"
#include "tests/support/bits.h"
#include "tests/support/emd_call.h"
#include "tests/support/signals.h"

namespace {

bool sameResult(const EmdResult &a, const EmdResult &b)
{
    if (a.status != b.status || a.columnsWritten != b.columnsWritten ||
        !sameBits(a.residue, b.residue) || a.columns.size() != b.columns.size()) {
        return false;
    }
    for (size_t k = 0; k < a.columns.size(); ++k) {
        if (!sameBits(a.columns[k], b.columns[k])) return false;
    }
    return true;
}

// The buffers of a refused or failed call are as they were.
void expectUntouched(const EmdResult &r, const std::vector<double> &signal, const std::string &what)
{
    EXPECT_EQ(r.columnsWritten, -1) << what;
    EXPECT_TRUE(sameBits(r.residue, signal)) << what;
    for (const auto &c : r.columns) {
        for (double v : c) {
            ASSERT_EQ(v, kUnwritten) << what;
        }
    }
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(coreLimits, LengthsBeyondTheEndConditionsLimitAreRefusedUnread)
{
    // One real sample behind a claimed length: a call that read or wrote past
    // it would be caught by the sanitizers; a refusal touches nothing.
    struct Case {
        int bc;
        int length;
        bool createWorks;  // createWorkspace's answer for that length
    };
    const Case cases[] = {
        {1, INT_MAX - 1, false}, {1, INT_MAX, false},         {2, maxSignalLength(2) + 1, true},
        {2, INT_MAX, false},     {0, 0, false},               {1, -5, false},
        {2, INT_MIN, false},
    };
    for (const Case &c : cases) {
        double sample = 1.5;
        double column = kUnwritten;
        double *columns[1] = {&column};
        int written = -1;
        EXPECT_EQ(runEmd(VELSIFT_CALL_GUARD, c.bc, 2, 1, 10, 0, c.length, &sample, &written,
                         columns, nullptr),
                  0)
            << c.length;
        EXPECT_EQ(sample, 1.5);
        EXPECT_EQ(column, kUnwritten);
        EXPECT_EQ(written, -1);
        if (!c.createWorks) {
            EmdWorkspace *ws = reinterpret_cast<EmdWorkspace *>(&sample);
            EXPECT_EQ(createWorkspace(&ws, c.length, c.bc != 0), 0) << c.length;
            EXPECT_EQ(ws, reinterpret_cast<EmdWorkspace *>(&sample)) << "written on refusal";
        }
    }
    EXPECT_EQ(maxSignalLength(0), INT_MAX);
    EXPECT_EQ(maxSignalLength(1), INT_MAX - 2);
    EXPECT_EQ(maxSignalLength(2), 1073741825);
    EXPECT_EQ(maxSignalLength(3), 0);
    EXPECT_EQ(maxSignalLength(-1), 0);
}

TEST(coreLimits, CountsOfImfsFarBeyondTheLengthFinish)
{
    // With toModifyBC 0 and 2 the residue of a short signal soon runs out of
    // extrema and the call stops early; with 1 and a given count it never
    // stops early and runs every column, which stays linear in the count.
    struct Case {
        int bc;
        int numIMF;
        int autoIMF;
        int n;
        bool stopsEarly;
        double seconds;  // a generous bound for every build, sanitized ones included
    };
    const Case cases[] = {
        {0, 1000000, 0, 5, true, 5},
        {2, 1000000, 0, 5, true, 5},
        {2, 100000, 0, 64, true, 5},
        {1, 1000000, 1, 5, true, 5},
        {1, 200000, 0, 5, false, 30},
    };
    for (const Case &c : cases) {
        const std::vector<double> signal = whiteNoise(c.n, 3);
        // One block for all columns: numIMF x N doubles.
        std::vector<double> block((size_t)c.numIMF * (size_t)c.n, kUnwritten);
        std::vector<double *> columns((size_t)c.numIMF);
        for (size_t k = 0; k < columns.size(); ++k) columns[k] = block.data() + k * (size_t)c.n;
        std::vector<double> residue = signal;
        int written = -1;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(runEmd(VELSIFT_CALL_GUARD, c.bc, 2, c.numIMF, 3, c.autoIMF, c.n, residue.data(),
                         &written, columns.data(), nullptr),
                  1);
        const double took = secondsSince(start);
        EXPECT_LT(took, c.seconds) << c.bc << " " << c.numIMF;
        if (c.stopsEarly) {
            EXPECT_LT(written, 10) << c.bc << " " << c.numIMF;
        } else {
            EXPECT_EQ(written, c.numIMF);
        }
        // Everything after the last written column is untouched.
        for (size_t i = (size_t)written * (size_t)c.n; i < block.size(); ++i) {
            ASSERT_EQ(block[i], kUnwritten) << i;
        }
        std::printf("toModifyBC %d, N %d, %d columns asked: %d written in %.3f s\n", c.bc, c.n,
                    c.numIMF, written, took);
    }
}

TEST(coreLimits, MillionsOfPassesOnAShortSignalFinish)
{
    // Passes are linear in their number: two million on five samples take a
    // fraction of a second; the result has the shape of any other.
    struct Case {
        int bc;
        int n;
        int passes;
    };
    const Case cases[] = {{0, 5, 2000000}, {1, 5, 2000000}, {2, 5, 2000000}, {2, 64, 200000}};
    for (const Case &c : cases) {
        // Five samples with three extrema: no end condition stops it early.
        const std::vector<double> signal =
            c.n == 5 ? std::vector<double>{0.0, 1.0, -1.0, 1.0, 0.0} : twoTones(c.n, 3.1, 11.0);
        const auto start = std::chrono::steady_clock::now();
        const EmdResult r = decompose(signal, c.bc, 2, 3, c.passes, 0);
        const double took = secondsSince(start);
        ASSERT_EQ(r.status, 1);
        EXPECT_GE(r.columnsWritten, 1);
        EXPECT_LT(took, 60.0);
        std::printf("toModifyBC %d, N %d, %d passes: %d columns in %.3f s\n", c.bc, c.n, c.passes,
                    r.columnsWritten, took);
    }
}

TEST(coreLimits, EveryFailedAllocationOfCreateWorkspaceLeavesNothing)
{
    if (!kAllocationCounting) GTEST_SKIP() << "allocations are not counted on this platform";
    for (int endKnots = 0; endKnots <= 1; ++endKnots) {
        const long before = allocationsAttempted();
        EmdWorkspace *ws = nullptr;
        ASSERT_EQ(createWorkspace(&ws, 257, endKnots), 1);
        const long needed = allocationsAttempted() - before;
        freeWorkspace(ws);
        ASSERT_GT(needed, 5);
        for (long nth = 1; nth <= needed; ++nth) {
            const long balance = allocationBalance();
            EmdWorkspace *untouched = reinterpret_cast<EmdWorkspace *>(&ws);
            EmdWorkspace *target = untouched;
            failAllocation(nth);
            const int status = createWorkspace(&target, 257, endKnots);
            failAllocation(0);
            EXPECT_EQ(status, -1) << "allocation " << nth;
            EXPECT_EQ(target, untouched) << "allocation " << nth;
            EXPECT_EQ(allocationBalance(), balance) << "allocation " << nth << " leaked";
        }
    }
}

TEST(coreLimits, EveryFailedAllocationOfRunEmdChangesNothing)
{
    if (!kAllocationCounting) GTEST_SKIP() << "allocations are not counted on this platform";
    const std::vector<double> signal = twoTones(300);
    for (int bc = 0; bc <= 2; ++bc) {
        const EmdResult expected = decompose(signal, bc, 2, 5, 4, 0);
        ASSERT_EQ(expected.status, 1);

        // Without a workspace the call makes its own; with one it may still
        // need scratch of its own. Each allocation is needed, so failing any
        // one ends the call with -1; one past the last leaves it as it was.
        // A fresh workspace each time: a used one may give other bits.
        for (const bool supplied : {false, true}) {
            const std::string what = supplied ? "with a workspace" : "without a workspace";
            auto attempt = [&](long nth) {
                EmdWorkspace *ws = nullptr;
                if (supplied) {
                    EXPECT_EQ(createWorkspace(&ws, (int)signal.size(), bc != 0), 1);
                }
                EmdResult r;
                r.residue = signal;
                r.columns.assign(5, std::vector<double>(signal.size(), kUnwritten));
                std::vector<double *> pointers;
                for (auto &c : r.columns) pointers.push_back(c.data());
                const long balance = allocationBalance();
                const long attemptsBefore = allocationsAttempted();
                failAllocation(nth);
                r.status = runEmd(VELSIFT_CALL_GUARD, bc, 2, 5, 4, 0, (int)signal.size(),
                                  r.residue.data(), &r.columnsWritten, pointers.data(), ws);
                failAllocation(0);
                const long attempts = allocationsAttempted() - attemptsBefore;
                EXPECT_EQ(allocationBalance(), balance)
                    << what << ": allocation " << nth << " leaked";
                freeWorkspace(ws);
                return std::make_pair(r, attempts);
            };
            const long needed = attempt(0).second;
            if (!supplied) {
                ASSERT_GT(needed, 5) << "the call's own workspace";
            }
            for (long nth = 1; nth <= needed; ++nth) {
                const EmdResult r = attempt(nth).first;
                EXPECT_EQ(r.status, -1) << what << ", allocation " << nth;
                expectUntouched(r, signal, what + ", allocation " + std::to_string(nth));
            }
            EXPECT_TRUE(sameResult(attempt(needed + 1).first, expected)) << what << ", " << bc;
        }
    }
}

TEST(coreLimits, EveryFailedAllocationOfRunSiftChangesNothing)
{
    if (!kAllocationCounting) GTEST_SKIP() << "allocations are not counted on this platform";
    const std::vector<double> signal = twoTones(300);
    // The three ways through the entry: runEmd's call, the kernel under a
    // rule with no scratch, and with scratch of its own (h_prev for the
    // threshold rule's measures).
    for (const int way : {0, 1, 2}) {
        SiftSettings s;
        initSiftSettings(&s);
        s.numIMF = 5;
        s.stopRule = way == 2 ? VELSIFT_STOP_THRESHOLD : VELSIFT_STOP_FIXED;
        s.maxNumExtrema = way == 0 ? -1 : 1;
        s.maxEnergyRatio = 0.0;
        for (const bool supplied : {false, true}) {
            const std::string what = "way " + std::to_string(way) + (supplied ? " with" : " without") +
                                     " a workspace";
            auto attempt = [&](long nth) {
                EmdWorkspace *ws = nullptr;
                if (supplied) {
                    EXPECT_EQ(createWorkspace(&ws, (int)signal.size(), 1), 1);
                }
                EmdResult r;
                r.residue = signal;
                r.columns.assign(5, std::vector<double>(signal.size(), kUnwritten));
                std::vector<double *> pointers;
                for (auto &c : r.columns) pointers.push_back(c.data());
                const SiftModeReport unwritten = {-1, -1, -1, -1, -1.0, -1.0};
                SiftModeReport modes[4] = {unwritten, unwritten, unwritten, unwritten};
                SiftReport report = {-1, -1, 4, modes};
                const long balance = allocationBalance();
                const long attemptsBefore = allocationsAttempted();
                failAllocation(nth);
                r.status = runSift(VELSIFT_CALL_GUARD, &s, (int)signal.size(), r.residue.data(),
                                   pointers.data(), &report, ws);
                failAllocation(0);
                r.columnsWritten = report.columnsWritten;
                const long attempts = allocationsAttempted() - attemptsBefore;
                EXPECT_EQ(allocationBalance(), balance) << what << ": allocation " << nth << " leaked";
                if (r.status != 1) {
                    EXPECT_EQ(report.reason, -1) << what;
                    EXPECT_EQ(modes[0].passes, -1) << what;
                }
                freeWorkspace(ws);
                return std::make_pair(r, attempts);
            };
            const long needed = attempt(0).second;
            ASSERT_GE(needed, supplied ? (way == 2 ? 1 : 0) : 5) << what;
            for (long nth = 1; nth <= needed; ++nth) {
                const EmdResult r = attempt(nth).first;
                EXPECT_EQ(r.status, -1) << what << ", allocation " << nth;
                expectUntouched(r, signal, what + ", allocation " + std::to_string(nth));
            }
            EXPECT_EQ(attempt(needed + 1).first.status, 1) << what;
        }
    }
}

TEST(mexLimits, HugeSignalsEndInAMessageWithoutReadingTheirData)
{
    // Shapes the host could never back: the entry decides from the shape
    // alone (the host counts any read of the missing data as a misuse) and
    // the host refuses the result matrix it would need.
    struct Case {
        size_t cols;
        double bc, imfs;
        const char *message;
    };
    const size_t beyondInt = (size_t)INT_MAX + 1;
    const Case cases[] = {
        {(size_t)INT_MAX, 0, 0, kTestHostOutOfMemory},
        {(size_t)INT_MAX, 0, 1, kTestHostOutOfMemory},
        {beyondInt, 0, 0, kMessageTooLong},
        {(size_t)1 << 62, 0, 1, kMessageTooLong},
        {(size_t)INT_MAX - 2, 1, 3, kTestHostOutOfMemory},
        {(size_t)INT_MAX - 1, 1, 3, kMessageTooLong},
        {1073741825, 2, 0, kTestHostOutOfMemory},
        {1073741826, 2, 0, kMessageTooLong},
    };
    for (const Case &c : cases) {
        testHostReset();
        std::vector<mxArray *> in = {testHostCreateUnbackedDoubles(1, c.cols),
                                     testHostCreateScalar(c.bc), testHostCreateScalar(2),
                                     testHostCreateScalar(c.imfs), testHostCreateScalar(10)};
        const size_t live = testHostLiveArrays();
        const long balance = allocationBalance();
        mxArray *out[1] = {nullptr};
        char message[512];
        const int failed = testHostCall(1, out, 5, const_cast<const mxArray **>(in.data()), message,
                                        sizeof message);
        EXPECT_EQ(failed, 1) << c.cols;
        EXPECT_STREQ(message, c.message) << c.cols;
        EXPECT_EQ(out[0], nullptr);
        EXPECT_EQ(testHostMisuses(), 0u) << c.cols;
        EXPECT_EQ(testHostLiveArrays(), live);
        EXPECT_EQ(allocationBalance(), balance);
        for (mxArray *a : in) testHostDestroyArray(a);
    }
    testHostReset();
}

TEST(mexLimits, CountsFarBeyondTheLengthEndInAMatrixOrAMessage)
{
    // numIMF up to the int limit on short signals: the host makes the matrix
    // when it fits its memory (1 GiB by default) and refuses it otherwise.
    struct Case {
        int n;
        double imfs;
        bool fits;
    };
    const Case cases[] = {
        {5, 1000000, true},  // 40 MB, stops early after a column or two
        {5, 2147483647.0, false},
        {1, 2147483647.0, false},
        {300, 1e6, false},
    };
    for (const Case &c : cases) {
        testHostReset();
        const std::vector<double> signal = whiteNoise(c.n, 9);
        std::vector<mxArray *> in = {testHostCreateDoubles(1, signal.size(), signal.data()),
                                     testHostCreateScalar(2), testHostCreateScalar(2),
                                     testHostCreateScalar(c.imfs), testHostCreateScalar(3)};
        mxArray *out[1] = {nullptr};
        char message[512];
        const long balance = allocationBalance();
        const int failed = testHostCall(1, out, 5, const_cast<const mxArray **>(in.data()), message,
                                        sizeof message);
        EXPECT_EQ(testHostMisuses(), 0u);
        if (c.fits) {
            ASSERT_EQ(failed, 0) << message;
            EXPECT_EQ(testHostRows(out[0]), (size_t)c.n);
            EXPECT_EQ(testHostColumns(out[0]), (size_t)c.imfs);
            testHostDestroyArray(out[0]);
        } else {
            EXPECT_EQ(failed, 1);
            EXPECT_STREQ(message, kTestHostOutOfMemory);
        }
        EXPECT_EQ(allocationBalance(), balance);
        for (mxArray *a : in) testHostDestroyArray(a);
    }
    testHostReset();
}
