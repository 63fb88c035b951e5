// The square root of one complex value. Its larger part is t = sqrt((|z| + |x|) / 2) and its
// smaller |y| / 2t; the sign of x says which is the real one.
#include <utility>

#include "simd/environment.h"
#include "vm/complex/extended_functions.h"
#include "vm/extended/extended.h"
#include "vm/root/scalar_root.h"

namespace zeb::vm {
namespace {

// In the working type of kRoot, which holds the square of every part.
template <ComplexElement T, auto kRoot>
T complex_root(T z) {
  using P = Part<T>;
  using Wide = decltype(kRoot(0));

  const auto [x, y] = z;
  if (is_infinite(y)) return {kInfinity<P>, y};
  if (has_nan_part(z)) {
    const P nan = ordered_mul(x, y);
    if (!is_infinite(x)) return {nan, nan};
    return sign_bit(x) ? T{nan, kInfinity<P>} : T{x, nan};
  }

  const Wide a = abs(x), b = abs(y);
  Wide larger, smaller;
  if (is_zero(y) || is_infinite(x)) {
    larger = kRoot(a);
    smaller = 0;
  } else if (is_zero(x)) {
    larger = smaller = kRoot(b * 0.5);
  } else {
    larger = kRoot((kRoot(a * a + b * b) + a) * 0.5);
    smaller = (b * 0.5) / larger;
  }
  if (sign_bit(x)) std::swap(larger, smaller);
  return {static_cast<P>(larger), or_sign(static_cast<P>(smaller), y)};
}

}  // namespace

ComplexDouble zSqrtCore(ComplexDouble z) {
  return flag_subnormal(complex_root<ComplexDouble, SqrtExt>(z));
}

ComplexDouble zSqrtCore2(ComplexDouble z) {
  return with_guard<X87Precision>(kX87LongSignificand, complex_root<ComplexDouble, SqrtExt2>, z);
}

ComplexFloat cSqrtScalar(ComplexFloat z) { return complex_root<ComplexFloat, dSqrtScalar>(z); }

}  // namespace zeb::vm
