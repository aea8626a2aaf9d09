// MATLAB's stop request for the ensemble entries. MATLAB documents no way
// for a MEX file to see a pending Ctrl-C: the calls that read it live in an
// undocumented library (libut) outside the MEX API, with no promise that
// they stay. So the MATLAB modules never ask, and Ctrl-C takes effect when
// the call returns, as their help says.
#include "gateway/host_interrupt.h"

extern "C" int hostInterruptRequested(void)
{
    return 0;
}
