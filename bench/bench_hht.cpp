// Cost of the Hilbert-Huang methods, in ns per sample per IMF, beside the
// decomposition that makes the IMFs, and the spectrum's accumulation.
//
// Each case analyses the first IMF of white noise (runEmd, mirror ends,
// not-a-knot, 10 passes) of N = 1e4 .. 1e6 samples; "emd" times that
// decomposition's first IMF itself (ns per sample of one IMF of 10 passes),
// so each method's cost reads as a share of the decomposition's.
// "spectrum" accumulates the default 101-bin Hilbert spectrum and
// "marginal" the marginal spectrum of 4 IMFs, ns per sample per IMF.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <velsift/velsift.h>
#include <velsift/velsift_hht.h>
#include "bench/bench_signals.h"

namespace {

const int kLengths[] = {10000, 100000, 1000000};

// The first K IMFs of white noise of n samples, column after column.
std::vector<double> imfsOfNoise(int n, int k)
{
    std::vector<double> x = bench::makeSignal(bench::Signal::WhiteNoise, n);
    std::vector<double> out((size_t)n * (k + 1));
    std::vector<double *> columns;
    for (int i = 0; i <= k; ++i) columns.push_back(out.data() + (size_t)i * n);
    int written = 0;
    runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, k + 1, 10, 0, n,
           x.data(), &written, columns.data(), nullptr);
    return out;
}

void perSample(benchmark::State &state, double samples)
{
    state.counters["ns_per_sample_imf"] = benchmark::Counter(
        samples * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runMethod(benchmark::State &state, int method)
{
    const int n = (int)state.range(0);
    const std::vector<double> imf = imfsOfNoise(n, 1);
    HhtSettings s;
    initHhtSettings(&s);
    s.method = method;
    std::vector<double> a((size_t)n), f((size_t)n);
    const double *in[1] = {imf.data()};
    double *ao[1] = {a.data()}, *fo[1] = {f.data()};
    for (auto _ : state) {
        if (runHht(VELSIFT_CALL_GUARD, &s, 1, n, in, ao, nullptr, fo) != VELSIFT_STATUS_OK) {
            state.SkipWithError("runHht refused");
            break;
        }
        benchmark::DoNotOptimize(f.data());
    }
    perSample(state, (double)n);
}

void emdFirstImf(benchmark::State &state)
{
    const int n = (int)state.range(0);
    const std::vector<double> x = bench::makeSignal(bench::Signal::WhiteNoise, n);
    std::vector<double> work((size_t)n), imf((size_t)n), rest((size_t)n);
    double *columns[2] = {imf.data(), rest.data()};
    for (auto _ : state) {
        work = x;
        int written = 0;
        runEmd(VELSIFT_CALL_GUARD, VELSIFT_BC_MIRROR, VELSIFT_SPLINE_NOT_A_KNOT, 2, 10, 0, n,
               work.data(), &written, columns, nullptr);
        benchmark::DoNotOptimize(imf.data());
    }
    perSample(state, (double)n);
}

void spectrum(benchmark::State &state, bool marginal)
{
    const int n = (int)state.range(0), k = 4;
    const std::vector<double> imfs = imfsOfNoise(n, k);
    HhtSettings s;
    initHhtSettings(&s);
    s.method = VELSIFT_HHT_GZC;
    std::vector<double> a((size_t)n * k), f((size_t)n * k);
    std::vector<const double *> in, ac, fc;
    std::vector<double *> ao, fo;
    for (int i = 0; i < k; ++i) {
        in.push_back(imfs.data() + (size_t)i * n);
        ao.push_back(a.data() + (size_t)i * n);
        fo.push_back(f.data() + (size_t)i * n);
        ac.push_back(ao.back());
        fc.push_back(fo.back());
    }
    runHht(VELSIFT_CALL_GUARD, &s, k, n, in.data(), ao.data(), nullptr, fo.data());
    HhtSpectrumSettings bins;
    initHhtSpectrumSettings(&bins, 1.0);
    const int binCount = hhtBinCount(&bins);
    std::vector<double> out(marginal ? (size_t)binCount : (size_t)binCount * n);
    for (auto _ : state) {
        if (marginal) {
            hhtMarginal(&bins, k, n, fc.data(), ac.data(), out.data());
        } else {
            hhtSpectrum(&bins, k, n, fc.data(), ac.data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    perSample(state, (double)n * k);
}

void lengths(benchmark::internal::Benchmark *b)
{
    for (int n : kLengths) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("emd_first_imf", emdFirstImf)->Apply(lengths);
    const char *const names[] = {"hilbert", "nht", "dq", "gzc"};
    for (int m = VELSIFT_HHT_HILBERT; m <= VELSIFT_HHT_GZC; ++m) {
        if ((m == VELSIFT_HHT_HILBERT || m == VELSIFT_HHT_NHT) && !velsiftHhtHasFft()) continue;
        benchmark::RegisterBenchmark(names[m - 1], [m](benchmark::State &s) { runMethod(s, m); })
            ->Apply(lengths);
    }
    benchmark::RegisterBenchmark("spectrum", [](benchmark::State &s) { spectrum(s, false); })
        ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("marginal", [](benchmark::State &s) { spectrum(s, true); })
        ->Apply(lengths);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
