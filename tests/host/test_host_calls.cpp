// The test host's mex... operations and its call wrapper.
//
// mexErrMsgTxt and mexErrMsgIdAndTxt leave the entry with longjmp back to
// the wrapper, which is what a C host does; the entry must therefore keep no object with a
// destructor alive when it raises, and so must this file's frames between
// setjmp and the entry.
#include <math.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gateway/host_interrupt.h"
#include "tests/host/test_host_internal.h"

namespace {

const size_t kPrintCapacity = 1 << 16;
const size_t kErrorCapacity = 1024;

jmp_buf gJump;
int gInCall = 0;
char gError[kErrorCapacity];
char gIdentifier[kErrorCapacity];

char gPrinted[kPrintCapacity];
size_t gPrintedLength = 0;
size_t gPrintCalls = 0;

long gPollsBeforeInterrupt = 0;  // 0: no stop request armed
long gInterruptPolls = 0;

int gHostCallsUntilFailure = 0;  // 0: no failing host call armed
size_t gHostCalls = 0;

// The DFT of x (re, im; im NULL for a real x) of n samples by its
// definition, the sign of the exponent `sign`, scaled by `scale`; the angle's
// index product is reduced modulo n first, so that it stays exact.
void plainDft(size_t n, const double *re, const double *im, int sign, double scale,
              double *outRe, double *outIm)
{
    const double twoPi = 6.283185307179586476925286766559;
    for (size_t k = 0; k < n; ++k) {
        double sumRe = 0.0;
        double sumIm = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const double angle = sign * twoPi * (double)((j * k) % n) / (double)n;
            const double c = cos(angle);
            const double s = sin(angle);
            const double xi = im != NULL ? im[j] : 0.0;
            sumRe += re[j] * c - xi * s;
            sumIm += re[j] * s + xi * c;
        }
        outRe[k] = sumRe * scale;
        outIm[k] = sumIm * scale;
    }
}

// The error a host call returns: a struct with a message and an identifier,
// like the one Octave makes.
mxArray *hostCallError(const char *message)
{
    const char *names[2] = {"message", "identifier"};
    mxArray *error = testHostCreateStruct(2, names);
    if (error != NULL) {
        testHostSetField(error, "message", testHostCreateString(message));
        testHostSetField(error, "identifier", testHostCreateString("testhost:hostCall"));
    }
    return error;
}

void copyText(char *target, size_t cap, const char *text)
{
    if (target == NULL || cap == 0) return;
    size_t length = strlen(text);
    if (length > cap - 1) length = cap - 1;
    memcpy(target, text, length);
    target[length] = '\0';
}

}  // namespace

extern "C" {

int testHostInCall(void)
{
    return gInCall;
}

void testHostResetCalls(void)
{
    testHostClearPrinted();
    gError[0] = '\0';
    gIdentifier[0] = '\0';
}

void testHostReset(void)
{
    testHostResetArrays();
    testHostResetCalls();
    testHostRequestInterrupt(0);
    gHostCallsUntilFailure = 0;
    gHostCalls = 0;
}

void testHostRequestInterrupt(long polls)
{
    gPollsBeforeInterrupt = polls > 0 ? polls : 0;
    gInterruptPolls = 0;
}

long testHostInterruptPolls(void)
{
    return gInterruptPolls;
}

int hostInterruptRequested(void)
{
    if (!gInCall) testHostCountMisuse();  // only an entry in a call may ask
    ++gInterruptPolls;
    return gPollsBeforeInterrupt > 0 && gInterruptPolls >= gPollsBeforeInterrupt;
}

const char *testHostPrinted(void)
{
    return gPrinted;
}

size_t testHostPrintCalls(void)
{
    return gPrintCalls;
}

void testHostClearPrinted(void)
{
    gPrinted[0] = '\0';
    gPrintedLength = 0;
    gPrintCalls = 0;
}

int mexPrintf(const char *format, ...)
{
    ++gPrintCalls;
    if (format == NULL) {
        testHostCountMisuse();
        return 0;
    }
    size_t room = kPrintCapacity - gPrintedLength;
    va_list arguments;
    va_start(arguments, format);
    int written = vsnprintf(gPrinted + gPrintedLength, room, format, arguments);
    va_end(arguments);
    if (written < 0) return written;
    size_t stored = (size_t)written < room ? (size_t)written : room - 1;
    gPrintedLength += stored;
    return written;
}

void testHostFailHostCall(int nth)
{
    gHostCallsUntilFailure = nth > 0 ? nth : 0;
}

size_t testHostHostCalls(void)
{
    return gHostCalls;
}

mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                               const char *name)
{
    ++gHostCalls;
    if (!gInCall || plhs == NULL || prhs == NULL || name == NULL || nlhs < 0 || nrhs < 0) {
        testHostCountMisuse();
        return hostCallError("testhost: invalid host call");
    }
    if (gHostCallsUntilFailure > 0 && --gHostCallsUntilFailure == 0) {
        return hostCallError("testhost: the host call failed");
    }
    const int forward = strcmp(name, "fft") == 0;
    if ((!forward && strcmp(name, "ifft") != 0) || nlhs != 1 || nrhs != 1) {
        return hostCallError("testhost: only y = fft(x) and y = ifft(x) are known");
    }
    const mxArray *x = prhs[0];
    if (!testHostCheckArray(x) || testHostClassOf(x) != kTestHostDouble || mxIsSparse(x) ||
        mxGetNumberOfDimensions_700(x) != 2 || (mxGetM(x) != 1 && mxGetN(x) != 1)) {
        return hostCallError("testhost: fft and ifft take a double vector");
    }
    const size_t n = mxGetNumberOfElements(x);
    mxArray *y = testHostCreateArray(kTestHostDouble, mxGetM(x), mxGetN(x), 1, 0);
    // (The arrays half's kTestHostOutOfMemory is data, which the Wine
    // host's stand-in DLLs do not share.)
    if (y == NULL) return hostCallError("testhost: out of memory in a host call");
    if (n > 0) {
        plainDft(n, mxGetPr(x), mxGetPi(x), forward ? -1 : 1, forward ? 1.0 : 1.0 / (double)n,
                 mxGetPr(y), mxGetPi(y));
    }
    // Like Octave, a result whose imaginary part is all zero comes back real.
    int imaginary = 0;
    for (size_t k = 0; k < n; ++k) {
        if (mxGetPi(y)[k] != 0.0) imaginary = 1;
    }
    if (!imaginary) {
        mxArray *real = testHostCreateDoubles(mxGetM(x), mxGetN(x), n > 0 ? mxGetPr(y) : NULL);
        mxDestroyArray(y);
        if (real == NULL) return hostCallError("testhost: out of memory in a host call");
        y = real;
    }
    plhs[0] = y;
    return NULL;
}

const char *testHostErrorIdentifier(void)
{
    return gIdentifier;
}

// Both raising calls end here: the message is in gError, the identifier in gIdentifier.
VELSIFT_MEX_NORETURN static void raiseError(void)
{
    if (!gInCall) {
        // Nothing to go back to: a host would end up in its top level; a test cannot.
        fprintf(stderr, "testhost: an error raised outside a call: %s\n", gError);
        abort();
    }
    longjmp(gJump, 1);
}

void mexErrMsgTxt(const char *message)
{
    copyText(gError, sizeof gError, message != NULL ? message : "");
    gIdentifier[0] = '\0';
    if (message == NULL) testHostCountMisuse();
    raiseError();
}

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
{
    if (identifier == NULL || format == NULL) {
        testHostCountMisuse();
        copyText(gError, sizeof gError, "");
        copyText(gIdentifier, sizeof gIdentifier, "");
        raiseError();
    }
    va_list arguments;
    va_start(arguments, format);
    const int written = vsnprintf(gError, sizeof gError, format, arguments);
    va_end(arguments);
    if (written < 0) gError[0] = '\0';
    copyText(gIdentifier, sizeof gIdentifier, identifier);
    raiseError();
}

int testHostCallEntry(TestHostEntry entry, int nlhs, mxArray *plhs[], int nrhs,
                      const mxArray *prhs[], char *errorMessage, size_t cap)
{
    if (gInCall || entry == NULL || plhs == NULL || nlhs < 0 || nrhs < 0) {
        testHostCountMisuse();
        copyText(errorMessage, cap, "testhost: invalid call");
        return 1;
    }
    const int slots = nlhs > 0 ? nlhs : 1;
    for (int i = 0; i < slots; ++i) plhs[i] = NULL;
    gError[0] = '\0';
    gIdentifier[0] = '\0';
    copyText(errorMessage, cap, "");

    gInCall = 1;
    if (setjmp(gJump) == 0) {
        entry(nlhs, plhs, nrhs, prhs);
        gInCall = 0;
        testHostSettleCallArrays(plhs, slots);
        return 0;
    }
    gInCall = 0;
    testHostSettleCallArrays(NULL, 0);
    for (int i = 0; i < slots; ++i) plhs[i] = NULL;
    copyText(errorMessage, cap, gError);
    return 1;
}

}  // extern "C"
