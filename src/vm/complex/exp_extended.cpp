// The exponential of one complex value, e^x (cos y + i sin y). The working format holds e^x far
// beyond the range of the result, so a part overflows or underflows only if the product does.
#include "simd/environment.h"
#include "vm/complex/extended_functions.h"
#include "vm/complex/sincos32.h"
#include "vm/explog/scalar_exp.h"
#include "vm/extended/extended.h"
#include "vm/extended/float80.h"
#include "vm/trig/reduce_scalar.h"

namespace zeb::vm {
namespace {

// For a y that is infinite or a NaN.
template <ComplexElement T>
T exp_without_angle(T z) {
  const auto [x, y] = z;
  if (is_nan(x)) return {x * x, x * x};
  if (is_infinite(x) && sign_bit(x)) {
    discard(y * y);  // a signalling NaN raises its flag
    return {0, is_nan(y) ? 0 : sign_of(y)};
  }
  const Part<T> nan = y * opaque(Part<T>{0});
  return {is_finite(x) ? nan : x, nan};
}

template <Float80 kExp(Float80), SinCos80 kSinCos(Float80)>
ComplexDouble extended_exp(ComplexDouble z) {
  constexpr double kBeyondRange = 2048;

  const auto [x, y] = z;
  if (!is_finite(y)) return exp_without_angle(z);
  if (is_zero(y)) return rounded(kExp(x), y);

  const bool beyond = is_finite(x) && abs(x) >= kBeyondRange;
  const Float80 modulus = !beyond       ? kExp(x)
                          : sign_bit(x) ? extended::underflowed()
                                        : extended::overflowed();
  const auto [sin, cos] = kSinCos(y);
  return rounded(cos * modulus, sin * modulus);
}

double cExpScalarExp(double x) {
  double result;
  scalar_exp(x, result);
  return result;
}

// For a finite float other than zero.
SineCosine<double> cExpScalarSinCos(double y) {
  const auto [quadrant, r] = abs(y) < kScalarReductionStart ? QuadrantAngle{0, {y, 0}}
                                                            : zeb_arq_kernel_dTrigReduceLarge(y);
  const auto [node, rest] = reduce_to_coarse_node(r.hi);
  const auto [sin, cos] =
      sincos_in_parts<double>({node + quadrant * (kCoarseNodes / 4), {rest.hi, rest.lo + r.lo}});
  return {sin.hi + sin.lo, cos.hi + cos.lo};
}

}  // namespace

ComplexDouble zExpCore(ComplexDouble z) {
  if (is_zero(z.re) && is_finite_nonzero(z.im))
    return flag_subnormal(rounded(CosExt(z.im), SinExt(z.im)));
  return flag_subnormal(extended_exp<ExpExt, SinCosExt>(z));
}

ComplexDouble zExpCore2(ComplexDouble z) {
  return flag_subnormal(
      with_guard<X87Precision>(kX87LongSignificand, extended_exp<ExpExt2, SinCosExt2>, z));
}

ComplexFloat cExpCore(ComplexFloat z) {
  constexpr float kBeyondRange = 512;

  const auto [x, y] = z;
  if (!is_finite(y)) return exp_without_angle(z);
  if (is_zero(y)) return flag_subnormal(ComplexFloat{static_cast<float>(cExpScalarExp(x)), y});

  const bool beyond = is_finite(x) && abs(x) >= kBeyondRange;
  const double modulus = !beyond       ? cExpScalarExp(x)
                         : sign_bit(x) ? raise_underflow<double>()
                                       : raise_overflow<double>();
  const auto [sin, cos] = cExpScalarSinCos(y);
  return flag_subnormal(
      ComplexFloat{static_cast<float>(cos * modulus), static_cast<float>(sin * modulus)});
}

}  // namespace zeb::vm
