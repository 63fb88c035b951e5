// Sine and cosine as a head and a tail, from the table at multiples of π/32.
#pragma once

#include "vm/trig/sincos_coarse.h"

namespace zeb::vm {

// For |y| < 2^17.
template <Real V>
NodeAngle<V> reduce_to_coarse_node(V y) {
  return reduce_by_step(y, kInvCoarseStep, kCoarseStep);
}

// The same whatever rounding the caller has set, which may round the shifted sum to a neighbour
// of the nearest node.
template <RealVector V>
NodeAngle<V> reduce_to_nearest_coarse_node(V y) {
  return reduce_shifted(y, shifted_to_nearest(y * kInvCoarseStep), kCoarseStep);
}

template <Real V>
SineCosine<HiLo<V>> sincos_in_parts(const NodeAngle<V>& angle) {
  const Remainder<V> r = expand_by_taylor(angle.r.hi, angle.r.lo);
  const auto sine = [&r](Bits<V> node) -> HiLo<V> {
    const auto t = sine_terms(coarse_node(node), r);
    return {t.head, (((t.low + t.lead_error) + t.tail_error) + t.sin_term) + t.cos_term};
  };
  return {sine(angle.node), sine(angle.node + kCoarseNodes / 4)};
}

}  // namespace zeb::vm
