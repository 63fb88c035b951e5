// The last step of every vector complex square root.
#pragma once

#include "simd/classify.h"
#include "vm/frame/elements.h"

namespace zeb::vm {

// The root of z from the magnitudes of its parts, sqrt((|z| + |x|) / 2) and |y| over twice that.
template <RealVector V>
Complex<V> place_root(Complex<V> z, V larger, V smaller) {
  const Mask<V> left = sign_mask(z.re);
  return {select(left, smaller, larger), or_sign(select(left, larger, smaller), z.im)};
}

}  // namespace zeb::vm
