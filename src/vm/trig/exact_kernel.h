// The two shapes of the kernels in degrees and in half turns. In both, kMethod(a, x) computes a
// register from a = |x| <= kLimit, and may take a sign from x. The comparison with the limit is
// what raises the invalid flag for a quiet NaN.
#pragma once

#include "vm/trig/exact_reduce.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {

// Leaves everything beyond the limit to kSpecial.
template <auto kMethod, auto kLimit, auto kSpecial, class T = Scalar<decltype(kLimit)>>
struct BoundedKernel : Kernel<T> {
  static Lanes<Vec<T>> compute(Vec<T> x) {
    return {kMethod(abs(x), x), ~less_equal(abs(x), kLimit)};
  }

  static ArqStatus special(T x, T& result) { return kSpecial(x, result); }
};

// Beyond the limit kShrink replaces a with a smaller number for the same angle. kSpecial gets the
// arguments that are not finite, and those below kTiny.
template <auto kMethod, auto kLimit, auto kShrink, auto kSpecial, auto kTiny = 0,
          class T = Scalar<decltype(kLimit)>>
struct ShrinkingKernel : Kernel<T> {
  static Lanes<Vec<T>> compute(Vec<T> x) {
    Vec<T> a = abs(x);
    Mask<Vec<T>> special{};
    if constexpr (kTiny > 0) special = less(a, kTiny);
    if (const auto large = ~less_equal(a, kLimit); any(large)) [[unlikely]] {
      a = select(large, kShrink(a), a);
      special |= not_finite(x);
    }
    return {kMethod(a, x), special};
  }

  static ArqStatus special(T x, T& result) { return kSpecial(x, result); }
};

}  // namespace zeb::vm
