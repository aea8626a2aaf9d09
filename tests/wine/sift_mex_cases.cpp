// velsift_sift's Wine cases. As in mex_cases.cpp, nothing here depends on
// the platform's libm or C library formatting: the signals come from + - *
// / only and the CO2 record is read exactly.
#include "tests/wine/sift_mex_cases.h"

#include <string>
#include <vector>

#include "tests/support/signals.h"
#include "tests/wine/co2_record.h"
#include "tests/wine/mex_case_run.h"
#include "tests/wine/report_format.h"

namespace {

// One settings field: text, a double, [] (empty) or a logical.
struct Field {
    const char *name;
    // Picks which member settingsOf reads: text for 't', value for 'd' and 'l', neither for 'e'.
    // Another letter creates no array, so settingsOf gives up and returns null.
    char kind;  // 't' text, 'd' double, 'e' [], 'l' logical
    const char *text;
    double value;
};

// Starts from a struct without fields and adds the list in order, so an empty list still yields a
// struct: the "defaults" cases pass one with no fields rather than leaving the argument out.
// Returns null if any step fails; otherwise the caller destroys the result.
mxArray *settingsOf(const std::vector<Field> &fields)
{
    mxArray *s = testHostCreateStruct(0, nullptr);
    for (const Field &f : fields) {
        mxArray *v = nullptr;
        if (f.kind == 't') v = testHostCreateString(f.text);
        if (f.kind == 'd') v = testHostCreateScalar(f.value);
        if (f.kind == 'e') v = testHostCreateDoubles(0, 0, nullptr);
        if (f.kind == 'l') {
            v = testHostCreateArray(kTestHostLogical, 1, 1, 0, 0);
            // The logical's data is written as one byte, and a nonzero value is stored as exactly
            // 1.
            if (v != nullptr) *static_cast<unsigned char *>(testHostData(v)) = f.value != 0.0 ? 1 : 0;
        }
        // Once set, a value is left to the struct and not destroyed here. When setting fails it is
        // still ours, so both are destroyed.
        if (s == nullptr || v == nullptr || !testHostSetField(s, f.name, v)) {
            testHostDestroyArray(v);
            testHostDestroyArray(s);
            return nullptr;
        }
    }
    return s;
}

// The signal is borrowed, so the vectors in runSiftMexCases must outlive the table.
struct Case {
    const char *what;
    const std::vector<double> *signal;
    std::vector<Field> fields;
    const char *identifier;  // NULL: accepted
};

}  // namespace

int runSiftMexCases(TestHostEntry entry, const char *co2Path, std::FILE *report, std::FILE *log)
{
    std::vector<double> co2;
    // Read before any case runs: without the record nothing is written to the report, and -1 makes
    // the reference program exit with 2.
    if (co2Path == nullptr || !readCo2(co2Path, co2)) return -1;
    const std::vector<double> tones = twoTones(1000);
    const std::vector<double> noise = whiteNoise(4097, 91);
    const std::vector<Field> fixedOff = {{"StopRule", 't', "fixed", 0}, {"MaxNumExtrema", 'e', nullptr, 0},
                                         {"MaxEnergyRatio", 'e', nullptr, 0}};
    // Takes its first list by value, so fixedOff stays unchanged for the next case. With three
    // fields added to its three, the noise case passes six.
    auto with = [](std::vector<Field> a, const std::vector<Field> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The order here is the order in the report, so both builds must run the same table for their
    // bytes to match.
    const Case cases[] = {
        {"the defaults, two tones", &tones, {}, nullptr},
        {"the defaults, CO2", &co2, {}, nullptr},
        {"cauchy 0.05, pchip, extrapolated ends, AutoIMF, CO2", &co2,
         {{"SiftRelativeTolerance", 'd', nullptr, 0.05}, {"Interpolation", 't', "pchip", 0},
          {"EndCondition", 't', "extrapolation", 0}, {"AutoIMF", 'l', nullptr, 1}, {"MaxNumIMF", 'd', nullptr, 7}},
         nullptr},
        {"snumber 3, natural, no end knots, noise", &noise,
         {{"StopRule", 't', "snumber", 0}, {"SNumber", 'd', nullptr, 3}, {"Interpolation", 't', "natural", 0},
          {"EndCondition", 't', "none", 0}, {"MaxEnergyRatio", 'd', nullptr, 30}},
         nullptr},
        {"threshold, clamped, at most 12 passes, two tones", &tones,
         {{"StopRule", 't', "threshold", 0}, {"Theta1", 'd', nullptr, 0.1}, {"Theta2", 'd', nullptr, 0.4},
          {"Alpha", 'd', nullptr, 0.1}, {"SiftMaxIterations", 'd', nullptr, 12}, {"Interpolation", 't', "clamped", 0}},
         nullptr},
        {"fixed, no decomposition-level rule, not measured, noise", &noise,
         with(fixedOff, {{"SiftIterations", 'd', nullptr, 4}, {"MeasureModes", 'l', nullptr, 0},
                         {"MaxNumIMF", 'd', nullptr, 9}}),
         nullptr},
        {"fixed, mirror ends, measured, CO2", &co2, with(fixedOff, {{"MaxNumIMF", 'd', nullptr, 10}}), nullptr},
        {"an unknown field", &tones, {{"Tolerance", 'd', nullptr, 0.1}}, "velsift:sift:unknownField"},
        {"Theta1 above Theta2", &tones, {{"Theta1", 'd', nullptr, 0.9}}, "velsift:sift:badTheta1"},
        {"MaxEnergyRatio 0", &tones, {{"MaxEnergyRatio", 'd', nullptr, 0}}, "velsift:sift:badMaxEnergyRatio"},
        {"StopRule as a number", &tones, {{"StopRule", 'd', nullptr, 1}}, "velsift:sift:badStopRule"},
    };
    MexCaseRun run(entry, report, log);
    for (const Case &c : cases) {
        run.currentCase = c.what;
        testHostReset();
        // The signal goes in as a row, 1 x N, while an accepted call must return N rows, one mode
        // per column.
        std::vector<mxArray *> args = {testHostCreateDoubles(1, c.signal->size(), c.signal->data()),
                                       settingsOf(c.fields)};
        if (args[0] == nullptr || args[1] == nullptr) {
            run.fail("the arguments could not be made");
            destroyArguments(args);
            continue;
        }
        // Two outputs are requested so that the second one is described in o.second, which
        // accepted cases require to be non-empty.
        const MexOutcome o = callMexEntry(entry, args, 2);
        // Written before the checks and for refusals too, so a failed check does not keep an
        // outcome out of the comparison.
        writeOutcome(run, o);
        checkHousekeeping(run, o);
        if (c.identifier == nullptr) {
            run.check(o.failed == 0 && o.placed && o.rows == c.signal->size() && !o.second.empty(),
                      "not accepted with columns and a report: " + quoted(o.message));
        } else {
            // Needs exactly 1, as failed starts at -1, and no output may have been placed
            // alongside the error.
            run.check(o.failed == 1 && o.identifier == c.identifier && !o.placed,
                      "identifier " + quoted(o.identifier) + ", expected " + quoted(c.identifier));
        }
        // callMexEntry destroys only the outputs; the inputs remain ours.
        destroyArguments(args);
    }
    return run.failures;
}
