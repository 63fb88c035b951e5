// The angle of one point (x, y), worked out in pairs of doubles and rounded once.
#pragma once

#include "simd/double_double.h"

namespace zeb::vm {

// atan2(y, x) of any arguments, with the zeros and infinities of IEEE 754. A NaN gives y + x.
double Atan2Dbl(double y, double x);
float Atan2Flt(float y, float x);

// atan2(|y|, x) as an unrounded sum, for finite arguments other than zero whose exponent fields
// differ by less than 54.
HiLo<double> upper_angle_in_parts(double y, double x);

}  // namespace zeb::vm
