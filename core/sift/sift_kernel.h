/* runSift with a chosen build of the passes, for the tests that compare
 * the builds. */
#ifndef VELSIFT_SIFT_SIFT_KERNEL_H
#define VELSIFT_SIFT_SIFT_KERNEL_H

#include <stdint.h>

#include <velsift/velsift_sift.h>

#include "core/passes/passes.h"

namespace velsift {

// runSift, its passes those of `kernel` (runSift's own is siftColumns).
int runSiftWithKernel(PassesEntry kernel, int32_t callGuard, const SiftSettings *settings,
                      int signalLength, double *signal, double **imfColumns, SiftReport *report,
                      EmdWorkspace *workspace);

}  // namespace velsift

#endif /* VELSIFT_SIFT_SIFT_KERNEL_H */
