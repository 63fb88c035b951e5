// The square root in 80 bits: with r an 11-bit estimate of 1/sqrt(y) and e = r^2 y - 1,
// sqrt(y) = y r (1 + e)^(-1/2), by the binomial series.
#include "vm/extended/extended.h"
#include "vm/extended/float80.h"
#include "vm/root/inverse_root.h"

namespace zeb::vm {
namespace {

using namespace extended;

// `add` sums y and its small correction.
template <class Add>
Float80 square_root(Float80 x, Add add) {
  int k = exponent(x);
  if (k == kNonFiniteExponent) return x + opaque(kInfinity<Float80>);
  if (significand(x) == 0) return x;
  if (sign_bit(x)) return not_a_number(x);
  if (k == kSubnormalExponent) {
    x *= 0x1p200L;
    k = exponent(x) - 200;
  }

  const int odd = k & 1;
  const Float80 y = compose(significand(x), odd);
  const u64 j = significand(mantissa(x) + (0x1p55L + 1)) % 512;  // round(256 (mantissa - 1))
  const Float80 r = SqrtExt_RsqrtTable[j + 256 * odd];
  const Float80 correction = inverse_root_binomial((r * r) * y - 1) * y;
  return (add(y, correction) * r) * two_to_the((k - odd) / 2);
}

}  // namespace

Float80 SqrtExt(Float80 x) {
  return square_root(x, [](Float80 y, Float80 correction) { return y + correction; });
}

Float80 SqrtExt2(Float80 x) {
  return square_root(x, [](Float80 y, Float80 correction) {
    const auto [hi, lo] = split_by_factor(y, 0x1p22L + 1);
    return hi + (lo + correction);
  });
}

}  // namespace zeb::vm
