// Fuzz target of the decomposition core: runEmd with fuzzed options, counts,
// lengths and samples, without a workspace, with a fresh one and with one
// that served an earlier call.
//
// Input bytes: end condition, spline, numIMF, numIteration, flags, length,
// then the samples (see fuzz::Input::sample); a signal longer than the bytes
// left repeats what was read, so short inputs still reach long signals.
//
// Properties checked on every input:
//  - a refused call (status 0) is exactly one the header says is refused, and
//    it changes nothing: signal, columns and columnsWritten keep their bits;
//  - a call that ran wrote 1 .. numIMF columns, left every column after the
//    last one written untouched, and left the residue in the signal buffer;
//  - it stopped early only when that is allowed and the residue has too few
//    extrema;
//  - the written columns add up to the signal when everything is finite;
//  - a fresh workspace gives the same bits as none; a used one still gives a
//    decomposition with all of the above; one that cannot serve the call is
//    refused.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <velsift/velsift.h>
#include "tests/fuzz/fuzz_support.h"

namespace {

// Each input must run in milliseconds: samples x passes is capped.
const int kMaxLength = 1024;
const long kMaxSampleSteps = 120000;
const double kSentinel = -7.25e-77;
const int kUnwrittenCount = -777;

struct Call {
    int guard = VELSIFT_CALL_GUARD;
    int toModifyBC = 0;
    int typeSpline = 2;
    int numIMF = 1;
    int numIteration = 1;
    int autoIMF = 0;
    int claimedLength = 0;  // the N passed to runEmd
};

struct Outcome {
    int status = 0;
    int written = kUnwrittenCount;
    std::vector<double> signal;
    std::vector<std::vector<double>> columns;
};

bool refusedByContract(const Call &c)
{
    return c.guard != VELSIFT_CALL_GUARD || c.toModifyBC < 0 || c.toModifyBC > 2 ||
           c.typeSpline < 1 || c.typeSpline > 3 || c.numIMF < 1 || c.numIteration < 1 ||
           c.claimedLength < 1 || c.claimedLength > maxSignalLength(c.toModifyBC);
}

// One call on buffers of exactly the sizes runEmd may touch, so that the
// sanitizer sees any access beyond them. The columns start as sentinels.
Outcome run(const Call &c, const std::vector<double> &signal, EmdWorkspace *workspace)
{
    Outcome o;
    o.signal = signal;
    const int columnCount = c.numIMF > 0 ? c.numIMF : 0;
    o.columns.assign((size_t)columnCount, std::vector<double>(signal.size(), kSentinel));
    std::vector<double *> pointers;
    for (auto &column : o.columns) pointers.push_back(column.data());
    // Refused calls get a pointer to a one-element buffer, never null.
    double spare = kSentinel;
    double *signalData = o.signal.empty() ? &spare : o.signal.data();
    double *spareColumn = &spare;
    double **columnData = pointers.empty() ? &spareColumn : pointers.data();
    o.status = runEmd(c.guard, c.toModifyBC, c.typeSpline, c.numIMF, c.numIteration, c.autoIMF,
                      c.claimedLength, signalData, &o.written, columnData, workspace);
    FUZZ_CHECK(fuzz::sameBits(spare, kSentinel), "the spare buffer was written");
    return o;
}

void checkUnchanged(const Outcome &o, const std::vector<double> &signal)
{
    FUZZ_CHECK(o.written == kUnwrittenCount, "columnsWritten set to %d by a refused call",
               o.written);
    FUZZ_CHECK(fuzz::sameDoubles(o.signal.data(), signal.data(), signal.size()),
               "a refused call changed the signal");
    for (const auto &column : o.columns) {
        for (double v : column) {
            FUZZ_CHECK(fuzz::sameBits(v, kSentinel), "a refused call wrote a column");
        }
    }
}

void checkDecomposition(const Call &c, const Outcome &o, const std::vector<double> &signal)
{
    const size_t n = signal.size();
    FUZZ_CHECK(o.status == 1, "status %d for an accepted call", o.status);
    FUZZ_CHECK(o.written >= 1 && o.written <= c.numIMF, "%d columns written of %d", o.written,
               c.numIMF);
    for (int k = o.written; k < c.numIMF; ++k) {
        for (size_t i = 0; i < n; ++i) {
            FUZZ_CHECK(fuzz::sameBits(o.columns[(size_t)k][i], kSentinel),
                       "column %d after the last written (%d) was touched at %zu", k, o.written, i);
        }
    }
    const std::vector<double> &residue = o.columns[(size_t)o.written - 1];
    FUZZ_CHECK(fuzz::sameDoubles(residue.data(), o.signal.data(), n),
               "the signal buffer does not hold the residue");
    if (o.written < c.numIMF) {
        FUZZ_CHECK(c.toModifyBC != 1 || c.autoIMF != 0,
                   "early stop with toModifyBC 1 and a given count");
        const int extrema = fuzz::interiorExtrema(residue.data(), n);
        FUZZ_CHECK(extrema <= fuzz::mostExtremaForEarlyStop(c.toModifyBC),
                   "early stop after %d columns with %d extrema left (toModifyBC %d)", o.written,
                   extrema, c.toModifyBC);
    }
    std::vector<const double *> columns;
    bool finite = fuzz::allFinite(signal.data(), n);
    for (int k = 0; k < o.written; ++k) {
        columns.push_back(o.columns[(size_t)k].data());
        finite = finite && fuzz::allFinite(columns.back(), n);
    }
    if (finite) {
        const long miss = fuzz::firstSampleNotAddingUp(signal.data(), columns.data(), o.written, n);
        FUZZ_CHECK(miss < 0, "the %d columns do not add up to the signal at sample %ld",
                   o.written, miss);
    }
}

void checkSameBits(const Outcome &a, const Outcome &b)
{
    FUZZ_CHECK(a.status == b.status && a.written == b.written,
               "with a fresh workspace: status %d/%d, written %d/%d", a.status, b.status,
               a.written, b.written);
    FUZZ_CHECK(fuzz::sameDoubles(a.signal.data(), b.signal.data(), a.signal.size()),
               "a fresh workspace gives another residue");
    for (size_t k = 0; k < a.columns.size(); ++k) {
        FUZZ_CHECK(fuzz::sameDoubles(a.columns[k].data(), b.columns[k].data(), a.columns[k].size()),
                   "a fresh workspace gives other bits in column %zu", k);
    }
}

int endConditionOf(uint8_t b)
{
    switch (b % 8) {
    case 6: return 3;
    case 7: return (b & 0x80) ? INT_MIN : -1;
    default: return b % 3;
    }
}

int splineOf(uint8_t b)
{
    switch (b % 8) {
    case 0: return 0;
    case 4: return (b & 0x80) ? INT_MAX : 4;
    default: return 1 + b % 3;
    }
}

int imfCountOf(uint8_t b)
{
    if (b >= 250) return b == 255 ? INT_MIN : 400 + (b - 250) * 300;
    return (int)(b % 14) - 1;  // -1 .. 12
}

int iterationsOf(uint8_t b)
{
    if (b >= 240) {
        const int special[] = {0, -1, INT_MIN, 40, 100, 250, 1000, 5000};
        return special[b % 8];
    }
    return 1 + b % 12;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    Call c;
    c.toModifyBC = endConditionOf(in.byte());
    c.typeSpline = splineOf(in.byte());
    c.numIMF = imfCountOf(in.byte());
    c.numIteration = iterationsOf(in.byte());
    const uint8_t flags = in.byte();
    c.autoIMF = flags & 1;
    if ((flags & 0xF0) == 0xA0) c.guard = VELSIFT_CALL_GUARD ^ (1 << (flags & 7));
    const int length = in.u16() % (kMaxLength + 1);

    std::vector<double> signal;
    size_t period = 0;  // samples read from the bytes
    for (int i = 0; i < length; ++i) {
        if (in.remaining() > 0 || period == 0) {
            signal.push_back(in.sample());
            period = signal.size();
        } else {
            signal.push_back(signal[(size_t)i % period]);
        }
    }
    c.claimedLength = length;
    // A claimed length beyond the end condition's limit, with a short buffer:
    // it must be refused before anything is read.
    if ((flags & 0x0E) == 0x0E && c.toModifyBC >= 1 && c.toModifyBC <= 2) {
        const long long beyond = (long long)maxSignalLength(c.toModifyBC) + 1 + (flags >> 4);
        c.claimedLength = (int)(beyond < INT_MAX ? beyond : INT_MAX);
    }

    // Bound the work: passes are linear in N, and numIMF - 1 IMFs each run
    // numIteration passes unless the decomposition stops early.
    const long passes =
        (long)(c.numIMF > 1 ? c.numIMF - 1 : 1) * (c.numIteration > 1 ? c.numIteration : 1);
    if (!refusedByContract(c) && passes * (long)(length + 1) > kMaxSampleSteps) return 0;

    const Outcome plain = run(c, signal, nullptr);
    if (std::getenv("VELSIFT_FUZZ_VERBOSE") != nullptr) {
        std::fprintf(stderr,
                     "core: bc %d spline %d imfs %d passes %d N %d: status %d, %d written\n",
                     c.toModifyBC, c.typeSpline, c.numIMF, c.numIteration, c.claimedLength,
                     plain.status, plain.written);
    }
    if (refusedByContract(c)) {
        FUZZ_CHECK(plain.status == 0, "status %d for a call the header refuses", plain.status);
        checkUnchanged(plain, signal);
        return 0;
    }
    checkDecomposition(c, plain, signal);

    EmdWorkspace *workspace = nullptr;
    const int created =
        createWorkspace(&workspace, length, c.toModifyBC != 0 ? 1 + (flags >> 7) : 0);
    FUZZ_CHECK(created == 1 && workspace != nullptr, "createWorkspace(%d) gave %d", length,
               created);
    const Outcome withFresh = run(c, signal, workspace);
    checkSameBits(plain, withFresh);

    // The same workspace once more, on the signal reversed: whatever an
    // earlier call left in it, the result is a decomposition.
    std::vector<double> reversed(signal.rbegin(), signal.rend());
    const Outcome withUsed = run(c, reversed, workspace);
    checkDecomposition(c, withUsed, reversed);
    freeWorkspace(workspace);

    // A workspace that cannot serve the call is refused untouched: without
    // end knots for toModifyBC 1 and 2, made for another length for 0.
    EmdWorkspace *misfit = nullptr;
    FUZZ_CHECK(createWorkspace(&misfit, c.toModifyBC != 0 ? length : length + 1, 0) == 1,
               "createWorkspace(%d) failed", length);
    const Outcome withMisfit = run(c, signal, misfit);
    FUZZ_CHECK(withMisfit.status == 0, "status %d with a workspace that cannot serve the call",
               withMisfit.status);
    checkUnchanged(withMisfit, signal);
    freeWorkspace(misfit);
    return 0;
}
