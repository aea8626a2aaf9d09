// The one MEX operation of the velsift entry that GNU Octave does not export
// under the entry's name: Octave's library has the unversioned
// mxCreateDoubleMatrix only, not the 32-bit-index compatibility form
// mxCreateDoubleMatrix_700. This file is the only one that sees Octave's
// headers; the entry itself is the same source for every host.
#include "mex.h"

extern "C" mxArray *mxCreateDoubleMatrix_700(int m, int n, int flag);

extern "C" mxArray *mxCreateDoubleMatrix_700(int m, int n, int flag)
{
    // The int dimensions of the compatibility form are never negative from
    // our entry; a negative one would mean an empty dimension, not a huge one.
    const mwSize rows = m > 0 ? (mwSize)m : 0;
    const mwSize columns = n > 0 ? (mwSize)n : 0;
    return mxCreateDoubleMatrix(rows, columns, flag == mxCOMPLEX ? mxCOMPLEX : mxREAL);
}
