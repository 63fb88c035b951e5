// What the 80-bit exponential and hyperbolic functions share: e^x = 2^m · 2^(j/256) · e^r with
// -128 <= j < 128 and |r| <= ln 2 / 512.
#pragma once

#include "simd/polynomial.h"
#include "vm/extended/float80.h"
#include "vm/tables/extended_exp2.h"

namespace zeb::vm::extended {

struct ExpArgument {
  int m, j;
  Sum r;
};

// `shorten` chooses the head of r.
template <class Shorten>
ExpArgument reduce_exp(Float80 x, Shorten shorten) {
  constexpr Float80 kInvStep = 0x1.71547652b82fep+8L;  // 256 / ln 2
  constexpr Float80 kStepHi = 0x1.62e42ffp-9L, kStepLo = -0x1.718432a1b0e26p-43L;

  const auto [n, index] = nearest_integer(x * kInvStep);
  const int j = static_cast<i8>(index);
  const Float80 rough = x - kStepHi * n;
  const Float80 hi = shorten(rough - n * kStepLo);
  return {(index - j) >> 8, j, {hi, (rough - hi) - n * kStepLo}};
}

inline ExpArgument reduce_exp(Float80 x) {
  return reduce_exp(x, [](Float80 r) { return r; });
}

// 2^(j/256).
inline Sum table_power(int j) {
  const auto [hi, lo] = ExpExtTable[128 + j];
  return {hi, lo};
}

// With z = r^2: e^r = 1 + r + z · (1/2 + r · exp_odd_series(z) + z · exp_even_series(z)).
inline Float80 exp_odd_series(Float80 z) {
  return horner(z, 0x1.111116887cd7b904p-7L, 0x1.555555555540527cp-3L);
}
inline Float80 exp_even_series(Float80 z) {
  return horner(z, 0x1.6c16c87372663782p-10L, 0x1.555555555541d22p-5L);
}

// e^r - 1 - r.hi.
inline Float80 exp_rest(const Sum& r) {
  const Float80 whole = r.lo + r.hi, z = whole * whole;
  return r.lo + (whole * exp_odd_series(z) + (exp_even_series(z) * z + 0.5L)) * z;
}

}  // namespace zeb::vm::extended
