// The MEX operations of the velsift entries that GNU Octave does not export
// under the entries' names: Octave's library has the unversioned calls with
// its mwSize and mwIndex only (mxCreateDoubleMatrix, mxGetNumberOfDimensions,
// the struct, cell and text calls), not the 32-bit-index compatibility forms
// with _700. And the host's stop request, which the MEX
// interface lacks. This file is the only one that sees Octave's headers; the
// entry itself is the same source for every host.
#include <climits>

#include <mex.h>
#include <quit.h>

#include "gateway/host_interrupt.h"

extern "C" mxArray *mxCreateDoubleMatrix_700(int m, int n, int flag);
extern "C" int mxGetNumberOfDimensions_700(const mxArray *array);
extern "C" mxArray *mxGetFieldByNumber_700(const mxArray *array, int index, int number);
extern "C" mxArray *mxCreateStructMatrix_700(int m, int n, int fieldCount, const char **fieldNames);
extern "C" void mxSetFieldByNumber_700(mxArray *array, int index, int number, mxArray *value);
extern "C" mxArray *mxCreateCellMatrix_700(int m, int n);
extern "C" void mxSetCell_700(mxArray *array, int index, mxArray *value);
extern "C" int mxGetString_700(const mxArray *array, char *buffer, int length);

namespace {

// The compatibility form's int sizes and indices are never negative from
// our entries; a negative one would mean an empty dimension, not a huge one.
mwSize extent(int value)
{
    return value > 0 ? (mwSize)value : 0;
}

}  // namespace

extern "C" mxArray *mxCreateDoubleMatrix_700(int m, int n, int flag)
{
    return mxCreateDoubleMatrix(extent(m), extent(n), flag == mxCOMPLEX ? mxCOMPLEX : mxREAL);
}

extern "C" int mxGetNumberOfDimensions_700(const mxArray *array)
{
    // Octave's count is an mwSize; no array has more dimensions than an int holds.
    const mwSize dimensions = mxGetNumberOfDimensions(array);
    return dimensions > (mwSize)INT_MAX ? INT_MAX : (int)dimensions;
}

extern "C" mxArray *mxGetFieldByNumber_700(const mxArray *array, int index, int number)
{
    return mxGetFieldByNumber(array, extent(index), number);
}

extern "C" mxArray *mxCreateStructMatrix_700(int m, int n, int fieldCount, const char **fieldNames)
{
    return mxCreateStructMatrix(extent(m), extent(n), fieldCount, fieldNames);
}

extern "C" void mxSetFieldByNumber_700(mxArray *array, int index, int number, mxArray *value)
{
    mxSetFieldByNumber(array, extent(index), number, value);
}

extern "C" mxArray *mxCreateCellMatrix_700(int m, int n)
{
    return mxCreateCellMatrix(extent(m), extent(n));
}

extern "C" void mxSetCell_700(mxArray *array, int index, mxArray *value)
{
    mxSetCell(array, extent(index), value);
}

extern "C" int mxGetString_700(const mxArray *array, char *buffer, int length)
{
    return mxGetString(array, buffer, extent(length));
}

extern "C" int hostInterruptRequested(void)
{
    // Octave's signal handler counts a Ctrl-C here (above 0: pending). It is
    // only read: the entry raises its own error, which Octave then handles
    // like any other, and Octave clears the count itself.
    return octave_interrupt_state > 0 ? 1 : 0;
}
