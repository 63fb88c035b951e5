// Where the double kernels of Sin, Cos and Tan in LA and EP leave their polynomials and fractions
// for the reduction of large arguments; HA leaves its nodes at kNodeReductionLimit (reduce.h).
#pragma once

namespace zeb::vm {

inline constexpr double kDoubleSinLimit = 0x1p24;
// The largest x for which π/2 - x rounds to no less than -2^23.
inline constexpr double kDoubleCosLimit = 0x1.000003243f6a9p+23;
inline constexpr double kDoubleTanLimit = 128000;

}  // namespace zeb::vm
