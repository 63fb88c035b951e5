// The exponential in 80 bits: a short series near zero, else 2^m · 2^(j/256) · e^r. ExpExt2 differs
// from ExpExt in carrying the rounding error of its leading sum.
#include "simd/polynomial.h"
#include "vm/extended/exp_stage.h"
#include "vm/extended/extended.h"
#include "vm/extended/float80.h"

namespace zeb::vm {
namespace {

using namespace extended;

// e^x - 1 - x = x^2 (even(z) + x odd(z)) with z = x^2, for |x| < 2^-11 and for |x| < 2^-5.
Float80 short_even(Float80 z) {
  return horner(z, 0x1.55555582d82d85dcp-5L, 0x1.fffffffffffffd28p-2L);
}
Float80 short_odd(Float80 z) {
  return horner(z, 0x1.111111381381385p-7L, 0x1.5555555555555216p-3L);
}
Float80 long_even(Float80 z) {
  return horner(z, 0x1.a01c516ba2868cd6p-16L, 0x1.6c16c16aa4e1e462p-10L, 0x1.555555555555e948p-5L,
                0.5L);
}
Float80 long_odd(Float80 z) {
  return horner(z, 0x1.71e05454b977a8f4p-19L, 0x1.a01a019e50b4aa42p-13L, 0x1.111111111111a504p-7L,
                0x1.5555555555555556p-3L);
}

// Plain, PlainRegrouped and Compensated are the choices for the `Sums` parameter below. They agree
// in the mathematics and differ in the order of operations, and so in the last bits.
struct Plain {
  static Float80 add_linear_part(Float80 x, Float80 rest) { return (1 + x) + rest; }

  static Float80 long_series(Float80 x, Float80 z) { return z * (long_even(z) + x * long_odd(z)); }

  // 2^(j/256) · e^r.
  static Sum product(const Sum& t, const Sum& r) {
    const Float80 whole = r.lo + r.hi, z = whole * whole;
    // q is e^r - 1 - r.hi, so that t · e^r = t + t · (r.hi + q), with t.hi · r.hi kept in the
    // leading part.
    const Float80 q = r.lo + z * ((exp_odd_series(z) * whole + exp_even_series(z) * z) + 0.5L);
    return {t.hi + t.hi * r.hi, t.lo + ((r.hi + q) * t.lo + q * t.hi)};
  }

  static Float80 scale_to_subnormal(const Sum& v, Float80 variable, Float80 fixed) {
    return ((v.hi + v.lo) * fixed) * variable;
  }

  static Float80 nan(Float80 x) { return x; }
};

// Takes q from exp_rest, which groups the same series differently. Merging it with Plain would
// change how results round.
struct PlainRegrouped : Plain {
  static Sum product(const Sum& t, const Sum& r) {
    const Float80 q = exp_rest(r);
    return {t.hi + t.hi * r.hi, t.lo + ((r.hi + q) * t.lo + q * t.hi)};
  }
};

struct Compensated {
  static Float80 add_linear_part(Float80 x, Float80 rest) {
    // Since |x| < 1, x - (s - 1) is exactly what rounding dropped from s. For x near 2^-18 that is
    // about the last 18 bits of x.
    const Float80 s = 1 + x;
    return ((x - (s - 1)) + rest) + s;
  }

  static Float80 long_series(Float80 x, Float80 z) {
    return (long_odd(z) * z) * x + long_even(z) * z;
  }

  static Sum product(const Sum& t, const Sum& r) {
    const Float80 whole = r.lo + r.hi, z = whole * whole;
    const Float80 q =
        r.lo + ((whole * (exp_odd_series(z) * z) + (exp_even_series(z) * z) * z) + z * 0.5L);
    const Float80 exact = t.hi * r.hi;
    const Float80 s = t.hi + exact;
    // (t.hi - s) + exact is the rounding error of s, valid because t.hi is much the larger term.
    return {s, (t.hi * q + (q + r.hi) * t.lo) + (t.lo + ((t.hi - s) + exact))};
  }

  static Float80 scale_to_subnormal(const Sum& v, Float80 variable, Float80 fixed) {
    // Each part is scaled by itself: the head stays exact, and only the small part is rounded to
    // the subnormal grid before the two are added.
    return v.hi * variable * fixed + v.lo * variable * fixed;
  }

  static Float80 nan(Float80 x) { return quieted(x); }
};

template <class Sums>
Float80 small_exp(Float80 x, int e) {
  // Half a unit below 1 is 2^-65, so x can only affect the rounding of the sum.
  if (e < -67) return 1 + x;
  // The next term, x³/6, is below 2^-80 here. In these short forms the 1 is added last, after the
  // small terms.
  if (e < -26) return ((0x1.0000000000000002p-1L * x) * x + x) + 1;
  if (e < -18)
    return ((horner(x, 0x1.5555555556666666p-3L, 0x1.0000000000aaaaaap-1L) * x) * x + x) + 1;
  const Float80 z = x * x;
  return Sums::add_linear_part(
      x, e < -11 ? x * (short_even(z) * x + short_odd(z) * z) : Sums::long_series(x, z));
}

// v · 2^m in two steps, since 2^m itself may be out of range.
template <class Sums>
Float80 scale_far(Float80 x, const Sum& v, const ExpArgument& argument) {
  constexpr Float80 kLogOfSmallestNormal = -0x1.62d918ce2421d65ep+13L;
  constexpr int kTopSubnormalStep = -4196735;  // 256 m + j, twelve binades below the normal range

  // For x just below 16384 ln 2, m can be 16384, whose power of two is not finite; 2^8192 is then
  // applied twice.
  const int shift = sign_bit(x) ? -8192 : 8192;
  const Float80 fixed = two_to_the(shift), variable = two_to_the(argument.m - shift);

  Float80 result;
  // The lowest step allowed is m = -16393, j = -127, where the leading bit of the result is at
  // 2^-16394. A head of 51 bits then ends at 2^-16444, still above the last subnormal bit,
  // 2^-16445.
  if (x < kLogOfSmallestNormal && 256 * argument.m + argument.j >= kTopSubnormalStep) {
    // A head that survives the scaling leaves a single rounding into the subnormal range.
    const Float80 hi = head<51>(v.hi + v.lo);
    result = Sums::scale_to_subnormal({hi, (v.hi - hi) + v.lo}, variable, fixed);
  } else {
    result = ((v.hi + v.lo) * variable) * fixed;
  }
  // Called for its effect alone; the value returned is still `result`.
  if (exponent(result) == kSubnormalExponent) discard(underflowed());
  return result;
}

template <class Sums>
Float80 exponential(Float80 x) {
  constexpr Float80 kOverflowsFrom = 0x1.62e42fefa39ef358p+13L;  // 16384 ln 2
  constexpr Float80 kVanishesFrom = -0x1.6441888ed38403dp+13L;   // -16447 ln 2

  const int e = exponent(x);
  // Zero and subnormal arguments leave here. NaNs and infinities must leave on the next line,
  // before the comparisons with the limits.
  if (e < -5) return small_exp<Sums>(x, e);
  if (e == kNonFiniteExponent) return is_nan(x) ? Sums::nan(x) : sign_bit(x) ? 0 : x;
  if (x >= kOverflowsFrom) return overflowed();
  if (x <= kVanishesFrom) return underflowed();

  const ExpArgument argument = reduce_exp(x, round_fraction<31>);
  const Sum v = Sums::product(table_power(argument.j), argument.r);
  // Below 64 in magnitude, |m| is at most 93, so one multiplication by 2^m can neither overflow
  // nor underflow.
  return e < 6 ? (v.hi + v.lo) * two_to_the(argument.m) : scale_far<Sums>(x, v, argument);
}

}  // namespace

Float80 ExpExt(Float80 x) { return exponential<Plain>(x); }
Float80 ExpExt2(Float80 x) { return exponential<Compensated>(x); }
Float80 dExpInt1_EP_Exp(Float80 x) { return exponential<PlainRegrouped>(x); }

}  // namespace zeb::vm
