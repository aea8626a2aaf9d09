// Randomized comparison of the library against the independent reference of
// reference_emd.*: whole decompositions over many lengths, options and signal
// families, plus direct checks of the plain steps of tests/plain (the extrema,
// the envelope builder and the tridiagonal solver). Every double is compared
// by its bits.
//
// The one latitude taken: two NaNs with different payload or sign count as the
// same value. Which NaN an operation with two NaN operands returns depends on
// the operand order the compiler happens to pick for a commutative operation,
// which neither source controls. Such cases are counted and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <velsift/velsift.h>
#include "core/spline/velsift_spline.h"
#include "tests/plain/plain_steps.h"
#include "tests/reference/reference_emd.h"
#include "tests/support/extrema_fixture.h"
#include "tests/support/spline_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Random numbers and signals

struct Rng {
    // The whole generator is this one word, so two Rng objects built from the same seed give the
    // same sequence. That is what lets a printed seed reproduce a signal.
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next()
    {
        // The increment is odd and the addition wraps modulo 2^64, so the state passes through
        // every 64-bit value before it repeats. A seed of 0 therefore works like any other.
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        // Each xor-shift and each multiplication by an odd constant can be undone, so two
        // different states cannot give the same output. The mixing spreads neighbouring states,
        // such as those of nearby seeds, over all the bits.
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return (double)(next() >> 11) * 0x1.0p-53; }
    // Uniform in [-1, 1).
    double symmetric() { return unit() * 2.0 - 1.0; }
    // Uniform integer in [lo, hi].
    int range(int lo, int hi) { return lo + (int)(next() % (uint64_t)(hi - lo + 1)); }
    // Uses exactly one draw whatever p is. Since unit() stays below 1, p = 0 gives false each time
    // and p = 1 gives true each time.
    bool chance(double p) { return unit() < p; }
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One draw picks one of twelve values that ordinary noise would hardly reach: NaNs, infinities,
// both zeros, subnormals and numbers near the top of the range. The upper bound 11 must follow the
// number of cases, with default taking the last one.
double specialValue(Rng &rng)
{
    switch (rng.range(0, 11)) {
    case 0: return kNaN;
    // Negation flips the sign bit, so this NaN differs by bits from the one above. A comparison
    // that meets the pair counts it in g_nanPayloadOnly instead of failing.
    case 1: return -kNaN;
    case 2: return kInf;
    case 3: return -kInf;
    case 4: return 0.0;
    case 5: return -0.0;
    case 6: return std::numeric_limits<double>::denorm_min();
    // Below 2^-1022 a double is subnormal and loses precision, so this value and the default one
    // below test arithmetic where results may be rounded to few bits.
    case 7: return -0x1.0p-1030;
    case 8: return std::numeric_limits<double>::max();
    case 9: return -std::numeric_limits<double>::max();
    // Together with the positive maximum this makes differences overflow: max - (-max) is
    // infinity, although both samples are finite.
    case 10: return 1e300;
    default: return 0x1.8p-1060;
    }
}

// The order ties three places together: the names in familyName, the cases in makeSignal and the
// modulo by kFamilyCount in the sweeps. kFamilyCount must stay last, and a new family needs its
// own name and case, because kSpikes is handled by the default branch.
enum Family {
    kNoise,
    kSines,
    kPlateaus,
    kSpecials,
    kConstant,
    kRamp,
    kQuantisedSine,
    kHugeRange,
    kBinary,
    kSpikes,
    kFamilyCount
};

// Accepts any int. An index outside the enum gives "tiny", which is how the exhaustive test, with
// its family of -1, is labelled in messages.
const char *familyName(int f)
{
    static const char *names[] = {"noise", "sines", "plateaus", "specials", "constant",
                                  "ramp", "quantised-sine", "huge-range", "binary", "spikes"};
    return (f >= 0 && f < kFamilyCount) ? names[f] : "tiny";
}

// The result depends only on family, n and the state of rng, and the number of draws differs
// between families. Adding, removing or reordering a draw changes the signals that known seeds
// stand for.
std::vector<double> makeSignal(int family, int n, Rng &rng)
{
    std::vector<double> x((size_t)n, 0.0);
    switch (family) {
    case kNoise:
        for (double &v : x) v = rng.symmetric();
        break;
    case kSines: {
        const int tones = rng.range(1, 4);
        for (int t = 0; t < tones; ++t) {
            // The period runs from 2.5 samples to just under 2.5 + max(n, 3), so a tone may be
            // nearly as fast as the sampling allows or too slow to finish one cycle. For n = 100
            // it lies in [2.5, 102.5).
            const double period = 2.5 + rng.unit() * (n > 3 ? n : 3);
            const double amp = 0.1 + rng.unit() * 3.0;
            const double phase = rng.unit() * 6.283185307179586;
            for (int i = 0; i < n; ++i) x[(size_t)i] += amp * std::sin(6.283185307179586 * i / period + phase);
        }
        // In about half the signals, noise of at most 0.01 is laid over the tones, which adds
        // small extra extrema to otherwise smooth curves.
        if (rng.chance(0.5)) for (double &v : x) v += 0.01 * rng.symmetric();
        break;
    }
    case kPlateaus: {
        // Rounding leaves the integers -3 to 3 with scale 3, or -1 to 1 with scale 1. Equal
        // neighbours become common, and small negative values round to -0.0, so plateaus may mix
        // both signs of zero.
        const double scale = rng.chance(0.5) ? 3.0 : 1.0;
        for (double &v : x) v = std::round(rng.symmetric() * scale);
        break;
    }
    case kSpecials:
        for (double &v : x) v = rng.symmetric();
        // This second pass replaces about 6 samples in 100. Keeping it apart from the noise pass
        // fixes the order of the draws: all the noise first, then the choices of special values.
        for (double &v : x)
            if (rng.chance(0.06)) v = specialValue(rng);
        break;
    case kConstant: {
        double c;
        switch (rng.range(0, 4)) {
        case 0: c = 0.0; break;
        // A signal of negative zeros compares equal to the one above with ==, but not by bits, so
        // a lost sign of zero shows up as a difference.
        case 1: c = -0.0; break;
        case 2: c = 1.5; break;
        case 3: c = -7.25e10; break;
        default: c = rng.symmetric(); break;
        }
        for (double &v : x) v = c;
        break;
    }
    case kRamp: {
        const double dir = rng.chance(0.5) ? 1.0 : -1.0;
        const int kind = rng.range(0, 2);
        // Only kinds 1 and 2 build on this start value. Kind 0 overwrites it at the first sample,
        // but the draw is made for all three.
        double acc = rng.symmetric() * 10.0;
        for (int i = 0; i < n; ++i) {
            // Kind 0 computes each sample from i instead of adding up steps, so rounding errors do
            // not accumulate. With dir = 1, sample 10 is close to 3.7.
            if (kind == 0) acc = dir * 0.37 * i;                       // straight line
            else if (kind == 1) acc += dir * (0.01 + rng.unit());      // strictly monotone, uneven
            else if (rng.chance(0.7)) acc += dir * rng.unit();          // monotone with flat steps
            x[(size_t)i] = acc;
        }
        break;
    }
    case kQuantisedSine: {
        const double period = 4.0 + rng.unit() * 40.0;
        // With one level the rounded sine takes only the values -1, 0 and 1, so a long period
        // gives wide flat tops and bottoms. Three levels give a staircase from -3 to 3.
        const double levels = (double)rng.range(1, 3);
        for (int i = 0; i < n; ++i) x[(size_t)i] = std::round(levels * std::sin(6.283185307179586 * i / period));
        break;
    }
    case kHugeRange:
        // Every sample draws its own exponent, so neighbours may differ by hundreds of orders of
        // magnitude. In a sum the smaller one then vanishes, and products can overflow to infinity
        // or underflow to zero.
        for (double &v : x) v = rng.symmetric() * std::pow(10.0, (double)rng.range(-300, 300));
        break;
    case kBinary:
        for (double &v : x) v = rng.chance(0.5) ? 1.0 : 0.0;
        break;
    default: // kSpikes
        // About one sample in ten is a spike of size up to 5 and the rest are exact zeros. The
        // height is drawn only when a spike occurs, so the number of draws depends on the earlier
        // results.
        for (double &v : x) v = rng.chance(0.1) ? rng.symmetric() * 5.0 : 0.0;
        break;
    }
    return x;
}

// ---------------------------------------------------------------------------
// Bit comparison

// A finite value that no decomposition of these signals produces; finite so
// that a NaN written over it counts as a difference.
double sentinel() { return -0x1.23456789abcdep+777; }

// Stricter than == in one way and looser in another: 0.0 and -0.0 differ here, while a NaN equals
// another NaN with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint64_t bitsOf(double a)
{
    uint64_t u;
    // Copying the bytes is the defined way to read the bits of a double; reading it through a
    // uint64_t pointer would break the aliasing rules.
    std::memcpy(&u, &a, sizeof u);
    return u;
}

// The %a form shows the value exactly, where a short decimal could print two neighbouring doubles
// alike. The raw word beside it tells apart NaNs that print the same.
std::string hex(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a (0x%016llx)", v, (unsigned long long)bitsOf(v));
    return buf;
}

// Not reset between tests, so the number printed by EveryLengthUpTo300 also holds whatever tests
// run earlier in the same process have added.
long long g_nanPayloadOnly = 0;

// Compares two arrays; returns the index of the first real difference or -1.
// Different NaNs are tolerated (and counted).
long firstDifference(const double *a, const double *b, size_t n)
{
    // Nearly all comparisons are expected to match, so one memcmp settles them. The loop below
    // runs only when some byte differs and decides whether the difference counts.
    if (std::memcmp(a, b, n * sizeof(double)) == 0) return -1;
    for (size_t i = 0; i < n; ++i) {
        if (sameBits(a[i], b[i])) continue;
        // The scan goes on past a tolerated pair, so a real difference behind it is still found.
        // For {NaN, 1} against {-NaN, 2} the counter rises by one and the result is 1.
        if (std::isnan(a[i]) && std::isnan(b[i])) {
            ++g_nanPayloadOnly;
            continue;
        }
        return (long)i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// One decomposition, both ways

struct Config {
    // Used for messages only: both run functions take the length from the signal itself, so the
    // two must be kept equal by whoever fills the Config.
    int n = 0;
    int family = 0;
    // In the sweeps this seeds the Rng handed to makeSignal. In the exhaustive tiny test it is
    // instead the index of the signal in that test's list.
    uint64_t seed = 0;
    int toModifyBC = 0;
    int typeSpline = 3;
    int numIMF = 1;
    int numIteration = 1;
    int autoIMF = 0;
};

// For the random sweeps the text holds all that is needed to rebuild the call: makeSignal with
// this family, N and a new Rng of this seed, then the options. A failure in supplied-workspace
// mode may also depend on the earlier calls made with that workspace.
std::string describe(const Config &c, const char *mode)
{
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "[%s] N=%d family=%s seed=%llu toModifyBC=%d typeSpline=%d numIMF=%d "
                  "numIteration=%d autoIMF=%d",
                  mode, c.n, familyName(c.family), (unsigned long long)c.seed, c.toModifyBC,
                  c.typeSpline, c.numIMF, c.numIteration, c.autoIMF);
    return buf;
}

struct Outcome {
    int status = -99;
    // An impossible count that serves as a marker: after a refused call selfConsistent expects to
    // find it unchanged.
    int written = -777;
    std::vector<double> signalAfter;
    std::vector<std::vector<double>> columns;
};

Outcome runLibrary(const Config &c, const std::vector<double> &signal, EmdWorkspace *ws,
                   int32_t guard = VELSIFT_CALL_GUARD)
{
    Outcome o;
    // The library works in its signal buffer and leaves the residue there, so it gets this copy
    // and the caller's signal stays usable as the expected input.
    o.signalAfter = signal;
    // A numIMF of zero or below gives no columns. Without the test, a negative count cast to
    // size_t would ask for an enormous vector.
    o.columns.assign((size_t)(c.numIMF > 0 ? c.numIMF : 0),
                     std::vector<double>(signal.size(), sentinel()));
    std::vector<double *> ptrs;
    // The pointers go straight into the column vectors, so o.columns must not be resized between
    // this line and the call.
    for (auto &col : o.columns) ptrs.push_back(col.data());
    double dummy = 0.0;
    // data() of an empty vector may be null. Passing the address of a real double makes N = 0 the
    // only unusual thing about the call.
    double *sig = o.signalAfter.empty() ? &dummy : o.signalAfter.data();
    o.status = runEmd(guard, c.toModifyBC, c.typeSpline, c.numIMF, c.numIteration, c.autoIMF,
                      (int)signal.size(), sig, &o.written, ptrs.empty() ? nullptr : ptrs.data(), ws);
    return o;
}

Outcome runReference(const Config &c, const std::vector<double> &signal, reference::Workspace *ws)
{
    Outcome o;
    o.columns.assign((size_t)(c.numIMF > 0 ? c.numIMF : 0),
                     std::vector<double>(signal.size(), sentinel()));
    // Starts as a copy of the input, because a refused call writes nothing. selfConsistent can
    // then check the refusal by comparing this buffer with the signal, just as it does for the
    // library.
    std::vector<double> residue = signal;
    o.status = reference::referenceEmd(c.toModifyBC, c.typeSpline, c.numIMF, c.numIteration,
                                       c.autoIMF, signal, o.columns, o.written, &residue, ws);
    o.signalAfter = residue;
    return o;
}

// Counts every reported difference, including those no longer printed. The comparison tests set it
// to zero at their start, and some require it to be zero at the end, so a test that forgets the
// reset inherits the count of the one before.
int g_reported = 0;
const int kMaxReports = 25;

void report(const std::string &what)
{
    // Reports 1 to 25 are printed, the 26th prints only the closing notice, and later ones just
    // raise the counter. The test has already failed by then, so only output is saved.
    if (g_reported < kMaxReports) ADD_FAILURE() << what;
    else if (g_reported == kMaxReports) ADD_FAILURE() << "further differences not shown";
    ++g_reported;
}

// Checks one outcome on its own: unwritten columns keep the sentinel, the
// signal buffer equals the last column written. Returns false on a failure.
bool selfConsistent(const Outcome &o, const std::vector<double> &input, const std::string &who)
{
    const size_t n = input.size();
    if (o.status != 1) {
        // Any status other than 1 is treated as a refusal, for which the count, the signal and all
        // the columns must be as they were before the call.
        if (o.written != -777) { report(who + ": refused call wrote columnsWritten"); return false; }
        if (firstDifference(o.signalAfter.data(), input.data(), n) >= 0) {
            report(who + ": refused call changed the signal");
            return false;
        }
        for (size_t k = 0; k < o.columns.size(); ++k)
            for (size_t j = 0; j < n; ++j)
                if (!sameBits(o.columns[k][j], sentinel())) {
                    report(who + ": refused call wrote column " + std::to_string(k));
                    return false;
                }
        return true;
    }
    // A call that ran must have written at least one column. The check also protects the code
    // below, which uses written - 1 as an index.
    if (o.written < 1 || o.written > (int)o.columns.size()) {
        report(who + ": columnsWritten out of range: " + std::to_string(o.written));
        return false;
    }
    // From index written onwards the columns must still hold the sentinel in every sample. With
    // numIMF = 5 and written = 3, these are columns 3 and 4.
    for (size_t k = (size_t)o.written; k < o.columns.size(); ++k)
        for (size_t j = 0; j < n; ++j)
            if (!sameBits(o.columns[k][j], sentinel())) {
                report(who + ": column " + std::to_string(k) + " after the last written was touched");
                return false;
            }
    // The last column written is the residue, so it must match the signal buffer, apart from the
    // tolerated difference between NaNs.
    const long d = firstDifference(o.signalAfter.data(), o.columns[(size_t)o.written - 1].data(), n);
    if (d >= 0) {
        report(who + ": signal buffer differs from the last column at sample " + std::to_string(d) +
               ": " + hex(o.signalAfter[(size_t)d]) + " vs " +
               hex(o.columns[(size_t)o.written - 1][(size_t)d]));
        return false;
    }
    return true;
}

// Library against reference; true when they agree.
bool agree(const Outcome &lib, const Outcome &ref, const std::string &where)
{
    // Status and count are compared before the samples, so that one early divergence is reported
    // as such and not as a pile of differing samples.
    if (lib.status != ref.status) {
        report(where + ": status library " + std::to_string(lib.status) + " reference " +
               std::to_string(ref.status));
        return false;
    }
    if (lib.written != ref.written) {
        report(where + ": columnsWritten library " + std::to_string(lib.written) + " reference " +
               std::to_string(ref.written));
        return false;
    }
    // Walks over all the columns, not only the written ones. Both sides allocate the same number
    // from the same Config and fill it with the same sentinel, so untouched columns match and a
    // stray write on one side shows.
    for (size_t k = 0; k < lib.columns.size(); ++k) {
        const long d = firstDifference(lib.columns[k].data(), ref.columns[k].data(), lib.columns[k].size());
        if (d >= 0) {
            report(where + ": column " + std::to_string(k) + " sample " + std::to_string(d) +
                   ": library " + hex(lib.columns[k][(size_t)d]) + ", reference " +
                   hex(ref.columns[k][(size_t)d]));
            return false;
        }
    }
    const long d = firstDifference(lib.signalAfter.data(), ref.signalAfter.data(), lib.signalAfter.size());
    if (d >= 0) {
        report(where + ": residue buffer sample " + std::to_string(d) + ": library " +
               hex(lib.signalAfter[(size_t)d]) + ", reference " + hex(ref.signalAfter[(size_t)d]));
        return false;
    }
    return true;
}

// Both implementations, once with their own fresh workspaces and once with the
// supplied ones (which carry state from earlier calls of the same length).
struct Tally {
    // Each compareAll adds one run, or two when both supplied workspaces are present. The array
    // below counts only the runs with own workspaces that returned 1, so its sum can be about half
    // of this number.
    long runs = 0;
    long written[2] = {0, 0};  // [0]: stopped early (columnsWritten < numIMF), [1]: full
};

void compareAll(const Config &c, const std::vector<double> &signal, EmdWorkspace *libWs,
                reference::Workspace *refWs, Tally &tally)
{
    // A null workspace makes each side use a fresh one, so this pair cannot be affected by earlier
    // calls. If only the supplied pair below fails, look at state carried over between calls.
    const Outcome lib = runLibrary(c, signal, nullptr);
    const Outcome ref = runReference(c, signal, nullptr);
    // Short signals are printed whole, so that a failure can be replayed by hand.
    std::string samples;
    if (signal.size() <= 12) {
        samples = " signal {";
        for (size_t i = 0; i < signal.size(); ++i) samples += (i ? ", " : "") + hex(signal[i]);
        samples += "}";
    }
    const std::string fresh = describe(c, "own workspace") + samples;
    selfConsistent(lib, signal, "library " + fresh);
    selfConsistent(ref, signal, "reference " + fresh);
    agree(lib, ref, fresh);
    ++tally.runs;
    if (lib.status == 1) ++tally.written[lib.written == c.numIMF ? 1 : 0];

    if (libWs != nullptr && refWs != nullptr) {
        // These calls repeat the same input on workspaces that still hold the remains of earlier
        // signals. Only the library outcome is then checked on its own, since agree() compares the
        // reference with it.
        const Outcome libS = runLibrary(c, signal, libWs);
        const Outcome refS = runReference(c, signal, refWs);
        const std::string supplied = describe(c, "supplied workspace") + samples;
        selfConsistent(libS, signal, "library " + supplied);
        agree(libS, refS, supplied);
        ++tally.runs;
    }
}

struct LibraryWorkspace {
    EmdWorkspace *ws = nullptr;
    // EXPECT_EQ records a failure but does not stop the test, because a constructor cannot use the
    // fatal ASSERT macros, which return from the function.
    LibraryWorkspace(int n, int endKnots) { EXPECT_EQ(createWorkspace(&ws, n, endKnots), 1); }
    ~LibraryWorkspace() { freeWorkspace(ws); }
    // Copies are forbidden because two objects holding the same pointer would both free it.
    LibraryWorkspace(const LibraryWorkspace &) = delete;
    LibraryWorkspace &operator=(const LibraryWorkspace &) = delete;
};

// One length: a run of random configurations, with one pair of supplied
// workspaces (none / end knots) shared by all of them.
void sweepLength(int n, int configs, uint64_t seed, int maxIMF, int maxIteration, Tally &tally)
{
    LibraryWorkspace lib0(n, 0);
    LibraryWorkspace lib1(n, 1 + (n % 2));  // endKnots 1 and 2 mean the same
    reference::Workspace ref0 = reference::makeWorkspace(n, 0);
    reference::Workspace ref1 = reference::makeWorkspace(n, 1);
    // The large multiplier keeps the streams apart: for the small seeds and lengths used here, no
    // two pairs (seed, n) give the same start value.
    Rng rng(seed * 0x100000001b3ULL + (uint64_t)n);
    for (int k = 0; k < configs; ++k) {
        Config c;
        c.n = n;
        // The signal gets a generator of its own, seeded with this value. It can thus be rebuilt
        // from the printed seed alone, however many draws the options below take from rng.
        c.seed = rng.next();
        // The next lines read k as mixed-radix digits, so k = 0 to 17 meets each of the 3 x 3 x 2
        // combinations of toModifyBC, typeSpline and autoIMF once. For k = 14 they are 2, 2 and 1.
        // This is why the callers ask for 18 configurations.
        c.toModifyBC = k % 3;
        c.typeSpline = 1 + (k / 3) % 3;
        // Adding n shifts the families against the options from one length to the next, so over
        // ten lengths every option combination meets every family. With n = 1, k = 14 gives 15 %
        // 10 = 5, the ramp.
        c.family = (k + n) % kFamilyCount;
        c.numIMF = rng.range(1, maxIMF);
        c.numIteration = rng.range(1, maxIteration);
        c.autoIMF = (k / 9) % 2;
        Rng signalRng(c.seed);
        const std::vector<double> signal = makeSignal(c.family, n, signalRng);
        // Boundary modes 1 and 2 need the two additional slots for end knots, mode 0 does not. Of
        // 18 configurations, 6 share the first pair of workspaces and 12 the second.
        if (c.toModifyBC == 0) compareAll(c, signal, lib0.ws, &ref0, tally);
        else compareAll(c, signal, lib1.ws, &ref1, tally);
    }
}

TEST(referenceComparison, ComparisonHelpers)
{
    // The checks below rely on a sentinel that compares unequal to every
    // arithmetic result by bits, and to itself equal.
    EXPECT_TRUE(sameBits(sentinel(), sentinel()));
    // If the sentinel matched a NaN, a NaN written into an untouched column would go unnoticed.
    EXPECT_FALSE(sameBits(sentinel(), kNaN));
    EXPECT_FALSE(std::isnan(sentinel()));
    EXPECT_FALSE(sameBits(0.0, -0.0));
    const double a[3] = {1.0, -0.0, 2.0};
    const double b[3] = {1.0, 0.0, 2.0};
    // Index 1 shows that the signs of zero count as a difference, although -0.0 == 0.0 holds.
    EXPECT_EQ(firstDifference(a, b, 3), 1);
}

// Two seeds, 300 lengths and 18 configurations give 10800 calls of compareAll, each run with own
// and with supplied workspaces. Length 1 is included, where no sample has two neighbours.
TEST(referenceComparison, EveryLengthUpTo300)
{
    g_reported = 0;
    Tally tally;
    for (uint64_t seed = 1; seed <= 2; ++seed)
        for (int n = 1; n <= 300; ++n) sweepLength(n, 18, seed, 12, 12, tally);
    std::printf("runs %ld, early stops %ld, full %ld, NaN-payload-only differences %lld\n",
                tally.runs, tally.written[0], tally.written[1], g_nanPayloadOnly);
    // The sweep must exercise both endings of a decomposition.
    EXPECT_GT(tally.written[0], 100);
    // Without these two lower bounds the test could pass even if a change to the signals made
    // every decomposition end in the same way, leaving one path unchecked.
    EXPECT_GT(tally.written[1], 100);
}

// Seeds 3 to 22 continue after those of the test above, so none of its configurations is repeated.
// Short lengths are cheap and meet the cases with few knots more often.
TEST(referenceComparison, MoreSeedsShortSignals)
{
    g_reported = 0;
    Tally tally;
    for (uint64_t seed = 3; seed < 23; ++seed)
        for (int n = 1; n <= 64; ++n) sweepLength(n, 18, seed, 12, 12, tally);
    EXPECT_GT(tally.runs, 0);
}

TEST(referenceComparison, LongSignals)
{
    g_reported = 0;
    Tally tally;
    const int lengths[] = {511, 512, 1000, 1023, 4097};
    // Above 1000 samples, that is for 1023 and 4097, numIteration is drawn from 1 to 6 instead of
    // 1 to 12, which limits the running time.
    for (int n : lengths) sweepLength(n, 18, 99, 12, n > 1000 ? 6 : 12, tally);
    // Five lengths, 18 configurations and two runs each make 180. A smaller number means that the
    // supplied workspaces were left out, for instance because one could not be created.
    EXPECT_EQ(tally.runs, 5 * 18 * 2);
}

// Every option on tiny signals, including every pattern of the values 0, 1, 2
// and a few special values.
TEST(referenceComparison, TinySignalsExhaustive)
{
    g_reported = 0;
    Tally tally;
    // 5e-324 is the smallest subnormal, and 1e308 is finite but overflows when doubled. The index
    // range(0, 7) below must follow the number of entries here.
    const double specials[] = {kNaN, kInf, -kInf, -0.0, 0.0, 5e-324, -1.0, 1e308};
    for (int n = 1; n <= 5; ++n) {
        std::vector<std::vector<double>> signals;
        int patterns = 1;
        for (int i = 0; i < n; ++i) patterns *= 3;
        for (int p = 0; p < patterns; ++p) {
            std::vector<double> x((size_t)n);
            int code = p;
            // Reads p as a number in base 3, lowest digit first, so every pattern occurs once. For
            // n = 3, p = 5 gives the samples 2, 1, 0; for n = 5 there are 243 patterns.
            for (int i = 0; i < n; ++i) { x[(size_t)i] = (double)(code % 3); code /= 3; }
            signals.push_back(x);
        }
        Rng rng(1234 + (uint64_t)n);
        for (int s = 0; s < 24; ++s) {
            std::vector<double> x((size_t)n);
            // Each sample is a special value or noise with equal chance, so several special values
            // often stand side by side, which the noise family with 6 in 100 rarely produces.
            for (double &v : x) v = rng.chance(0.5) ? specials[rng.range(0, 7)] : rng.symmetric();
            signals.push_back(x);
        }
        LibraryWorkspace lib0(n, 0);
        LibraryWorkspace lib1(n, 1);
        reference::Workspace ref0 = reference::makeWorkspace(n, 0);
        reference::Workspace ref1 = reference::makeWorkspace(n, 1);
        for (size_t s = 0; s < signals.size(); ++s)
            for (int bc = 0; bc <= 2; ++bc)
                for (int ts = 1; ts <= 3; ++ts)
                    for (int autoIMF = 0; autoIMF <= 1; ++autoIMF) {
                        Config c;
                        c.n = n;
                        c.family = -1;
                        // This index cannot be fed back to makeSignal. It does not need to be,
                        // because compareAll prints signals of up to 12 samples in full.
                        c.seed = s;
                        c.toModifyBC = bc;
                        c.typeSpline = ts;
                        c.autoIMF = autoIMF;
                        // numIMF and numIteration vary with the signal index instead of having
                        // loops of their own, which would multiply the calls by 20. For s = 7, bc
                        // = 2 and ts = 3 they are 1 + 9 % 5 = 5 and 1 + 5 % 4 = 2.
                        c.numIMF = 1 + (int)((s + (size_t)bc) % 5);
                        c.numIteration = 1 + (int)((s / 3 + (size_t)ts) % 4);
                        compareAll(c, signals[s], bc == 0 ? lib0.ws : lib1.ws,
                                   bc == 0 ? &ref0 : &ref1, tally);
                    }
    }
    EXPECT_GT(tally.written[1], 0);
}

// Calls that must be refused: both sides return 0 and write nothing.
TEST(referenceComparison, RefusedCalls)
{
    g_reported = 0;
    Rng rng(77);
    const std::vector<double> signal = makeSignal(kNoise, 16, rng);
    struct Bad { int bc, ts, numIMF; };
    // Each entry breaks exactly one rule and keeps the other two arguments valid, so an entry that
    // is not refused points to the one check concerned. Values just outside both ends of each
    // option's range are included.
    const Bad bad[] = {{-1, 3, 3}, {3, 3, 3}, {0, 0, 3}, {0, 4, 3}, {2, -1, 3}, {1, 2, 0}, {1, 2, -5}};
    for (const Bad &b : bad) {
        Config c;
        c.n = 16;
        c.toModifyBC = b.bc;
        c.typeSpline = b.ts;
        c.numIMF = b.numIMF;
        c.numIteration = 3;
        const Outcome lib = runLibrary(c, signal, nullptr);
        const Outcome ref = runReference(c, signal, nullptr);
        EXPECT_EQ(lib.status, 0) << describe(c, "refused");
        EXPECT_EQ(ref.status, 0) << describe(c, "refused");
        // Checks that the refusal left no trace. For the entries with numIMF 0 and -5 there are no
        // columns to look at, so only the count and the signal are tested.
        selfConsistent(lib, signal, "library " + describe(c, "refused"));
        selfConsistent(ref, signal, "reference " + describe(c, "refused"));
    }
    // Wrong guard (library only: the guard is its calling convention).
    Config c;
    c.n = 16;
    c.toModifyBC = 2;
    c.typeSpline = 2;
    c.numIMF = 3;
    c.numIteration = 3;
    // Flipping the lowest bit gives a value that differs from the right guard whatever that is.
    // All the other arguments are valid, so only the guard can cause the refusal.
    const Outcome guarded = runLibrary(c, signal, nullptr, VELSIFT_CALL_GUARD ^ 1);
    EXPECT_EQ(guarded.status, 0);
    selfConsistent(guarded, signal, "library wrong guard");
    // An empty signal.
    const std::vector<double> empty;
    for (int bc = 0; bc <= 2; ++bc) {
        // The length passed on is that of the empty vector. The options set above remain valid, so
        // N = 0 is the only ground for refusal in all three boundary modes.
        c.n = 0;
        c.toModifyBC = bc;
        const Outcome lib = runLibrary(c, empty, nullptr);
        const Outcome ref = runReference(c, empty, nullptr);
        EXPECT_EQ(lib.status, 0);
        EXPECT_EQ(ref.status, 0);
        EXPECT_EQ(lib.written, -777);
        EXPECT_EQ(ref.written, -777);
    }
    // selfConsistent reports through the counter and its results are ignored above, so this line
    // confirms that none of its checks failed.
    EXPECT_EQ(g_reported, 0);
}

// ---------------------------------------------------------------------------
// The reference on its own, against worked examples, so that an agreement of
// the two implementations is not an agreement on a shared mistake.

TEST(referenceAlone, EndKnotExamples)
{
    const double x[7] = {5, 0, 4, 0, 2, 0, 1};
    reference::Workspace ws = reference::makeWorkspace(7, 1);
    int maxCount = 0, minCount = 0;
    EXPECT_EQ(reference::findExtrema(1, 7, x, maxCount, minCount, ws.maxima, ws.minima), 1);
    EXPECT_EQ(maxCount, 4);
    EXPECT_EQ(minCount, 5);
    // The line through the inner maxima (2, 4) and (4, 2) reaches 6 at position 0 and 0 at
    // position 6. The expected left value is that 6, above the sample 5; the expected right value
    // is the sample 1, above the 0.
    const int maxPos[4] = {0, 2, 4, 6};
    const double maxVal[4] = {6, 4, 2, 1};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(ws.maxima.positions[(size_t)s], maxPos[s]);
        EXPECT_EQ(ws.maxima.values[(size_t)s], maxVal[s]);
    }
    // All inner minima are 0, so the line through them stays at 0, below the end samples 5 and 1,
    // and both end knots are expected at 0.
    const int minPos[5] = {0, 1, 3, 5, 6};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(ws.minima.positions[(size_t)s], minPos[s]);
        EXPECT_EQ(ws.minima.values[(size_t)s], 0.0);
    }

    // Runs on the same sets, so the results of mode 1 are overwritten in place and anything left
    // from them would show in the values checked below.
    EXPECT_EQ(reference::findExtrema(2, 7, x, maxCount, minCount, ws.maxima, ws.minima), 1);
    EXPECT_EQ(maxCount, 4);
    EXPECT_EQ(minCount, 5);
    // In this mode the outer knots lie outside the signal: the maximum at 2 is mirrored about
    // sample 0 to -2, and the one at 4 about sample 6 to 8, each keeping its value.
    const int mirMax[4] = {-2, 2, 4, 8};
    const double mirMaxVal[4] = {4, 4, 2, 2};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(ws.maxima.positions[(size_t)s], mirMax[s]);
        EXPECT_EQ(ws.maxima.values[(size_t)s], mirMaxVal[s]);
    }
    // The same reflection for the minima: 1 goes to -1, and 5 goes to 12 - 5 = 7.
    const int mirMin[5] = {-1, 1, 3, 5, 7};
    for (int s = 0; s < 5; ++s) EXPECT_EQ(ws.minima.positions[(size_t)s], mirMin[s]);

    // One inner maximum, at 3, and no inner minimum. The expected counts 2 and 1 are each one more
    // than the inner extrema, and the maximum is expected in slot 1, behind the slot for the left
    // end knot.
    const double rise[5] = {0, 1, 2, 3, 2};
    reference::Workspace ws5 = reference::makeWorkspace(5, 1);
    EXPECT_EQ(reference::findExtrema(2, 5, rise, maxCount, minCount, ws5.maxima, ws5.minima), 1);
    EXPECT_EQ(maxCount, 2);
    EXPECT_EQ(minCount, 1);
    EXPECT_EQ(ws5.maxima.positions[1], 3);
    EXPECT_EQ(ws5.maxima.values[1], 3.0);

    const double one[1] = {2.5};
    reference::Workspace ws1 = reference::makeWorkspace(1, 1);
    // With one sample both end knots fall on position 0 and carry its value. The result is 0, yet
    // the counts and slots are expected to be filled in.
    EXPECT_EQ(reference::findExtrema(1, 1, one, maxCount, minCount, ws1.maxima, ws1.minima), 0);
    EXPECT_EQ(maxCount, 2);
    EXPECT_EQ(minCount, 2);
    EXPECT_EQ(ws1.maxima.positions[1], 0);
    EXPECT_EQ(ws1.maxima.values[1], 2.5);

    // Without end knots the extrema start at slot 0: maxima at 2 and 5, minima at 1, 3 and 6. The
    // end samples 3 and 6 are not counted, since each has only one neighbour.
    const double pi[8] = {3, 1, 4, 1, 5, 9, 2, 6};
    reference::Workspace ws8 = reference::makeWorkspace(8, 0);
    EXPECT_EQ(reference::findExtrema(0, 8, pi, maxCount, minCount, ws8.maxima, ws8.minima), 1);
    EXPECT_EQ(maxCount, 2);
    EXPECT_EQ(minCount, 3);
    EXPECT_EQ(ws8.maxima.positions[1], 5);
    EXPECT_EQ(ws8.minima.positions[2], 6);
}

TEST(referenceAlone, SplineExamples)
{
    reference::Workspace ws = reference::makeWorkspace(16, 0);
    // All the blocks below share this scratch, so each build starts with what the one before left
    // in it.
    reference::SplineScratch &sp = ws.spline;

    // Natural: M = 0, -2, 2, 0 and the envelope 0, 1.5, 2, 1, 0, 0.5, 2, 3.5, 4.
    {
        const int x[4] = {0, 2, 4, 6};
        const double y[4] = {0, 2, 0, 2};
        double out[9];
        reference::buildEnvelope(sp, 3, 4, x, y, 9, 0, 8, out);
        // With gaps of 2 and zero curvature at the ends, the inner equations are 8 M1 + 2 M2 = -12
        // and 2 M1 + 8 M2 = 12, solved by -2 and 2.
        const double m[4] = {0, -2, 2, 0};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(sp.m[(size_t)k], m[k], 1e-12);
        // Samples 7 and 8 lie beyond the last knot at 6 and are expected to continue the cubic of
        // the last segment, not to stay at the value 2.
        const double expect[9] = {0, 1.5, 2, 1, 0, 0.5, 2, 3.5, 4};
        for (int j = 0; j < 9; ++j) EXPECT_NEAR(out[j], expect[j], 1e-12) << j;
        // At an inner knot the envelope must return the knot's value exactly, so no tolerance is
        // allowed here.
        EXPECT_EQ(out[2], 2.0);
        EXPECT_EQ(out[4], 0.0);
    }
    // Clamped on a line: M = 3.6, -1.2, 1.2, -3.6.
    {
        const int x[4] = {0, 1, 2, 3};
        const double y[4] = {0, 1, 2, 3};
        reference::splineClamped(sp, 4, x, y, 0.0, 0.0);
        // The data rise with slope 1 but the ends are forced to slope 0, so the spline must bend.
        // The first equation checks as 2 x 3.6 - 1.2 = 6, the last as 1.2 - 2 x 3.6 = -6.
        const double m[4] = {3.6, -1.2, 1.2, -3.6};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(sp.m[(size_t)k], m[k], 1e-12);
    }
    // Not-a-knot reproduces cubics.
    {
        const int x[4] = {0, 2, 5, 6};
        double y[4];
        for (int k = 0; k < 4; ++k) {
            const double t = x[k];
            y[k] = 0.3 - 1.2 * t + 0.5 * t * t + 0.07 * t * t * t;
        }
        reference::splineNotAKnot(sp, 4, x, y);
        // The second derivative of the cubic above is 1 + 0.42 t, so the knots 0, 2, 5, 6 must
        // give 1, 1.84, 3.1 and 3.52. The uneven gaps would expose swapped interval widths.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(sp.m[(size_t)k], 1.0 + 0.42 * x[k], 1e-9);
        const int x6[6] = {0, 1, 3, 4, 7, 9};
        double y6[6];
        for (int k = 0; k < 6; ++k) y6[k] = (double)x6[k] * x6[k] * x6[k] - 2.0 * x6[k];
        reference::splineNotAKnot(sp, 6, x6, y6);
        // Six knots add rows between the two end conditions. The second derivative of t^3 - 2t is
        // 6t, so the linear term must leave no trace.
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(sp.m[(size_t)k], 6.0 * x6[k], 1e-9);
    }
    // Line and parabola.
    {
        const int x2[2] = {1, 3};
        const double y2[2] = {1, 5};
        double out[6];
        reference::buildEnvelope(sp, 2, 2, x2, y2, 6, 0, 5, out);
        const double line[6] = {-1, 1, 3, 5, 7, 9};
        for (int j = 0; j < 6; ++j) EXPECT_EQ(out[j], line[j]);
        const int x3[3] = {1, 2, 4};
        const double y3[3] = {1, 4, 16};
        // Three knots on j^2 must give that parabola back for samples 0 to 5, including those
        // outside the knots 1 to 4.
        reference::buildEnvelope(sp, 1, 3, x3, y3, 6, 0, 5, out);
        for (int j = 0; j < 6; ++j) EXPECT_NEAR(out[j], (double)(j * j), 1e-12);
    }
}

TEST(referenceAlone, DecompositionBasics)
{
    // Columns add up to the signal, numIMF 1 copies the signal, a line stops early.
    Rng rng(8);
    const std::vector<double> x = makeSignal(kNoise, 200, rng);
    std::vector<std::vector<double>> cols(6, std::vector<double>(200, sentinel()));
    int written = 0;
    ASSERT_EQ(reference::referenceEmd(2, 2, 6, 8, 0, x, cols, written), 1);
    EXPECT_EQ(written, 6);
    for (size_t j = 0; j < 200; ++j) {
        double sum = 0.0;
        for (int k = 0; k < written; ++k) sum += cols[(size_t)k][j];
        // Each column is taken away from what remains and the last one holds the remainder, so the
        // sum restores the signal up to rounding.
        EXPECT_NEAR(sum, x[j], 1e-12);
    }
    std::vector<std::vector<double>> one(1, std::vector<double>(200, sentinel()));
    ASSERT_EQ(reference::referenceEmd(0, 3, 1, 8, 0, x, one, written), 1);
    EXPECT_EQ(written, 1);
    // With a single column nothing is sifted out, so it must hold the signal bit for bit.
    EXPECT_EQ(std::memcmp(one[0].data(), x.data(), 200 * sizeof(double)), 0);
    std::vector<double> line(50);
    for (int i = 0; i < 50; ++i) line[(size_t)i] = 0.5 * i;
    std::vector<std::vector<double>> three(3, std::vector<double>(50, sentinel()));
    ASSERT_EQ(reference::referenceEmd(0, 3, 3, 4, 0, line, three, written), 1);
    EXPECT_EQ(written, 1);
    // The line has no inner extrema, so without end knots only the first column is written. This
    // check must come before the next call, which reuses the same columns and fills them.
    EXPECT_TRUE(sameBits(three[1][0], sentinel()));
    ASSERT_EQ(reference::referenceEmd(1, 3, 3, 4, 0, line, three, written), 1);
    EXPECT_EQ(written, 3);
}

// ---------------------------------------------------------------------------
// Direct comparisons of the building blocks

bool sameSet(const ExtremaSet *lib, const reference::Knots &ref, int capacity, const std::string &where)
{
    // Goes through the full capacity, past the counts, so slots left from earlier calls are
    // compared too. The values are compared with sameBits, so the tolerance for differing NaNs
    // does not apply here.
    for (int s = 0; s < capacity; ++s) {
        if (lib->positions[s] != ref.positions[(size_t)s] || !sameBits(lib->values[s], ref.values[(size_t)s])) {
            report(where + ": slot " + std::to_string(s) + " library (" + std::to_string(lib->positions[s]) +
                   ", " + hex(lib->values[s]) + ") reference (" + std::to_string(ref.positions[(size_t)s]) +
                   ", " + hex(ref.values[(size_t)s]) + ")");
            return false;
        }
    }
    return true;
}

// Sequences of calls on one pair of sets: counts, result and every slot
// (written or left from earlier calls) must match.
TEST(referenceComparison, ExtremaSlotBySlot)
{
    g_reported = 0;
    long calls = 0;
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n) lengths.push_back(n);
    lengths.push_back(257);
    for (int n : lengths)
        for (int bc = 0; bc <= 2; ++bc) {
            // The end knots of modes 1 and 2 take two slots beyond the n samples. Both sides must
            // get the same capacity, since sameSet reads all of it on each.
            const int capacity = n + (bc == 0 ? 0 : 2);
            ScopedSets lib(capacity);
            reference::Workspace ref = reference::makeWorkspace(n, bc == 0 ? 0 : 1);
            Rng rng(5000 + (uint64_t)(n * 3 + bc));
            for (int k = 0; k < 40; ++k) {
                const int family = (k + n) % kFamilyCount;
                const std::vector<double> x = makeSignal(family, n, rng);
                // All start values differ between the two sides, so a count that neither function
                // writes still shows up as a mismatch.
                int libMax = -1, libMin = -1, refMax = -2, refMin = -2;
                const int libResult = findExtrema(bc, n, x.data(), &libMax, &libMin, lib.maxima, lib.minima);
                const int refResult = reference::findExtrema(bc, n, x.data(), refMax, refMin, ref.maxima, ref.minima);
                ++calls;
                char where[160];
                std::snprintf(where, sizeof where, "findExtrema N=%d toModifyBC=%d call %d family=%s",
                              n, bc, k, familyName(family));
                if (libResult != refResult || libMax != refMax || libMin != refMin) {
                    report(std::string(where) + ": library result/counts " + std::to_string(libResult) +
                           "/" + std::to_string(libMax) + "/" + std::to_string(libMin) + ", reference " +
                           std::to_string(refResult) + "/" + std::to_string(refMax) + "/" +
                           std::to_string(refMin));
                    continue;
                }
                sameSet(lib.maxima, ref.maxima, capacity, std::string(where) + " maxima");
                sameSet(lib.minima, ref.minima, capacity, std::string(where) + " minima");
            }
        }
    // 41 lengths, 3 modes and 40 calls each make 4920.
    EXPECT_GT(calls, 4000);
}

bool sameScratch(const SplineWork *lib, const reference::SplineScratch &ref, int capacity,
                 const std::string &where)
{
    // The three arrays run in parallel: entry a of each must mean the same buffer, or the message
    // would name the wrong one.
    const double *libArrays[5] = {lib->rhs, lib->sub, lib->diag, lib->super, lib->m};
    const std::vector<double> *refArrays[5] = {&ref.rhs, &ref.sub, &ref.diag, &ref.super, &ref.m};
    const char *names[5] = {"rhs", "sub", "diag", "super", "m"};
    for (int a = 0; a < 5; ++a) {
        // Compares the whole capacity, including entries the latest build did not use. Both sides
        // must therefore write the same scratch entries with the same intermediate values, not
        // just agree on the envelope.
        const long d = firstDifference(libArrays[a], refArrays[a]->data(), (size_t)capacity);
        if (d >= 0) {
            report(where + ": scratch " + names[a] + "[" + std::to_string(d) + "] library " +
                   hex(libArrays[a][d]) + ", reference " + hex((*refArrays[a])[(size_t)d]));
            return false;
        }
    }
    return true;
}

// Random knots (strictly increasing, possibly before 0 and after N - 1),
// random ranges, all three spline kinds, one persistent scratch per side.
TEST(referenceComparison, EnvelopesOnRandomKnots)
{
    g_reported = 0;
    const int capacity = 70;
    ScopedSplineWork lib(capacity);
    reference::Workspace refWs = reference::makeWorkspace(capacity, 0);
    reference::SplineScratch &ref = refWs.spline;
    Rng rng(424242);
    long builds = 0;
    for (int k = 0; k < 6000; ++k) {
        // Includes 0, 1, 2 and 3 knots, which are too few for the general cubic systems, and goes
        // up to the full capacity of the scratch.
        const int n = rng.range(0, capacity);
        const int typeSpline = 1 + k % 3;
        std::vector<int> x((size_t)n);
        std::vector<double> y((size_t)n);
        int pos = rng.range(-12, 6);
        const bool wide = rng.chance(0.2);
        for (int i = 0; i < n; ++i) {
            x[(size_t)i] = pos;
            // The step is at least 1, which keeps the positions strictly increasing; two knots at
            // one position would give an interval of width zero.
            pos += wide ? rng.range(1, 40) : rng.range(1, 4);
            y[(size_t)i] = rng.chance(0.03) ? specialValue(rng) : rng.symmetric() * 4.0;
        }
        const int span = n > 0 ? x[(size_t)n - 1] - x[0] : 10;
        // The length is drawn independently of the knots' place, so the samples may end well
        // before the last knot or run past it.
        int length = rng.range(1, span + 20);
        int first = 0;
        int last = length - 1;
        if (rng.chance(0.3)) {
            first = rng.range(-15, span + 5) + (n > 0 ? x[0] : 0);
            // With an offset of -3 to -1 the range ends before it begins, which tests that both
            // sides treat an empty range alike.
            last = first + rng.range(-3, span + 20);
        }
        // Room for every form: N entries from `first` (line, parabola) or
        // last - first + 1 (cubic), plus a margin that must stay untouched.
        const int entries = std::max(length, last - first + 1) + 8;
        std::vector<double> outLib((size_t)entries, sentinel());
        std::vector<double> outRef((size_t)entries, sentinel());
        const int range[2] = {first, last};
        buildEnvelope(lib.work, typeSpline, n, x.data(), y.data(), length, range, outLib.data());
        reference::buildEnvelope(ref, typeSpline, n, x.data(), y.data(), length, first, last, outRef.data());
        ++builds;
        char where[160];
        std::snprintf(where, sizeof where, "buildEnvelope build %d n=%d typeSpline=%d N=%d range {%d, %d}",
                      k, n, typeSpline, length, first, last);
        // The comparison covers all entries with the margin, so a write past the end on one side
        // only is found as a changed sentinel.
        const long d = firstDifference(outLib.data(), outRef.data(), (size_t)entries);
        if (d >= 0)
            report(std::string(where) + ": output[" + std::to_string(d) + "] library " +
                   hex(outLib[(size_t)d]) + ", reference " + hex(outRef[(size_t)d]));
        sameScratch(lib.work, ref, capacity, where);
    }
    EXPECT_EQ(builds, 6000);
}

TEST(referenceComparison, TridiagonalSolver)
{
    g_reported = 0;
    Rng rng(31337);
    for (int k = 0; k < 2000; ++k) {
        const int count = rng.range(1, 30);
        std::vector<double> sub((size_t)count), diag((size_t)count), super((size_t)count), rhs((size_t)count);
        for (int i = 0; i < count; ++i) {
            sub[(size_t)i] = rng.symmetric();
            super[(size_t)i] = rng.symmetric();
            // The diagonal is at least 2.5 while the two neighbours together do not exceed 2 in
            // size. Such a diagonally dominant matrix can be eliminated without exchanging rows or
            // dividing by a pivot near zero.
            diag[(size_t)i] = 2.5 + rng.unit() * 4.0;
            rhs[(size_t)i] = rng.symmetric() * 10.0;
        }
        // The solver takes super and rhs as writable arrays, so each side needs its own copies.
        // They are compared afterwards, which checks the intermediate values as well as the
        // solution.
        std::vector<double> libSuper = super, libRhs = rhs, refSuper = super, refRhs = rhs;
        std::vector<double> libX((size_t)count, sentinel()), refX((size_t)count, sentinel());
        solveTridiagonal(count, sub.data(), diag.data(), libSuper.data(), libRhs.data(), libX.data());
        reference::solveTridiagonal(count, sub.data(), diag.data(), refSuper.data(), refRhs.data(), refX.data());
        const std::string where = "solveTridiagonal case " + std::to_string(k) + " count " + std::to_string(count);
        long d = firstDifference(libX.data(), refX.data(), (size_t)count);
        if (d >= 0) report(where + ": solution[" + std::to_string(d) + "] " + hex(libX[(size_t)d]) + " vs " + hex(refX[(size_t)d]));
        d = firstDifference(libSuper.data(), refSuper.data(), (size_t)count);
        if (d >= 0) report(where + ": super[" + std::to_string(d) + "] " + hex(libSuper[(size_t)d]) + " vs " + hex(refSuper[(size_t)d]));
        d = firstDifference(libRhs.data(), refRhs.data(), (size_t)count);
        if (d >= 0) report(where + ": rhs[" + std::to_string(d) + "] " + hex(libRhs[(size_t)d]) + " vs " + hex(refRhs[(size_t)d]));
    }
    // Every mismatch above goes through report(), which stops printing after a while but keeps
    // counting.
    EXPECT_EQ(g_reported, 0);
}

} // namespace
