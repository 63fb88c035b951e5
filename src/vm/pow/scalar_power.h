// x^y for one element, over the whole range of the format.
#pragma once

#include "zeb/vm.h"

namespace zeb::vm {

// Pow rounds a little more carefully than Powr and Powx: it adds the two parts of a subnormal
// result before it scales them, and in float it renormalises y log2 x.
enum class PowerRounding { kCareful, kPlain };

// For a finite x > 0 other than 1, and a finite y. Returns ARQ_OVERFLOW, or ARQ_UNDERFLOW if the
// result lies more than ten binades below the normal numbers.
template <class T>
ArqStatus power_of_positive(T x, T y, PowerRounding rounding, T& result);

}  // namespace zeb::vm
