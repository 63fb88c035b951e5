// The zeros and poles of the tangent in degrees or half turns, which an argument can hit exactly.
#pragma once

#include "vm/trig/tan_table.h"

namespace zeb::vm {

// `tan` is what the tables give for x at the node and remainder r. Its zeros and poles get the
// signs of sin x / cos x, where a sine of zero has the sign of x and a cosine of zero is +0.
template <RealVector V>
V with_zeros_and_poles(V tan, Bits<V> node, V r, V x) {
  constexpr int kToSignBit = 8 * sizeof(Scalar<V>) - std::countr_zero(kNodesPerTurn<V>);
  const V second_half = from_bits(node << kToSignBit);  // negative in the second half of a turn
  const V infinity = or_sign(splat<V>(kInfinity<Scalar<V>>), second_half);
  const V zero = sign_of(flip(second_half, x));
  const Mask<V> at_pole = equal(tan_node(node).pole_hi - r, 0);
  return select(equal(tan, 0), zero, select(at_pole, infinity, tan));
}

}  // namespace zeb::vm
