/*
 * Turns a finished runSift report into the 1 x 1 struct the host hands back as the second output.
 * Reason codes become text and the per-mode records are turned from an array of structs into one
 * column vector per field. Each host call here may raise and leave at once, so the code holds only
 * plain pointers to host arrays and has nothing of its own to free.
 */
#include "gateway/sift_mex_report.h"

#include <stddef.h>

namespace {

// The order is a contract: createSiftMexReport sets values by position, 0 to 7, so moving a name
// here without its number there would mislabel data.
const char *const kFieldNames[] = {"NumIMF",     "StopReason",      "NumSifting",
                                   "SiftStopReason", "NumExtrema", "NumZerocrossing",
                                   "MeanEnvelopeEnergy", "RelativeTolerance"};
enum { kFieldTotal = (int)(sizeof kFieldNames / sizeof kFieldNames[0]) };

const char *endReason(int reason)
{
    switch (reason) {
    case VELSIFT_END_NUM_IMF: return "MaxNumIMF reached";
    case VELSIFT_END_FEW_KNOTS: return "too few extrema";
    case VELSIFT_END_MAX_EXTREMA: return "MaxNumExtrema reached";
    case VELSIFT_END_ENERGY_RATIO: return "MaxEnergyRatio reached";
    default: return "unknown";
    }
}

const char *modeReason(int reason)
{
    switch (reason) {
    case VELSIFT_MODE_FIXED_COUNT: return "SiftIterations done";
    case VELSIFT_MODE_TOLERANCE: return "SiftRelativeTolerance met";
    case VELSIFT_MODE_SNUMBER: return "SNumber met";
    case VELSIFT_MODE_THRESHOLD: return "threshold met";
    case VELSIFT_MODE_MAX_PASSES: return "SiftMaxIterations reached";
    default: return "unknown";
    }
}

// Which measure of a mode a column holds.
enum Measure { kPasses, kExtrema, kCrossings, kEnergy, kTolerance };

double measureOf(const SiftModeReport &mode, Measure measure)
{
    switch (measure) {
    case kPasses: return (double)mode.passes;
    case kExtrema: return (double)mode.extrema;
    case kCrossings: return (double)mode.crossings;
    case kEnergy: return mode.meanEnvelopeEnergy;
    case kTolerance: return mode.relativeTolerance;
    }
    return 0.0;
}

// With count 0 this gives a 0 x 1 matrix and touches neither its data nor report->modes, which may
// be NULL.
mxArray *column(const SiftReport *report, int count, Measure measure)
{
    mxArray *values = mxCreateDoubleMatrix_700(count, 1, mxREAL);
    double *data = count > 0 ? mxGetPr(values) : NULL;
    for (int k = 0; k < count; ++k) {
        data[k] = measureOf(report->modes[k], measure);
    }
    return values;
}

}  // namespace

mxArray *createSiftMexReport(const SiftReport *report, int measured)
{
    // The last column written is the residue, not a mode: 4 columns give NumIMF 3 and 3 rows per
    // field.
    const int count = report->columnsWritten - 1;
    mxArray *out = mxCreateStructMatrix_700(1, 1, kFieldTotal, (const char **)kFieldNames);
    mxArray *numIMF = mxCreateDoubleMatrix_700(1, 1, mxREAL);
    mxGetPr(numIMF)[0] = (double)count;
    mxSetFieldByNumber_700(out, 0, 0, numIMF);
    mxSetFieldByNumber_700(out, 0, 1, mxCreateString(endReason(report->reason)));
    mxSetFieldByNumber_700(out, 0, 2, column(report, count, kPasses));
    mxArray *reasons = mxCreateCellMatrix_700(count, 1);
    for (int k = 0; k < count; ++k) {
        mxSetCell_700(reasons, k, mxCreateString(modeReason(report->modes[k].reason)));
    }
    mxSetFieldByNumber_700(out, 0, 3, reasons);
    // Without measuring, the last four fields stay in the struct but are 0 x 1, so a reader finds
    // the same field names either way.
    const int shown = measured ? count : 0;
    mxSetFieldByNumber_700(out, 0, 4, column(report, shown, kExtrema));
    mxSetFieldByNumber_700(out, 0, 5, column(report, shown, kCrossings));
    mxSetFieldByNumber_700(out, 0, 6, column(report, shown, kEnergy));
    mxSetFieldByNumber_700(out, 0, 7, column(report, shown, kTolerance));
    return out;
}
