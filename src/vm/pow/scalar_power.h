// x^y for one element, over the whole range of the format.
#pragma once

#include "zeb/vm.h"

namespace zeb::vm {

// The functions differ in last bits. Pow adds the two parts of a subnormal result before it scales
// them, where the others scale first; and in float only Pow renormalises y log2 x.
enum class PowerVariant { kPow, kPowrAndPowx };

// The routine gives an infinity or a zero at once where the exponents of y and log2 x add up to
// kHugeProductSize or more, so that |y log2 x| lies above 2^11, and 1 where they add up to
// kTinyProductSize or less, below 2^-60.
inline constexpr int kHugeProductSize = 11, kTinyProductSize = -62;

// A result below the normal numbers is made from both parts of the power in the first
// kTwoPartBinades binades there, from its leading part alone in those below, and is zero where it
// lies more than the fraction's bits below those.
inline constexpr int kTwoPartBinades = 10;

// For a finite x > 0 other than 1, and a finite y. Returns ARQ_OVERFLOW, or ARQ_UNDERFLOW if the
// result lies more than kTwoPartBinades below the normal numbers.
template <class T>
ArqStatus power_of_positive(T x, T y, PowerVariant variant, T& result);

}  // namespace zeb::vm
