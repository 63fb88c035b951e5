// The vector exponentials that real Exp in HA and complex Exp in LA share.
#pragma once

#include "simd/gather.h"
#include "vm/explog/scalar_exp.h"
#include "vm/tables/exp2_table128.h"
#include "vm/tables/exp2_table128_f32.h"

namespace zeb::vm {

// Adding to the exponent field is safe only while the result stays normal: up to the magnitudes
// with these top words, 87.3 or 708.4.
template <class V>
inline constexpr i32 kExpLastTopWord = by_precision<V>(0x42AEAC4F, 0x4086232A);

template <RealVector V>
Mask<V> exp_out_of_range(V x) {
  return magnitude_above(x, kExpLastTopWord<V>);
}

inline f32x4 exp_by_table128(f32x4 x) {
  const auto steps = natural_steps<128>(x);
  const f32x4 r = steps.remainder(x, divided(kLn2NineBits, 128));
  const f32x4 p = r + (r * r) * 0.5f;
  const auto [hi, lo] = gather(exp2_table128_f32, steps.row());
  return steps.power() * (hi + (hi * p + lo));
}

inline f64x2 exp_by_table64(f64x2 x) {
  const auto steps = natural_steps<64>(x);
  const f64x2 r = steps.remainder(x, kLn2By64);
  const f64x2 p = r + (r * r) * horner(r, 0x1.111112d9f549bp-7, 0x1.555573f218b93p-5,
                                       0x1.555555555653ep-3, 0x1.fffffffffdb3bp-2);
  const auto [hi, lo] = gather(EvenRows{exp2_table128}, steps.row());
  return steps.scale((hi * p + lo) + hi);
}

}  // namespace zeb::vm
