// velsift_sift's mexFunction through the in-process test host: the settings
// struct read field by field into the record runSift takes (the columns and
// the report against runSift's own), each refusal with its identifier, and
// what is left behind when the host or the heap fails mid-call.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <velsift/velsift_sift.h>
#include "tests/host/test_host.h"
#include "tests/mex/allocation_counter.h"
#include "tests/mex/host_test.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"

namespace {

// Accepted for MaxEnergyRatio, where it switches the rule off just as [] does, but refused for
// SiftRelativeTolerance, Theta2 and MaxNumExtrema.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One field of a settings struct: text, a double (empty for []) or a logical.
struct FieldValue {
    const char *name;
    enum { kText, kNumber, kEmpty, kLogical } kind;
    const char *text;
    double number;
};
// These four helpers keep the pointers they are given, so names and texts must outlive the struct
// being built; the tables below pass string literals.
FieldValue text(const char *name, const char *value) { return {name, FieldValue::kText, value, 0}; }
FieldValue number(const char *name, double value) { return {name, FieldValue::kNumber, nullptr, value}; }
FieldValue empty(const char *name) { return {name, FieldValue::kEmpty, nullptr, 0}; }
// The flag travels in `number` as 1.0 or 0.0, and settingsStruct turns it back into a logical
// byte.
FieldValue logical(const char *name, bool value) { return {name, FieldValue::kLogical, nullptr, value ? 1.0 : 0.0}; }

// Fields are set in the vector's order, which the refusal test relies on when two fields are bad
// at once. The array returned belongs to the caller; call() takes it over and destroys it.
mxArray *settingsStruct(const std::vector<FieldValue> &fields)
{
    mxArray *s = testHostCreateStruct(0, nullptr);
    for (const FieldValue &f : fields) {
        mxArray *v = nullptr;
        switch (f.kind) {
        case FieldValue::kText: v = testHostCreateString(f.text); break;
        case FieldValue::kNumber: v = testHostCreateScalar(f.number); break;
        case FieldValue::kEmpty: v = testHostCreateDoubles(0, 0, nullptr); break;
        case FieldValue::kLogical:
            // A logical array is made instead of a scalar double so that the gateway sees a true
            // logical class. Its single element is written as one byte.
            v = testHostCreateArray(kTestHostLogical, 1, 1, 0, 0);
            *(unsigned char *)testHostData(v) = f.number != 0.0 ? 1 : 0;
            break;
        }
        testHostSetField(s, f.name, v);
    }
    return s;
}

std::string textOf(const mxArray *a)
{
    // Ample for what is compared here: the longest reason in the tables below has 25 characters.
    char buffer[128];
    testHostText(a, buffer, sizeof buffer);
    return buffer;
}

std::vector<double> doublesOf(const mxArray *a)
{
    const size_t count = testHostRows(a) * testHostColumns(a);
    const double *data = (const double *)testHostData(a);
    // With no elements the data pointer is never used, so an empty matrix such as the measures of
    // an unmeasured run gives an empty vector.
    return count > 0 ? std::vector<double>(data, data + count) : std::vector<double>();
}

// What a call gave back, copied out of the host's arrays before they are destroyed.
struct Outcome {
    // Starts at a value that is neither the 0 nor the 1 the tests compare with, so an Outcome that
    // was never filled in matches neither.
    int failed = -1;
    std::string message;
    std::string identifier;
    bool placed = false;
    size_t rows = 0, cols = 0;
    std::vector<double> columns;
    bool reported = false;
    std::vector<std::string> reportFields;
    double numIMF = -1;
    std::string stopReason;
    std::vector<double> passes, extrema, crossings, energy, tolerance;
    std::vector<std::string> modeReasons;
    // Change in the allocation balance across the call, taken once the outputs are destroyed; 0
    // means that what was allocated was also released.
    long leakedBlocks = 0;
    // Signed, so an array destroyed once too often shows as a negative count instead of wrapping
    // round.
    long liveArrays = 0;
};

// `arm` runs just before the call: a failure armed there hits the call alone.
Outcome call(const std::vector<double> &signal, mxArray *settings, int nlhs = 2,
             const mxArray *signalArray = nullptr, const std::function<void()> &arm = nullptr)
{
    // Built even when signalArray replaces it, which keeps the clean-up the same on both paths.
    // The settings are destroyed here at the end, whereas signalArray stays the caller's to
    // destroy.
    mxArray *row = testHostCreateDoubles(1, signal.size(), signal.data());
    const mxArray *prhs[2] = {signalArray != nullptr ? signalArray : row, settings};
    // Three slots although two outputs are the normal maximum, so that the test asking for three
    // has somewhere valid to point.
    mxArray *plhs[3] = {nullptr, nullptr, nullptr};
    char message[512];
    // Both baselines are read after the inputs exist, and the inputs are destroyed only after the
    // final readings, so they cancel out of the differences.
    const size_t arraysBefore = testHostLiveArrays();
    const long balanceBefore = allocationBalance();
    Outcome o;
    if (arm) arm();
    o.failed = testHostCall(nlhs, plhs, 2, prhs, message, sizeof message);
    // Disarm both failures before anything else runs. An armed count that the call never reached
    // would otherwise go off in the copying below or in a later call.
    testHostFailCreation(0);
    failAllocation(0);
    o.message = message;
    o.identifier = testHostErrorIdentifier();
    o.placed = plhs[0] != nullptr;
    if (o.placed) {
        o.rows = testHostRows(plhs[0]);
        o.cols = testHostColumns(plhs[0]);
        o.columns = doublesOf(plhs[0]);
    }
    // Stays null when the call fails or only one output is asked for, so the report members keep
    // their initial values.
    const mxArray *r = plhs[1];
    o.reported = r != nullptr;
    if (o.reported) {
        for (int f = 0; f < testHostFieldCount(r); ++f) o.reportFields.push_back(testHostFieldName(r, f));
        // NumIMF must hold at least one element, since the first is read without a size check.
        o.numIMF = doublesOf(testHostField(r, "NumIMF"))[0];
        o.stopReason = textOf(testHostField(r, "StopReason"));
        o.passes = doublesOf(testHostField(r, "NumSifting"));
        o.extrema = doublesOf(testHostField(r, "NumExtrema"));
        o.crossings = doublesOf(testHostField(r, "NumZerocrossing"));
        o.energy = doublesOf(testHostField(r, "MeanEnvelopeEnergy"));
        o.tolerance = doublesOf(testHostField(r, "RelativeTolerance"));
        const mxArray *reasons = testHostField(r, "SiftStopReason");
        for (size_t k = 0; k < testHostRows(reasons) * testHostColumns(reasons); ++k) {
            o.modeReasons.push_back(textOf(testHostCell(reasons, k)));
        }
    }
    // The outputs go before the two differences are taken; otherwise a successful call would count
    // its own results as left behind.
    for (mxArray *out : plhs) testHostDestroyArray(out);
    o.leakedBlocks = allocationBalance() - balanceBefore;
    o.liveArrays = (long)testHostLiveArrays() - (long)arraysBefore;
    // Destroyed only now because the readings above still include the inputs, as the baselines
    // did.
    testHostDestroyArray(row);
    testHostDestroyArray(settings);
    return o;
}

// runSift itself on the same signal: the columns (N x numIMF, zeros after
// the residue) and the report.
struct Expected {
    std::vector<double> columns;
    SiftReport report;
    std::vector<SiftModeReport> modes;
};

Expected runDirectly(const std::vector<double> &signal, const SiftSettings &s)
{
    Expected e;
    const size_t n = signal.size();
    // Zeroed in advance, so columns that runSift does not reach compare as zeros with the
    // gateway's matrix.
    e.columns.assign(n * (size_t)s.numIMF, 0.0);
    e.modes.resize((size_t)s.numIMF);
    std::vector<double *> columns;
    // Column k starts k * n values in, as in a MATLAB matrix: with 700 samples, column 2 starts at
    // index 1400. The pointers hold only while e.columns is not resized.
    for (int k = 0; k < s.numIMF; ++k) columns.push_back(e.columns.data() + (size_t)k * n);
    // The same signal goes through the gateway afterwards, so runSift works on a copy and cannot
    // alter that input.
    std::vector<double> copy = signal;
    // The report points into the buffer of e.modes. A copied Expected would still point at the
    // first one's buffer, so the tests read e.modes and not the pointer.
    e.report = {0, 0, s.numIMF, e.modes.data()};
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // must return one.
    EXPECT_EQ(runSift(VELSIFT_CALL_GUARD, &s, (int)n, copy.data(), columns.data(), &e.report, nullptr), 1);
    return e;
}

class SiftMex : public HostTest {};

// Indexed by the report's numeric reason, so the order is fixed by those codes: reason 1 must read
// "MaxNumIMF reached". A new code needs its text at the same position.
const char *const kEndReasons[] = {"", "MaxNumIMF reached", "too few extrema", "MaxNumExtrema reached",
                                   "MaxEnergyRatio reached"};
// The same kind of lookup for a single mode, indexed by SiftModeReport's reason.
const char *const kModeReasons[] = {"", "SiftIterations done", "SiftRelativeTolerance met", "SNumber met",
                                    "threshold met", "SiftMaxIterations reached"};

}  // namespace

// Each struct gives runSift's columns and report for the record it names.
TEST_F(SiftMex, SettingsFieldsReachRunSift)
{
    struct Case {
        const char *what;
        std::vector<FieldValue> fields;
        std::function<void(SiftSettings &)> record;  // from initSiftSettings' record
        bool noise;                                   // white noise instead of the two tones
    };
    // A record function changes only what its fields should change. Whatever it leaves alone is
    // thereby expected to keep the default from initSiftSettings.
    const Case cases[] = {
        {"every default", {}, [](SiftSettings &) {}, false},
        {"snumber, pchip, no end knots, in any case",
         {text("EndCondition", "NONE"), text("Interpolation", "PChip"), text("StopRule", "SNumber"),
          number("SNumber", 3), number("SiftMaxIterations", 7), number("MaxNumIMF", 4)},
         [](SiftSettings &s) {
             // "NONE" and "PChip" are written in mixed case on purpose: option values match
             // without regard to case, while field names do not.
             s.toModifyBC = VELSIFT_BC_NONE;
             s.typeSpline = VELSIFT_SPLINE_PCHIP;
             s.stopRule = VELSIFT_STOP_SNUMBER;
             s.sNumber = 3;
             s.maxPasses = 7;
             // numIMF counts the residue's column as well, so a MaxNumIMF of 4 becomes 5 here, 12
             // becomes 13 and 0 becomes 1.
             s.numIMF = 5;
         }, false},
        {"threshold, extrapolated ends, the automatic count's stop alone",
         {text("StopRule", "threshold"), number("Theta1", 0.08), number("Theta2", 0.4), number("Alpha", 0.01),
          text("EndCondition", "extrapolation"), logical("AutoIMF", true), number("MaxNumIMF", 12),
          empty("MaxNumExtrema")},
         [](SiftSettings &s) {
             s.stopRule = VELSIFT_STOP_THRESHOLD;
             s.theta1 = 0.08;
             s.theta2 = 0.4;
             s.alpha = 0.01;
             s.toModifyBC = VELSIFT_BC_EXTRAPOLATE;
             s.autoIMF = 1;
             s.numIMF = 13;
             // An empty MaxNumExtrema switches that rule off, which the record expresses as -1; 0
             // is not used for it.
             s.maxNumExtrema = -1;
         }, false},
        {"fixed, no decomposition-level rule, not measured",
         {text("StopRule", "fixed"), number("SiftIterations", 3), empty("MaxNumExtrema"),
          empty("MaxEnergyRatio"), number("MeasureModes", 0), text("Interpolation", "natural")},
         [](SiftSettings &s) {
             s.stopRule = VELSIFT_STOP_FIXED;
             s.numIteration = 3;
             s.maxNumExtrema = -1;
             // Off is 0.0 for the energy ratio. The next case reaches the same value from Inf
             // instead of [].
             s.maxEnergyRatio = 0.0;
             // Given as the number 0 and not as a logical, which must be accepted too; the number
             // 2 is refused for AutoIMF.
             s.measureModes = 0;
             s.typeSpline = VELSIFT_SPLINE_NATURAL;
         }, false},
        {"cauchy tolerance, Inf energy ratio, MATLAB's spline",
         {number("SiftRelativeTolerance", 0.01), number("MaxEnergyRatio", kInf), text("Interpolation", "spline"),
          number("MaxNumExtrema", 3), text("EndCondition", "mirror"), number("MaxNumIMF", 3)},
         [](SiftSettings &s) {
             // The fields also name "mirror", yet toModifyBC is not set here, so the case passes
             // only if mirroring is already the default.
             s.tolerance = 0.01;
             s.maxEnergyRatio = 0.0;
             s.typeSpline = VELSIFT_SPLINE_NOT_A_KNOT;
             s.maxNumExtrema = 3;
             s.numIMF = 4;
         }, false},
        {"no IMF, the residue alone", {number("MaxNumIMF", 0)}, [](SiftSettings &s) { s.numIMF = 1; }, false},
        {"an energy ratio that ends the decomposition",
         {number("MaxEnergyRatio", 6.5), text("Interpolation", "clamped"), logical("MeasureModes", true)},
         [](SiftSettings &s) {
             s.maxEnergyRatio = 6.5;
             s.typeSpline = VELSIFT_SPLINE_CLAMPED;
         }, true},
    };
    const std::vector<double> tones = twoTones(700);
    const std::vector<double> noise = whiteNoise(700, 5);
    std::vector<std::string> reasonsSeen;
    for (const Case &c : cases) {
        const std::vector<double> &signal = c.noise ? noise : tones;
        // Initialised afresh for each case, so no change from an earlier record carries over.
        SiftSettings s;
        initSiftSettings(&s);
        c.record(s);
        const Expected e = runDirectly(signal, s);
        const Outcome o = call(signal, settingsStruct(c.fields));
        // Fatal, because the comparisons below mean nothing without outputs; the message tells
        // which case the gateway refused.
        ASSERT_EQ(o.failed, 0) << c.what << ": " << o.message;
        EXPECT_EQ(o.rows, signal.size()) << c.what;
        EXPECT_EQ(o.cols, (size_t)s.numIMF) << c.what;
        EXPECT_TRUE(sameBits(o.columns, e.columns)) << c.what;
        // The residue is among the columns written, so it is taken off: a single written column
        // means 0 IMFs and empty lists per mode.
        const int count = e.report.columnsWritten - 1;
        EXPECT_EQ(o.numIMF, count) << c.what;
        EXPECT_EQ(o.stopReason, kEndReasons[e.report.reason]) << c.what;
        reasonsSeen.push_back(o.stopReason);
        // Fatal, because the loop below indexes these lists by k up to count.
        ASSERT_EQ(o.passes.size(), (size_t)count) << c.what;
        ASSERT_EQ(o.modeReasons.size(), (size_t)count) << c.what;
        // With measuring off the gateway still returns these fields, but empty, so the loop skips
        // them and compares only passes and reasons.
        const size_t measured = s.measureModes ? (size_t)count : 0;
        ASSERT_EQ(o.extrema.size(), measured) << c.what;
        ASSERT_EQ(o.energy.size(), measured) << c.what;
        for (int k = 0; k < count; ++k) {
            const SiftModeReport &m = e.modes[(size_t)k];
            EXPECT_EQ(o.passes[(size_t)k], m.passes) << c.what << ", IMF " << k;
            EXPECT_EQ(o.modeReasons[(size_t)k], kModeReasons[m.reason]) << c.what << ", IMF " << k;
            if (measured == 0) continue;
            EXPECT_EQ(o.extrema[(size_t)k], m.extrema) << c.what << ", IMF " << k;
            EXPECT_EQ(o.crossings[(size_t)k], m.crossings) << c.what << ", IMF " << k;
            EXPECT_TRUE(sameBits({o.energy[(size_t)k], o.tolerance[(size_t)k]},
                                 {m.meanEnvelopeEnergy, m.relativeTolerance}))
                << c.what << ", IMF " << k;
        }
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
        EXPECT_EQ(o.liveArrays, 0) << c.what;
    }
    // Guards the table itself: if a changed signal or case stopped producing one of these endings,
    // its text would go unchecked without notice.
    const std::vector<std::string> wanted = {"MaxNumExtrema reached", "MaxNumIMF reached", "too few extrema",
                                             "MaxEnergyRatio reached"};
    for (const std::string &w : wanted) {
        EXPECT_NE(std::find(reasonsSeen.begin(), reasonsSeen.end(), w), reasonsSeen.end())
            << "no case ends with " << w;
    }
    const Outcome shape = call(tones, settingsStruct({}));
    // Compared as a whole vector, so the order of the fields is fixed along with their names.
    EXPECT_EQ(shape.reportFields,
              (std::vector<std::string>{"NumIMF", "StopReason", "NumSifting", "SiftStopReason", "NumExtrema",
                                        "NumZerocrossing", "MeanEnvelopeEnergy", "RelativeTolerance"}));
}

// Each refusal: its identifier, a message that names the field, and nothing
// placed or left behind.
TEST_F(SiftMex, RefusalsNameTheField)
{
    struct Case {
        std::vector<FieldValue> fields;
        const char *identifier;
        // Looked for anywhere in the message, while the identifier must match exactly.
        const char *inMessage;
    };
    // The rows sit at the edges of the ranges. MaxNumIMF 2147483647 fails because the residue's
    // extra column would pass the largest int. Theta1 0.3 with Theta2 0.2 are each valid alone,
    // but the pair is out of order and Theta1 is blamed. An empty value is refused for
    // SiftRelativeTolerance although MaxNumExtrema and MaxEnergyRatio accept it.
    const Case cases[] = {
        {{number("MaxNumImf", 3)}, "velsift:sift:unknownField", "'MaxNumImf'"},
        {{text("EndCondition", "mirrored")}, "velsift:sift:badEndCondition", "'EndCondition'"},
        {{number("EndCondition", 2)}, "velsift:sift:badEndCondition", "'EndCondition'"},
        {{text("Interpolation", "linear")}, "velsift:sift:badInterpolation", "'Interpolation'"},
        {{number("MaxNumIMF", -1)}, "velsift:sift:badMaxNumIMF", "'MaxNumIMF'"},
        {{number("MaxNumIMF", 2147483647.0)}, "velsift:sift:badMaxNumIMF", "'MaxNumIMF'"},
        {{number("AutoIMF", 2)}, "velsift:sift:badAutoIMF", "'AutoIMF'"},
        {{text("StopRule", "energy")}, "velsift:sift:badStopRule", "'StopRule'"},
        {{number("SiftIterations", 0)}, "velsift:sift:badSiftIterations", "'SiftIterations'"},
        {{number("SiftIterations", 2.5)}, "velsift:sift:badSiftIterations", "'SiftIterations'"},
        {{number("SiftMaxIterations", 0)}, "velsift:sift:badSiftMaxIterations", "'SiftMaxIterations'"},
        {{number("SiftRelativeTolerance", 0)}, "velsift:sift:badSiftRelativeTolerance", "'SiftRelativeTolerance'"},
        {{number("SiftRelativeTolerance", kNaN)}, "velsift:sift:badSiftRelativeTolerance", "'SiftRelativeTolerance'"},
        {{number("SiftRelativeTolerance", kInf)}, "velsift:sift:badSiftRelativeTolerance", "'SiftRelativeTolerance'"},
        {{empty("SiftRelativeTolerance")}, "velsift:sift:badSiftRelativeTolerance", "'SiftRelativeTolerance'"},
        {{number("SNumber", 0)}, "velsift:sift:badSNumber", "'SNumber'"},
        {{number("Theta1", -0.1)}, "velsift:sift:badTheta1", "'Theta1'"},
        {{number("Theta2", kInf)}, "velsift:sift:badTheta2", "'Theta2'"},
        {{number("Theta1", 0.3), number("Theta2", 0.2)}, "velsift:sift:badTheta1", "Theta2 0.2"},
        {{number("Alpha", 1)}, "velsift:sift:badAlpha", "'Alpha'"},
        {{number("MaxNumExtrema", -1)}, "velsift:sift:badMaxNumExtrema", "'MaxNumExtrema'"},
        {{number("MaxNumExtrema", kInf)}, "velsift:sift:badMaxNumExtrema", "'MaxNumExtrema'"},
        {{number("MaxEnergyRatio", 0)}, "velsift:sift:badMaxEnergyRatio", "'MaxEnergyRatio'"},
        {{number("MaxEnergyRatio", 301)}, "velsift:sift:badMaxEnergyRatio", "'MaxEnergyRatio'"},
        {{text("MeasureModes", "yes")}, "velsift:sift:badMeasureModes", "'MeasureModes'"},
        // The first field refused, in the struct's order.
        {{number("SNumber", 0), number("Alpha", 2)}, "velsift:sift:badSNumber", "'SNumber'"},
    };
    const std::vector<double> signal = twoTones(200);
    for (const Case &c : cases) {
        const Outcome o = call(signal, settingsStruct(c.fields));
        const std::string what = std::string(c.identifier) + " / " + c.inMessage;
        EXPECT_EQ(o.failed, 1) << what;
        EXPECT_EQ(o.identifier, c.identifier) << what << ": " << o.message;
        EXPECT_NE(o.message.find(c.inMessage), std::string::npos) << what << ": " << o.message;
        EXPECT_FALSE(o.placed) << what;
        EXPECT_EQ(o.leakedBlocks, 0) << what;
        EXPECT_EQ(o.liveArrays, 0) << what;
    }
}

// The signal, the settings' class and the call's shape.
TEST_F(SiftMex, ArgumentsAreChecked)
{
    const std::vector<double> signal = twoTones(50);
    // The same 50 samples as a 50 x 1 column must be refused: the signal has to be a row.
    mxArray *column = testHostCreateDoubles(signal.size(), 1, signal.data());
    EXPECT_EQ(call(signal, settingsStruct({}), 2, column).identifier, "velsift:sift:badSignal");
    // call() does not own a signal array passed to it, so the test destroys it.
    testHostDestroyArray(column);
    mxArray *complexRow = testHostCreateArray(kTestHostDouble, 1, 50, 1, 0);
    EXPECT_EQ(call(signal, settingsStruct({}), 2, complexRow).identifier, "velsift:sift:badSignal");
    testHostDestroyArray(complexRow);
    // An empty vector becomes a 1 x 0 row, which counts as a bad signal.
    EXPECT_EQ(call({}, settingsStruct({})).identifier, "velsift:sift:badSignal");
    // A scalar double stands where the struct belongs; call() destroys it like any settings array.
    EXPECT_EQ(call(signal, testHostCreateScalar(1)).identifier, "velsift:sift:badSettings");
    EXPECT_EQ(call(signal, settingsStruct({}), 3).identifier, "velsift:sift:outputCount");

    // One output: the columns alone, as with two.
    const Outcome one = call(signal, settingsStruct({}), 1);
    const Outcome two = call(signal, settingsStruct({}), 2);
    EXPECT_EQ(one.failed, 0);
    EXPECT_FALSE(one.reported);
    EXPECT_TRUE(two.reported);
    EXPECT_TRUE(sameBits(one.columns, two.columns));
}

// The host raising at each array it makes, and each allocation of ours
// failing: an error, and nothing of ours or the host's left behind.
TEST_F(SiftMex, FailuresLeaveNothingBehind)
{
    const std::vector<double> signal = twoTones(300);
    // Shows that the unarmed call succeeds, so the failures counted below come from the armed
    // ones.
    const Outcome whole = call(signal, settingsStruct({}));
    ASSERT_EQ(whole.failed, 0);
    // The columns, the modes' matrix, the report struct, its ten values and
    // strings at least: every creation up to past the last one.
    int creations = 0;
    // Ends at the first success, which means nth has passed the last creation. If a call made 12
    // arrays, nth 1 to 12 would fail and 13 would succeed, leaving creations at 12. The limit of
    // 40 only bounds the loop.
    for (int nth = 1; nth < 40; ++nth) {
        // Arming waits for call() to build its own inputs, since those are host arrays too and
        // would use up the count.
        const Outcome o = call(signal, settingsStruct({}), 2, nullptr, [nth] { testHostFailCreation(nth); });
        if (o.failed == 0) break;
        ++creations;
        EXPECT_EQ(o.message, kTestHostOutOfMemory) << "creation " << nth;
        EXPECT_EQ(o.leakedBlocks, 0) << "creation " << nth;
        EXPECT_EQ(o.liveArrays, 0) << "creation " << nth;
    }
    EXPECT_GE(creations, 10);
    // Without allocation counting the second loop could provoke no failures, and its minimum of
    // refusals would not be met.
    if (!kAllocationCounting) return;
    int refusals = 0;
    for (long nth = 1; nth < 12; ++nth) {
        const Outcome o = call(signal, settingsStruct({}), 2, nullptr, [nth] { failAllocation(nth); });
        // Goes on after a success instead of stopping, unlike the loop above: one allocation that
        // does no harm when it fails says nothing about the next.
        if (o.failed == 0) continue;
        ++refusals;
        // A refusal may carry another identifier, so the text is checked only for this one; the
        // balance checks below apply to both.
        if (o.identifier == "velsift:sift:outOfMemory") {
            EXPECT_EQ(o.message, "out of memory") << "allocation " << nth;
        }
        EXPECT_EQ(o.leakedBlocks, 0) << "allocation " << nth;
        EXPECT_EQ(o.liveArrays, 0) << "allocation " << nth;
    }
    // Keeps the loop from passing without having met a failure.
    EXPECT_GE(refusals, 2);
}
