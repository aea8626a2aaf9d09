// The Hilbert-Huang library's Wine cases: libm-free signals, each output's
// bits written in hex by our own code.
#include "tests/wine/hht_library_cases.h"

#include <string>
#include <vector>

#include <velsift/velsift_hht.h>
#include "tests/support/signals.h"
#include "tests/wine/report_format.h"

namespace {

// One library call: bc and spline are copied into the settings as toModifyBC and typeSpline, and
// noise picks the signal, white noise when true and the drifting tones otherwise.
struct Case {
    const char *what;
    int method, bc, spline;
    bool noise;
};

const Case kCases[] = {
    {"dq tones mirror not-a-knot", VELSIFT_HHT_DQ, 2, 2, false},
    {"dq tones none clamped", VELSIFT_HHT_DQ, 0, 1, false},
    {"dq tones extrapolation pchip", VELSIFT_HHT_DQ, 1, 4, false},
    {"gzc tones mirror natural", VELSIFT_HHT_GZC, 2, 3, false},
    {"dq noise mirror not-a-knot", VELSIFT_HHT_DQ, 2, 2, true},
    {"gzc noise extrapolation not-a-knot", VELSIFT_HHT_GZC, 1, 2, true},
};

void writeColumn(std::FILE *report, const char *name, const std::vector<double> &x)
{
    // Each value goes through hexBits, so two reports are equal only where the doubles agree bit
    // for bit, with no rounding from decimal formatting.
    std::string line = name;
    for (double v : x) line += " " + hexBits(v);
    line += "\n";
    std::fputs(line.c_str(), report);
}

}  // namespace

int runHhtLibraryCases(std::FILE *report, std::FILE *log)
{
    std::vector<double> tones = twoTones(600, 20.3, 97.0);
    // A linear drift is taken off the tones, from 0 at the first sample to 5.99 at sample 599,
    // using plain arithmetic only.
    for (int i = 0; i < 600; ++i) tones[(size_t)i] = tones[(size_t)i] - 0.01 * i;
    const std::vector<double> noise = whiteNoise(600, 13);
    int failures = 0;
    for (const Case &c : kCases) {
        const std::vector<double> &x = c.noise ? noise : tones;
        HhtSettings s;
        // The initialiser has to come first, because it would overwrite the four fields assigned
        // below; fields not named here stay as it leaves them.
        initHhtSettings(&s);
        s.method = c.method;
        s.toModifyBC = c.bc;
        s.typeSpline = c.spline;
        s.sampleRate = 3.0;
        std::vector<double> a(x.size()), p(x.size()), f(x.size());
        const double *in[1] = {x.data()};
        double *ao[1] = {a.data()}, *po[1] = {p.data()}, *fo[1] = {f.data()};
        const int status = runHht(VELSIFT_CALL_GUARD, &s, 1, (int)x.size(), in, ao, po, fo);
        const char *result = status == VELSIFT_STATUS_OK ? "ran" : "did not run";
        // Written before the status is tested, so a failed case still has its line in the report,
        // while the status number goes to the log alone.
        std::fputs(("case " + quoted(c.what) + " " + result + "\n").c_str(), report);
        if (status != VELSIFT_STATUS_OK) {
            std::fprintf(log, "hht case %s: status %d\n", c.what, status);
            ++failures;
            continue;
        }
        writeColumn(report, "amplitude", a);
        writeColumn(report, "phase", p);
        writeColumn(report, "frequency", f);
    }
    return failures;
}
