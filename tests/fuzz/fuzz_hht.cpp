// Fuzz target of the Hilbert-Huang layer: runHht with fuzzed settings,
// counts, lengths and samples, then the spectrum of what it wrote.
//
// Input bytes: method, end condition, spline, rounds, K, N (two bytes),
// flags (which outputs are wanted), the sample rate, then the samples (see
// fuzz::Input::sample), repeated when the bytes run out.
//
// Properties checked on every input:
//  - runHht refuses exactly where hhtRefusal names a reason, and then
//    writes nothing;
//  - a call that ran wrote every wanted output, amplitudes finite and at
//    least 0, phases and frequencies finite, frequencies, but for hilbert's,
//    at least 0; only samples or a sample rate beyond 1e250 may overflow
//    instead (VELSIFT_STATUS_NOT_FINITE);
//  - the spectrum and the marginal of those outputs run, and the marginal
//    is the spectrum summed over time, bit for bit.
#include <cmath>
#include <cstdint>
#include <vector>

#include <velsift/velsift_hht.h>
#include "tests/fuzz/fuzz_support.h"

namespace {

const int kMaxLength = 600;
const double kSentinel = -7.25e-77;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    HhtSettings s;
    initHhtSettings(&s);
    s.method = (int)(in.byte() % 6);
    s.toModifyBC = (int)(in.byte() % 4);
    s.typeSpline = (int)(in.byte() % 6);
    s.maxRounds = (int)(in.byte() % 12);
    const int k = (int)(in.byte() % 4);
    const int n = (int)(in.u16() % kMaxLength);
    const uint8_t wanted = in.byte();
    const uint8_t rateTag = in.byte();
    s.sampleRate = rateTag < 128 ? 1.0 + (double)rateTag : in.sample();
    std::vector<std::vector<double>> columns((size_t)k);
    std::vector<double> read;
    for (auto &c : columns) {
        for (int j = 0; j < n; ++j) {
            if (in.remaining() > 0 || read.empty()) {
                read.push_back(in.sample());
                c.push_back(read.back());
            } else {
                c.push_back(read[(size_t)j % read.size()]);
            }
        }
    }
    std::vector<const double *> cp;
    for (auto &c : columns) cp.push_back(c.data());
    std::vector<std::vector<double>> out[3];
    std::vector<double *> op[3];
    for (int o = 0; o < 3; ++o) {
        out[o].assign((size_t)k, std::vector<double>((size_t)n, kSentinel));
        for (auto &c : out[o]) op[o].push_back(c.data());
    }
    double **amplitude = (wanted & 1) ? op[0].data() : nullptr;
    double **phase = (wanted & 2) ? op[1].data() : nullptr;
    double **frequency = (wanted & 4) ? op[2].data() : nullptr;
    const double *const *cols = k > 0 ? cp.data() : nullptr;
    const char *why = hhtRefusal(VELSIFT_CALL_GUARD, &s, k, n, cols);
    const int status = runHht(VELSIFT_CALL_GUARD, &s, k, n, cols, amplitude, phase, frequency);
    if (why) {
        FUZZ_CHECK(status == VELSIFT_STATUS_REFUSED, "status %d, refusal '%s'", status, why);
        for (int o = 0; o < 3; ++o) {
            for (auto &c : out[o]) {
                for (double v : c) FUZZ_CHECK(fuzz::sameBits(v, kSentinel), "a refused call wrote");
            }
        }
        return 0;
    }
    // Only magnitudes near the end of the double range may overflow.
    double largest = 0.0;
    for (auto &c : columns) {
        for (double v : c) largest = std::fmax(largest, std::fabs(v));
    }
    if (status == VELSIFT_STATUS_NOT_FINITE) {
        FUZZ_CHECK(largest > 1e250 || s.sampleRate > 1e250, "overflow of max |c| %g, fs %g",
                   largest, s.sampleRate);
        return 0;
    }
    FUZZ_CHECK(status == VELSIFT_STATUS_OK, "status %d without a refusal", status);
    for (int c = 0; c < k; ++c) {
        for (int j = 0; j < n; ++j) {
            if (amplitude) {
                const double a = out[0][c][j];
                FUZZ_CHECK(std::isfinite(a) && a >= 0.0, "amplitude %g at %d of column %d", a, j, c);
            }
            if (phase) FUZZ_CHECK(std::isfinite(out[1][c][j]), "phase at %d of column %d", j, c);
            if (frequency) {
                const double f = out[2][c][j];
                FUZZ_CHECK(std::isfinite(f), "frequency at %d", j);
                if (s.method != VELSIFT_HHT_HILBERT) FUZZ_CHECK(!(f < 0.0), "frequency %g < 0", f);
            }
        }
    }
    if (amplitude && frequency) {
        HhtSpectrumSettings spectrum;
        initHhtSpectrumSettings(&spectrum, s.sampleRate);
        const int bins = hhtBinCount(&spectrum);
        // fs / 200 loses its digits, or all of them, for a subnormal fs.
        if (s.sampleRate < 1e-300) return 0;
        FUZZ_CHECK(bins == 101, "%d default bins for fs %g", bins, s.sampleRate);
        std::vector<const double *> ac, fc;
        for (int c = 0; c < k; ++c) {
            ac.push_back(out[0][c].data());
            fc.push_back(out[2][c].data());
        }
        std::vector<double> hs((size_t)bins * (size_t)n), marginal((size_t)bins);
        const bool finite = [&] {
            for (int c = 0; c < k; ++c) {
                for (int j = 0; j < n; ++j) {
                    if (!std::isfinite(out[0][c][j] * out[0][c][j])) return false;
                }
            }
            return true;
        }();
        FUZZ_CHECK(hhtSpectrum(&spectrum, k, n, fc.data(), ac.data(), hs.data()) == 1, "spectrum");
        FUZZ_CHECK(hhtMarginal(&spectrum, k, n, fc.data(), ac.data(), marginal.data()) == 1,
                   "marginal");
        for (int m = 0; m < bins && finite; ++m) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += hs[(size_t)m + (size_t)bins * (size_t)j];
            FUZZ_CHECK(fuzz::sameBits(sum, marginal[(size_t)m]), "marginal bin %d", m);
        }
    }
    return 0;
}
