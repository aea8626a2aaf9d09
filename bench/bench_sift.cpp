// runSift's stop rules against runEmd, per sample and sifting pass.
//
// Each iteration decomposes the same signal twice, by runSift under one rule
// (not-a-knot, mirror ends, at most the automatic column count) and by
// runEmd (10 passes per IMF) into as many columns as runSift wrote, and
// times each on its own, so that both figures of a case come from the same
// moments of a shared machine and the same modes. Per pass means over the
// passes each call reports: runEmd's (columns - 1) * 10, runSift's the sum
// of its modes' passes.
//
// The rules, each a case:
//   plain        the fixed rule, nothing else on: runEmd's own call
//   fixed        the fixed rule with MaxNumExtrema 1 and MaxEnergyRatio 20
//   fixed_meas   the same, each IMF measured (the defaults' measureModes 1)
//   cauchy, snumber, threshold, forced: a rule never met (a tolerance, S and
//                thresholds out of reach), maxPasses 10, both decomposition
//                rules off: runEmd's passes exactly, each decided afterwards
//   cauchy, snumber, threshold, defaults: initSiftSettings with that rule
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>
#include "arguments/emd_arguments.h"
#include "bench/bench_sift.h"
#include "bench/bench_signals.h"

namespace {

using bench::makeSignal;
using bench::Signal;
using bench::signalName;

constexpr int kPasses = 10;

double cpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

enum class Rule { Plain, Fixed, FixedMeasured, Cauchy, SNumber, Threshold };

const char *ruleName(Rule r)
{
    switch (r) {
    case Rule::Plain: return "plain";
    case Rule::Fixed: return "fixed";
    case Rule::FixedMeasured: return "fixed_meas";
    case Rule::Cauchy: return "cauchy";
    case Rule::SNumber: return "snumber";
    default: return "threshold";
    }
}

SiftSettings settingsFor(Rule rule, bool forced, int numIMF)
{
    SiftSettings s;
    initSiftSettings(&s);
    s.numIMF = numIMF;
    s.numIteration = kPasses;
    s.measureModes = 0;
    switch (rule) {
    case Rule::Plain:
        s.stopRule = VELSIFT_STOP_FIXED;
        s.maxNumExtrema = -1;
        s.maxEnergyRatio = 0.0;
        break;
    case Rule::Fixed:
    case Rule::FixedMeasured:
        s.stopRule = VELSIFT_STOP_FIXED;
        s.measureModes = rule == Rule::FixedMeasured ? 1 : 0;
        break;
    case Rule::Cauchy: s.stopRule = VELSIFT_STOP_CAUCHY; break;
    case Rule::SNumber: s.stopRule = VELSIFT_STOP_SNUMBER; break;
    default: s.stopRule = VELSIFT_STOP_THRESHOLD; break;
    }
    if (forced) {
        s.maxPasses = kPasses;
        s.tolerance = 1e-300;
        s.sNumber = kPasses + 1;
        s.theta1 = 1e-300;
        s.theta2 = 1e-300;
        s.alpha = 0.0;
        s.maxNumExtrema = -1;
        s.maxEnergyRatio = 0.0;
    }
    return s;
}

void runRule(benchmark::State &state, Signal kind, int n, Rule rule, bool forced)
{
    const std::vector<double> pristine = makeSignal(kind, n);
    const int numIMF = automaticImfCount((size_t)n);
    std::vector<double> signal((size_t)n);
    std::vector<double> storage((size_t)numIMF * (size_t)n, 0.0);
    std::vector<double *> columns((size_t)numIMF);
    for (int c = 0; c < numIMF; ++c) {
        columns[(size_t)c] = storage.data() + (size_t)c * (size_t)n;
    }
    EmdWorkspace *ws = nullptr;
    if (createWorkspace(&ws, n, 1) != 1) {
        state.SkipWithError("createWorkspace failed");
        return;
    }
    const SiftSettings s = settingsFor(rule, forced, numIMF);
    std::vector<SiftModeReport> modes((size_t)numIMF);
    SiftReport report = {0, 0, numIMF, modes.data()};

    // The columns runSift writes, for runEmd's call; it faults the pages in too.
    std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
    bool ran = runSift(VELSIFT_CALL_GUARD, &s, n, signal.data(), columns.data(), &report, ws) == 1;
    const int emdIMF = report.columnsWritten;
    double emdTime = 0.0;
    double siftTime = 0.0;
    int emdColumns = 0;
    for (auto _ : state) {
        std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
        const double t0 = cpuNanoseconds();
        ran = ran && runEmd(VELSIFT_CALL_GUARD, s.toModifyBC, s.typeSpline, emdIMF, kPasses, 0, n,
                            signal.data(), &emdColumns, columns.data(), ws) == 1;
        const double t1 = cpuNanoseconds();
        std::memcpy(signal.data(), pristine.data(), (size_t)n * sizeof(double));
        const double t2 = cpuNanoseconds();
        ran = ran && runSift(VELSIFT_CALL_GUARD, &s, n, signal.data(), columns.data(), &report,
                             ws) == 1;
        const double t3 = cpuNanoseconds();
        emdTime += t1 - t0;
        siftTime += t3 - t2;
        benchmark::DoNotOptimize(storage.data());
        benchmark::ClobberMemory();
    }
    freeWorkspace(ws);
    if (!ran) {
        state.SkipWithError("a decomposition did not run");
        return;
    }
    int siftPasses = 0;
    for (int k = 0; k < report.columnsWritten - 1; ++k) {
        siftPasses += modes[(size_t)k].passes;
    }
    const double emdPasses = (double)(emdColumns - 1) * kPasses;
    const double calls = (double)state.iterations();
    const double emdPerPass = emdPasses > 0 ? emdTime / (calls * n * emdPasses) : 0.0;
    const double siftPerPass = siftPasses > 0 ? siftTime / (calls * n * siftPasses) : 0.0;
    state.counters["passes"] = siftPasses;
    state.counters["emd_passes"] = emdPasses;
    state.counters["ns_per_sample_pass"] = siftPerPass;
    state.counters["emd_ns_per_sample_pass"] = emdPerPass;
    state.counters["ratio"] = emdPerPass > 0 ? siftPerPass / emdPerPass : 0.0;
}

}  // namespace

void registerSiftBenchmarks(bool userMinTime)
{
    const Signal signals[] = {Signal::WhiteNoise, Signal::TwoTones};
    struct Case {
        Rule rule;
        bool forced;
    };
    const Case cases[] = {{Rule::Plain, false},     {Rule::Fixed, false},
                          {Rule::FixedMeasured, false}, {Rule::Cauchy, true},
                          {Rule::SNumber, true},    {Rule::Threshold, true},
                          {Rule::Cauchy, false},    {Rule::SNumber, false},
                          {Rule::Threshold, false}};
    for (int n : {10000, 100000}) {
        for (Signal sig : signals) {
            for (const Case &c : cases) {
                const bool adaptive = c.rule == Rule::Cauchy || c.rule == Rule::SNumber ||
                                      c.rule == Rule::Threshold;
                const std::string name = "sift/n:" + std::to_string(n) + "/signal:" +
                                         signalName(sig) + "/rule:" + ruleName(c.rule) +
                                         (adaptive ? (c.forced ? "/passes:forced" : "/passes:defaults")
                                                   : "/passes:fixed");
                benchmark::internal::Benchmark *b = benchmark::RegisterBenchmark(
                    name.c_str(), [=](benchmark::State &st) { runRule(st, sig, n, c.rule, c.forced); });
                if (!userMinTime) {
                    b->MinTime(0.2);
                }
            }
        }
    }
}
