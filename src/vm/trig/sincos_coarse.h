// The short table of sines and cosines, at multiples of π/32, and the series that go with it.
#pragma once

#include "vm/trig/sincos_table.h"

namespace zeb::vm {

inline constexpr u32 kCoarseNodes = 64;
inline constexpr double kInvCoarseStep = 0x1.45f306dc9c883p+3;  // 32/π
inline constexpr double kCoarseStep[] = {0x1.921fb544p-4, 0x1.0b4611a6p-38, 0x1.3198a2e037073p-73};

inline SinCosNode<double> coarse_node(u64 node) {
  const auto [cos_tail, sin_hi, sin_lo, cos_lead] =
      zeb_arq_kernel_dSinCos_Table64[node % kCoarseNodes];
  return {sin_hi, sin_lo, cos_lead, cos_tail};
}

inline SinCosNode<f64x2> coarse_node(u64x2 node) {
  const auto [cos_tail, sin_hi, sin_lo, cos_lead] =
      gather(zeb_arq_kernel_dSinCos_Table64, node % kCoarseNodes);
  return {sin_hi, sin_lo, cos_lead, cos_tail};
}

// For |hi| <= π/64.
template <Real V>
Remainder<V> expand_by_taylor(V hi, V lo) {
  const V z = hi * hi;
  return {hi, lo, (horner(z, 1.0 / 362880, -1.0 / 5040, 1.0 / 120, -1.0 / 6) * z) * hi,
          horner(z, 1.0 / 40320, -1.0 / 720, 1.0 / 24, -1.0 / 2) * z};
}

}  // namespace zeb::vm
