// The ensemble library's Wine cases. Signals come from integer generators
// and + - * / only (and the CO2 record, read exactly), so both platforms
// decompose the same bits; the report is written by our own code.
#include "tests/wine/ensemble_library_cases.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include "tests/support/signals.h"
#include "tests/wine/co2_record.h"
#include "tests/wine/report_format.h"

namespace {

// Runs a fixed table of EEMD and CEEMDAN calls, each at every thread count in kThreadCounts, and
// compares the results bit for bit. The first count, 1, gives the reference: decompose fills a
// Result, the data of later counts is held against it by sameBits, and only the reference matrix
// goes into the report. During a call recordProgress gathers what the callback sees in that
// Result's ProgressRecord, which is judged after the call returns. Failed checks are counted and
// logged without stopping the remaining cases.
enum Method { kEemd, kCeemdan };

// The signal is borrowed, so the vector behind it must outlive the case. With pairs, members must
// be even.
struct Case {
    const char *what;
    Method method;
    const std::vector<double> *signal;
    int bc, spline, columns, passes;
    double strength;
    int members;
    uint64_t seed;
    bool supplied;  // a noise matrix of our own instead of the generator's
    bool pairs;
};

// The thread counts each case runs with; 0 is all cores.
const int kThreadCounts[] = {1, 2, 4, 0};

// What the progress callback sees of one call: it runs on the calling
// thread, in order, at least once: at the end.
struct ProgressRecord {
    std::thread::id caller;
    // NULL when threads are not counted; mostThreads then stays 0.
    ProcessThreadCounter countThreads = nullptr;
    int mostThreads = 0;
    bool offCaller = false;
    bool outOfOrder = false;
    long long calls = 0;
    long long last = 0;
    long long total = 0;
};

// Updates the record without a lock, which relies on the calls coming one at a time on the calling
// thread. The two flags are never cleared, so one bad report marks the whole call.
int recordProgress(void *context, long long done, long long total)
{
    ProgressRecord &r = *static_cast<ProgressRecord *>(context);
    if (std::this_thread::get_id() != r.caller) r.offCaller = true;
    if (r.countThreads != nullptr) {
        const int now = r.countThreads();
        if (now > r.mostThreads) r.mostThreads = now;
    }
    // Repeating a value is accepted and total may grow. After 3 of 8, a report of 3 of 8 passes,
    // while 2 of 8 or 9 of 8 sets the flag.
    if (done < r.last || total < r.total || done > total) r.outOfOrder = true;
    r.last = done;
    r.total = total;
    ++r.calls;
    return 0;
}

struct Result {
    int status = -2;
    int threadsBefore = 0;
    std::vector<double> data;  // K columns of N
    ProgressRecord progress;
};

Result decompose(const Case &c, const std::vector<double> &noise, int threads, ProcessThreadCounter countThreads)
{
    const int n = (int)c.signal->size();
    Result r;
    // Filled with NaN so that a sample the library never writes is found by the caller's NaN
    // check.
    r.data.assign((size_t)c.columns * (size_t)n, std::numeric_limits<double>::quiet_NaN());
    std::vector<double *> columns;
    // Column k starts at k * n: with n = 1000, column 2 starts at sample 2000. The pointers hold
    // only while r.data is not resized.
    for (int k = 0; k < c.columns; ++k) columns.push_back(r.data.data() + (size_t)k * (size_t)n);
    EnsembleSettings s;
    initEnsembleSettings(&s);
    s.toModifyBC = c.bc;
    s.typeSpline = c.spline;
    s.numIMF = c.columns;
    s.numIteration = c.passes;
    s.noiseStrength = c.strength;
    s.ensembleSize = c.members;
    s.seed = c.seed;
    s.noise = c.supplied ? noise.data() : nullptr;
    s.pairs = c.pairs ? 1 : 0;
    s.numThreads = threads;
    r.progress.caller = std::this_thread::get_id();
    s.progress = recordProgress;
    s.progressContext = &r.progress;
    r.progress.countThreads = countThreads;
    // Counted just before the call, so that threads already running are not taken for workers.
    r.threadsBefore = countThreads != nullptr ? countThreads() : 0;
    r.status = c.method == kEemd ? runEemd(VELSIFT_CALL_GUARD, &s, n, c.signal->data(), columns.data())
                                 : runCeemdan(VELSIFT_CALL_GUARD, &s, n, c.signal->data(), columns.data());
    return r;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    // Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while NaNs of the same bits are
    // equal.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

int runEnsembleLibraryCases(const char *co2Path, ProcessThreadCounter countThreads, std::FILE *report,
                            std::FILE *log)
{
    std::vector<double> co2;
    if (!readCo2(co2Path, co2)) {
        std::fprintf(log, "cannot read the CO2 record from %s\n", co2Path != nullptr ? co2Path : "(none)");
        return -1;
    }
    const std::vector<double> noise = whiteNoise(1000, 1000);
    const std::vector<double> tones = twoTones(4097);
    const std::vector<double> steps = steppedNoise(300, 4);
    // The order of the cases is the order of the report, so both platforms must run the same
    // table.
    const Case cases[] = {
        {"eemd, noise 1000, mirror, not-a-knot, generated", kEemd, &noise, 2, 2, 6, 10, 0.2, 8, 7, false, false},
        {"eemd, two tones 4097, extrapolated, natural, pairs", kEemd, &tones, 1, 3, 7, 10, 0.1, 6, 3, false, true},
        {"eemd, co2 weekly, no end knots, clamped, supplied", kEemd, &co2, 0, 1, 5, 5, 0.3, 5, 0, true, false},
        {"ceemdan, noise 1000, mirror, not-a-knot, generated", kCeemdan, &noise, 2, 2, 6, 10, 0.2, 8, 11, false, false},
        {"ceemdan, two tones 4097, extrapolated, natural, pairs", kCeemdan, &tones, 1, 3, 6, 10, 0.2, 6, 5, false, true},
        {"ceemdan, co2 weekly, mirror, clamped, supplied", kCeemdan, &co2, 2, 1, 7, 10, 0.2, 5, 0, true, false},
        {"ceemdan, plateaus 300, stops early", kCeemdan, &steps, 2, 2, 9, 10, 0.2, 4, 2, false, false},
    };
    int failures = 0;
    auto fail = [&](const Case &c, const std::string &what) {
        ++failures;
        std::fprintf(log, "FAILED: ensemble library: %s: %s\n", c.what, what.c_str());
    };
    // Per thread count: the most threads a call had beyond those before it.
    int mostWorkersSeen[sizeof kThreadCounts / sizeof kThreadCounts[0]] = {};
    for (const Case &c : cases) {
        const size_t n = c.signal->size();
        // Made once per case, so every thread count reads the same noise: members * n samples, a
        // product that must fit in an int.
        const std::vector<double> supplied =
            c.supplied ? whiteNoise((int)(n * (size_t)c.members), 90 + (uint64_t)c.columns) : std::vector<double>();
        Result first;
        for (size_t t = 0; t < sizeof kThreadCounts / sizeof kThreadCounts[0]; ++t) {
            const int threads = kThreadCounts[t];
            const std::string label = "threads " + decimal((unsigned long long)threads);
            Result r = decompose(c, supplied, threads, countThreads);
            // With 3 threads before the call and at most 7 during it, 4 workers were seen.
            if (r.progress.mostThreads - r.threadsBefore > mostWorkersSeen[t]) {
                mostWorkersSeen[t] = r.progress.mostThreads - r.threadsBefore;
            }
            // decimal takes an unsigned number, so the status is shifted up by 2 and the text says
            // so: -1 is logged as "status 1 - 2".
            if (r.status != 1) fail(c, label + ": status " + decimal((unsigned long long)(r.status + 2)) + " - 2");
            for (double v : r.data) {
                // Only a NaN differs from itself. The break keeps it to one failure per call.
                if (v != v) {
                    fail(c, label + ": a sample was left unwritten (NaN)");
                    break;
                }
            }
            const ProgressRecord &p = r.progress;
            if (p.offCaller) fail(c, label + ": progress was reported off the calling thread");
            if (p.outOfOrder) fail(c, label + ": progress went backwards");
            // A callback that was never called leaves last and total both 0, which would pass as
            // finished; the test of calls catches that. The total must also count at least one
            // step per member.
            if (p.calls < 1 || p.last != p.total || p.total < c.members) {
                fail(c, label + ": progress ended at " + decimal((unsigned long long)p.last) + " of " +
                            decimal((unsigned long long)p.total));
            }
            // The reference has to come first in kThreadCounts, as each later count is compared
            // with it.
            if (threads == kThreadCounts[0]) {
                first = r;
            } else if (!sameBits(first.data, r.data)) {
                fail(c, label + ": not the bits of one thread");
            }
        }
        // The text leaves out thread counts and names no platform, since the reports of both must
        // be the same bytes.
        std::string text = std::string("case ") + c.what + "\n";
        text += "rows " + decimal(n) + " cols " + decimal((unsigned long long)c.columns) + " progress " +
                decimal((unsigned long long)first.progress.total) + "\n";
        text += matrixLines(first.data.data(), n, (size_t)c.columns);
        std::fwrite(text.data(), 1, text.size(), report);
    }
    // Every case has at least 4 members, so 2 and 4 threads are all used.
    // A worker lives until the last member is added, and the first progress
    // report comes after the first: over all cases, the callback sees them.
    for (size_t t = 0; countThreads != nullptr && t < sizeof kThreadCounts / sizeof kThreadCounts[0]; ++t) {
        const int threads = kThreadCounts[t];
        // Counts 1 and 0 are passed over: one thread needs no extra worker, and all cores gives no
        // fixed number to expect.
        if (threads >= 2 && mostWorkersSeen[t] < threads) {
            ++failures;
            std::fprintf(log, "FAILED: ensemble library: %d threads asked for, at most %d seen running\n",
                         threads, mostWorkersSeen[t]);
        }
    }
    return failures;
}
