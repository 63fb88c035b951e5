// Multiples of π, and 1/π, in the forms that the inverse trigonometric functions add or scale by.
#pragma once

#include "vm/trig/reduce.h"

namespace zeb::vm {

// The rounded value and the rounded rest.
template <class V>
inline constexpr HiLo<Scalar<V>> kPiParts = by_precision<V>(HiLo{0x1.921fb6p+1f, -0x1.777a5cp-24f},
                                                            HiLo{0x1.921fb54442d18p+1,
                                                                 0x1.1a62633145c07p-53});
template <class V>
inline constexpr HiLo<Scalar<V>> kHalfPiParts{kHalfPi<V>, kPiParts<V>.lo / 2};

// 1/π with a head of 25 bits, whose product with 27 bits is exact.
inline constexpr HiLo<double> kInvPiParts{0x1.45f307p-2, -0x1.1b1bbead603d9p-29};

}  // namespace zeb::vm
