// The tangent without a table: one fraction p/q ≈ tan r for |r| <= π/4 also gives tan(r + π/2),
// which is -q/p.
#pragma once

#include "simd/lanes.h"

namespace zeb::vm {

template <class V>
struct Fraction {
  V p, q;
};

// p/q, or q/p in the lanes of the mask.
template <class V>
V quotient(Fraction<V> fraction, Mask<V> inverted) {
  const auto [p, q] = fraction;
  const Mask<V> exchange = inverted & (signed_bits(p) ^ signed_bits(q));
  return from_bits(signed_bits(p) ^ exchange) / from_bits(signed_bits(q) ^ exchange);
}

}  // namespace zeb::vm
