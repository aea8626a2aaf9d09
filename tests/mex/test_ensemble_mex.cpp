// The mexFunction of velsift_eemd or velsift_ceemdan (VELSIFT_TEST_CEEMDAN
// picks which one this program links) through the in-process test host: the
// refusals and their order, the notice, the shapes of the result, the
// decomposition against the ensemble's own C API bit for bit, and memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include "tests/host/test_host.h"
#include "tests/mex/allocation_counter.h"
#include "tests/mex/host_test.h"
#include "tests/support/bits.h"
#include "tests/support/expected_messages.h"

namespace {

// The suite is named after the entry, so that both programs' tests have names of their own.
#if VELSIFT_TEST_CEEMDAN
#define VELSIFT_ENTRY_SUITE CeemdanMex
// Each table below gives only the last part of an identifier. The checks put this prefix before
// it, so "badSeed" is compared as "velsift:ceemdan:badSeed" here and with the eemd prefix in the
// other program.
const std::string kComponent = "velsift:ceemdan:";
// Both methods share one signature, so a constant function pointer is enough for the tests to
// reach the linked one, and nothing after this block of definitions has to choose between them
// except the overflow texts.
int (*const runMethod)(int32_t, const EnsembleSettings *, int, const double *, double **) = runCeemdan;
#else
#define VELSIFT_ENTRY_SUITE EemdMex
const std::string kComponent = "velsift:eemd:";
int (*const runMethod)(int32_t, const EnsembleSettings *, int, const double *, double **) = runEemd;
#endif

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The messages of the further arguments, as the user reads them.
using namespace expected::ensemble;

// Several expectations are worked out from 64: the automatic numIMF is 6 because 2^6 = 64, and the
// last sample is reported as "Sample 64". Changing the length means changing those literals too.
const int kN = 64;

// The signal is a pure function of n, so the host call and the direct call can each build it and
// still start from the same bits.
std::vector<double> testSignal(int n)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i) x[(size_t)i] = std::sin(0.37 * i) + 0.02 * i + 0.3 * std::sin(2.1 * i);
    return x;
}

// An E x N matrix of distinct values, column-major as the host keeps it.
std::vector<double> noiseMatrix(int members, int n)
{
    // The factors are widened before they are multiplied, so the product is formed in size_t.
    // Filling in storage order puts element k in row k % members and column k / members.
    std::vector<double> m((size_t)members * (size_t)n);
    for (size_t k = 0; k < m.size(); ++k) m[k] = std::cos(1.3 * (double)k) * 0.9;
    return m;
}

mxArray *scalar(double v)
{
    return testHostCreateScalar(v);
}

// The array is 1 x 1, the accepted size, so a refusal can only come from its class or from the
// complex or sparse flag, not from its shape.
mxArray *ofClass(TestHostClass c, int isComplex = 0, int isSparse = 0)
{
    return testHostCreateArray(c, 1, 1, isComplex, isSparse);
}

// The vector has to hold at least rows * cols values in column-major order, as only its data
// pointer is passed on and its length is not checked here.
mxArray *doubles(size_t rows, size_t cols, const std::vector<double> &values)
{
    return testHostCreateDoubles(rows, cols, values.data());
}

// Nine arguments, all accepted; numIMF 0, so that any premature notice shows.
struct Call {
    // The call owns these arrays. A test may append more of them (pairs, settings), and the
    // destructor releases those as well.
    std::vector<mxArray *> arrays;
    // A copy would hold the same pointers, and both destructors would then destroy the same
    // arrays.
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    explicit Call(int n = kN)
    {
        const std::vector<double> x = testSignal(n);
        // In order: signal, toModifyBC 2, typeSpline 2, numIMF 0, numIteration 5, noiseStrength
        // 0.2, ensemble 4, seed 7, numThreads 2. The calls of direct repeat these numbers by hand,
        // so a change here has to be made there too.
        arrays = {doubles(1, (size_t)n, x), scalar(2), scalar(2), scalar(0), scalar(5),
                  scalar(0.2),          scalar(4), scalar(7), scalar(2)};
    }
    ~Call()
    {
        for (mxArray *a : arrays) testHostDestroyArray(a);
    }
    // Argument `position` (1-based, as the user counts) becomes `a`.
    Call &set(int position, mxArray *a)
    {
        // The array that is replaced is destroyed at once and the new one becomes the call's own.
        // The position must already exist: a tenth argument can be set only after one was
        // appended.
        testHostDestroyArray(arrays[(size_t)position - 1]);
        arrays[(size_t)position - 1] = a;
        return *this;
    }
};

// A logical 1 x 1 array holding `value`.
mxArray *logical(bool value)
{
    mxArray *a = testHostCreateArray(kTestHostLogical, 1, 1, 0, 0);
    *(unsigned char *)testHostData(a) = value ? 1 : 0;
    return a;
}

// Holds plain copies of what one call left behind, so that an outcome stays usable after its
// result array is destroyed and the host has run other calls. The -1 in failed is neither of the
// values the tests look for.
struct Outcome {
    int failed = -1;
    std::string message;
    std::string identifier;
    std::string printed;
    bool placed = false;
    size_t rows = 0, cols = 0;
    std::vector<double> data;
    long leakedBlocks = 0;
    long allocations = 0;
    long liveArrays = 0;
};

// With nrhs left at -1 every array is passed. A smaller number passes only the first ones: 7 stops
// after the ensemble, and the seed and numThreads that the call still holds are not announced to
// the entry. It must not exceed the number of arrays.
Outcome run(const Call &c, int nrhs = -1)
{
    if (nrhs < 0) nrhs = (int)c.arrays.size();
    testHostClearPrinted();
    char message[512] = "";
    mxArray *plhs[1] = {nullptr};
    // The counts are taken once the arguments exist, so the arguments do not show up as leaks.
    // What matters later is the difference, not the level.
    const size_t arraysBefore = testHostLiveArrays();
    const long balanceBefore = allocationBalance();
    const long attemptsBefore = allocationsAttempted();
    // The cast is needed because data() of a const vector yields constant pointers to non-const
    // arrays, while the host takes a plain array of pointers to const ones.
    const int failed = testHostCall(1, plhs, nrhs, const_cast<const mxArray **>(c.arrays.data()),
                                    message, sizeof message);
    Outcome o;
    // Read before the outcome is filled in, so that the copying below cannot add to it. The
    // allocation test uses this number as the limit of its loop.
    o.allocations = allocationsAttempted() - attemptsBefore;
    o.failed = failed;
    o.message = message;
    o.identifier = testHostErrorIdentifier();
    o.printed = testHostPrinted();
    o.placed = plhs[0] != nullptr;
    if (o.placed) {
        o.rows = testHostRows(plhs[0]);
        o.cols = testHostColumns(plhs[0]);
        const double *d = (const double *)testHostData(plhs[0]);
        // An empty result may have no data pointer, in which case data stays empty. Otherwise rows
        // * cols values are copied in the host's column-major order.
        if (d != nullptr) o.data.assign(d, d + o.rows * o.cols);
    }
    // The result has to go before the two differences below are taken, otherwise a successful call
    // would seem to leak it. After a refusal the pointer is still null.
    testHostDestroyArray(plhs[0]);
    o.leakedBlocks = allocationBalance() - balanceBefore;
    // Both counts are converted to signed before the subtraction, because a drop in size_t would
    // wrap round to a huge number instead of showing as negative.
    o.liveArrays = (long)testHostLiveArrays() - (long)arraysBefore;
    return o;
}

// A 1 x 1 struct of velsift_sift's fields: text values, or numbers.
struct FieldValue {
    const char *name;
    const char *text;  // NULL: the number
    double number;
};

// Starts from a struct without fields and adds them in list order. The text decides the kind:
// {"StopRule", "cauchy", 0} becomes a string and its 0 is ignored, while {"Theta1", nullptr, 0.1}
// becomes a 1 x 1 double.
mxArray *settingsStruct(const std::vector<FieldValue> &fields)
{
    mxArray *s = testHostCreateStruct(0, nullptr);
    for (const FieldValue &f : fields) {
        testHostSetField(s, f.name, f.text != nullptr ? testHostCreateString(f.text) : scalar(f.number));
    }
    return s;
}

// The C API on the same settings; noise member after member.
std::vector<double> direct(const std::vector<double> &x, int bc, int spline, int imfs, int passes,
                           int autoIMF, double strength, int members, uint64_t seed,
                           const double *noise, int threads, int pairs = 0,
                           const SiftSettings *sift = nullptr)
{
    EnsembleSettings s;
    // Has to come first: it gives a value to the fields that are not assigned below, and it would
    // overwrite the assignments if it came after them.
    initEnsembleSettings(&s);
    s.toModifyBC = bc;
    s.typeSpline = spline;
    // The caller passes the number of columns already worked out. Where the entry gets numIMF 0,
    // the tests pass 6 with autoIMF 1 for 64 samples; where it gets an explicit 4, they pass 4
    // with autoIMF 0.
    s.numIMF = imfs;
    s.numIteration = passes;
    s.autoIMF = autoIMF;
    s.noiseStrength = strength;
    s.ensembleSize = members;
    s.seed = seed;
    s.noise = noise;
    s.numThreads = threads;
    s.pairs = pairs;
    s.sift = sift;
    const size_t n = x.size();
    // The filler 99 makes an output sample that the library fails to write stand out in the
    // comparison, where a 0 could pass for a result.
    std::vector<double> out(n * (size_t)imfs, 99.0);
    std::vector<double *> columns((size_t)imfs);
    // The columns are slices of one block, column k starting at k * n (column 2 of 64 samples at
    // 128). That is the host's own layout, so the whole vector can be compared with a result's
    // data directly.
    for (int k = 0; k < imfs; ++k) columns[(size_t)k] = out.data() + (size_t)k * n;
    // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
    // returns a vector.
    EXPECT_EQ(runMethod(VELSIFT_CALL_GUARD, &s, (int)n, x.data(), columns.data()), 1);
    return out;
}

// Adds nothing to the fixture but a name, which the macro chooses for the entry.
class VELSIFT_ENTRY_SUITE : public HostTest {};

}  // namespace

// Each case starts from an accepted call and spoils one or two arguments. Where two are wrong, the
// expected message shows which check comes first: typeSpline 7 together with ensemble 0 has to be
// reported as the spline.
TEST_F(VELSIFT_ENTRY_SUITE, RefusalsComeInOrderWithTheirMessages)
{
    // 63 columns against a signal of 64 samples, so the shape is that of a noise matrix and only
    // its width is wrong.
    const std::vector<double> wrongWidth = noiseMatrix(3, kN - 1);
    std::vector<double> holdingNaN = noiseMatrix(3, kN);
    // Index 100 = 33 * 3 + 1 lies in the second row and the 34th column, so a check of only the
    // first row or column would miss it.
    holdingNaN[100] = kNaN;
    std::vector<double> holdingInf = noiseMatrix(3, kN);
    holdingInf[5] = -kInf;
    const size_t ndShape[3] = {3, kN, 2};
    std::vector<double> signalNaN = testSignal(kN);
    // Index 4 is sample 5 as the user counts. The Inf at index 9 is a second bad sample, there to
    // show that the message names the first one.
    signalNaN[4] = kNaN;
    signalNaN[9] = kInf;
    std::vector<double> signalInf = testSignal(kN);
    // The last sample, index 63, shows that the search runs to the end and that its report counts
    // from 1.
    signalInf[kN - 1] = -kInf;
    // Both texts need variables of their own: the table keeps only their c_str() pointers, which
    // have to stay valid until the loop is done.
    const std::string nanAt5 = std::string(kSignalFinite) + " Sample 5 is NaN.";
    const std::string minusInfLast = std::string(kSignalFinite) + " Sample 64 is -Inf.";
    // The array is created together with the table and passes to the call that uses it. The arrays
    // of later cases are therefore alive while earlier ones run, which the before and after counts
    // in run cancel out.
    struct Change {
        int position;
        mxArray *array;
    };
    struct Case {
        const char *what;
        int nrhs;
        std::vector<Change> changes;
        const char *message;
        const char *name;  // of the identifier, after the entry's component
    };
    // Some numbers sit right at a limit. The ensemble 2147483648 is one more than the largest
    // 32-bit int. The seed 9007199254740994 is the first double above 2^53, because 2^53 + 1 has
    // no double of its own. A case with 11 arguments and no changes relies on the settings value 1
    // that the loop appends.
    const Case cases[] = {
        {"no arguments", 0, {}, kCount, "argumentCount"},
        {"five arguments", 5, {}, kCount, "argumentCount"},
        {"six arguments", 6, {}, kCount, "argumentCount"},
        {"twelve arguments", 12, {}, kCount, "argumentCount"},
        {"six arguments, bad ones", 6, {{3, scalar(7)}, {6, scalar(-1)}}, kCount, "argumentCount"},
        // velsift's own checks of the first five, before any further argument.
        {"signal single", 9, {{1, ofClass(kTestHostSingle)}, {6, scalar(-1)}}, expected::kNotDouble[0], "badSignal"},
        {"numIMF empty", 9, {{4, testHostCreateDoubles(0, 0, nullptr)}}, expected::kNotDouble[3], "badNumIMF"},
        {"typeSpline 7", 9, {{3, scalar(7)}, {7, scalar(0)}}, expected::kSpline, "badTypeSpline"},
        {"numIteration 0", 9, {{5, scalar(0)}}, expected::kIteration, "badNumIteration"},
        {"toModifyBC 3 before noiseStrength", 9, {{2, scalar(3)}, {6, scalar(-1)}}, expected::kBoundary, "badToModifyBC"},
        {"column signal", 9, {{1, doubles(kN, 1, testSignal(kN))}}, expected::kRowMajor, "columnSignal"},
        // the signal's samples, once every argument is accepted
        {"typeSpline 7 before a NaN sample", 9, {{1, doubles(1, kN, signalNaN)}, {3, scalar(7)}},
         expected::kSpline, "badTypeSpline"},
        {"noiseStrength before a NaN sample", 9, {{1, doubles(1, kN, signalNaN)}, {6, scalar(-1)}},
         kStrength, "badNoiseStrength"},
        {"pairs before a NaN sample", 10, {{1, doubles(1, kN, signalNaN)}, {10, scalar(3)}}, kPairs,
         "badPairs"},
        {"a NaN sample", 9, {{1, doubles(1, kN, signalNaN)}}, nanAt5.c_str(), "nonFiniteSignal"},
        {"a -Inf sample, at strength 0", 9, {{1, doubles(1, kN, signalInf)}, {6, scalar(0)}},
         minusInfLast.c_str(), "nonFiniteSignal"},
        // noiseStrength
        {"noiseStrength -1", 9, {{6, scalar(-1)}, {7, scalar(0)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength NaN", 9, {{6, scalar(kNaN)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength Inf", 9, {{6, scalar(kInf)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength single", 9, {{6, ofClass(kTestHostSingle)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength complex", 9, {{6, ofClass(kTestHostDouble, 1)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength sparse", 9, {{6, ofClass(kTestHostDouble, 0, 1)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength char", 9, {{6, ofClass(kTestHostChar)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength cell", 9, {{6, ofClass(kTestHostCell)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength empty", 9, {{6, testHostCreateDoubles(0, 0, nullptr)}}, kStrength, "badNoiseStrength"},
        {"noiseStrength 1 x 2", 9, {{6, doubles(1, 2, {0.1, 0.2})}}, kStrength, "badNoiseStrength"},
        // ensemble
        {"ensemble 0", 9, {{7, scalar(0)}, {8, scalar(-1)}}, kEnsemble, "badEnsemble"},
        {"ensemble -2", 9, {{7, scalar(-2)}}, kEnsemble, "badEnsemble"},
        {"ensemble 2.5", 9, {{7, scalar(2.5)}}, kEnsemble, "badEnsemble"},
        {"ensemble NaN", 9, {{7, scalar(kNaN)}}, kEnsemble, "badEnsemble"},
        {"ensemble 2^31", 9, {{7, scalar(2147483648.0)}}, kEnsemble, "badEnsemble"},
        {"ensemble logical", 9, {{7, ofClass(kTestHostLogical)}}, kEnsemble, "badEnsemble"},
        {"ensemble int8", 9, {{7, ofClass(kTestHostInt8)}}, kEnsemble, "badEnsemble"},
        {"ensemble complex", 9, {{7, ofClass(kTestHostDouble, 1)}}, kEnsemble, "badEnsemble"},
        {"ensemble empty", 9, {{7, testHostCreateDoubles(0, 0, nullptr)}}, kEnsemble, "badEnsemble"},
        {"ensemble 0 x N", 9, {{7, testHostCreateDoubles(0, kN, nullptr)}}, kEnsemble, "badEnsemble"},
        {"ensemble 3 x N x 2", 9, {{7, testHostCreateNdDoubles(3, ndShape, nullptr)}}, kEnsemble, "badEnsemble"},
        {"ensemble 3 x (N - 1)", 9, {{7, doubles(3, kN - 1, wrongWidth)}}, kColumns, "noiseColumns"},
        {"ensemble N x 1", 9, {{7, doubles(kN, 1, testSignal(kN))}}, kColumns, "noiseColumns"},
        {"ensemble holding NaN", 9, {{7, doubles(3, kN, holdingNaN)}}, kFinite, "nonFiniteNoise"},
        {"ensemble holding -Inf", 9, {{7, doubles(3, kN, holdingInf)}, {9, scalar(-1)}}, kFinite, "nonFiniteNoise"},
        // seed
        {"seed -1", 9, {{8, scalar(-1)}, {9, scalar(-1)}}, kSeed, "badSeed"},
        {"seed 0.5", 9, {{8, scalar(0.5)}}, kSeed, "badSeed"},
        {"seed 2^53 + 2", 9, {{8, scalar(9007199254740994.0)}}, kSeed, "badSeed"},
        {"seed NaN", 9, {{8, scalar(kNaN)}}, kSeed, "badSeed"},
        {"seed Inf", 9, {{8, scalar(kInf)}}, kSeed, "badSeed"},
        {"seed single", 9, {{8, ofClass(kTestHostSingle)}}, kSeed, "badSeed"},
        {"seed sparse", 9, {{8, ofClass(kTestHostDouble, 0, 1)}}, kSeed, "badSeed"},
        {"seed empty char", 9, {{8, testHostCreateArray(kTestHostChar, 0, 0, 0, 0)}}, kSeed, "badSeed"},
        {"seed 1 x 2", 9, {{8, doubles(1, 2, {1, 2})}}, kSeed, "badSeed"},
        {"seed with a noise matrix", 8, {{7, doubles(3, kN, noiseMatrix(3, kN))}}, kSeedWithNoise, "seedWithNoise"},
        {"seed 0 with a noise matrix", 9, {{7, doubles(2, kN, noiseMatrix(2, kN))}, {8, scalar(0)}},
         kSeedWithNoise, "seedWithNoise"},
        {"seed with a 2 x 0 noise matrix for an empty signal", 9,
         {{1, testHostCreateDoubles(1, 0, nullptr)}, {7, testHostCreateDoubles(2, 0, nullptr)}},
         kSeedWithNoise, "seedWithNoise"},
        // numThreads
        {"numThreads -1", 9, {{9, scalar(-1)}}, kThreads, "badNumThreads"},
        {"numThreads 1.5", 9, {{9, scalar(1.5)}}, kThreads, "badNumThreads"},
        {"numThreads 1025", 9, {{9, scalar(1025)}}, kThreads, "badNumThreads"},
        {"numThreads NaN", 9, {{9, scalar(kNaN)}}, kThreads, "badNumThreads"},
        {"numThreads logical", 9, {{9, ofClass(kTestHostLogical)}}, kThreads, "badNumThreads"},
        {"numThreads 1 x 2", 9, {{9, doubles(1, 2, {1, 2})}}, kThreads, "badNumThreads"},
        {"numThreads before pairs", 10, {{9, scalar(-1)}, {10, scalar(2)}}, kThreads, "badNumThreads"},
        // pairs
        {"pairs 2", 10, {{10, scalar(2)}}, kPairs, "badPairs"},
        {"pairs 0.5", 10, {{10, scalar(0.5)}}, kPairs, "badPairs"},
        {"pairs NaN", 10, {{10, scalar(kNaN)}}, kPairs, "badPairs"},
        {"pairs -1", 10, {{10, scalar(-1)}}, kPairs, "badPairs"},
        {"pairs int8", 10, {{10, ofClass(kTestHostInt8)}}, kPairs, "badPairs"},
        {"pairs char", 10, {{10, ofClass(kTestHostChar)}}, kPairs, "badPairs"},
        {"pairs complex", 10, {{10, ofClass(kTestHostDouble, 1)}}, kPairs, "badPairs"},
        {"pairs sparse", 10, {{10, ofClass(kTestHostDouble, 0, 1)}}, kPairs, "badPairs"},
        {"pairs empty logical", 10, {{10, testHostCreateArray(kTestHostLogical, 0, 0, 0, 0)}}, kPairs,
         "badPairs"},
        {"pairs 1 x 2 logical", 10, {{10, testHostCreateArray(kTestHostLogical, 1, 2, 0, 0)}}, kPairs,
         "badPairs"},
        {"pairs with a noise matrix", 10,
         {{7, doubles(2, kN, noiseMatrix(2, kN))}, {8, testHostCreateDoubles(0, 0, nullptr)}, {10, logical(true)}},
         kPairsWithNoise, "pairsWithNoise"},
        {"pairs with an odd count", 10, {{7, scalar(5)}, {10, scalar(1)}}, kPairsOdd, "pairsOddEnsemble"},
        {"pairs with a count of 1", 10, {{7, scalar(1)}, {10, logical(true)}}, kPairsOdd, "pairsOddEnsemble"},
        // settings, the members' struct, after every other argument and before the samples
        {"settings 1", 11, {}, kSettings, "badSettings"},
        {"settings char", 11, {{11, testHostCreateString("cauchy")}}, kSettings, "badSettings"},
        {"pairs before settings", 11, {{10, scalar(2)}}, kPairs, "badPairs"},
        {"settings before a NaN sample", 11,
         {{1, doubles(1, kN, signalNaN)}, {11, settingsStruct({{"StopRule", "bogus", 0}})}},
         "settings field 'StopRule' must be 'fixed', 'cauchy', 'snumber' or 'threshold'", "badStopRule"},
        {"settings tolerance 0", 11, {{11, settingsStruct({{"SiftRelativeTolerance", nullptr, 0}})}},
         "settings field 'SiftRelativeTolerance' must be a finite number above 0", "badSiftRelativeTolerance"},
        {"settings passes NaN", 11, {{11, settingsStruct({{"SiftMaxIterations", nullptr, kNaN}})}},
         "settings field 'SiftMaxIterations' must be a whole number of at least 1", "badSiftMaxIterations"},
        {"settings unknown field", 11, {{11, settingsStruct({{"Tolerance", nullptr, 0.1}})}},
         "unknown settings field 'Tolerance'; the fields are EndCondition, Interpolation, MaxNumIMF, "
         "AutoIMF, StopRule, SiftIterations, SiftMaxIterations, SiftRelativeTolerance, SNumber, Theta1, "
         "Theta2, Alpha, MaxNumExtrema, MaxEnergyRatio and MeasureModes",
         "unknownField"},
        {"settings MaxNumIMF", 11, {{11, settingsStruct({{"MaxNumIMF", nullptr, 3}})}}, kSettingsNumIMF,
         "settingsNumIMF"},
        {"settings AutoIMF", 11,
         {{11, settingsStruct({{"StopRule", "cauchy", 0}, {"AutoIMF", nullptr, 1}})}}, kSettingsNumIMF,
         "settingsNumIMF"},
    };
    for (const Case &c : cases) {
        Call call;
        call.arrays.push_back(testHostCreateDoubles(0, 0, nullptr));  // pairs [], a tenth
        call.arrays.push_back(scalar(1));  // settings 1, an eleventh
        call.arrays.push_back(scalar(1));  // a twelfth, passed only by "twelve arguments"
        // Applied after the three appended arrays, since a change of position 10 or 11 replaces an
        // array that must already be there.
        for (const Change &change : c.changes) call.set(change.position, change.array);
        // The appended settings value 1 would itself be refused, but a case with nine or ten
        // arguments cuts it off through nrhs.
        const Outcome o = run(call, c.nrhs);
        EXPECT_EQ(o.failed, 1) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
        EXPECT_EQ(o.identifier, kComponent + c.name) << c.what;
        EXPECT_EQ(o.printed, "") << c.what;  // the notice waits for the whole call
        EXPECT_FALSE(o.placed) << c.what;
        // Refused calls are held to the same balance as successful ones, so whatever the entry
        // took before it found the fault must be given back on the way out.
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
        EXPECT_EQ(o.liveArrays, 0) << c.what;
    }
}

// The reference is computed with one thread, and every other thread count must give the same bits.
// The order in which the members' results are combined must therefore not depend on which worker
// finishes first.
TEST_F(VELSIFT_ENTRY_SUITE, GeneratedNoiseEqualsTheCApiForEveryThreadCount)
{
    const std::vector<double> x = testSignal(kN);
    const std::vector<double> expected = direct(x, 2, 2, 6, 5, 1, 0.2, 4, 7, nullptr, 1);
    // Four members are shared out here: three workers cannot divide them evenly, 0 stands for all
    // cores, and the last value gives far more threads than a small ensemble needs.
    for (double threads : {1.0, 2.0, 3.0, 0.0, (double)VELSIFT_MAX_THREADS}) {
        Call call;
        call.set(9, scalar(threads));
        const Outcome o = run(call);
        // An ASSERT, since after a failure there is no result whose shape and bits could be
        // compared.
        ASSERT_EQ(o.failed, 0) << o.message;
        EXPECT_EQ(o.printed, expected::kNotice);
        EXPECT_EQ(o.rows, (size_t)kN);
        EXPECT_EQ(o.cols, 6u);  // 2^6 <= 64
        EXPECT_TRUE(sameBits(o.data, expected)) << threads << " threads";
    }
    // Left out or [], seed and numThreads take 0 and all cores.
    const std::vector<double> seedZero = direct(x, 2, 2, 6, 5, 1, 0.2, 4, 0, nullptr, 0);
    // If seeds 0 and 7 gave the same bits, the checks below could not tell a default seed from the
    // call's own 7.
    EXPECT_FALSE(sameBits(seedZero, expected));
    Call defaults;
    // Seven arguments end at the ensemble, so the seed 7 and the 2 threads that the call holds are
    // not passed.
    Outcome o = run(defaults, 7);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_TRUE(sameBits(o.data, seedZero));
    Call empties;
    // Two shapes of empty, 0 x 0 and 1 x 0, since both have to count as left out.
    empties.set(8, testHostCreateDoubles(0, 0, nullptr)).set(9, testHostCreateDoubles(1, 0, nullptr));
    o = run(empties);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_TRUE(sameBits(o.data, seedZero));
}

// The struct's missing fields keep the positional arguments' values and
// the ensembles' rules, so an empty struct, like [] or none, gives the plain
// members' bits; a stop rule's fields give the C API's members of that record.
TEST_F(VELSIFT_ENTRY_SUITE, SettingsStructIsTheMembersRecordOverThePositionalArguments)
{
    const std::vector<double> x = testSignal(kN);
    const std::vector<double> plain = direct(x, 2, 2, 6, 5, 1, 0.2, 4, 7, nullptr, 2);
    SiftSettings sift;
    initSiftSettings(&sift);
    sift.toModifyBC = 2;
    sift.typeSpline = 2;
    sift.numIMF = 6;
    sift.autoIMF = 1;
    sift.numIteration = 5;
    // The cauchy case's struct names neither of these two fields, so the record here spells out
    // what the entry has to fill in by itself.
    sift.maxNumExtrema = -1;
    sift.maxEnergyRatio = 0.0;
    sift.stopRule = VELSIFT_STOP_CAUCHY;
    sift.tolerance = 0.05;
    const std::vector<double> cauchy = direct(x, 2, 2, 6, 5, 1, 0.2, 4, 7, nullptr, 2, 0, &sift);
    // A copy of the cauchy record, so the stop rule has to be put back to fixed: the struct of the
    // pchip case does not name one.
    SiftSettings pchip = sift;
    pchip.typeSpline = VELSIFT_SPLINE_PCHIP;
    pchip.stopRule = VELSIFT_STOP_FIXED;
    pchip.maxNumExtrema = 3;
    const std::vector<double> pchipRun = direct(x, 2, 2, 6, 5, 1, 0.2, 4, 7, nullptr, 2, 0, &pchip);
    // These two guards give the table its worth: if a record made no difference to the plain
    // result, an entry that ignored the struct would pass.
    ASSERT_FALSE(sameBits(cauchy, plain));
    ASSERT_FALSE(sameBits(pchipRun, plain));
    struct Case {
        const char *what;
        mxArray *settings;
        const std::vector<double> *expected;
    } cases[] = {
        {"[]", testHostCreateDoubles(0, 0, nullptr), &plain},
        {"an empty struct", settingsStruct({}), &plain},
        {"the fixed rule's own fields", settingsStruct({{"StopRule", "fixed", 0}, {"SiftIterations", nullptr, 5}}),
         &plain},
        {"cauchy", settingsStruct({{"StopRule", "cauchy", 0}, {"SiftRelativeTolerance", nullptr, 0.05}}), &cauchy},
        {"pchip with MaxNumExtrema", settingsStruct({{"Interpolation", "pchip", 0}, {"MaxNumExtrema", nullptr, 3}}),
         &pchipRun},
    };
    for (const Case &c : cases) {
        Call call;
        // Settings is the eleventh argument, so pairs has to be filled, and [] leaves it at its
        // default.
        call.arrays.push_back(testHostCreateDoubles(0, 0, nullptr));
        call.arrays.push_back(c.settings);
        const Outcome o = run(call);
        ASSERT_EQ(o.failed, 0) << c.what << ": " << o.message;
        // No struct in the table names a number of IMFs, so the automatic 6 of the positional
        // numIMF 0 must survive the struct.
        EXPECT_EQ(o.cols, 6u) << c.what;
        EXPECT_TRUE(sameBits(o.data, *c.expected)) << c.what;
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
    }
}

TEST_F(VELSIFT_ENTRY_SUITE, PairsTakeTheLibrarysComplementaryNoise)
{
    const std::vector<double> x = testSignal(kN);
    const std::vector<double> paired = direct(x, 2, 2, 6, 5, 1, 0.2, 4, 7, nullptr, 2, 1);
    const std::vector<double> unpaired = direct(x, 2, 2, 6, 5, 1, 0.2, 4, 7, nullptr, 2, 0);
    // Without this difference an entry that dropped the pairs argument would pass each case.
    ASSERT_FALSE(sameBits(paired, unpaired));
    struct Case {
        const char *what;
        mxArray *pairs;  // NULL: nine arguments
        const std::vector<double> *expected;
    };
    const Case cases[] = {
        {"logical true", logical(true), &paired},
        {"double 1", scalar(1), &paired},
        {"logical false", logical(false), &unpaired},
        {"double 0", scalar(0), &unpaired},
        {"[]", testHostCreateDoubles(0, 0, nullptr), &unpaired},
        {"left out", nullptr, &unpaired},
    };
    for (const Case &c : cases) {
        Call call;
        if (c.pairs != nullptr) call.arrays.push_back(c.pairs);
        const Outcome o = run(call);
        ASSERT_EQ(o.failed, 0) << c.what << ": " << o.message;
        EXPECT_TRUE(sameBits(o.data, *c.expected)) << c.what;
    }
    // False pairs go with a noise matrix, which then decides alone.
    Call supplied;
    // The seed is emptied along with the change to a matrix, because even a valid seed is refused
    // next to supplied noise.
    supplied.set(7, doubles(2, kN, noiseMatrix(2, kN))).set(8, testHostCreateDoubles(0, 0, nullptr));
    const Outcome withoutPairs = run(supplied);
    // The call can be run again with one more argument, since run leaves the arguments in place
    // and only the call destroys them.
    supplied.arrays.push_back(logical(false));
    const Outcome withFalse = run(supplied);
    ASSERT_EQ(withFalse.failed, 0) << withFalse.message;
    EXPECT_TRUE(sameBits(withFalse.data, withoutPairs.data));
}

TEST_F(VELSIFT_ENTRY_SUITE, SuppliedNoiseIsTakenRowByRow)
{
    const int members = 3;
    const std::vector<double> x = testSignal(kN);
    const std::vector<double> matrix = noiseMatrix(members, kN);
    std::vector<double> byMember((size_t)members * kN);
    for (int i = 0; i < members; ++i) {
        // Turns the host's columns into the C API's member after member: sample 2 of member 1 is
        // read from 2 * 3 + 1 = 7 and written to 1 * 64 + 2 = 66. Passing the matrix on unchanged
        // would mix the members' samples.
        for (int j = 0; j < kN; ++j) byMember[(size_t)i * kN + j] = matrix[(size_t)j * members + i];
    }
    // The signal's companions all differ from the values a call starts with (1, 3, 4, 6 and 0.5
    // against 2, 2, 0, 5 and 0.2), so an argument that went astray would change the bits.
    const std::vector<double> expected = direct(x, 1, 3, 4, 6, 0, 0.5, members, 0, byMember.data(), 2);
    Call call;
    call.set(2, scalar(1)).set(3, scalar(3)).set(4, scalar(4)).set(5, scalar(6)).set(6, scalar(0.5));
    call.set(7, doubles(members, kN, matrix)).set(8, testHostCreateDoubles(0, 0, nullptr));
    const Outcome o = run(call);
    ASSERT_EQ(o.failed, 0) << o.message;
    // The notice belongs to the automatic numIMF; with an explicit 4 nothing is printed.
    EXPECT_EQ(o.printed, "");
    EXPECT_EQ(o.cols, 4u);
    EXPECT_TRUE(sameBits(o.data, expected));
    // The seed cannot change supplied noise, so leaving it out gives the same.
    const Outcome withoutSeed = run(call, 7);
    ASSERT_EQ(withoutSeed.failed, 0) << withoutSeed.message;
    EXPECT_TRUE(sameBits(withoutSeed.data, expected));
}

TEST_F(VELSIFT_ENTRY_SUITE, EmptyAndOneSampleSignals)
{
    // N = 0: the empty N x numIMF matrix, as velsift gives it.
    Call empty(0);
    Outcome o = run(empty);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_EQ(o.printed, expected::kNotice);
    EXPECT_TRUE(o.placed);
    EXPECT_EQ(o.rows, 0u);
    EXPECT_EQ(o.cols, 0u);
    // An explicit numIMF keeps its columns even without samples, so the result becomes 0 x 3 where
    // the automatic choice gave 0 x 0.
    empty.set(4, scalar(3));
    o = run(empty);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_EQ(o.rows, 0u);
    EXPECT_EQ(o.cols, 3u);
    // An E x 0 matrix is the noise of E members for N = 0.
    empty.set(7, testHostCreateDoubles(2, 0, nullptr)).set(8, testHostCreateDoubles(0, 0, nullptr));
    o = run(empty);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_EQ(o.cols, 3u);

    // N = 1: a 1 x 1 ensemble is the count, never one sample of noise.
    const std::vector<double> x = {2.5};
    Call one(1);
    one.set(1, doubles(1, 1, x)).set(7, scalar(3));
    o = run(one);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_EQ(o.rows, 1u);
    EXPECT_EQ(o.cols, 1u);
    // For a single sample the automatic number of IMFs is 1. The 3 in this call is the ensemble as
    // a count, with the seed 7 still in force.
    EXPECT_TRUE(sameBits(o.data, direct(x, 2, 2, 1, 5, 1, 0.2, 3, 7, nullptr, 2)));
    // E members of one sample each are an E x 1 matrix.
    const std::vector<double> noise = {0.5, -1.0};
    one.set(7, doubles(2, 1, noise)).set(8, testHostCreateDoubles(0, 0, nullptr));
    o = run(one);
    ASSERT_EQ(o.failed, 0) << o.message;
    // With one sample per member, column-major and member after member are the same order, so the
    // noise goes to the C API without being rearranged.
    EXPECT_TRUE(sameBits(o.data, direct(x, 2, 2, 1, 5, 1, 0.2, 2, 0, noise.data(), 1)));
}

// The inputs are all finite, so they pass the check of the samples and the overflow arises only in
// the computation. The message must then give the size that was reached, or say that this size is
// itself too large for a double.
TEST_F(VELSIFT_ENTRY_SUITE, AnOverflowNamesWhatOverflowedAndTheMethodsSafeRange)
{
    // Neighbouring peaks of opposite sign are 3e308 apart, more than the largest double, about
    // 1.8e308.
    const std::vector<double> spikes = {0, 1.5e308, 0, -1.5e308, 0, 1.5e308, 0, -1.5e308};
    std::vector<double> outlier = testSignal(kN);
    outlier[30] = 1e308;
    // Two members of noise with an outlier of 1e308 at sample 30 (column-major).
    std::vector<double> hugeNoise = noiseMatrix(2, kN);
    // In a 2 x N matrix, column 30 starts at 30 * 2 = 60, so these two elements are sample 30 of
    // both members.
    hugeNoise[60] = hugeNoise[61] = 1e308;
#if VELSIFT_TEST_CEEMDAN
    const std::string stage =
        "ERROR : ensemble result not finite: the decomposition of a stage's residue + scaled noise "
        "(or a mean over the members) overflowed. CEEMDAN is safe while max|noise| < 1e200 and "
        "max|signal| * (1 + 1.5 * noiseStrength * max(sqrt(N), max|noise|)) < 1e200, with "
        "max|noise| < 9 for generated noise; here the second is ";
    // CEEMDAN has a text of its own for supplied noise, which reports max|noise| alone, so the
    // figure stays printable at 1e308. The EEMD branch has one text for all three cases.
    const std::string noise =
        "ERROR : ensemble result not finite: the decomposition of the supplied noise overflowed. "
        "CEEMDAN is safe while max|noise| < 1e200 and max|signal| * (1 + 1.5 * noiseStrength * "
        "max(sqrt(N), max|noise|)) < 1e200; here max|noise| is ";
    // At strength 0 the bracket is 1 + 0 = 1, so the figure reported is the signal's own largest
    // value, 1e308.
    const std::string atStrength0 = stage + "1e+308.";
    const std::string atStrength02 = stage + "beyond the double range.";
    const std::string ofTheNoise = noise + "1e+308.";
#else
    const std::string member =
        "ERROR : ensemble result not finite: the decomposition of a member's signal + noise (or "
        "the mean over the members) overflowed. EEMD is safe while max|signal| * (1 + 1.5 * "
        "noiseStrength * max|noise|) < 1e200, with max|noise| < 9 for generated noise; here it is ";
    const std::string atStrength0 = member + "1e+308.";
    // With strength 0.2 and the bound 9 for generated noise, the figure is 1.5e308 * (1 + 1.5 *
    // 0.2 * 9) = 5.55e308, which no double can hold.
    const std::string atStrength02 = member + "beyond the double range.";
    // Here the signal is the usual one, whose peak is above 2. At strength 1 the figure is over 2
    // * 1.5 * 1e308 = 3e308, again past the largest double.
    const std::string ofTheNoise = member + "beyond the double range.";
#endif
    struct Case {
        const char *what;
        const std::vector<double> *signal;
        double strength;
        const std::vector<double> *noise;  // 2 x N, or NULL: generated
        const std::string *message;
    };
    const Case cases[] = {
        {"an outlier of 1e308 at strength 0", &outlier, 0.0, nullptr, &atStrength0},
        {"spikes of 1.5e308 at strength 0.2", &spikes, 0.2, nullptr, &atStrength02},
        {"supplied noise with an outlier of 1e308", nullptr, 1.0, &hugeNoise, &ofTheNoise},
    };
    for (const Case &c : cases) {
        Call call;
        call.set(4, scalar(2)).set(6, scalar(c.strength));
        // Without a signal of its own the case keeps the call's 64 samples, which the width of the
        // supplied noise has to match.
        if (c.signal != nullptr) call.set(1, doubles(1, c.signal->size(), *c.signal));
        if (c.noise != nullptr) {
            call.set(7, doubles(2, kN, *c.noise)).set(8, testHostCreateDoubles(0, 0, nullptr));
        }
        const Outcome o = run(call);
        EXPECT_EQ(o.failed, 1) << c.what;
        EXPECT_EQ(o.message, *c.message) << c.what;
        EXPECT_EQ(o.identifier, kComponent + "overflow") << c.what;
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
        EXPECT_EQ(o.liveArrays, 0) << c.what;
    }
}

TEST_F(VELSIFT_ENTRY_SUITE, CtrlCStopsALongCallWithTheInterruptedError)
{
    // Calls of a second or more: the library asks about every 50 ms, so a
    // stop requested at the second question ends them long before their end.
    struct Case {
        const char *what;
        // The size of the work is set by all three together: many short members in the first case,
        // fewer but longer ones with more passes in the second.
        int n, iterations, members;
        bool supplied;
    };
    const Case cases[] = {
        {"generated noise", 64, 5, 500000, false},
        {"supplied noise", 1000, 100, 2000, true},
    };
    const long kStopAt = 2;
    for (const Case &c : cases) {
        Call call(c.n);
        // The count set at position 7 stands only for generated noise. The supplied case replaces
        // it with a matrix just below, whose rows then give the number of members.
        call.set(4, scalar(3)).set(5, scalar(c.iterations)).set(7, scalar(c.members));
        if (c.supplied) {
            call.set(7, doubles((size_t)c.members, (size_t)c.n, noiseMatrix(c.members, c.n)));
            call.set(8, testHostCreateDoubles(0, 0, nullptr));
        }
        // Made anew for each case, right before its call. The polls checked below are expected to
        // start from zero with each request, or the second case would end at 4 instead of 2.
        testHostRequestInterrupt(kStopAt);
        const Outcome o = run(call);
        EXPECT_EQ(o.failed, 1) << c.what;
        EXPECT_EQ(o.message, kInterrupted) << c.what;
        EXPECT_EQ(o.identifier, kComponent + "interrupted") << c.what;
        // Asked until the request came, and not again.
        EXPECT_EQ(testHostInterruptPolls(), kStopAt) << c.what;
        EXPECT_FALSE(o.placed) << c.what;
        // The balance also covers the buffers that the workers took on their own threads, so they
        // too must be released when a call is stopped early.
        EXPECT_EQ(o.leakedBlocks, 0) << c.what;
        EXPECT_EQ(o.liveArrays, 0) << c.what;
    }
    // A request that comes only with the call's last report is too late to
    // stop it: the result is returned, and the host acts on the Ctrl-C after.
    Call short_;
    short_.set(4, scalar(3));
    // The very first question is answered with a stop. A call of four short members is expected to
    // ask only once, with its last report, when the result is already complete.
    testHostRequestInterrupt(1);
    const Outcome o = run(short_);
    ASSERT_EQ(o.failed, 0) << o.message;
    EXPECT_EQ(testHostInterruptPolls(), 1);
    EXPECT_TRUE(sameBits(o.data, direct(testSignal(kN), 2, 2, 3, 5, 0, 0.2, 4, 7, nullptr, 2)));
}

// A first run counts the attempts, and then the same call is repeated with attempt 1, 2, 3 and so
// on failing, one per run. Each place where memory can run out is thereby visited once.
TEST_F(VELSIFT_ENTRY_SUITE, EveryFailedAllocationIsReportedAndLeaksNothing)
{
    if (!kAllocationCounting) GTEST_SKIP() << "allocations are not counted on this platform";
    // One worker, so that the allocations come in the same order every time;
    // supplied noise, so that its member-major copy is among them.
    Call call;
    call.set(4, scalar(3)).set(7, doubles(2, kN, noiseMatrix(2, kN)));
    call.set(8, testHostCreateDoubles(0, 0, nullptr)).set(9, scalar(1));
    const Outcome full = run(call);
    ASSERT_EQ(full.failed, 0) << full.message;
    // The first two attempts belong to the host's result array, so there must be clearly more than
    // these, or the loop would hardly touch the library's own handling.
    ASSERT_GT(full.allocations, 4);
    for (long nth = 1; nth <= full.allocations; ++nth) {
        failAllocation(nth);
        const Outcome o = run(call);
        // Disarmed even though a failure fires only once: if a run made fewer attempts than nth,
        // the rest of the countdown would carry over into what follows.
        failAllocation(0);
        // The host's matrix record and data come first and raise its own message.
        EXPECT_EQ(o.failed, 1) << "allocation " << nth;
        EXPECT_EQ(o.message, nth <= 2 ? kTestHostOutOfMemory : expected::kOutOfMemory)
            << "allocation " << nth;
        // The host's own error carries no identifier, so for the first two attempts an empty one
        // is expected instead of the entry's.
        EXPECT_EQ(o.identifier, nth <= 2 ? "" : kComponent + "outOfMemory") << "allocation " << nth;
        EXPECT_FALSE(o.placed);
        EXPECT_EQ(o.leakedBlocks, 0) << "allocation " << nth;
        EXPECT_EQ(o.liveArrays, 0) << "allocation " << nth;
    }
    // A last undisturbed run must match the first bit for bit, which shows that the failed calls
    // left no state behind that changes a later result.
    const Outcome again = run(call);
    ASSERT_EQ(again.failed, 0) << again.message;
    EXPECT_TRUE(sameBits(again.data, full.data));
}
