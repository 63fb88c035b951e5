// Reduction of one large double by a multiple of π/2.
#pragma once

#include "simd/double_double.h"

namespace zeb::vm {

// The angle quadrant·π/2 + r, modulo 2π.
struct QuadrantAngle {
  u32 quadrant;  // 0 to 3
  HiLo<double> r;
};

inline constexpr double kScalarReductionStart = 0x1p17;

// For a finite |x| >= kScalarReductionStart. |r| <= π/4 + 2^-18, with a relative error below 2^-75
// even next to a multiple of π/2; -x gives the opposite angle.
QuadrantAngle zeb_arq_kernel_dTrigReduceLarge(double x);

}  // namespace zeb::vm
