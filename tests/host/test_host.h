/*
 * An in-process host of MEX modules for tests: it implements the MEX
 * operations of mex_api.h on plain arrays, records what mexPrintf prints, and
 * turns mexErrMsgTxt and mexErrMsgIdAndTxt into a failure the test can look
 * at (the call wrapper sets a jump point; they jump back to it).
 *
 * Like a real host it owns every array it creates during a call: on an error
 * those arrays are destroyed; on success the ones placed in the output slots
 * go to the caller (destroy them with testHostDestroyArray) and any other is
 * destroyed.
 *
 * Plain C-compatible code without platform calls, so that the same files can
 * also be built into stand-in host libraries on other platforms. Not thread
 * safe, like the MEX interface itself: one call at a time.
 */
#ifndef VELSIFT_TEST_HOST_H
#define VELSIFT_TEST_HOST_H

#include <stddef.h>

#include "gateway/mex_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The classes an array of the test host can have. */
typedef enum TestHostClass {
    kTestHostDouble = 0,
    kTestHostSingle,
    kTestHostInt8,
    kTestHostLogical,
    kTestHostChar,
    kTestHostCell,
    kTestHostStruct
} TestHostClass;

/* Arrays for the test to hand in. NULL when memory ran out; these never raise. */
/* A zero-filled rows x cols array; a complex one has an imaginary part of the same size. */
mxArray *testHostCreateArray(TestHostClass classId, size_t rows, size_t cols, int isComplex,
                             int isSparse);
/* A real double rows x cols array holding `values` (column-major), or zeros when NULL. */
mxArray *testHostCreateDoubles(size_t rows, size_t cols, const double *values);
mxArray *testHostCreateScalar(double value);
/*
 * A real double array of `count` dimensions (at most 8) holding `values`
 * (column-major), or zeros when NULL. Trailing dimensions of 1 beyond the
 * second are dropped, as MATLAB does; mxGetN gives the product of all
 * dimensions after the first.
 */
mxArray *testHostCreateNdDoubles(int count, const size_t *dimensions, const double *values);
/*
 * A real double array that claims rows x cols elements but has no buffer: for
 * refusals decided by the shape alone (a signal too long to allocate). Its
 * mxGetPr gives NULL and counts as a misuse.
 */
mxArray *testHostCreateUnbackedDoubles(size_t rows, size_t cols);
/*
 * A 1 x 1 struct with these fields, all unset, and a char array of `text`;
 * testHostSetField sets (adding it when missing) field `name` of a 1 x 1
 * struct to `value`, which the struct then owns (its old value is
 * destroyed). Return NULL or 0 when memory ran out.
 */
mxArray *testHostCreateStruct(int fieldCount, const char *const *fieldNames);
mxArray *testHostCreateString(const char *text);
int testHostSetField(mxArray *structArray, const char *name, mxArray *value);
/* Destroys an array of the test host with everything it holds; NULL is ignored. */
void testHostDestroyArray(mxArray *array);

/* What an array holds, read without the MEX operations' checks. */
TestHostClass testHostClassOf(const mxArray *array);
size_t testHostRows(const mxArray *array);
size_t testHostColumns(const mxArray *array);  /* the second dimension */
/* The real part's buffer (every element of the class), NULL when empty. */
void *testHostData(const mxArray *array);

/* Field `name` of element 0 of a struct (NULL when missing or unset), and cell `index` of a cell array. */
const mxArray *testHostField(const mxArray *structArray, const char *name);
const mxArray *testHostCell(const mxArray *cellArray, size_t index);
/* The fields of a struct, and the name of field `number`. */
int testHostFieldCount(const mxArray *structArray);
const char *testHostFieldName(const mxArray *structArray, int number);
/* A char array's text (characters above 127 as '?'), cut to cap - 1 characters. */
void testHostText(const mxArray *charArray, char *text, size_t cap);

/* Live arrays of the test host, and how many it has created since the start. */
size_t testHostLiveArrays(void);
size_t testHostArraysCreated(void);

/*
 * Misuses seen: MEX operations called with NULL or a pointer that is no array
 * of this host, mxGetPr on an array that is not double, or a nested call.
 */
size_t testHostMisuses(void);

/*
 * Makes the nth creation of an array by the mxCreate... calls from now on
 * (1 = the next one) raise the host's out-of-memory error, once; 0 disarms.
 */
void testHostFailCreation(int nth);
/* The largest matrix, in bytes, that mxCreateDoubleMatrix_700 makes; larger ones raise. */
void testHostSetMemoryLimit(size_t bytes);
/* The message the host raises when it cannot create a matrix. */
extern const char *const kTestHostOutOfMemory;

/* Everything mexPrintf printed since the last clear (truncated to a fixed capacity). */
const char *testHostPrinted(void);
/* How many times mexPrintf was called since the last clear. */
size_t testHostPrintCalls(void);
void testHostClearPrinted(void);

/* The identifier of the last error raised; "" when it had none (mexErrMsgTxt). */
const char *testHostErrorIdentifier(void);

/*
 * The host's stop request (hostInterruptRequested): it answers 0 until it
 * has been asked `polls` times, then 1 on every later question, as a user's
 * Ctrl-C stays pending; 0 disarms. testHostInterruptPolls counts the
 * questions since the last arming or reset.
 */
void testHostRequestInterrupt(long polls);
long testHostInterruptPolls(void);
/*
 * The host's functions (mexCallMATLABWithTrap): y = fft(x) and y = ifft(x)
 * of a double vector by the DFT's definition, for tests only (O(n^2)); a
 * result with no imaginary part comes back real, as in Octave. Any other
 * call fails. testHostFailHostCall makes the nth host call from now on (1 =
 * the next) fail, once; 0 disarms. testHostHostCalls counts them since the
 * last reset.
 */
void testHostFailHostCall(int nth);
size_t testHostHostCalls(void);
/* Back to the initial settings: no failure, failing host call or stop request armed, default memory limit, output cleared. */
void testHostReset(void);

typedef void (*TestHostEntry)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/*
 * Calls `entry` as a host would. plhs must have room for max(nlhs, 1) slots;
 * they are set to NULL first. Returns 0 when the entry returned normally, 1
 * when it raised an error: then the message is copied into errorMessage
 * (truncated to cap - 1 characters; pass NULL/0 to ignore it), every array
 * created during the call is destroyed and the output slots are NULL again.
 */
int testHostCallEntry(TestHostEntry entry, int nlhs, mxArray *plhs[], int nrhs,
                      const mxArray *prhs[], char *errorMessage, size_t cap);

/* testHostCallEntry on the mexFunction linked into the program. */
static inline int testHostCall(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[],
                               char *errorMessage, size_t cap)
{
    return testHostCallEntry(mexFunction, nlhs, plhs, nrhs, prhs, errorMessage, cap);
}

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_TEST_HOST_H */
