/*
 * The body of the ensemble MEX entries, shared by velsift_eemd and
 * velsift_ceemdan, whose mexFunction only names the method:
 *
 *   imf = velsift_eemd(signal, toModifyBC, typeSpline, numIMF, numIteration,
 *                      noiseStrength, ensemble [, seed [, numThreads [, pairs
 *                      [, settings]]]])
 *
 * The first five arguments are velsift's, checked as velsift checks them;
 * the next five are checked by planEnsembleCall. settings, [] or a struct of
 * velsift_sift's fields (sift_mex_settings.h), is the members' runSift
 * record: its missing fields keep the positional end condition, spline,
 * numIMF, numIteration and autoIMF, the fixed rule and no
 * decomposition-level rule; MaxNumIMF and AutoIMF are refused, numIMF
 * deciding the columns. Every refusal carries the identifier
 * velsift:eemd:NAME or velsift:ceemdan:NAME, a field's with velsift_sift's
 * NAME (badStopRule, unknownField, ...). Only the calling
 * thread talks to the host: the ensemble's worker threads never call the
 * MEX interface.
 */
#ifndef VELSIFT_ENSEMBLE_MEX_H
#define VELSIFT_ENSEMBLE_MEX_H

#include "gateway/mex_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum EnsembleMethod { kEnsembleMethodEemd = 0, kEnsembleMethodCeemdan = 1 } EnsembleMethod;

/* The entry of `method`, with mexFunction's arguments; raises the host's error on a refusal. */
void ensembleMexFunction(EnsembleMethod method, int nlhs, mxArray *plhs[], int nrhs,
                         const mxArray *prhs[]);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_ENSEMBLE_MEX_H */
