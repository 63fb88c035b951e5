// Rounding an argument to the nearest of a table's equally spaced nodes.
#pragma once

#include "simd/lanes.h"

namespace zeb::vm {

template <class V>
struct Node {
  Bits<V> row;
  V x;
};

// The multiple of 1 / kPerUnit nearest to a small t >= 0, ties to the even row.
template <int kPerUnit, RealVector V>
Node<V> nearest_node(V t) {
  using T = Scalar<V>;
  constexpr T kSpacedLikeNodes = T{Ieee<T>::kHiddenBit} / kPerUnit;
  const V sum = kSpacedLikeNodes + t;
  return {bits(sum) - bits(kSpacedLikeNodes), sum - kSpacedLikeNodes};
}

}  // namespace zeb::vm
