// Remainder and Fmod: x - q·y exactly, for q = x / y rounded to nearest or toward zero.
//
// While q has at most half the bits of the format, its products with the two halves of y are exact,
// and so are the subtractions. Larger quotients and extreme divisors take a long division.
#include "simd/double_double.h"
#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

template <class V>
V round_to_integer(V q) {
  return (q + kShifter<Scalar<V>>)-kShifter<Scalar<V>>;
}

// Lanes whose quotient is too long, or whose |y| is too small or has a top word of y_limit or more.
template <class V>
Mask<V> beyond_vector_path(V x, V y, u32 y_limit) {
  using T = Scalar<V>;
  constexpr i32 kExponentMask = top_word(kInfinity<T>);
  constexpr i32 kMaxGap = by_precision<T>(11 << 23, 25 << 20);
  constexpr u32 kSmallestDivisor = top_word(by_precision<T>(0x1p-103f, 0x1p-972));
  const i32x4 gap = (top_word(x) & kExponentMask) - (top_word(y) & kExponentMask);
  return Mask<V>(gap > kMaxGap) | magnitude_outside(y, kSmallestDivisor, y_limit - 1);
}

// A magnitude as significand · 2^(exponent - bias - fraction bits), with the hidden bit set.
template <class T>
struct Normalized {
  Bits<T> significand;
  int exponent;

  static Normalized from(Bits<T> significand, int exponent) {
    const int shift = std::countl_zero(significand) - std::countl_zero(Ieee<T>::kHiddenBit);
    return {significand << shift, exponent - shift};
  }

  static Normalized from(T x) {
    const Bits<T> fraction = bits(x) & Ieee<T>::kFractionMask;
    const int field = exponent_field(x);
    return field == 0 ? from(fraction, 1) : from(fraction | Ieee<T>::kHiddenBit, field);
  }

  T value() const {
    if (exponent < 1) return from_bits(significand >> (1 - exponent));
    return from_bits(Bits<T>(exponent - 1) * Ieee<T>::kHiddenBit + significand);
  }
};

template <class T>
struct Division {
  T rest;
  bool odd_quotient;
};

// |x| by |y|, one bit of the quotient at a time, for finite 0 < |y| <= |x|.
template <class T>
Division<T> long_division(T x, T y) {
  auto [rest, exponent] = Normalized<T>::from(x);
  const auto divisor = Normalized<T>::from(y);
  bool fits = false;
  for (; exponent >= divisor.exponent; --exponent) {
    fits = rest >= divisor.significand;
    rest = 2 * (fits ? rest - divisor.significand : rest);
  }
  return {rest == 0 ? 0 : Normalized<T>::from(rest / 2, divisor.exponent).value(), fits};
}

template <class T, class V = Vec<T>>
struct Remainder : Kernel<T> {
  static constexpr int kBlock = 4, kStridedBlock = by_precision<T>(8, 4);

  static Lanes<V> compute(V x, V y) {
    const V q = round_to_integer(x / y);
    const auto [y_hi, y_lo] = truncated_halves(y);
    V r = (x - y_hi * q) - y_lo * q;
    // The rounding of the division may have put q one step off.
    r -= or_sign(where(less(T{0.5} * abs(y), abs(r)), abs(y)), r);
    constexpr u32 kDivisorLimit = top_word(by_precision<T>(0x1p116f, 0x1p998));
    return {or_sign(r, where(equal(r, T{0}), x)), beyond_vector_path(x, y, kDivisorLimit)};
  }

  static ArqStatus special(T x, T y, T& result) {
    if (is_nan(x) || is_nan(y)) {
      // A product with a number quiets a NaN and keeps its payload.
      result = ordered_mul(is_nan(x) ? x : y, by_precision<T>(1.7f, 1.7));
    } else if (is_finite(x) && is_finite(y) && !is_zero(x) && !is_zero(y)) {
      result = xor_sign(abs(y) >= abs(x) ? of_small(abs(x), abs(y)) : of_large(x, abs(y)), x);
    } else if (y == 0) {
      result = raise_invalid<T>();
      return ARQ_DOMAIN_ERROR;
    } else {
      result = is_infinite(x) ? raise_invalid<T>() : x;
    }
    return ARQ_OK;
  }

  // For 0 < x <= y the quotient is 0 or 1; the tie goes to 0.
  static T of_small(T x, T y) {
    if (x == y) return 0;
    const bool can_double = exponent_field(x) < Ieee<T>::kMaxExponentField - 1;
    return can_double && y >= x + x ? x : x - y;
  }

  static T of_large(T x, T y) {
    const auto [rest, odd_quotient] = long_division(x, y);
    if (is_zero(rest) || rest + rest < y) return rest;
    if (rest + rest == y) return odd_quotient ? -rest : rest;
    return rest - y;
  }
};

template <class T, class V = Vec<T>>
struct Fmod : Kernel<T> {
  static constexpr int kBlock = by_precision<T>(16, 8), kStridedBlock = 8;

  static Lanes<V> compute(V x, V y) {
    const V ratio = x / y;
    const V t = round_to_integer(abs(ratio));
    const V q = or_sign(t - where(less(abs(ratio), t), splat<V>(1)), ratio);
    const auto [y_hi, y_lo] = truncated_halves(y);
    const V r = (abs(x) - xor_sign(y_hi, x) * q) - xor_sign(y_lo, x) * q;
    // The division may have rounded a quotient just below an integer up to it.
    const V rest = where(less(r, T{0}), abs(y)) + r;
    constexpr u32 kDivisorLimit = top_word(by_precision<T>(0x1.2p126f, kInfinity<double>));
    return {or_sign(rest, x), beyond_vector_path(x, y, kDivisorLimit) | not_finite(x)};
  }

  static ArqStatus special(T x, T y, T& result) {
    if (is_nan(x) || is_nan(y)) {
      result = ordered_mul(x, y);
    } else if (is_zero(y) || is_infinite(x)) {
      result = raise_invalid<T>();
      return ARQ_SINGULARITY;
    } else {
      result = bits(abs(x)) < bits(abs(y)) ? x : or_sign(long_division(x, y).rest, x);
    }
    return ARQ_OK;
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Remainder, Remainder<float>, 7.87f)
ZEB_VM_ONE_KERNEL(d, Remainder, Remainder<double>, 15.948f)
ZEB_VM_ONE_KERNEL(s, Fmod, Fmod<float>, 8.321f)
// Its unit block of one slice is faster stored after its lane test than as it is made.
ZEB_VM_ONE_KERNEL(d, Fmod, StoredAfterTest<Fmod<double>>, 16.7f)

}  // namespace zeb::vm
