/*
 * velsift's five arguments as a MEX host hands them over: the class checks of
 * every position, then the checks of emd_arguments on the values read. Every
 * MEX entry that takes those five arguments first (velsift, velsift_eemd,
 * velsift_ceemdan) refuses them with the same messages in the same order.
 */
#ifndef VELSIFT_EMD_MEX_ARGUMENTS_H
#define VELSIFT_EMD_MEX_ARGUMENTS_H

#include <stddef.h>

#include "arguments/emd_arguments.h"
#include "gateway/mex_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The number of velsift's own arguments, at the front of every entry's. */
enum { kEmdArgumentTotal = 5 };

/* A full (not sparse) real double array. */
int isRealDoubleArray(const mxArray *array);

/*
 * Checks prhs[0] to prhs[4] as velsift does: the class of each position in
 * order, then planEmdCallDimensions. Returns NULL and fills *plan when they
 * are accepted, else the message of the first failing check.
 */
const char *planEmdHostCall(const mxArray *const prhs[], EmdCallPlan *plan);

/*
 * The mnemonic of the error identifier of one of velsift's refusals (the
 * part after "velsift:", "velsift:eemd:" or "velsift:ceemdan:"): the
 * messages of planEmdHostCall, kMessageArgumentCount, kMessageOutOfMemory
 * and kMessageMagnitude. NULL for any other text.
 */
const char *emdRefusalName(const char *message);

/* 1 when count items of `size` bytes add up to a size_t without wrapping. */
int fitsInSize(size_t count, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_EMD_MEX_ARGUMENTS_H */
