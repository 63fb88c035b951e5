// The angle of one point (x, y), worked out in pairs of doubles.
#pragma once

namespace zeb::vm {

// atan2(y, x) of any arguments, with the zeros and infinities of IEEE 754. A NaN gives y + x.
double Atan2Dbl(double y, double x);
float Atan2Flt(float y, float x);

inline double scalar_atan2(double y, double x) { return Atan2Dbl(y, x); }
inline float scalar_atan2(float y, float x) { return Atan2Flt(y, x); }

// The same divided by π. A subnormal double is rounded twice.
double scalar_atan2pi(double y, double x);
float scalar_atan2pi(float y, float x);

// x / π with the inexact flag, for an x so small that it is its own arcsine and arctangent.
double tiny_angle_over_pi(double x);

}  // namespace zeb::vm
