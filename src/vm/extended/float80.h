// The fields of a Float80, ways to shorten one, and the results that exist to raise a flag.
#pragma once

#include <cstring>

#include "simd/classify.h"
#include "simd/double_double.h"
#include "simd/flags.h"

namespace zeb::vm::extended {

inline constexpr int kBias = 16383;
inline constexpr int kSubnormalExponent = -kBias;  // what exponent() says of zeros and subnormals
inline constexpr int kNonFiniteExponent = kBias + 1;  // and of infinities and NaNs

inline constexpr Float80 kPi = 0x1.921fb54442d1846ap+1L;
inline constexpr Float80 kTiny = 0x1p-10000L;  // its square underflows
inline constexpr Float80 kHuge = 0x1p+10000L;  // its square overflows

using Sum = HiLo<Float80>;

// All 64 bits, the integer bit included.
inline u64 significand(Float80 x) {
  u64 bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline u16 sign_and_exponent(Float80 x) {
  u16 bits;
  std::memcpy(&bits, reinterpret_cast<const char*>(&x) + sizeof(u64), sizeof bits);
  return bits;
}

// floor(log2 |x|) for a normal x, so that exponent(x) < k means |x| < 2^k.
inline int exponent(Float80 x) { return (sign_and_exponent(x) & 0x7FFF) - kBias; }

using zeb::is_nan;
using zeb::sign_bit;

inline bool sign_bit(Float80 x) { return sign_and_exponent(x) >> 15; }

// 1 or -1.
inline Float80 unit_sign(Float80 x) {
  static constexpr double kSigns[] = {1, -1};
  return kSigns[sign_bit(x)];
}

inline bool is_nan(Float80 x) {
  return exponent(x) == kNonFiniteExponent && significand(x) << 1 != 0;
}

// The positive number significand · 2^(exponent - 63).
inline Float80 compose(u64 significand, int exponent) {
  const u16 field = (exponent + kBias) & 0x7FFF;
  Float80 x;
  std::memcpy(&x, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&x) + sizeof significand, &field, sizeof field);
  return x;
}

inline Float80 two_to_the(int k) { return compose(u64{1} << 63, k); }

// A normal |x| scaled into [1, 2).
inline Float80 mantissa(Float80 x) { return compose(significand(x), 0); }

// A positive x with the low `count` bits of its significand cleared.
inline Float80 clear_low_bits(Float80 x, int count) {
  return compose(significand(x) >> count << count, exponent(x));
}

// floor(x) for 0 <= x < 2^64.
inline u64 integer_part(Float80 x) {
  const int e = exponent(x);
  return e < 0 ? 0 : significand(x) >> (63 - e);
}

// 1.5 · 2^(63 - kBits): the number whose last place is 2^-kBits.
template <int kBits>
inline constexpr Float80 kWithLastPlace = 1.5L * (u64{1} << (63 - kBits));

// x rounded to about kBits significant bits.
template <int kBits>
Float80 head(Float80 x) {
  const Float80 scaled = kWithLastPlace<kBits> * x;
  return (x + scaled) - scaled;
}

template <int kBits>
Sum split(Float80 x) {
  const Float80 hi = head<kBits>(x);
  return {hi, x - hi};
}

// x rounded to a multiple of 2^-kBits.
template <int kBits>
Float80 round_fraction(Float80 x) {
  return (x + kWithLastPlace<kBits>)-kWithLastPlace<kBits>;
}

template <int kBits>
Sum split_fraction(Float80 x) {
  const Float80 hi = round_fraction<kBits>(x);
  return {hi, x - hi};
}

struct Integer {
  Float80 value;
  i32 index;
};

// The integer nearest to x, for |x| < 2^31.
inline Integer nearest_integer(Float80 x) {
  const Float80 shifted = x + kWithLastPlace<0>;
  return {shifted - kWithLastPlace<0>, static_cast<i32>(significand(shifted))};
}

// The constant c, with the inexact flag raised.
inline Float80 inexact(Float80 c) { return c - opaque(kTiny); }

inline Float80 underflowed() { return opaque(kTiny) * kTiny; }
inline Float80 overflowed() { return opaque(kHuge) * kHuge; }
inline Float80 divided_by_zero(Float80 numerator) { return numerator / opaque(0.0L); }
inline Float80 quieted(Float80 x) { return x * opaque(1.0L); }

// The result outside a function's domain: a NaN argument made quiet, else the default NaN, formed
// in double precision so that the invalid flag is raised in MXCSR.
inline Float80 not_a_number(Float80 x) {
  return is_nan(x) ? quieted(x) : opaque(kInfinity<double>) * 0.0;
}

// Below 2^kNegligibleExponent a function that starts x + c x^2 or x + c x^3 rounds to x.
inline constexpr int kNegligibleExponent = -75;

// Such a function's value there, with its flags. `growth` is 1 if |f(x)| > |x| and -1 if not.
inline Float80 nearly_identity(Float80 x, Float80 growth) {
  if (exponent(x) == kSubnormalExponent) {
    if (significand(x) == 0) return x;
    discard(underflowed());
  }
  return (0x1p75L * x + growth * x) * 0x1p-75L;
}

}  // namespace zeb::vm::extended
