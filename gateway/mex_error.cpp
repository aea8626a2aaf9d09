#include "gateway/mex_error.h"

#include <stdio.h>

extern "C" void raiseMexError(const char *component, const char *name, const char *message)
{
    // The host copies the identifier before it leaves this frame; a buffer
    // on the stack has no destructor that the jump would skip.
    char identifier[96];
    snprintf(identifier, sizeof identifier, "%s:%s", component, name != NULL ? name : "internal");
    // The message goes through "%s": a '%' in it is text, not a conversion.
    mexErrMsgIdAndTxt(identifier, "%s", message);
}
