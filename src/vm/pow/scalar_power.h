// x^y for one element, over the whole range of the format.
#pragma once

#include "zeb/vm.h"

namespace zeb::vm {

// The functions differ in last bits. Pow adds the two parts of a subnormal result before it scales
// them, where the others scale first; and in float only Pow renormalises y log2 x.
enum class PowerVariant { kPow, kPowrAndPowx };

// For a finite x > 0 other than 1, and a finite y. Returns ARQ_OVERFLOW, or ARQ_UNDERFLOW if the
// result lies more than ten binades below the normal numbers.
template <class T>
ArqStatus power_of_positive(T x, T y, PowerVariant variant, T& result);

}  // namespace zeb::vm
