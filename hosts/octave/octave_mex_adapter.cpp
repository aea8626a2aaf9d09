// The MEX operations of the velsift entry that GNU Octave does not export
// under the entry's names: Octave's library has the unversioned
// mxCreateDoubleMatrix and mxGetNumberOfDimensions only, not the 32-bit-index
// compatibility forms mxCreateDoubleMatrix_700 and
// mxGetNumberOfDimensions_700. And the host's stop request, which the MEX
// interface lacks. This file is the only one that sees Octave's headers; the
// entry itself is the same source for every host.
#include <climits>

#include <mex.h>
#include <quit.h>

#include "gateway/host_interrupt.h"

extern "C" mxArray *mxCreateDoubleMatrix_700(int m, int n, int flag);
extern "C" int mxGetNumberOfDimensions_700(const mxArray *array);

extern "C" mxArray *mxCreateDoubleMatrix_700(int m, int n, int flag)
{
    // The int dimensions of the compatibility form are never negative from
    // our entry; a negative one would mean an empty dimension, not a huge one.
    const mwSize rows = m > 0 ? (mwSize)m : 0;
    const mwSize columns = n > 0 ? (mwSize)n : 0;
    return mxCreateDoubleMatrix(rows, columns, flag == mxCOMPLEX ? mxCOMPLEX : mxREAL);
}

extern "C" int mxGetNumberOfDimensions_700(const mxArray *array)
{
    // Octave's count is an mwSize; no array has more dimensions than an int holds.
    const mwSize dimensions = mxGetNumberOfDimensions(array);
    return dimensions > (mwSize)INT_MAX ? INT_MAX : (int)dimensions;
}

extern "C" int hostInterruptRequested(void)
{
    // Octave's signal handler counts a Ctrl-C here (above 0: pending). It is
    // only read: the entry raises its own error, which Octave then handles
    // like any other, and Octave clears the count itself.
    return octave_interrupt_state > 0 ? 1 : 0;
}
