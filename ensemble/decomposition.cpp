// The members' decompositions of decomposition.h.
#include "core/sift/stop_measures.h"
#include "ensemble/decomposition.h"

namespace velsift {

bool modeByMode(const Call &c)
{
    return !c.sifted || (c.sift.stopRule == VELSIFT_STOP_FIXED && c.sift.maxNumExtrema == -1 &&
                         c.sift.maxEnergyRatio == 0.0);
}

int decompose(const Call &c, int columns, int autoIMF, double *y, double **cols,
              EmdWorkspace *ws, SiftModeReport *modes, int *written)
{
    if (!c.sifted) {
        *written = 0;
        runEmd(VELSIFT_CALL_GUARD, c.bc, c.spline, columns, c.passes, autoIMF, c.n, y, written,
               cols, ws);
        return 1;
    }
    SiftSettings s = c.sift;
    s.numIMF = columns;
    s.autoIMF = autoIMF;
    SiftReport report = {0, 0, columns - 1, modes};
    const int status = runSift(VELSIFT_CALL_GUARD, &s, c.n, y, cols, &report, ws);
    *written = report.columnsWritten;
    return status == 1 ? 1 : -1;
}

namespace {

// The record of the first-pass check: one fixed pass, the extrema rule kept,
// the energy rule left to the caller (it compares with another signal).
SiftSettings checkSettings(const Call &c)
{
    SiftSettings s = c.sift;
    s.numIMF = 2;
    s.autoIMF = c.autoIMF;
    s.stopRule = VELSIFT_STOP_FIXED;
    s.numIteration = 1;
    s.maxEnergyRatio = 0.0;
    return s;
}

}  // namespace

int stopsBeforeFirstImf(const Call &c, double *y, double **cols, EmdWorkspace *ws)
{
    int written = 0;
    if (!c.sifted) {
        if (runEmd(VELSIFT_CALL_GUARD, c.bc, c.spline, 2, 1, c.autoIMF, c.n, y, &written, cols,
                   ws) != 1) {
            return -1;
        }
        return written < 2 ? 1 : 0;
    }
    const SiftSettings s = checkSettings(c);
    SiftModeReport mode;
    SiftReport report = {0, 0, 1, &mode};
    if (runSift(VELSIFT_CALL_GUARD, &s, c.n, y, cols, &report, ws) != 1) {
        return -1;
    }
    return report.columnsWritten < 2 ? 1 : 0;
}

long long firstCheckScratchBytes(const Call &c)
{
    if (!c.sifted) {
        return 0;
    }
    const SiftSettings check = checkSettings(c);
    return siftBytes(&check, c.n);
}

long long workerSiftBytes(const Call &c)
{
    if (!c.sifted) {
        return 0;
    }
    // The rule and the decomposition-level rules decide runSift's scratch,
    // not numIMF or autoIMF; the check's is never more than a member's.
    const long long member = siftBytes(&c.sift, c.n);
    const long long first = firstCheckScratchBytes(c);
    return (member > first ? member : first) +
           (long long)(c.columns - 1) * (long long)sizeof(SiftModeReport);
}

bool endsByEnergyRatio(const Call &c, double signalEnergy, const double *r)
{
    return c.ratio > 0.0 && signalEnergy > sumOfSquares(r, c.n) * c.ratio;
}

}  // namespace velsift
