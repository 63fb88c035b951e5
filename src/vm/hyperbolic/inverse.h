// What the inverse hyperbolic functions share. Each is ln(1 + y) for a y that it works out in two
// parts, with neither a division nor, in general, a square root instruction.
//
// kAccuracy is ARQ_LA, ARQ_HA or ARQ_EP.
#pragma once

#include "vm/explog/ln_of_sum.h"
#include "zeb/vm.h"

namespace zeb::vm {

// The bits that keep a number's product with another such one exact.
template <class V>
inline constexpr Bits<Scalar<V>> kTwelveBits = by_precision<V>(0xFFFFF000u, 0xFFFFFE0000000000);
inline constexpr u64 kTwentySixBits = 0xFFFFFFFFF8000000;

// ((1 - e)^(-1/2) - 1) / e by the binomial series, highest degree first.
inline constexpr float kFloatRootSeries[] = {5.0f / 16, 3.0f / 8, 0.5f};

// √v = (head + tail) · (1 + growth), from an estimate ρ of 1 / √v that is cut so short that the
// residual e = 1 - ρ² v is exact in its leading part.
template <RealVector V>
struct Root {
  V head, tail, growth;

  Root(HiLo<V> v, const auto& series) {
    const auto [v_hi, rest] = split_by_mask(v.hi, by_precision<V>(0xFFFF0000u, 0xFFFFFFFFFF000000));
    const V rho =
        keep_bits(inverse_root_estimate(v_hi), by_precision<V>(0xFFFF0000u, kTwelveBits<double>));
    head = v_hi * rho;
    tail = (v.lo + rest) * rho;
    const V e = (1 - rho * head) - rho * tail;
    growth = e * horner(e, series);
  }

  V beyond_head() const { return tail + (head + tail) * growth; }
};

// From here on the inverse hyperbolic cosine and sine take the logarithm of 2x, which
// x + √(x² ± 1) then equals.
inline constexpr float kTwiceFrom = 0x1p30f;
// Up to here Asinh takes √(1 + x²) - 1 by its series, in float and in double.
template <class V>
inline constexpr Scalar<V> kAsinhSeriesUpTo = by_precision<V>(0x1p-4f, 0x1p-9);

// The number (sum + error) · 2^doublings. Only HA reads the error.
template <RealVector V>
struct LogArgument {
  HiLo<V> sum;
  V error = V{};
  V doublings = -V{};  // adding -0 changes nothing, and costs nothing

  // This number while x is below kTwiceFrom, and else 2x.
  LogArgument or_twice(V x) const {
    const Mask<V> moderate = less(x, kTwiceFrom);
    return {{select(moderate, sum.hi, x * 0x1p-30f), where(moderate, sum.lo)},
            where(moderate, error),
            where(~moderate, splat<V>(31))};
  }

  SumReduction<V> reduce() const {
    SumReduction reduced(sum);
    reduced.exponent += doublings;
    return reduced;
  }

  template <int kAccuracy>
  V ln() const {
    if constexpr (kAccuracy == ARQ_HA) {
      SumReduction<V> reduced = reduce();
      reduced.r.lo += error * reduced.factor;
      return reduced.ln_ha();
    } else if constexpr (kIsFloat<V>) {
      CentredReduction reduced = reduce_centred(sum);
      reduced.k += doublings;
      return kAccuracy == ARQ_LA ? reduced.ln(kCentredSumLA) : reduced.ln(kCentredLnEP);
    } else {
      return kAccuracy == ARQ_LA ? reduce().ln_la() : reduce().ln_ep();
    }
  }
};

// 1 + y as each accuracy wants it, for a y that may be tiny.
template <int kAccuracy, RealVector V>
LogArgument<V> one_more_than(HiLo<V> y) {
  if constexpr (kAccuracy == ARQ_HA) {
    return {short_one_plus_unless_tiny(y.hi), y.lo};
  } else if constexpr (kIsFloat<V>) {
    const auto [hi, lo] = one_plus(y.hi);
    return {{hi, lo + y.lo}};
  } else {
    return {kAccuracy == ARQ_LA ? short_one_plus_unless_tiny(y.hi) : one_plus(y.hi)};
  }
}

}  // namespace zeb::vm
