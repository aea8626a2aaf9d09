// The MEX entry of velsift_ceemdan: improved CEEMDAN (see ensemble_mex.h).
#include "gateway/ensemble_mex.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ensembleMexFunction(kEnsembleMethodCeemdan, nlhs, plhs, nrhs, prhs);
}
