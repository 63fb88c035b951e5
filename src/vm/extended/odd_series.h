// The series x + c3 x^3 + c5 x^5 + ... of the 80-bit tanh and inverse functions.
#pragma once

#include "vm/extended/float80.h"

namespace zeb::vm::extended {

// One function's fits of degree 3, 5 and 9, each from c3 upwards.
struct SmallOddSeries {
  static constexpr int kExponentLimit = -7;  // they serve |x| < 2^-7

  Float80 cubic, quintic[2], nonic[4];

  // f(x)/x - 1 by the fit of degree 9.
  Float80 nonic_excess(Float80 x) const {
    const Float80 z = x * x, z2 = z * z;
    return (nonic[1] + nonic[3] * z2) * z2 + (nonic[0] + nonic[2] * z2) * z;
  }

  Float80 by_quintic(Float80 x) const {
    const Float80 z = x * x;
    return x + (z * (quintic[0] + quintic[1] * z)) * x;
  }

  Float80 operator()(Float80 x) const {
    const int e = exponent(x);
    if (e < kNegligibleExponent) return nearly_identity(x, cubic > 0 ? 1 : -1);
    if (e < -18) return x + ((cubic * x) * x) * x;
    if (e < -12) return by_quintic(x);
    return x + nonic_excess(x) * x;
  }
};

// x^2 and x^4 of an x with a short head: the head's exact power as hi, the rest as lo.
struct EvenPowers {
  Sum second, fourth;
  Float80 x2, x4;

  EvenPowers(Float80 x, const Sum& parts) {
    second = {parts.hi * parts.hi, (x + parts.hi) * parts.lo};
    x2 = second.lo + second.hi;
    fourth = {second.hi * second.hi, (x2 + second.hi) * second.lo};
    x4 = fourth.hi + fourth.lo;
  }

  // f(x)/x - 1 as an exact part and a tail. c3 and c5 are the 12-bit heads `head3` and `head5` plus
  // what `low` and `high` begin with: the rest of the series is low · x^2 + high · x^4.
  Sum excess(Float80 head3, Float80 head5, Float80 low, Float80 high) const {
    const Float80 tail = second.lo * head3 + ((low * x2 + x4 * high) + fourth.lo * head5);
    const Float80 exact = second.hi * head3 + head5 * fourth.hi;
    return {exact, (tail + exact) - exact};
  }
};

// x · (1 + excess).
inline Float80 apply_excess(Float80 x, const Sum& parts, const Sum& excess) {
  return ((x * excess.lo + parts.lo) + parts.hi) + excess.hi * (parts.hi + parts.lo);
}

}  // namespace zeb::vm::extended
