/*
 * The MEX operations the velsift entry uses, declared by us from the public
 * API reference: an opaque array type and the calls with the names and C
 * signatures that the hosts' libraries export (libmx for mx..., libmex for
 * mex...). Any provider of these symbols can run the entry: MATLAB itself,
 * GNU Octave through a small adapter, or the in-process test host.
 *
 * Only the 32-bit-index compatibility form is used, so the calls that take
 * a dimension or an index are the versioned ones with int arguments
 * (mxCreateDoubleMatrix_700, mxGetNumberOfDimensions_700, the struct, cell
 * and text calls with _700); the others keep their plain names.
 */
#ifndef VELSIFT_MEX_API_H
#define VELSIFT_MEX_API_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#define VELSIFT_MEX_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define VELSIFT_MEX_EXPORT __attribute__((visibility("default")))
#else
#define VELSIFT_MEX_EXPORT
#endif

#if defined(__cplusplus)
#define VELSIFT_MEX_NORETURN [[noreturn]]
#elif defined(__GNUC__)
#define VELSIFT_MEX_NORETURN __attribute__((noreturn))
#elif defined(_MSC_VER)
#define VELSIFT_MEX_NORETURN __declspec(noreturn)
#else
#define VELSIFT_MEX_NORETURN
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The host's array; its layout belongs to the host and is never looked into here. */
typedef struct MexHostArray mxArray;

/* Passed as an int-sized enum: real is 0. */
typedef enum mxComplexity { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Address of the first real double of a double array. */
double *mxGetPr(const mxArray *array);
/* Address of the first imaginary double of a complex double array; NULL for a real one. */
double *mxGetPi(const mxArray *array);
/* Number of rows. */
size_t mxGetM(const mxArray *array);
/* Number of columns (for more than two dimensions: the product of all but the first). */
size_t mxGetN(const mxArray *array);
/* Number of dimensions: 2 for a matrix, more for an N-D array (never fewer than 2). */
int mxGetNumberOfDimensions_700(const mxArray *array);
/* Number of elements of any array. */
size_t mxGetNumberOfElements(const mxArray *array);
/* Class and storage tests. */
bool mxIsDouble(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsSparse(const mxArray *array);
bool mxIsLogical(const mxArray *array);
/* The first element of a numeric or logical array, as a double (logical: 0 or 1). */
double mxGetScalar(const mxArray *array);

/* A new m x n double matrix, all zeros; the host raises an error when it cannot make it. */
mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag);

/* Frees an array the entry made or got from mexCallMATLABWithTrap and holds nowhere else. */
void mxDestroyArray(mxArray *array);

/* Struct arrays: fields are numbered from 0 in the order the array holds them. */
bool mxIsStruct(const mxArray *array);
int mxGetNumberOfFields(const mxArray *array);
/* The name of field `number`; NULL when there is no such field. */
const char *mxGetFieldNameByNumber(const mxArray *array, int number);
/* The value of field `number` of element `index`; NULL when it was never set. */
mxArray *mxGetFieldByNumber_700(const mxArray *array, int index, int number);
/* A new m x n struct array with these fields, every value unset; the host raises when it cannot. */
mxArray *mxCreateStructMatrix_700(int m, int n, int fieldCount, const char **fieldNames);
/* Makes `value` field `number` of element `index`: the struct owns it from then on. */
void mxSetFieldByNumber_700(mxArray *array, int index, int number, mxArray *value);

/* A new m x n cell array of unset cells; the host raises when it cannot. */
mxArray *mxCreateCellMatrix_700(int m, int n);
/* Makes `value` cell `index`: the cell array owns it from then on. */
void mxSetCell_700(mxArray *array, int index, mxArray *value);

/* Text: a char array holds one character per element. */
bool mxIsChar(const mxArray *array);
/*
 * Copies a char array's text into `buffer` of `length` bytes, NUL-ended;
 * returns 0 when it fit, 1 when it was cut short.
 */
int mxGetString_700(const mxArray *array, char *buffer, int length);
/* A new 1 x strlen(text) char array; the host raises when it cannot make it. */
mxArray *mxCreateString(const char *text);

/* Raises an error in the host with this message; never returns. */
VELSIFT_MEX_NORETURN void mexErrMsgTxt(const char *message);
/*
 * The same with an identifier ("component:mnemonic", which `catch` reads as
 * err.identifier); the message is printf-style `format` and its arguments.
 */
VELSIFT_MEX_NORETURN void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);
/* printf-style output to the host's command window. */
int mexPrintf(const char *format, ...);
/*
 * Calls the host's function `name` with the inputs prhs (not changed) and
 * nlhs outputs into plhs. An error of the function comes back as the
 * returned array (non-NULL, an exception object to be left alone), with
 * plhs unspecified; NULL when it succeeded. Unlike mexCallMATLAB, which
 * leaves the entry on an error, it never jumps over the entry's frames.
 */
mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                               const char *name);

/* The entry every MEX module exports. */
VELSIFT_MEX_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_MEX_API_H */
