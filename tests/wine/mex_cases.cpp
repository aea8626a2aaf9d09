// The case tables of the Wine runs and the report writer. Nothing here may
// depend on the platform's libm or C library formatting: signals come from
// integer generators and + - * / only, numbers are read and written by our own
// code, and the report is plain bytes.
#include "tests/wine/mex_cases.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "tests/support/expected_messages.h"
#include "tests/support/signals.h"
#include "tests/wine/co2_record.h"
#include "tests/wine/mex_case_run.h"
#include "tests/wine/report_format.h"

// The sections by name. runMexCaseSection compares with its own literals and also takes "all", so
// a section added here must be added there too.
const char *const kMexCaseSections[3] = {"arguments", "refusals", "decompositions"};

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using namespace expected;

// A straight line of n samples starting at offset. It has no interior extrema unless slope is 0,
// in which case it is constant.
std::vector<double> line(int n, double slope, double offset)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) x[(size_t)i] = offset + slope * i;
    return x;
}

// The argument checks and their order, and the notice.
void runArguments(MexCaseRun &run)
{
    // One call and its expected outcome. The values are given as doubles, the way the entry
    // receives them, so a row can hold NaN, a fraction or a negative number.
    struct Case {
        const char *what;
        int given;  // arguments passed: the first `given` of signal, bc, spline, imfs, iterations, extra
        double bc, spline, imfs, iterations;
        size_t rows, cols;
        const char *message;  // NULL: accepted
        bool notice;
        size_t expectCols;    // when accepted
        int failCreation;     // the host's nth matrix creation fails (0: none)
    };
    const size_t huge = 1073741826;  // one sample more than toModifyBC 2 allows
    // Rows with several bad values fix the order of the checks: argument count, typeSpline,
    // numIteration, toModifyBC, then shape. For example bc 9, spline 7, 0 iterations and a 3 x 4
    // signal must report typeSpline alone. Fractions are cut toward zero, so bc 1.7 with 2.9
    // columns runs as 1 and 2, and -0.5 columns means automatic.
    const Case cases[] = {
        {"no arguments", 0, 0, 2, 0, 10, 1, 8, kCount, false, 0, 0},
        {"one argument", 1, 0, 2, 0, 10, 1, 8, kCount, false, 0, 0},
        {"four arguments", 4, 0, 2, 0, 10, 1, 8, kCount, false, 0, 0},
        {"six arguments", 6, 0, 2, 0, 10, 1, 8, kCount, false, 0, 0},
        {"six arguments, bad values", 6, 9, 7, 0, 0, 3, 4, kCount, false, 0, 0},
        {"typeSpline 0", 5, 0, 0, 0, 10, 1, 8, kSpline, false, 0, 0},
        {"typeSpline 4", 5, 0, 4, 0, 10, 1, 8, kSpline, false, 0, 0},
        {"typeSpline NaN", 5, 0, kNaN, 0, 10, 1, 8, kSpline, false, 0, 0},
        {"typeSpline 2.5", 5, 0, 2.5, 0, 10, 1, 8, kSpline, false, 0, 0},
        {"typeSpline before all else", 5, 9, 7, 0, 0, 3, 4, kSpline, false, 0, 0},
        {"numIteration 0", 5, 0, 2, 0, 0, 1, 8, kIteration, false, 0, 0},
        {"numIteration -3", 5, 0, 2, 0, -3, 1, 8, kIteration, false, 0, 0},
        {"numIteration 1.5", 5, 0, 2, 0, 1.5, 1, 8, kIteration, false, 0, 0},
        {"numIteration NaN", 5, 0, 2, 0, kNaN, 1, 8, kIteration, false, 0, 0},
        {"numIteration before toModifyBC and shape", 5, 9, 2, 0, 0, 5, 1, kIteration, false, 0, 0},
        {"toModifyBC 3", 5, 3, 2, 0, 10, 1, 8, kBoundary, false, 0, 0},
        {"toModifyBC -1", 5, -1, 2, 0, 10, 1, 8, kBoundary, false, 0, 0},
        {"toModifyBC NaN", 5, kNaN, 2, 0, 10, 1, 8, kBoundary, false, 0, 0},
        {"toModifyBC before shape", 5, 3, 2, 0, 10, 3, 4, kBoundary, false, 0, 0},
        {"5 x 1 column", 5, 0, 2, 0, 10, 5, 1, kRowMajor, false, 0, 0},
        {"3 x 4 matrix", 5, 0, 2, 0, 10, 3, 4, kMatrix, false, 0, 0},
        {"0 x 0 signal", 5, 0, 2, 0, 10, 0, 0, kMatrix, false, 0, 0},
        {"2 x 0 signal", 5, 0, 2, 0, 10, 2, 0, kMatrix, false, 0, 0},
        {"too long for mirror ends", 5, 2, 2, 0, 10, 1, huge, kTooLong, false, 0, 0},
        {"automatic count prints the notice", 5, 2, 2, 0, 10, 1, 1000, nullptr, true, 9, 0},
        {"negative count prints the notice", 5, 2, 2, -1, 10, 1, 1023, nullptr, true, 9, 0},
        {"NaN count prints the notice", 5, 0, 1, kNaN, 2, 1, 300, nullptr, true, 8, 0},
        {"-0.5 counts as 0", 5, -0.5, 3, -0.5, 5, 1, 64, nullptr, true, 6, 0},
        {"given count prints nothing", 5, 2, 2, 4, 10, 1, 1000, nullptr, false, 4, 0},
        {"fractions are truncated", 5, 1.7, 2.0, 2.9, 10.0, 1, 500, nullptr, false, 2, 0},
        {"one sample, automatic count", 5, 2, 2, 0, 10, 1, 1, nullptr, true, 1, 0},
        {"empty signal, automatic count", 5, 2, 2, 0, 10, 1, 0, nullptr, true, 0, 0},
        {"empty signal, three columns", 5, 2, 2, 3, 10, 1, 0, nullptr, false, 3, 0},
        {"empty signal, 2^31 - 1 columns", 5, 2, 2, 2147483647.0, 10, 1, 0, nullptr, false,
         2147483647u, 0},
        {"2^30 columns of 10 samples", 5, 2, 2, 1073741824.0, 10, 1, 10, kHostOutOfMemory, false, 0, 0},
        {"failing creation", 5, 2, 2, 4, 10, 1, 500, kHostOutOfMemory, false, 0, 1},
        {"failing creation after the notice", 5, 2, 2, 0, 10, 1, 500, kHostOutOfMemory, true, 0, 1},
    };
    for (const Case &c : cases) {
        run.currentCase = std::string("arguments: ") + c.what;
        testHostReset();
        std::vector<mxArray *> args;
        // Real samples for the huge row would take over 8 GiB, so its signal is made without any.
        // The row expects a refusal for length.
        if (c.cols >= huge) {
            args.push_back(testHostCreateUnbackedDoubles(c.rows, c.cols));
        } else {
            // The noise vector is a temporary that lives until the end of this statement, so its
            // pointer is good only during the creation call.
            args.push_back(testHostCreateDoubles(c.rows, c.cols,
                                                 whiteNoise((int)(c.rows * c.cols), 17).data()));
        }
        args.push_back(testHostCreateScalar(c.bc));
        args.push_back(testHostCreateScalar(c.spline));
        args.push_back(testHostCreateScalar(c.imfs));
        args.push_back(testHostCreateScalar(c.iterations));
        // All six arguments are made for every row, whatever number is passed, which keeps the
        // setup the same for each count.
        args.push_back(testHostCreateArray(kTestHostChar, 1, 3, 0, 0));  // the sixth, when given
        bool made = true;
        for (mxArray *a : args) made = made && a != nullptr;
        run.check(made, "the host could not make the arguments");
        // A copy of the first pointers only. Ownership stays with args, which is why args and not
        // given is destroyed at the end of the case.
        const std::vector<mxArray *> given(args.begin(), args.begin() + c.given);

        // Armed only now, because the arguments are host matrices too and an earlier setting could
        // make one of them fail instead of the entry's output.
        testHostFailCreation(c.failCreation);
        const MexOutcome o = callMexEntry(run.entry, given);
        // Disarmed at once, so a failure the entry never reached cannot hit a later creation.
        testHostFailCreation(0);
        writeOutcome(run, o);
        if (c.message == nullptr) {
            // The signal is a row but the result has one row per sample, so the signal's column
            // count is the expected row count: 1 x 1000 gives 1000 x 9.
            expectAccepted(run, o, c.cols, c.expectCols, c.notice);
        } else if (c.notice) {
            // The notice comes before the matrix is made, so it stays printed.
            run.check(o.failed == 1, "the call was not refused");
            // expectRefused demands that nothing was printed, so it cannot serve here; its other
            // checks are repeated, except the one on the identifier.
            run.check(o.message == c.message, "message " + quoted(o.message));
            run.check(o.printed == kNotice, "printed " + quoted(o.printed));
            run.check(!o.placed, "an output was placed");
            checkHousekeeping(run, o);
        } else {
            expectRefused(run, o, c.message);
        }
        destroyArguments(args);
    }
}

// Signals of more than two dimensions, and finite signals whose
// decomposition overflows.
void runShapesAndMagnitudes(MexCaseRun &run)
{
    // Like the table above, but with the full list of dimensions, so that arrays with more than
    // two can be described. The iteration count is fixed at 10.
    struct Case {
        const char *what;
        std::vector<size_t> dimensions;
        std::vector<double> samples;  // when empty: noise of the array's size
        double bc, spline, imfs;
        const char *message;
        bool notice;
    };
    std::vector<double> outlier = whiteNoise(1000, 9);
    // The sample is itself finite, so the refusal expected below is for magnitudes that arise
    // while decomposing.
    outlier[400] = 3e306;
    // The overflow row swings between 1.5e308 and -1.5e308, a difference of 3e308 that no double
    // can hold; the same pattern at 1e200 must pass. A trailing dimension of 1 does not spoil a
    // row: 1 x 20 x 1 is expected to give 20 rows.
    const Case cases[] = {
        {"1 x 64 x 2 signal", {1, 64, 2}, {}, 2, 2, 3, kMatrix, false},
        {"1 x 1 x 5 signal", {1, 1, 5}, {}, 2, 2, 3, kMatrix, false},
        {"typeSpline before the N-D shape", {1, 64, 2}, {}, 2, 7, 3, kSpline, false},
        {"1 x 20 x 1 is a row", {1, 20, 1}, {}, 2, 2, 3, nullptr, false},
        {"alternating 1.5e308 overflows", {1, 7}, {0, 1.5e308, 0, -1.5e308, 0, 1.5e308, 0}, 0, 3, 2,
         kMagnitude, false},
        {"an outlier of 3e306 overflows", {1, 1000}, outlier, 2, 2, 0, kMagnitude, true},
        {"alternating 1e200 decomposes", {1, 7}, {0, 1e200, 0, -1e200, 0, 1e200, 0}, 0, 3, 2, nullptr,
         false},
    };
    for (const Case &c : cases) {
        run.currentCase = std::string("shapes and magnitudes: ") + c.what;
        testHostReset();
        // The product of all dimensions, so 1 x 64 x 2 needs 128 samples.
        size_t count = 1;
        for (size_t d : c.dimensions) count *= d;
        const std::vector<double> samples = c.samples.empty() ? whiteNoise((int)count, 23) : c.samples;
        std::vector<mxArray *> args;
        args.push_back(testHostCreateNdDoubles((int)c.dimensions.size(), c.dimensions.data(),
                                               samples.data()));
        args.push_back(testHostCreateScalar(c.bc));
        args.push_back(testHostCreateScalar(c.spline));
        args.push_back(testHostCreateScalar(c.imfs));
        args.push_back(testHostCreateScalar(10));
        bool made = true;
        for (mxArray *a : args) made = made && a != nullptr;
        run.check(made, "the host could not make the arguments");
        const MexOutcome o = callMexEntry(run.entry, args);
        writeOutcome(run, o);
        if (c.message == nullptr) {
            // The requested count serves as the expected column count, so an accepted row in this
            // table must ask for a whole positive number of columns, not the automatic count.
            expectAccepted(run, o, count, (size_t)c.imfs, c.notice);
        } else {
            // Checked by hand because a refusal may follow the notice here: the outlier row asks
            // for the automatic count, and its overflow is reported after the notice was printed.
            run.check(o.failed == 1, "the call was not refused");
            run.check(o.message == c.message, "message " + quoted(o.message));
            run.check(o.printed == (c.notice ? kNotice : ""), "printed " + quoted(o.printed));
            run.check(!o.placed, "an output was placed");
            checkHousekeeping(run, o);
        }
        destroyArguments(args);
    }
}

// Arrays that are not real, full doubles, and empty scalar arguments.
void runRefusals(MexCaseRun &run)
{
    struct Kind {
        const char *name;
        TestHostClass classId;
        int isComplex;
        int isSparse;
    };
    // Complex and sparse keep the class double, so a check of the class alone would let them
    // through. Eight kinds at five positions make 40 calls.
    const Kind kinds[] = {
        {"single", kTestHostSingle, 0, 0},   {"int8", kTestHostInt8, 0, 0},
        {"logical", kTestHostLogical, 0, 0}, {"char", kTestHostChar, 0, 0},
        {"cell", kTestHostCell, 0, 0},       {"struct", kTestHostStruct, 0, 0},
        {"complex", kTestHostDouble, 1, 0},  {"sparse", kTestHostDouble, 0, 1},
    };
    const std::vector<double> signal = whiteNoise(8, 5);
    for (int position = 0; position < 5; ++position) {
        for (const Kind &k : kinds) {
            // Every value check would fail too, and every later argument is
            // refused as well: the first refused argument speaks.
            run.currentCase = std::string("refusals: ") + k.name + " at position " +
                              decimal((unsigned long long)position);
            testHostReset();
            // toModifyBC 9, typeSpline 7 and 0 iterations are all out of range, so the expected
            // message shows that the type checks run before the value checks.
            std::vector<mxArray *> args = makeCallArguments(signal, 9, 7, 0, 0);
            // The slot is about to be overwritten, so its array must be destroyed first or it
            // would be left alive.
            testHostDestroyArray(args[(size_t)position]);
            // The replacement keeps a fitting shape, 1 x 8 for the signal and 1 x 1 for a scalar,
            // so only its kind is wrong.
            args[(size_t)position] =
                testHostCreateArray(k.classId, 1, position == 0 ? 8 : 1, k.isComplex, k.isSparse);
            // At position 2, for instance, arguments 0 and 1 remain real doubles, 2 has the kind
            // under test, and 3 and 4 become cells; the message must be the one for position 2.
            for (int later = position + 1; later < 5; ++later) {
                testHostDestroyArray(args[(size_t)later]);
                args[(size_t)later] = testHostCreateArray(kTestHostCell, 1, 1, 0, 0);
            }
            const MexOutcome o = callMexEntry(run.entry, args);
            writeOutcome(run, o);
            expectRefused(run, o, kNotDouble[position]);
            destroyArguments(args);
        }
    }
    const size_t shapes[][2] = {{1, 0}, {0, 0}, {0, 3}};
    // Starts at 1 because an empty signal is not refused as a wrong type; the argument table
    // covers it, accepting 1 x 0 and refusing 0 x 0 for its shape.
    for (int position = 1; position < 5; ++position) {
        for (const auto &shape : shapes) {
            run.currentCase = "refusals: empty " + decimal(shape[0]) + " x " + decimal(shape[1]) +
                              " at position " + decimal((unsigned long long)position);
            testHostReset();
            // The values are valid this time, so the empty argument is the only reason left to
            // refuse.
            std::vector<mxArray *> args = makeCallArguments(signal, 0, 2, 0, 10);
            testHostDestroyArray(args[(size_t)position]);
            args[(size_t)position] = testHostCreateDoubles(shape[0], shape[1], nullptr);
            const MexOutcome o = callMexEntry(run.entry, args);
            writeOutcome(run, o);
            expectRefused(run, o, kNotDouble[position]);
            destroyArguments(args);
        }
    }
}

// Whole decompositions: every end condition and spline kind over noise of
// several lengths and the CO2 record, and a few calls with given counts.
int runDecompositions(MexCaseRun &run, const char *co2Path)
{
    struct Signal {
        std::string name;
        std::vector<double> samples;
    };
    // Must be complete before the calls are built: they keep pointers to the samples, and a later
    // push_back could move the elements and leave those pointers dangling.
    std::vector<Signal> signals;
    const int lengths[] = {1, 2, 3, 10, 257, 1000, 4097};
    for (int n : lengths) {
        // The seed depends on the length, so a shorter signal is not simply the start of a longer
        // one's generator run.
        signals.push_back({"noise " + decimal((unsigned long long)n), whiteNoise(n, 1000u + (uint64_t)n)});
    }
    Signal co2{"co2 weekly", {}};
    // Without the record the section gives up with -1 before any call, which the caller can tell
    // from a count of failed checks.
    if (!readCo2(co2Path, co2.samples)) {
        std::string line = "cannot read the CO2 record from " + std::string(co2Path ? co2Path : "(none)") + "\n";
        std::fwrite(line.data(), 1, line.size(), run.log);
        return -1;
    }
    signals.push_back(co2);

    struct Call {
        std::string what;
        const std::vector<double> *signal;
        double bc, spline, imfs, iterations;
        size_t expectCols;
    };
    std::vector<Call> calls;
    // Eight signals with three end conditions and three splines give 72 calls; the seven added
    // below bring the total to 79.
    for (const Signal &s : signals) {
        for (int bc = 0; bc <= 2; ++bc) {
            for (int spline = 1; spline <= 3; ++spline) {
                // Zero columns asks for the automatic count, so the expected number comes from
                // automaticCount: 257 samples give 8 and 4097 give 12.
                calls.push_back({s.name + ", bc " + decimal((unsigned long long)bc) + ", spline " +
                                     decimal((unsigned long long)spline),
                                 &s.samples, (double)bc, (double)spline, 0, 10,
                                 automaticCount(s.samples.size())});
            }
        }
    }
    const std::vector<double> tones = twoTones(1000);
    // Rises from -3 to 6.75 without an extremum. The calls on it still expect the full number of
    // columns, and the automatic count for 40 samples is 5.
    const std::vector<double> ramp = line(40, 0.25, -3.0);
    const std::vector<double> steps = steppedNoise(200, 3);
    // The record was pushed last, so back() is the CO2 signal; another signal added after it would
    // change what this call decomposes.
    calls.push_back({"co2 weekly, 5 columns, 3 passes", &signals.back().samples, 1, 3, 5, 3, 5});
    calls.push_back({"two tones, 4 columns, 1 pass", &tones, 2, 1, 4, 1, 4});
    calls.push_back({"two tones, extrapolated ends, 6 columns", &tones, 1, 2, 6, 10, 6});
    calls.push_back({"ramp, mirror, early stop", &ramp, 2, 2, 5, 10, 5});
    calls.push_back({"ramp, extrapolated ends, automatic", &ramp, 1, 2, 0, 10, 5});
    calls.push_back({"ramp, extrapolated ends, negative count", &ramp, 1, 2, -3, 10, 5});
    calls.push_back({"plateaus, clamped", &steps, 2, 1, 6, 10, 6});

    for (const Call &c : calls) {
        run.currentCase = "decompositions: " + c.what;
        testHostReset();
        std::vector<mxArray *> args = makeCallArguments(*c.signal, c.bc, c.spline, c.imfs, c.iterations);
        const MexOutcome o = callMexEntry(run.entry, args);
        writeOutcome(run, o);
        // Every count of 0 or below in this list is an automatic one and must print the notice,
        // which includes the ramp called with -3.
        expectAccepted(run, o, c.signal->size(), c.expectCols, c.imfs <= 0);
        // The caller's signal keeps every bit.
        const void *after = testHostData(args[0]);
        // A comparison of bytes, so even a change from 0 to -0 would be caught. It has to run
        // before the arguments are destroyed.
        run.check(after != nullptr &&
                      std::memcmp(after, c.signal->data(), c.signal->size() * sizeof(double)) == 0,
                  "the input signal was changed");
        destroyArguments(args);
    }
    return 0;
}

}  // namespace

// Builds the five arguments in the entry's order, with the signal as a 1 x n row. The caller owns
// the arrays and releases them with destroyArguments.
std::vector<mxArray *> makeCallArguments(const std::vector<double> &signal, double toModifyBC,
                                         double typeSpline, double numIMF, double numIteration)
{
    std::vector<mxArray *> args;
    args.push_back(testHostCreateDoubles(1, signal.size(), signal.data()));
    args.push_back(testHostCreateScalar(toModifyBC));
    args.push_back(testHostCreateScalar(typeSpline));
    args.push_back(testHostCreateScalar(numIMF));
    args.push_back(testHostCreateScalar(numIteration));
    return args;
}

void destroyArguments(std::vector<mxArray *> &args)
{
    for (mxArray *a : args) testHostDestroyArray(a);
    // Emptied so that no destroyed pointer stays behind and a second call on the same vector does
    // nothing.
    args.clear();
}

// Makes one call and copies what it left into plain values, so the outcome stays usable after the
// host arrays are gone. The arguments remain the caller's, which lets one set serve several calls.
MexOutcome callMexEntry(TestHostEntry entry, const std::vector<mxArray *> &args, int nlhs)
{
    testHostClearPrinted();
    const size_t misusesBefore = testHostMisuses();
    // The arguments are alive already, so the count before the call is the baseline and only the
    // difference is charged to the entry.
    const size_t liveBefore = testHostLiveArrays();
    char message[512];
    // Null at first, so a slot the entry did not fill reads as not placed. There is room for four
    // outputs, so nlhs must not exceed 4.
    mxArray *plhs[4] = {nullptr, nullptr, nullptr, nullptr};
    MexOutcome o;
    o.failed = testHostCallEntry(entry, nlhs, plhs, (int)args.size(),
                                 const_cast<const mxArray **>(args.data()), message, sizeof message);
    o.message = message;
    o.identifier = testHostErrorIdentifier();
    o.printed = testHostPrinted();
    o.printCalls = testHostPrintCalls();
    mxArray *output = plhs[0];
    o.placed = output != nullptr;
    if (output != nullptr) {
        o.rows = testHostRows(output);
        o.cols = testHostColumns(output);
        const size_t count = o.rows * o.cols;
        // An output without elements, such as 0 x 3, keeps its shape in the outcome and leaves
        // data empty.
        if (count > 0) {
            const double *data = static_cast<const double *>(testHostData(output));
            o.data.assign(data, data + count);
        }
    }
    // The second output is kept as text, since it may be a cell or struct; it must be described
    // before the loop below destroys it.
    if (plhs[1] != nullptr) o.second = describeHostArray(plhs[1]);
    for (mxArray *a : plhs) testHostDestroyArray(a);
    // Taken after the outputs are destroyed, so they do not count as left over. It is signed: 1
    // means the entry left an array behind, -1 that one more was destroyed than it made.
    o.liveArraysLeft = (long)testHostLiveArrays() - (long)liveBefore;
    o.misuses = testHostMisuses() - misusesBefore;
    return o;
}

// Describes an array as class, shape and contents, calling itself for the elements of a cell and
// the fields of a struct. A null array, such as a cell element never set, becomes "unset". Single,
// int8 and logical arrays give class and shape only.
std::string describeHostArray(const mxArray *array)
{
    if (array == nullptr) return "unset\n";
    // Indexed by the class value itself, so the names must stand in the order of the TestHostClass
    // enumerators.
    static const char *const kClasses[] = {"double", "single", "int8", "logical", "char", "cell", "struct"};
    const size_t rows = testHostRows(array), cols = testHostColumns(array);
    const TestHostClass classId = testHostClassOf(array);
    std::string text = std::string(kClasses[classId]) + " " + decimal(rows) + " x " + decimal(cols);
    if (classId == kTestHostDouble) {
        text += "\n";
        if (rows * cols > 0) text += matrixLines(static_cast<const double *>(testHostData(array)), rows, cols);
    } else if (classId == kTestHostChar) {
        char characters[256];
        testHostText(array, characters, sizeof characters);
        text += " " + quoted(characters) + "\n";
    } else if (classId == kTestHostCell) {
        text += "\n";
        for (size_t k = 0; k < rows * cols; ++k) text += describeHostArray(testHostCell(array, k));
    } else if (classId == kTestHostStruct) {
        text += "\n";
        for (int f = 0; f < testHostFieldCount(array); ++f) {
            const char *name = testHostFieldName(array, f);
            text += std::string("field ") + name + ": " + describeHostArray(testHostField(array, name));
        }
    } else {
        text += "\n";
    }
    return text;
}

// Equality of bits, not of values: NaNs with the same bits match, while 0 and -0 differ. Messages
// and printed text are not looked at, so callers compare those themselves.
bool sameMatrixBits(const MexOutcome &a, const MexOutcome &b)
{
    return a.rows == b.rows && a.cols == b.cols && a.data.size() == b.data.size() &&
           (a.data.empty() ||
            std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(double)) == 0);
}

int runMexCaseSection(TestHostEntry entry, const char *section, const char *co2Path,
                      std::FILE *report, std::FILE *log)
{
    // A null section becomes an empty name, which matches nothing below and so ends in -1.
    const std::string name = section != nullptr ? section : "";
    MexCaseRun run(entry, report, log);
    bool known = false;
    if (name == "arguments" || name == "all") {
        known = true;
        runArguments(run);
        runShapesAndMagnitudes(run);
    }
    if (name == "refusals" || name == "all") {
        known = true;
        runRefusals(run);
    }
    if (name == "decompositions" || name == "all") {
        known = true;
        // Leaves at once with -1, dropping the failures counted so far; their lines are already in
        // the log.
        if (runDecompositions(run, co2Path) < 0) return -1;
    }
    if (!known) return -1;
    // Clears the host's state after the last case, as each case does before its own call.
    testHostReset();
    return run.failures;
}
