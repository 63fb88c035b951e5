// What Mul and MulByConj share in both precisions.
#pragma once

#include "vm/complex/arith/rules.h"
#include "vm/frame/kernel.h"

namespace zeb::vm {

// The schoolbook product. Where a part has lost 10 or 20 bits to cancellation, or is zero or a NaN,
// kCareful computes the element again.
template <class T, T kCareful(T, T), class V = Vec<Part<T>>>
struct MulEP : Kernel<T> {
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Lanes<Complex<V>> compute(Complex<V> a, Complex<V> b) {
    const auto survives = [](V part, V term) {
      return less(abs(term) * by_precision<V>(0x1p-10f, 0x1p-20), abs(part));
    };
    const Complex<V> product = plain_product(a, b);
    return {product, ~(survives(product.re, a.im * b.im) & survives(product.im, a.re * b.im))};
  }

  static void special(T a, T b, T& result) { result = kCareful(a, b); }
};

// MulByConj from a kernel of Mul.
template <class Mul, class T = typename Mul::Argument>
struct ByConj : Mul {
  static auto compute(Register<T> a, Register<T> b) { return Mul::compute(a, conjugate(b)); }
  static auto special(T a, T b, T& result) { return Mul::special(a, conjugate(b), result); }
};

}  // namespace zeb::vm
