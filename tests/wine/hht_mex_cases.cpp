// velsift_hht_mex's Wine cases. The signals come from + - * / only, so that
// both platforms start from the same bits.
#include "tests/wine/hht_mex_cases.h"

#include <string>
#include <vector>

#include <velsift/velsift_hht.h>
#include "tests/support/signals.h"
#include "tests/wine/mex_case_run.h"
#include "tests/wine/report_format.h"

namespace {

// One call of the entry. imf holds the columns one after another, so the column count is its size
// divided by rows: 1200 values at 600 rows make 2 columns.
struct Case {
    const char *what;
    const std::vector<double> *imf;
    size_t rows;
    double fs, method, bc, spline;
    const char *identifier;  // NULL: accepted
};

// A tone of 8 samples a period, exactly: cos at the multiples of pi / 4
// from 1 and sqrt(1/2) alone.
std::vector<double> eighthTone(int n)
{
    // The square root of one half is a literal, so the tone needs no sqrt or cos from libm and has
    // the same bits on both platforms.
    const double h = 0.70710678118654752440;
    const double period[8] = {1.0, h, 0.0, -h, -1.0, -h, 0.0, h};
    std::vector<double> x((size_t)n);
    for (int j = 0; j < n; ++j) x[(size_t)j] = 2.0 * period[j % 8];
    return x;
}

// The largest distance from truth over the half-open range from..to, or 0 when the range is empty.
double largestError(const std::vector<double> &x, size_t from, size_t to, double truth)
{
    double worst = 0.0;
    for (size_t j = from; j < to; ++j) {
        const double e = x[j] > truth ? x[j] - truth : truth - x[j];
        if (e > worst) worst = e;
    }
    return worst;
}

}  // namespace

int runHhtMexCases(TestHostEntry entry, std::FILE *report, std::FILE *log)
{
    const std::vector<double> tones = twoTones(600);
    std::vector<double> columns = tones;
    const std::vector<double> noise = whiteNoise(600, 17);
    columns.insert(columns.end(), noise.begin(), noise.end());
    std::vector<double> flat = tones;
    // The constant column comes second, behind a valid one, so the refusal must come from a check
    // that goes beyond the first column.
    flat.insert(flat.end(), 600, 0.5);
    const std::vector<double> tone = eighthTone(256);
    // The rows point at the vectors above, which must therefore outlive the table and stay
    // unchanged while it is in use.
    const Case cases[] = {
        {"dq, two columns, mirror not-a-knot", &columns, 600, 100.0, VELSIFT_HHT_DQ, 2, 2, nullptr},
        {"dq, extrapolation pchip", &columns, 600, 1.0, VELSIFT_HHT_DQ, 1, 4, nullptr},
        {"gzc, none clamped", &columns, 600, 3.0, VELSIFT_HHT_GZC, 0, 1, nullptr},
        {"hilbert, a tone", &tone, 256, 8.0, VELSIFT_HHT_HILBERT, 2, 2, nullptr},
        {"nht, a tone", &tone, 256, 8.0, VELSIFT_HHT_NHT, 2, 2, nullptr},
        {"a constant column", &flat, 600, 1.0, VELSIFT_HHT_DQ, 2, 2, "velsift:hht:constantColumn"},
        {"method 5", &tones, 600, 1.0, 5, 2, 2, "velsift:hht:badMethod"},
        {"fs 0", &tones, 600, 0.0, VELSIFT_HHT_GZC, 2, 2, "velsift:hht:badSampleRate"},
        {"a failing fft", &tone, 256, 8.0, VELSIFT_HHT_HILBERT, 2, 2, "velsift:hht:hostFft"},
    };
    MexCaseRun run(entry, report, log);
    for (const Case &c : cases) {
        run.currentCase = c.what;
        testHostReset();
        // These two methods are the ones that go through the host's fft and ifft. They are checked
        // against a known amplitude, the others by their bits.
        const bool transform = c.method == VELSIFT_HHT_HILBERT || c.method == VELSIFT_HHT_NHT;
        std::vector<mxArray *> args = {testHostCreateDoubles(c.rows, c.imf->size() / c.rows, c.imf->data()),
                                       testHostCreateScalar(c.fs), testHostCreateScalar(c.method),
                                       testHostCreateScalar(c.bc), testHostCreateScalar(c.spline)};
        // Of the refused rows only the hilbert one passes this test. The failure is armed after
        // the reset and just before the call, so it meets the entry's first host call.
        if (c.identifier != nullptr && transform) testHostFailHostCall(1);
        // Two outputs are requested: the first arrives in the outcome as numbers, the second as
        // the text in o.second.
        const MexOutcome o = callMexEntry(entry, args, 2);
        checkHousekeeping(run, o);
        if (c.identifier != nullptr) {
            writeOutcome(run, o);
            run.check(o.failed == 1 && o.identifier == c.identifier && !o.placed,
                      "identifier " + quoted(o.identifier) + ", expected " + quoted(c.identifier));
        } else if (!transform) {
            // Every bit of the amplitudes, then of the frequencies.
            writeOutcome(run, o);
            run.check(o.failed == 0 && o.placed && o.rows == c.rows && !o.second.empty(),
                      "not accepted with two outputs: " + quoted(o.message));
        } else {
            // Amplitude 2 at every sample (nht: away from the ends), two host calls.
            run.check(o.failed == 0 && o.rows == c.rows && testHostHostCalls() == 2,
                      "not accepted through two host calls: " + quoted(o.message));
            // For nht 16 samples at each end are left out, so of 256 samples those from 16 to 239
            // are compared; hilbert is compared over its whole length.
            const size_t edge = c.method == VELSIFT_HHT_NHT ? 16 : 0;
            // The size test must stay first: it stops largestError from indexing past the data
            // when the call failed or returned another shape.
            run.check(o.data.size() == c.rows && largestError(o.data, edge, c.rows - edge, 2.0) < 1e-12,
                      "the tone's amplitude is not 2");
            // Only the failure flag and the row count are reported here, because the values are
            // held to a tolerance and not to equal bits.
            run.write("case " + run.currentCase + "\nfailed " + decimal((unsigned long long)o.failed) +
                      " rows " + decimal(o.rows) + "\n");
        }
        destroyArguments(args);
    }
    return run.failures;
}
