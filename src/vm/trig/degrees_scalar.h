// Sine and cosine of one angle in degrees, for every argument: the special routines of all three
// accuracies.
#pragma once

#include "zeb/vm.h"

namespace zeb::vm {

// The largest float that the vector paths take.
inline constexpr float kFloatDegreeLimit = 0x1p24f + 90;
// The largest doubles that the polynomials of Sind and Cosd take in LA and EP.
inline constexpr double kDoubleSindLimit = 0x1p26, kDoubleCosdLimit = 0x1p52;
// From here on the special routine of double Sind takes whole turns off with a shifter that grows
// with the binade of the argument.
inline constexpr double kSindGrowingShifterFrom = 0x1p44;

ArqStatus zeb_arq_kernel_sSind_HA_Special(float x, float& result);
ArqStatus zeb_arq_kernel_sCosd_HA_Special(float x, float& result);
ArqStatus zeb_arq_kernel_dSind_HA_Special(double x, double& result);
ArqStatus zeb_arq_kernel_dCosd_HA_Special(double x, double& result);

}  // namespace zeb::vm
