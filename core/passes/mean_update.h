// The mean update of a pass: the mean envelope taken off the work, and in the
// last pass of a mode the residue update, over a lane form.
#ifndef VELSIFT_PASSES_MEAN_UPDATE_H
#define VELSIFT_PASSES_MEAN_UPDATE_H

#include "core/passes/blocks.h"
#include "core/passes/lanes/lanes_scalar.h"
#include "core/passes/segment_math.h"
#include "core/platform/portability.h"

namespace velsift {
namespace {

// The mean update of a pass that is not the last of its mode.
struct UpdateWork {
    double *work;
    double half;  // kHalfAtRunTime

    template <class F>
    VELSIFT_ALWAYS_INLINE void at(long long j, typename F::V l, typename F::V u) const
    {
        F::store(work + j, F::sub(F::load(work + j), meanOf<F>(l, u, half)));
    }
    // Only the lanes in keep; the others are written back as they were.
    template <class F>
    VELSIFT_ALWAYS_INLINE void masked(long long j, typename F::V l, typename F::V u,
                                      typename F::Mask keep) const
    {
        const typename F::V old = F::load(work + j);
        F::store(work + j, F::select(keep, F::sub(old, meanOf<F>(l, u, half)), old));
    }
};

// The last pass of a mode: the mean update goes to the mode's column, the
// residue update to signal and to the work, for the next mode's first scan,
// or with kLastMode to the residue's column instead of the work. The two are
// apart so that the compiler knows which arrays a loop writes.
template <bool kLastMode>
struct UpdateResidue {
    double *work;
    double *signal;
    double *column;
    double *residue;  // with kLastMode
    double half;      // kHalfAtRunTime

    template <class F>
    VELSIFT_ALWAYS_INLINE void at(long long j, typename F::V l, typename F::V u) const
    {
        const typename F::V w = F::sub(F::load(work + j), meanOf<F>(l, u, half));
        const typename F::V rest = F::sub(F::load(signal + j), w);
        F::store(column + j, w);
        F::store(signal + j, rest);
        F::store((kLastMode ? residue : work) + j, rest);
    }
    template <class F>
    VELSIFT_ALWAYS_INLINE void masked(long long j, typename F::V l, typename F::V u,
                                      typename F::Mask keep) const
    {
        double *to = kLastMode ? residue : work;
        const typename F::V oldWork = F::load(work + j);
        const typename F::V oldSignal = F::load(signal + j);
        const typename F::V w = F::sub(oldWork, meanOf<F>(l, u, half));
        const typename F::V rest = F::sub(oldSignal, w);
        F::store(column + j, F::select(keep, w, F::load(column + j)));
        F::store(signal + j, F::select(keep, rest, oldSignal));
        F::store(to + j, F::select(keep, rest, kLastMode ? F::load(to + j) : oldWork));
    }
};

// The update of samples s .. s + count - 1 from envelope blocks whose sample
// s + j is lower[j], upper[j]. Written per sample: the compiler vectorizes
// it for the unit's instruction set, with the same bits in every lane, and
// unrolls it better than a loop over the lane form.
template <class L, class Update>
VELSIFT_ALWAYS_INLINE void updateBlock(const Update &update, long long s, int count,
                                       const double *lower, const double *upper)
{
    for (int j = 0; j < count; ++j) {
        update.template at<ScalarLanes>(s + j, lower[j], upper[j]);
    }
}

}  // namespace
}  // namespace velsift

#endif  // VELSIFT_PASSES_MEAN_UPDATE_H
