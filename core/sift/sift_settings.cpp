/*
 * Sets the defaults of a settings record, checks its ranges and picks out the calls that can go
 * straight to the plain fixed-count run. A NaN in any of the checked doubles is refused, either by
 * isFinite or because its range comparisons come out false.
 */
#include "core/sift/sift_settings.h"

#include <stddef.h>

#include <velsift/velsift_sift.h>

namespace velsift {
namespace {

// x - x is 0.0 for every finite x, NaN for infinities and NaN.
bool isFinite(double x)
{
    return x - x == 0.0;
}

}  // namespace

bool siftSettingsValid(const SiftSettings &s)
{
    const bool shape = s.toModifyBC >= VELSIFT_BC_NONE && s.toModifyBC <= VELSIFT_BC_MIRROR &&
                       s.typeSpline >= VELSIFT_SPLINE_CLAMPED &&
                       s.typeSpline <= VELSIFT_SPLINE_PCHIP && s.numIMF >= 1;
    const bool rule = s.stopRule >= VELSIFT_STOP_FIXED && s.stopRule <= VELSIFT_STOP_THRESHOLD;
    // The three counts are checked whichever stop rule is chosen, so maxPasses 0 is refused even
    // under VELSIFT_STOP_FIXED.
    const bool counts = s.numIteration >= 1 && s.maxPasses >= 1 && s.sNumber >= 1;
    const bool cauchy = isFinite(s.tolerance) && s.tolerance > 0.0;
    const bool threshold = isFinite(s.theta1) && isFinite(s.theta2) && s.theta1 > 0.0 &&
                           s.theta1 <= s.theta2 && s.alpha >= 0.0 && s.alpha < 1.0;
    // -1 and 0.0 are the off values of these two rules; maxNumExtrema 0 is a live limit.
    const bool decomposition = s.maxNumExtrema >= -1 && s.maxEnergyRatio >= 0.0 &&
                               s.maxEnergyRatio <= VELSIFT_MAX_ENERGY_RATIO;
    const bool measure = s.measureModes == 0 || s.measureModes == 1;
    return shape && rule && counts && cauchy && threshold && decomposition && measure;
}

bool siftIsPlainRunEmd(const SiftSettings &s)
{
    return s.stopRule == VELSIFT_STOP_FIXED && s.maxNumExtrema == -1 &&
           s.maxEnergyRatio == 0.0 && s.measureModes == 0;
}

}  // namespace velsift

void initSiftSettings(SiftSettings *settings)
{
    if (settings == NULL) {
        return;
    }
    settings->toModifyBC = VELSIFT_BC_MIRROR;
    settings->typeSpline = VELSIFT_SPLINE_NOT_A_KNOT;
    settings->numIMF = 11;
    settings->autoIMF = 0;
    // With this rule a mode ends on tolerance or at maxPasses; numIteration, sNumber, the thetas
    // and alpha wait for another stopRule but must still be in range.
    settings->stopRule = VELSIFT_STOP_CAUCHY;
    settings->numIteration = 10;
    settings->maxPasses = 100;
    settings->tolerance = 0.2;
    settings->sNumber = 4;
    settings->theta1 = 0.05;
    settings->theta2 = 0.5;
    settings->alpha = 0.05;
    settings->maxNumExtrema = 1;
    settings->maxEnergyRatio = 20.0;
    settings->measureModes = 1;
}
