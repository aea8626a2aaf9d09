// The misaligning trampoline. GCC keeps the stack 16-byte aligned at its own
// calls, so the trampoline is written in assembly: it aligns the stack itself,
// then moves it down by the shift, pushes the four cdecl arguments and calls
// the target. What the target sees is recorded before the call, so a test can
// tell that the misalignment really happened.
#include "tests/wine/host/misaligned_call.h"

extern "C" {
TestHostEntry gVelsiftMisalignTarget = nullptr;
unsigned gVelsiftMisalignShift = 0;
unsigned gVelsiftObservedAlignment = 0;
}

#if defined(__i386__) && defined(_WIN32)

// C names carry a leading underscore on 32-bit Windows.
__asm__(
    ".text\n"
    ".globl _velsiftMisalignedEntry\n"
    ".def _velsiftMisalignedEntry; .scl 2; .type 32; .endef\n"
    "_velsiftMisalignedEntry:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    andl  $-16, %esp\n"
    "    subl  _gVelsiftMisalignShift, %esp\n"
    "    pushl 20(%ebp)\n"  // prhs
    "    pushl 16(%ebp)\n"  // nrhs
    "    pushl 12(%ebp)\n"  // plhs
    "    pushl 8(%ebp)\n"   // nlhs
    "    movl  %esp, %eax\n"
    "    andl  $15, %eax\n"
    "    movl  %eax, _gVelsiftObservedAlignment\n"
    "    call  *_gVelsiftMisalignTarget\n"
    "    movl  %ebp, %esp\n"
    "    popl  %ebp\n"
    "    ret\n");

bool misalignedCallsAvailable()
{
    return true;
}

#else

// Elsewhere the ABI keeps the stack aligned for every caller: the plain call.
extern "C" void velsiftMisalignedEntry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    gVelsiftObservedAlignment = 0;
    gVelsiftMisalignTarget(nlhs, plhs, nrhs, prhs);
}

bool misalignedCallsAvailable()
{
    return false;
}

#endif
