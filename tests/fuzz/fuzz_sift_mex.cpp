// Fuzz target of velsift_sift's MEX entry, called through the in-process test
// host: a fuzzed argument count and number of outputs, a signal of any class
// and shape, and a settings struct of fuzzed fields (known and unknown names,
// values of every class, text in any case, values on either side of each
// check), with the host's own failure to create an array armed or not.
//
// Input bytes: the argument count, the number of outputs, a failure to arm,
// the signal (mex_fuzz_arguments.h), then the settings: a kind, a field
// count and, for each field, its name and its value.
//
// Properties checked on every input:
//  - the outcome is the one the documented checks give, in their order:
//    the argument count, the outputs, the signal, each field in the struct's
//    order, Theta1 <= Theta2; each refusal with its identifier, the host's
//    out-of-memory error only when a failure was armed or the result is too
//    large for it;
//  - nothing is printed, no MEX operation sees a wrong array, no argument
//    changes, and a refused call leaves no output and no array behind;
//  - an accepted call's columns are runSift's for the settings the fields
//    describe, bit for bit, and its report the report runSift wrote;
//  - a finite signal never comes back with a value that is not finite:
//    such a decomposition is refused as an overflow, and only then.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <velsift/velsift_sift.h>
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/mex_fuzz_arguments.h"
#include "tests/host/test_host.h"

namespace {

const long kMaxSampleSteps = 300000;

// The fields as the help text lists them, in its order.
const char *const kNames[] = {"EndCondition",   "Interpolation",     "MaxNumIMF", "AutoIMF",
                              "StopRule",       "SiftIterations",    "SiftMaxIterations",
                              "SiftRelativeTolerance", "SNumber",    "Theta1",    "Theta2",
                              "Alpha",          "MaxNumExtrema",     "MaxEnergyRatio", "MeasureModes"};
const int kNameCount = 15;

const char *const kTexts[] = {"none",    "extrapolation", "mirror", "clamped",   "notaknot",
                              "spline",  "natural",       "pchip",  "fixed",     "cauchy",
                              "snumber", "threshold",     "MIRROR", "PChip",     "",
                              "linear",  "mirrorx",       "SNUMBER"};
const int kTextCount = 18;

// One field value as the fuzz made it.
struct Value {
    enum Kind { kText, kDouble, kEmpty, kLogical, kOther } kind = kDouble;
    std::string text;
    double number = 0.0;
};

struct FieldEntry {
    std::string name;
    Value value;
};

Value makeValue(fuzz::Input &in)
{
    Value v;
    const uint8_t kind = in.byte();
    switch (kind % 6) {
    case 0: v.kind = Value::kText; v.text = kTexts[in.byte() % kTextCount]; break;
    case 1: v.kind = Value::kDouble; v.number = fuzz::parameterValue(in); break;
    case 2: v.kind = Value::kEmpty; break;
    case 3: v.kind = Value::kLogical; v.number = in.byte() & 1; break;
    case 4: v.kind = Value::kOther; break;
    default: v.kind = Value::kDouble; v.number = (double)in.byte() / 64.0; break;
    }
    return v;
}

mxArray *hostValue(const Value &v)
{
    switch (v.kind) {
    case Value::kText: return testHostCreateString(v.text.c_str());
    case Value::kDouble: return testHostCreateScalar(v.number);
    case Value::kEmpty: return testHostCreateDoubles(0, 0, nullptr);
    case Value::kLogical: {
        mxArray *a = testHostCreateArray(kTestHostLogical, 1, 1, 0, 0);
        if (a != nullptr) *static_cast<unsigned char *>(testHostData(a)) = v.number != 0.0 ? 1 : 0;
        return a;
    }
    case Value::kOther: return testHostCreateArray(kTestHostInt8, 1, 1, 0, 0);
    }
    return nullptr;
}

int lowerCode(const std::string &text, const char *const *choices, const int *codes, int count)
{
    std::string lowered = text;
    for (char &c : lowered) c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    for (int i = 0; i < count; ++i) {
        if (lowered == choices[i]) return codes[i];
    }
    return -1;
}

bool isWhole(double v, double least, double most)
{
    return v >= least && v <= most && v == std::floor(v);
}

// Applies one field to the record as the help text defines it; false when
// the value is refused.
bool applyField(int field, const Value &v, SiftSettings &s)
{
    const bool scalar = v.kind == Value::kDouble;
    const double x = v.number;
    switch (field) {
    case 0: case 1: case 4: {
        if (v.kind != Value::kText || v.text.empty()) return false;
        static const char *const ends[] = {"none", "extrapolation", "mirror"};
        static const int endCodes[] = {0, 1, 2};
        static const char *const splines[] = {"clamped", "notaknot", "spline", "natural", "pchip"};
        static const int splineCodes[] = {1, 2, 2, 3, 4};
        static const char *const rules[] = {"fixed", "cauchy", "snumber", "threshold"};
        static const int ruleCodes[] = {0, 1, 2, 3};
        const int code = field == 0   ? lowerCode(v.text, ends, endCodes, 3)
                         : field == 1 ? lowerCode(v.text, splines, splineCodes, 5)
                                      : lowerCode(v.text, rules, ruleCodes, 4);
        if (code < 0) return false;
        (field == 0 ? s.toModifyBC : field == 1 ? s.typeSpline : s.stopRule) = code;
        return true;
    }
    case 2:
        if (!scalar || !isWhole(x, 0, INT_MAX - 1.0)) return false;
        s.numIMF = (int)x + 1;
        return true;
    case 3: case 14: {
        int flag;
        if (v.kind == Value::kLogical) {
            flag = x != 0.0;
        } else if (scalar && (x == 0.0 || x == 1.0)) {
            flag = (int)x;
        } else {
            return false;
        }
        (field == 3 ? s.autoIMF : s.measureModes) = flag;
        return true;
    }
    case 5: case 6: case 8:
        if (!scalar || !isWhole(x, 1, INT_MAX)) return false;
        (field == 5 ? s.numIteration : field == 6 ? s.maxPasses : s.sNumber) = (int)x;
        return true;
    case 7: case 9: case 10:
        if (!scalar || !std::isfinite(x) || !(x > 0.0)) return false;
        (field == 7 ? s.tolerance : field == 9 ? s.theta1 : s.theta2) = x;
        return true;
    case 11:
        if (!scalar || !(x >= 0.0 && x < 1.0)) return false;
        s.alpha = x;
        return true;
    case 12:
        if (v.kind == Value::kEmpty) {
            s.maxNumExtrema = -1;
            return true;
        }
        if (!scalar || !isWhole(x, 0, INT_MAX)) return false;
        s.maxNumExtrema = (int)x;
        return true;
    case 13:
        if (v.kind == Value::kEmpty || (scalar && x == HUGE_VAL)) {
            s.maxEnergyRatio = 0.0;
            return true;
        }
        if (!scalar || !(x > 0.0 && x <= VELSIFT_MAX_ENERGY_RATIO)) return false;
        s.maxEnergyRatio = x;
        return true;
    }
    return false;
}

// The identifier the call must end with (empty: accepted) and the record.
std::string expectedRefusal(int nrhs, int nlhs, const fuzz::Argument &signal, bool settingsStruct,
                            const std::vector<FieldEntry> &fields, SiftSettings &s)
{
    if (nrhs != 2) return "velsift:sift:argumentCount";
    if (nlhs > 2) return "velsift:sift:outputCount";
    if (!signal.realDouble || signal.dimensions != 2 || signal.rows != 1 || signal.cols < 1) {
        return "velsift:sift:badSignal";
    }
    if (!settingsStruct) return "velsift:sift:badSettings";
    initSiftSettings(&s);
    for (const FieldEntry &f : fields) {
        int index = 0;
        while (index < kNameCount && f.name != kNames[index]) ++index;
        if (index == kNameCount) return "velsift:sift:unknownField";
        if (!applyField(index, f.value, s)) return std::string("velsift:sift:bad") + kNames[index];
    }
    if (s.theta1 > s.theta2) return "velsift:sift:badTheta1";
    if (signal.cols > (size_t)maxSignalLength(s.toModifyBC)) return "velsift:sift:signalTooLong";
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    testHostReset();
    const uint8_t countByte = in.byte();
    const int nrhs = countByte < 220 ? 2 : countByte % 4;
    const int nlhs = in.byte() % 4;
    const uint8_t failByte = in.byte();
    const int failCreation = failByte >= 0xF0 ? failByte - 0xEF : 0;

    const size_t arraysBefore = testHostLiveArrays();
    fuzz::Argument signal = fuzz::makeArgument(in, 0, 400);
    FUZZ_CHECK(signal.array != nullptr, "the host could not make the signal");

    // The settings: not a struct, a struct of two elements, or a 1 x 1
    // struct; a name given twice keeps its first place and its last value,
    // as a struct does.
    const uint8_t settingsKind = in.byte();
    const bool settingsStruct = settingsKind % 16 > 1;
    std::vector<FieldEntry> fields;
    mxArray *settings = nullptr;
    if (settingsKind % 16 == 0) {
        settings = testHostCreateScalar(1.0);
    } else if (settingsKind % 16 == 1) {
        settings = testHostCreateArray(kTestHostStruct, 1, 2, 0, 0);
    } else {
        settings = testHostCreateStruct(0, nullptr);
        const int count = in.byte() % 7;
        for (int i = 0; i < count; ++i) {
            const uint8_t nameByte = in.byte();
            const std::string name = nameByte < 240 ? kNames[nameByte % kNameCount] : "MaxNumImf";
            const Value value = makeValue(in);
            FUZZ_CHECK(testHostSetField(settings, name.c_str(), hostValue(value)), "a field was not set");
            bool seen = false;
            for (FieldEntry &f : fields) {
                if (f.name == name) {
                    f.value = value;
                    seen = true;
                }
            }
            if (!seen) fields.push_back({name, value});
        }
    }
    FUZZ_CHECK(settings != nullptr, "the host could not make the settings");

    SiftSettings s;
    initSiftSettings(&s);
    const std::string refusal = expectedRefusal(nrhs, nlhs, signal, settingsStruct, fields, s);
    const size_t n = signal.cols;
    // Accepted calls are bounded in work and memory like every fuzz input.
    bool run = true;
    if (refusal.empty() && signal.backed) {
        const long passes = (long)(s.numIMF > 1 ? s.numIMF - 1 : 1) *
                            (s.stopRule == VELSIFT_STOP_FIXED ? s.numIteration : s.maxPasses);
        run = (double)passes * (double)(n + 1) <= (double)kMaxSampleSteps && (double)n * s.numIMF <= 4e6;
    }
    if (run) {
        const mxArray *prhs[3] = {signal.array, settings, signal.array};
        mxArray *plhs[4] = {nullptr, nullptr, nullptr, nullptr};
        char message[512];
        testHostFailCreation(failCreation);
        const int failed = testHostCall(nlhs, plhs, nrhs, prhs, message, sizeof message);
        testHostFailCreation(0);
        const std::string identifier = testHostErrorIdentifier();
        if (std::getenv("VELSIFT_FUZZ_VERBOSE") != nullptr) {
            std::fprintf(stderr, "sift_mex: %s\n", failed ? message : "columns");
        }

        FUZZ_CHECK(testHostMisuses() == 0, "%zu misuses of the host", testHostMisuses());
        FUZZ_CHECK(testHostPrintCalls() == 0, "%zu prints", testHostPrintCalls());
        // The same settings straight through the engine.
        std::vector<double> direct;
        std::vector<SiftModeReport> modes;
        SiftReport report = {0, 0, 0, nullptr};
        bool overflow = false;
        if (refusal.empty() && signal.backed) {
            std::vector<double> residue = signal.values;
            direct.assign(n * (size_t)s.numIMF, 0.0);
            modes.resize((size_t)s.numIMF);
            std::vector<double *> columns;
            for (int k = 0; k < s.numIMF; ++k) columns.push_back(direct.data() + (size_t)k * n);
            report = {0, 0, s.numIMF, modes.data()};
            const int status = runSift(VELSIFT_CALL_GUARD, &s, (int)n, residue.data(), columns.data(),
                                       &report, nullptr);
            FUZZ_CHECK(status == 1, "runSift gave %d for accepted settings", status);
            if (fuzz::allFinite(signal.values.data(), n)) {
                overflow = !fuzz::allFinite(direct.data(), n * (size_t)report.columnsWritten);
            }
        }
        if (failed) {
            for (mxArray *slot : plhs) FUZZ_CHECK(slot == nullptr, "an output after an error");
            if (std::strcmp(message, kTestHostOutOfMemory) == 0) {
                // The host refuses what it cannot make: an armed failure, or a
                // result past its limit.
                FUZZ_CHECK(refusal.empty() && (failCreation > 0 || (double)n * s.numIMF * 8.0 > (double)(1 << 30)),
                           "the host refused [%s] unarmed", refusal.c_str());
            } else {
                const std::string wanted = refusal.empty() && overflow ? "velsift:sift:overflow" : refusal;
                FUZZ_CHECK(identifier == wanted, "identifier [%s] (%s), expected [%s]", identifier.c_str(),
                           message, wanted.empty() ? "a result" : wanted.c_str());
            }
        } else {
            FUZZ_CHECK(refusal.empty() && !overflow && signal.backed, "a result where [%s] was expected",
                       overflow ? "velsift:sift:overflow" : refusal.c_str());
            mxArray *output = plhs[0];
            FUZZ_CHECK(output != nullptr && testHostRows(output) == n &&
                           testHostColumns(output) == (size_t)s.numIMF,
                       "not an N x (MaxNumIMF + 1) matrix");
            FUZZ_CHECK(fuzz::sameDoubles(static_cast<const double *>(testHostData(output)), direct.data(),
                                         direct.size()),
                       "the columns differ from runSift's");
            const mxArray *r = plhs[1];
            FUZZ_CHECK((r != nullptr) == (nlhs == 2), "a report with %d outputs", nlhs);
            if (r != nullptr) {
                const int count = report.columnsWritten - 1;
                const mxArray *numIMF = testHostField(r, "NumIMF");
                const mxArray *passes = testHostField(r, "NumSifting");
                FUZZ_CHECK(numIMF != nullptr && *static_cast<const double *>(testHostData(numIMF)) == count,
                           "NumIMF is not %d", count);
                FUZZ_CHECK(passes != nullptr && testHostRows(passes) == (size_t)count, "NumSifting's rows");
                for (int k = 0; k < count; ++k) {
                    FUZZ_CHECK(static_cast<const double *>(testHostData(passes))[k] == modes[(size_t)k].passes,
                               "IMF %d's passes", k);
                }
                const mxArray *energy = testHostField(r, "MeanEnvelopeEnergy");
                FUZZ_CHECK(energy != nullptr && testHostRows(energy) == (size_t)(s.measureModes ? count : 0),
                           "MeanEnvelopeEnergy's rows");
            }
            for (mxArray *slot : plhs) testHostDestroyArray(slot);
        }
        FUZZ_CHECK(fuzz::argumentUnchanged(signal), "the signal was changed");
        FUZZ_CHECK(testHostLiveArrays() == arraysBefore + 2 + fields.size(), "%zu arrays alive, expected %zu",
                   testHostLiveArrays(), arraysBefore + 2 + fields.size());
    }
    testHostDestroyArray(signal.array);
    testHostDestroyArray(settings);
    FUZZ_CHECK(testHostMisuses() == 0, "%zu misuses of the host", testHostMisuses());
    return 0;
}
