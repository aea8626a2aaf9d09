// Calling a MEX entry the way a 32-bit host built with another compiler may:
// with the stack aligned to 4 bytes only. 32-bit x86 Windows only.
#ifndef VELSIFT_MISALIGNED_CALL_H
#define VELSIFT_MISALIGNED_CALL_H

#include "tests/host/test_host.h"

extern "C" {

// The entry velsiftMisalignedEntry calls, and how many bytes (0, 4, 8 or 12)
// it moves the stack below a 16-byte boundary before pushing the arguments.
extern TestHostEntry gVelsiftMisalignTarget;
extern unsigned gVelsiftMisalignShift;
// Set by each call: the address of the argument block the target received,
// modulo 16. GCC's own calls give 0; a shift of s gives (16 - s) % 16.
extern unsigned gVelsiftObservedAlignment;

// A TestHostEntry that forwards its arguments to gVelsiftMisalignTarget from a
// deliberately misaligned stack.
void velsiftMisalignedEntry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

}  // extern "C"

// Whether this build has the trampoline (32-bit x86 only).
bool misalignedCallsAvailable();

#endif
