/* The checks of a SiftSettings record, shared by runSift and its tests. */
#ifndef VELSIFT_SIFT_SIFT_SETTINGS_H
#define VELSIFT_SIFT_SIFT_SETTINGS_H

#include <velsift/velsift_sift.h>

namespace velsift {

// Whether every field of the record lies in the range velsift_sift.h gives
// it (the end condition and numIMF as runEmd checks them, the spline kinds
// runEmd takes and pchip).
bool siftSettingsValid(const SiftSettings &s);

// Whether the call needs only runEmd itself: the fixed rule with both
// decomposition-level rules off and nothing to measure.
bool siftIsPlainRunEmd(const SiftSettings &s);

}  // namespace velsift

#endif /* VELSIFT_SIFT_SIFT_SETTINGS_H */
