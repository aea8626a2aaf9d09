/*
 * The report struct of velsift_sift, made from runSift's report:
 *
 *   NumIMF              K, the IMFs written (the residue follows them)
 *   StopReason          why the decomposition ended: 'MaxNumIMF reached',
 *                       'too few extrema', 'MaxNumExtrema reached' or
 *                       'MaxEnergyRatio reached'
 *   NumSifting          K x 1, the passes of each IMF
 *   SiftStopReason      K x 1 cell, why each IMF's sifting stopped:
 *                       'SiftIterations done', 'SiftRelativeTolerance met',
 *                       'SNumber met', 'threshold met' or
 *                       'SiftMaxIterations reached'
 *   NumExtrema          K x 1, each IMF's extrema           } the engine's
 *   NumZerocrossing     K x 1, its zero crossings            } measures of
 *   MeanEnvelopeEnergy  K x 1, what its last pass took away  } the IMF
 *   RelativeTolerance   K x 1, that energy over the pass's start  (velsift_sift.h);
 *                       the four are 0 x 1 when MeasureModes is false.
 */
#ifndef VELSIFT_SIFT_MEX_REPORT_H
#define VELSIFT_SIFT_MEX_REPORT_H

#include <velsift/velsift_sift.h>
#include "gateway/mex_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The report struct of a call that ran. Every array is the host's, so an
 * error the host raises while it makes one leaves nothing of ours behind.
 */
mxArray *createSiftMexReport(const SiftReport *report, int measured);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_SIFT_MEX_REPORT_H */
