// ln |Γ(x)| for one number, computed in 80 bits and rounded once.
#pragma once

#include "zeb/vm.h"

namespace zeb::vm {

// Zeros and negative integers are singularities, and the largest arguments overflow; both give +∞.
// Full accuracy needs the x87 unit at 64-bit precision, rounding to nearest. In flush mode a
// subnormal float counts as zero, but a subnormal double does not.
ArqStatus log_gamma(float x, float& result);
ArqStatus log_gamma(double x, double& result);

// Where the double one changes path. Beyond kLogGammaOverflowsAbove it overflows, and from
// kLogGammaStirlingFrom on Stirling's series gives it. Below that fits cover the positive numbers
// from kLogGammaShiftedBelow: one around 1, one around the minimum from kAroundMinimumFrom, one
// around 2 from kAroundTwoFrom, one up to 4 from kUpToFourFrom, and one for each binade from
// kLogGammaBinadesFrom on. Below kLogGammaShiftedBelow the fits take x + 1.
inline constexpr double kLogGammaOverflowsAbove = 0x1.754d9278b51a7p+1014;
inline constexpr int kLogGammaStirlingFrom = 512;
inline constexpr double kLogGammaShiftedBelow = 0.875;
inline constexpr double kAroundMinimumFrom = 1.25, kAroundTwoFrom = 1.75, kUpToFourFrom = 2.25;
inline constexpr int kLogGammaBinadesFrom = 4;
// A negative x is shifted up past 1 by the recurrence, with its rounding errors carried along from
// kCarefulShiftFrom down, and reflected from kReflectedFrom down; from kWindowsFrom down to
// kCarefulShiftFrom the windows around the zeros of ln |Γ| take their own fits.
inline constexpr int kWindowsFrom = -2, kCarefulShiftFrom = -15, kReflectedFrom = -17;

}  // namespace zeb::vm
