// runSift against the plain loop of its definitions: the passes as
// tests/plain strings them (whole-signal steps, one mode after the other in
// one workspace), each rule and decomposition-level rule decided after each
// pass from whole arrays by the header's sums and counts. Every column, the
// residue and every report field must match to the bit, on signals longer
// than the kernel's blocks and into the late modes whose knots run out, in
// every build of the passes this processor runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/sift/sift_kernel.h"
#include "core/sift/stop_measures.h"
#include "tests/plain/plain_steps.h"
#include "tests/sift/sift_call.h"
#include "tests/support/signals.h"

using namespace velsift;

namespace {

const volatile double kHalf = 0.5;  // as the plain loop's, not folded

// The residue takes the last written column, so modes has columnsWritten - 1 entries. Columns past
// columnsWritten keep kUnwritten, which lets the test see a stray write.
struct PlainSift {
    std::vector<std::vector<double>> columns;
    std::vector<double> residue;
    std::vector<SiftModeReport> modes;
    int columnsWritten = 0;
    int reason = 0;
};

// The outer loop takes one IMF at a time out of signal, the inner loop sifts a copy of it in work.
// Needs numIMF of at least 1, since the residue is stored in a column even when no IMF is taken.
PlainSift plainSift(const std::vector<double> &x, const SiftSettings &s)
{
    const int n = (int)x.size();
    const size_t bytes = (size_t)n * sizeof(double);
    PlainSift out;
    out.residue = x;
    out.columns.assign((size_t)s.numIMF, std::vector<double>(x.size(), kUnwritten));
    EmdWorkspace *ws = nullptr;
    createWorkspace(&ws, n, s.toModifyBC != VELSIFT_BC_NONE);
    // Points into out.residue, so subtracting each finished mode leaves the result in place.
    double *signal = out.residue.data();
    double *work = ws->work;
    const int range[2] = {0, n - 1};
    // Most knots, maxima and minima together, at which a mode is not begun. With toModifyBC 2, one
    // maximum and two minima make 3 and end the decomposition; a fourth knot lets it go on.
    const int threshold = s.toModifyBC == 1 ? 5 : s.toModifyBC == 2 ? 3 : 2;
    const bool mayStopEarly = !(s.toModifyBC == 1 && s.autoIMF == 0);
    const bool ratioOn = s.maxEnergyRatio > 0.0;
    const double energy = sumOfSquares(signal, n);
    // The setting is a power of ten in tenths: 20.0 gives 10^2 = 100, so the loop ends once the
    // residue holds less than a hundredth of the signal's energy. Multiplying the residue's energy
    // by it, not dividing by that energy, keeps the test defined for a residue of zeros.
    const double ratio = ratioOn ? tenToThe(s.maxEnergyRatio / 10.0) : 0.0;
    // Indexed by stopRule, so the order must follow the values of the VELSIFT_STOP constants.
    const int met[4] = {VELSIFT_MODE_FIXED_COUNT, VELSIFT_MODE_TOLERANCE, VELSIFT_MODE_SNUMBER,
                        VELSIFT_MODE_THRESHOLD};
    // The input of the latest pass and what that pass took away. They outlive the pass loop
    // because the measures of a finished mode read them.
    std::vector<double> prev(x.size()), d(x.size());
    out.reason = VELSIFT_END_NUM_IMF;
    int imf = 0;
    for (; imf < s.numIMF - 1; ++imf) {
        // Tested before every IMF, the first included, so the signal itself can end up as the only
        // column. A negative limit turns the rule off.
        if (s.maxNumExtrema >= 0 && countExtrema(signal, n) <= s.maxNumExtrema) {
            out.reason = VELSIFT_END_MAX_EXTREMA;
            break;
        }
        if (ratioOn && energy > sumOfSquares(signal, n) * ratio) {
            out.reason = VELSIFT_END_ENERGY_RATIO;
            break;
        }
        std::memcpy(work, signal, bytes);
        // Counted before the first pass, so that pass can already add to the streak.
        int e0 = countExtrema(work, n), z0 = countZeroCrossings(work, n), streak = 0;
        // The reason stands unless a rule is met before the passes run out, and the -1 values
        // stand when measureModes is off.
        SiftModeReport mode{0, VELSIFT_MODE_MAX_PASSES, -1, -1, -1.0, -1.0};
        bool stopped = false;
        for (int pass = 1;; ++pass) {
            int maxCount = 0, minCount = 0;
            findExtrema(s.toModifyBC, n, work, &maxCount, &minCount, ws->maxima, ws->minima);
            // Only the first pass may end the decomposition. A mode once begun sifts on even if
            // its knots run out.
            if (pass == 1 && mayStopEarly && maxCount + minCount <= threshold) {
                stopped = true;
                break;
            }
            // An envelope with fewer than two knots is not drawn and keeps the array's contents.
            // Zeros give the very first pass a defined start; after that the last drawn envelope
            // must survive, across modes too, so nothing is cleared again.
            if (imf == 0 && pass == 1) {
                if (maxCount < 2) std::memset(ws->upper, 0, bytes);
                if (minCount < 2) std::memset(ws->lower, 0, bytes);
            }
            std::memcpy(prev.data(), work, bytes);
            buildEnvelope(ws->spline, s.typeSpline, maxCount, ws->maxima->positions,
                          ws->maxima->values, n, range, ws->upper);
            buildEnvelope(ws->spline, s.typeSpline, minCount, ws->minima->positions,
                          ws->minima->values, n, range, ws->lower);
            // The order of operations decides the bits: add the envelopes, halve, then subtract.
            for (int k = 0; k < n; ++k) work[k] = work[k] - (ws->lower[k] + ws->upper[k]) * kHalf;
            // Taken from the rounded result, not from the envelopes' mean, which can differ in the
            // last bits.
            for (int k = 0; k < n; ++k) d[(size_t)k] = prev[(size_t)k] - work[k];
            bool done = false;
            if (s.stopRule == VELSIFT_STOP_FIXED) {
                done = pass == s.numIteration;
            } else if (s.stopRule == VELSIFT_STOP_CAUCHY) {
                // For an input of zeros this is 0 / 0, a NaN that compares false, so the mode runs
                // on to maxPasses.
                done = sumOfSquares(d.data(), n) / sumOfSquares(prev.data(), n) < s.tolerance;
            } else if (s.stopRule == VELSIFT_STOP_SNUMBER) {
                const int e = countExtrema(work, n), z = countZeroCrossings(work, n);
                // A pass counts when extrema and crossings differ by at most one and both equal
                // the previous pass's. With sNumber 3, two such passes and then a changed count
                // start again from 0.
                streak = (e - z <= 1 && z - e <= 1 && e == e0 && z == z0) ? streak + 1 : 0;
                e0 = e;
                z0 = z;
                done = streak >= s.sNumber;
            } else {
                done = thresholdMet(ws->upper, ws->lower, n, s.theta1, s.theta2, s.alpha);
            }
            mode.passes = pass;
            if (done) {
                mode.reason = met[s.stopRule];
                break;
            }
            // Checked after the rule, so a rule met on the last allowed pass is reported as met,
            // not as the cap.
            if (pass == s.maxPasses) {
                break;
            }
        }
        // The flag carries the stop out of the pass loop. The signal has not been touched for this
        // mode, so it is still the right residue.
        if (stopped) {
            out.reason = VELSIFT_END_FEW_KNOTS;
            break;
        }
        for (int k = 0; k < n; ++k) signal[k] = signal[k] - work[k];
        std::memcpy(out.columns[(size_t)imf].data(), work, bytes);
        if (s.measureModes == 1) {
            mode.extrema = countExtrema(work, n);
            mode.crossings = countZeroCrossings(work, n);
            mode.meanEnvelopeEnergy = sumOfSquares(d.data(), n);
            mode.relativeTolerance = mode.meanEnvelopeEnergy / sumOfSquares(prev.data(), n);
        }
        out.modes.push_back(mode);
    }
    // imf is at most numIMF - 1 here, whether the loop broke off or ran out, so the residue always
    // has a column.
    out.columns[(size_t)imf] = out.residue;
    out.columnsWritten = imf + 1;
    freeWorkspace(ws);
    return out;
}

// Binding the kernel entry as a template argument gives a plain function of SiftFunction's type,
// which siftOf can call like runSift.
template <PassesEntry kEntry>
int siftWith(int32_t guard, const SiftSettings *s, int n, double *signal, double **columns,
             SiftReport *report, EmdWorkspace *ws)
{
    return runSiftWithKernel(kEntry, guard, s, n, signal, columns, report, ws);
}

// runSift as shipped and each build of the passes this processor runs.
std::vector<std::pair<const char *, SiftFunction>> builds()
{
    std::vector<std::pair<const char *, SiftFunction>> b = {
        {"runSift", runSift},
        {"scalar", siftWith<siftPassesScalar>},
        {"sse2", siftWith<siftPassesSse2>}};
    // The wider builds are listed only where the processor has their instructions, as running them
    // elsewhere would crash the test.
    if (siftHasAvx2()) b.push_back({"avx2", siftWith<siftPassesAvx2>});
    if (siftHasAvx512()) b.push_back({"avx512", siftWith<siftPassesAvx512>});
    return b;
}

TEST(SiftPlain, EveryRuleGivesThePlainLoopsModesToTheBit)
{
    // 9000 samples: three of the kernel's blocks, so every sum and count
    // is carried across block ends. Tones in noise on a slope, and noise
    // that turns into a ramp, whose late modes have few knots left.
    std::vector<double> tones = twoTones(9000, 7.3, 61.0);
    std::vector<double> ramp = whiteNoise(9000, 5);
    const std::vector<double> noise = whiteNoise(9000, 11);
    for (size_t k = 0; k < tones.size(); ++k) {
        tones[k] = tones[k] + 0.3 * noise[k] + 1e-4 * (double)k;
        // Replaces the noise instead of adding to it, so the rest rises steadily, from 4.146 to
        // 8.999, and has no extrema of its own.
        if (k >= 4146) ramp[k] = 1e-3 * (double)k;
    }
    // An energyRatio of 0.0 and a maxNumExtrema of -1 leave those rules off.
    struct Case {
        const char *name;
        int rule, bc, spline, autoIMF, measure, maxNumExtrema;
        double energyRatio;
    };
    // Without end knots the ramp's late modes sift envelopes of too few
    // knots, which reuse the last drawn, from the mode before too;
    // extrapolated ends without autoIMF never stop early and sift on into
    // residues of zeros.
    const Case cases[] = {
        {"cauchy", VELSIFT_STOP_CAUCHY, 2, 2, 0, 1, 1, 20.0},
        {"cauchy, no end knots", VELSIFT_STOP_CAUCHY, 0, 2, 0, 0, -1, 0.0},
        {"cauchy, extrapolated", VELSIFT_STOP_CAUCHY, 1, 3, 0, 1, -1, 0.0},
        {"S-number", VELSIFT_STOP_SNUMBER, 0, 3, 1, 1, -1, 0.0},
        {"S-number, extrapolated", VELSIFT_STOP_SNUMBER, 1, 2, 0, 0, -1, 0.0},
        {"threshold", VELSIFT_STOP_THRESHOLD, 2, 1, 0, 1, 1, 0.0},
        {"threshold, no end knots", VELSIFT_STOP_THRESHOLD, 0, 3, 0, 0, -1, 0.0},
        {"threshold, pchip, extrapolated", VELSIFT_STOP_THRESHOLD, 1, 4, 0, 1, -1, 0.0},
        {"fixed, measured", VELSIFT_STOP_FIXED, 2, 2, 0, 1, -1, 0.0},
        {"fixed, pchip, extrapolated", VELSIFT_STOP_FIXED, 1, 4, 0, 1, -1, 0.0},
        {"fixed, energy ratio", VELSIFT_STOP_FIXED, 2, 2, 1, 0, -1, 30.0},
    };
    for (const Case &c : cases) {
        for (const std::vector<double> *signal : {&tones, &ramp}) {
            const std::vector<double> &x = *signal;
            SiftSettings s;
            initSiftSettings(&s);
            s.stopRule = c.rule;
            s.toModifyBC = c.bc;
            s.typeSpline = c.spline;
            s.autoIMF = c.autoIMF;
            s.measureModes = c.measure;
            s.maxNumExtrema = c.maxNumExtrema;
            s.maxEnergyRatio = c.energyRatio;
            s.numIMF = 18;
            // Shared by all cases: each rule reads its own field, and maxPasses caps the rules
            // that may never be met.
            s.numIteration = 6;
            s.maxPasses = 40;
            s.tolerance = 0.05;
            s.sNumber = 3;
            const PlainSift want = plainSift(x, s);
            // Guards against an empty comparison: at least four IMFs and a residue must come out.
            EXPECT_GE(want.columnsWritten, 5) << c.name;
            for (const auto &build : builds()) {
                const std::string what = std::string(c.name) + ", " + build.first;
                const SiftResult got = siftOf(x, s, nullptr, build.second);
                ASSERT_EQ(got.status, 1) << what;
                ASSERT_EQ(got.report.columnsWritten, want.columnsWritten) << what;
                EXPECT_EQ(got.report.reason, want.reason) << what;
                EXPECT_TRUE(sameBits(got.residue, want.residue)) << what;
                // Runs over all numIMF columns, so those past columnsWritten must still hold
                // kUnwritten.
                for (int k = 0; k < s.numIMF; ++k) {
                    EXPECT_TRUE(sameBits(got.columns[(size_t)k], want.columns[(size_t)k]))
                        << what << ", column " << k;
                }
                for (int k = 0; k < want.columnsWritten - 1; ++k) {
                    // siftOf fills the entries with -7, so the -1 of a measure not taken matches
                    // only if the entry wrote it.
                    const SiftModeReport &g = got.modes[(size_t)k], &w = want.modes[(size_t)k];
                    const std::string at = what + ", IMF " + std::to_string(k);
                    EXPECT_EQ(g.passes, w.passes) << at;
                    EXPECT_EQ(g.reason, w.reason) << at;
                    EXPECT_EQ(g.extrema, w.extrema) << at;
                    EXPECT_EQ(g.crossings, w.crossings) << at;
                    // Bits: a residue of zeros makes 0 / 0.
                    EXPECT_TRUE(sameBits({g.meanEnvelopeEnergy, g.relativeTolerance},
                                         {w.meanEnvelopeEnergy, w.relativeTolerance}))
                        << at;
                }
            }
        }
    }
}

}  // namespace
