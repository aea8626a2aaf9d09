/*
 * Raising a MEX entry's refusal with its error identifier, so that a caller
 * can tell the refusals apart with `catch` without reading the text.
 */
#ifndef VELSIFT_MEX_ERROR_H
#define VELSIFT_MEX_ERROR_H

#include "gateway/mex_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Raises `message` with the identifier "component:name" (component such as
 * "velsift:eemd"); a NULL name, which no refusal of ours has, gives
 * "component:internal". Never returns.
 */
VELSIFT_MEX_NORETURN void raiseMexError(const char *component, const char *name,
                                        const char *message);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_MEX_ERROR_H */
