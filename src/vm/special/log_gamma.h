// ln |Γ(x)| for one number, computed in 80 bits and rounded once.
#pragma once

#include "zeb/vm.h"

namespace zeb::vm {

// Zeros and negative integers are singularities, and the largest arguments overflow; both give +∞.
// Full accuracy needs the x87 unit at 64-bit precision, rounding to nearest. In flush mode a
// subnormal float counts as zero, but a subnormal double does not.
ArqStatus log_gamma(float x, float& result);
ArqStatus log_gamma(double x, double& result);

}  // namespace zeb::vm
