// The MEX entry of velsift_eemd: ensemble EMD (see ensemble_mex.h).
#include "gateway/ensemble_mex.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ensembleMexFunction(kEnsembleMethodEemd, nlhs, plhs, nrhs, prhs);
}
