// Lane types and the operations that C++'s operators lack. Most also take plain scalars, so one
// formula can serve a vector path and a special routine.
//
// SSSE3 cannot compare 64-bit integers, and the compiler would do it lane by lane; it does the same
// to combinations such as (a < b) & (c < d) of doubles. So use select() in place of ?: on vectors,
// less() and its kin in place of the operators, and simd/classify.h to test encodings.
#pragma once

#include <tmmintrin.h>

#include <bit>
#include <concepts>
#include <cstring>
#include <limits>

#include "platform/types.h"

namespace zeb {

using f32x4 = float __attribute__((vector_size(16)));
using f64x2 = double __attribute__((vector_size(16)));
using i32x4 = i32 __attribute__((vector_size(16)));
using u32x4 = u32 __attribute__((vector_size(16)));
using i64x2 = i64 __attribute__((vector_size(16)));
using u64x2 = u64 __attribute__((vector_size(16)));
using i16x8 = i16 __attribute__((vector_size(16)));

namespace detail {

template <class Lane, class Unsigned, class Signed, class Register>
struct Relatives {
  using Scalar = Lane;
  using Bits = Unsigned;
  using Mask = Signed;
  using Vec = Register;
};

Relatives<float, u32, i32, f32x4> relatives(float);
Relatives<double, u64, i64, f64x2> relatives(double);
Relatives<float, u32x4, i32x4, f32x4> relatives(f32x4);
Relatives<double, u64x2, i64x2, f64x2> relatives(f64x2);

}  // namespace detail

template <class V>
concept RealVector = std::same_as<V, f32x4> || std::same_as<V, f64x2>;
template <class V>
concept Real = std::same_as<V, float> || std::same_as<V, double> || RealVector<V>;

// For a Real type: its lane type, its encoding, the signed integers that a vector comparison gives
// (all ones or zero), and the register that holds its lanes.
template <class V>
using Scalar = typename decltype(detail::relatives(V{}))::Scalar;
template <class V>
using Bits = typename decltype(detail::relatives(V{}))::Bits;
template <class V>
using Mask = typename decltype(detail::relatives(V{}))::Mask;
template <class V>
using Vec = typename decltype(detail::relatives(V{}))::Vec;

template <class V>
inline constexpr int kLanes = 16 / sizeof(Scalar<V>);
template <class V>
inline constexpr bool kIsFloat = std::same_as<Scalar<V>, float>;

// The value for V's precision, where twins differ in a constant.
template <class V>
constexpr auto by_precision(auto for_float, auto for_double) {
  if constexpr (kIsFloat<V>) {
    return for_float;
  } else {
    return for_double;
  }
}

// The encoding of float or double.
template <class T>
struct Ieee {
  static constexpr int kFractionBits = std::numeric_limits<T>::digits - 1;
  static constexpr int kBias = std::numeric_limits<T>::max_exponent - 1;
  static constexpr int kMaxExponentField = 2 * kBias + 1;
  static constexpr Bits<T> kSignBit = Bits<T>{1} << (8 * sizeof(T) - 1);
  static constexpr Bits<T> kHiddenBit = Bits<T>{1} << kFractionBits;
  static constexpr Bits<T> kFractionMask = kHiddenBit - 1;
  static constexpr Bits<T> kExponentMask = kSignBit - kHiddenBit;
  static constexpr Bits<T> kOne = kBias * kHiddenBit;
};

template <class T>
inline constexpr T kInfinity = std::numeric_limits<T>::infinity();

// Adding this rounds a small number to an integer and leaves it in the low bits of the sum.
template <class T>
inline constexpr T kShifter = by_precision<T>(0x1.8p23f, 0x1.8p52);

// ---- Encodings ----

template <Real V>
constexpr Bits<V> bits(V x) {
  return std::bit_cast<Bits<V>>(x);
}

template <Real V>
constexpr Mask<V> signed_bits(V x) {
  return std::bit_cast<Mask<V>>(x);
}

template <std::integral Word>
constexpr auto from_bits(Word word) {
  return std::bit_cast<std::conditional_t<sizeof(Word) == 4, float, double>>(word);
}
inline f32x4 from_bits(u32x4 words) { return f32x4(words); }
inline f32x4 from_bits(i32x4 words) { return f32x4(words); }
inline f64x2 from_bits(u64x2 words) { return f64x2(words); }
inline f64x2 from_bits(i64x2 words) { return f64x2(words); }

template <Real V>
constexpr V keep_bits(V x, Bits<Scalar<V>> pattern) {
  return from_bits(bits(x) & pattern);
}

// x with the sign and exponent of 1.
template <Real V>
constexpr V significand(V x) {
  return from_bits((bits(x) & Ieee<Scalar<V>>::kFractionMask) | Ieee<Scalar<V>>::kOne);
}

// ---- Moving lanes ----

// x in every lane of V, which may also be a scalar type.
template <class V>
constexpr V splat(auto x) {
  if constexpr (std::is_arithmetic_v<V> || std::same_as<V, decltype(x)>) {
    return x;
  } else {
    const std::remove_cvref_t<decltype(V{}[0])> lane = x;
    if constexpr (sizeof lane == 2) {
      return V{lane, lane, lane, lane, lane, lane, lane, lane};
    } else if constexpr (sizeof lane == 4) {
      return V{lane, lane, lane, lane};
    } else {
      return V{lane, lane};
    }
  }
}

// The even lanes of the pair (low, high), and the odd ones: the two parts of complex numbers that
// lie interleaved.
inline f32x4 even_lanes(f32x4 low, f32x4 high) { return _mm_shuffle_ps(low, high, 0x88); }
inline f32x4 odd_lanes(f32x4 low, f32x4 high) { return _mm_shuffle_ps(low, high, 0xDD); }
inline f64x2 even_lanes(f64x2 low, f64x2 high) { return _mm_unpacklo_pd(low, high); }
inline f64x2 odd_lanes(f64x2 low, f64x2 high) { return _mm_unpackhi_pd(low, high); }

// x[0], y[0], x[1], y[1], ...: the first half of that sequence, and the second.
inline f32x4 interleave_low(f32x4 x, f32x4 y) { return _mm_unpacklo_ps(x, y); }
inline f32x4 interleave_high(f32x4 x, f32x4 y) { return _mm_unpackhi_ps(x, y); }
inline f64x2 interleave_low(f64x2 x, f64x2 y) { return _mm_unpacklo_pd(x, y); }
inline f64x2 interleave_high(f64x2 x, f64x2 y) { return _mm_unpackhi_pd(x, y); }

// x[0], x[1], y[0], y[1]: the first two lanes of each.
inline f32x4 low_pairs(f32x4 x, f32x4 y) { return _mm_movelh_ps(x, y); }

// Neither needs alignment.
template <std::floating_point T>
Vec<T> load(const T* source) {
  Vec<T> x;
  std::memcpy(&x, source, sizeof x);
  return x;
}

template <std::floating_point T>
void store(T* destination, Vec<T> x) {
  std::memcpy(destination, &x, sizeof x);
}

// The first kCount values of `source`, fewer than a register holds, with the last of them in
// every lane beyond: no value after them is read.
template <int kCount, std::floating_point T>
requires(kCount < kLanes<Vec<T>>) Vec<T> load_leading(const T* source) {
  if constexpr (std::same_as<T, double>) {
    return _mm_loaddup_pd(source);
  } else if constexpr (kCount == 1) {
    return _mm_load1_ps(source);
  } else {
    const __m128 pair = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(source));
    if constexpr (kCount == 2) return _mm_shuffle_ps(pair, pair, 0x54);  // lanes 0, 1, 1, 1
    const __m128 three = _mm_movelh_ps(pair, _mm_load_ss(source + 2));
    return _mm_shuffle_ps(three, three, 0xA4);  // lanes 0, 1, 2, 2
  }
}

// Stores the first kCount lanes of x, and nothing after them.
template <int kCount, RealVector V>
requires(kCount <= kLanes<V>) void store_leading(Scalar<V>* destination, V x) {
  if constexpr (kCount == kLanes<V>) {
    store(destination, x);
  } else if constexpr (std::same_as<V, f64x2>) {
    _mm_store_sd(destination, x);
  } else if constexpr (kCount == 1) {
    _mm_store_ss(destination, x);
  } else {
    _mm_storel_pi(reinterpret_cast<__m64*>(destination), x);
    if constexpr (kCount == 3) _mm_store_ss(destination + 2, _mm_movehl_ps(x, x));
  }
}

// ---- Comparisons. All are false on a NaN, and all but the equality tests signal on one. ----

inline i32x4 less(f32x4 x, f32x4 y) { return i32x4(_mm_cmplt_ps(x, y)); }
inline i64x2 less(f64x2 x, f64x2 y) { return i64x2(_mm_cmplt_pd(x, y)); }
inline i32x4 less_equal(f32x4 x, f32x4 y) { return i32x4(_mm_cmple_ps(x, y)); }
inline i64x2 less_equal(f64x2 x, f64x2 y) { return i64x2(_mm_cmple_pd(x, y)); }
inline i32x4 equal(f32x4 x, f32x4 y) { return i32x4(_mm_cmpeq_ps(x, y)); }
inline i64x2 equal(f64x2 x, f64x2 y) { return i64x2(_mm_cmpeq_pd(x, y)); }

template <RealVector V>
Mask<V> less(V x, Scalar<V> limit) {
  return less(x, splat<V>(limit));
}

template <RealVector V>
Mask<V> less_equal(V x, Scalar<V> limit) {
  return less_equal(x, splat<V>(limit));
}

template <RealVector V>
Mask<V> equal(V x, Scalar<V> value) {
  return equal(x, splat<V>(value));
}

// The second operand is a register or a constant.
template <RealVector V>
Mask<V> greater(V x, auto y) {
  return less(splat<V>(y), x);
}

template <RealVector V>
Mask<V> greater_equal(V x, auto y) {
  return less_equal(splat<V>(y), x);
}

// ---- Masks ----

// x where the mask is set, +0 elsewhere.
template <RealVector V>
V where(Mask<V> mask, V x) {
  return from_bits(mask & signed_bits(x));
}

template <class V>
requires(sizeof(V) == 16) V select(auto mask, V if_set, V if_clear) {
  const __m128i m = __m128i(mask);
  return V(_mm_or_si128(_mm_and_si128(m, __m128i(if_set)), _mm_andnot_si128(m, __m128i(if_clear))));
}

template <class T>
requires std::is_arithmetic_v<T>
constexpr T select(bool condition, T if_set, T if_clear) { return condition ? if_set : if_clear; }

// select() by floating-point instructions, for a choice on a chain of arithmetic that waits for it,
// where the integer ones cost a crossing between the domains each way.
inline f32x4 select_real(i32x4 mask, f32x4 if_set, f32x4 if_clear) {
  const __m128 m = __m128(mask);
  return _mm_or_ps(_mm_and_ps(m, if_set), _mm_andnot_ps(m, if_clear));
}
inline f64x2 select_real(i64x2 mask, f64x2 if_set, f64x2 if_clear) {
  const __m128d m = __m128d(mask);
  return _mm_or_pd(_mm_and_pd(m, if_set), _mm_andnot_pd(m, if_clear));
}

// x + kShifter, its low bits holding the integer nearest to x whatever rounding the caller has set.
// A directed rounding may leave the sum at a neighbour more than half away from x, which a step of
// one, exact at the shifter's size, takes back; rounding to nearest takes no step. For |x| below a
// quarter of the shifter.
template <RealVector V>
V shifted_to_nearest(V x) {
  using T = Scalar<V>;
  const V shifted = x + kShifter<T>, n = shifted - kShifter<T>;
  // A mask is -1 where it is set.
  return from_bits(signed_bits(shifted) - greater(x, n + T{0.5}) + less(x, n - T{0.5}));
}

// Bit j is the top bit of lane j.
inline u32 lane_bits(i32x4 mask) { return _mm_movemask_ps(__m128(mask)); }
inline u32 lane_bits(i64x2 mask) { return _mm_movemask_pd(__m128d(mask)); }

bool any(auto mask) { return lane_bits(mask) != 0; }
bool all(auto mask) { return lane_bits(mask) == (1u << sizeof mask / sizeof mask[0]) - 1; }

// ---- Signs. These move bits and raise no flag. ----

template <Real V>
constexpr V abs(V x) {
  return keep_bits(x, ~Ieee<Scalar<V>>::kSignBit);
}

// A zero with the sign of x.
template <Real V>
constexpr V sign_of(V x) {
  return keep_bits(x, Ieee<Scalar<V>>::kSignBit);
}

// x, made negative if `source` is.
template <Real V>
constexpr V or_sign(V x, V source) {
  return from_bits(bits(x) | bits(sign_of(source)));
}

// x, negated if `source` is negative.
template <Real V>
constexpr V xor_sign(V x, V source) {
  return from_bits(bits(x) ^ bits(sign_of(source)));
}

template <Real V>
constexpr V copy_sign(V x, V source) {
  return or_sign(abs(x), source);
}

// ---- Single instructions. min and max signal on any NaN. ----

// x if x < y (x > y), else y: a NaN or a pair of zeros gives y.
inline f32x4 min(f32x4 x, f32x4 y) { return _mm_min_ps(x, y); }
inline f64x2 min(f64x2 x, f64x2 y) { return _mm_min_pd(x, y); }
inline f32x4 max(f32x4 x, f32x4 y) { return _mm_max_ps(x, y); }
inline f64x2 max(f64x2 x, f64x2 y) { return _mm_max_pd(x, y); }

// Of each pair of 16-bit lanes, taken as signed integers.
inline i16x8 min(i16x8 x, i16x8 y) { return i16x8(_mm_min_epi16(__m128i(x), __m128i(y))); }
inline i16x8 max(i16x8 x, i16x8 y) { return i16x8(_mm_max_epi16(__m128i(x), __m128i(y))); }

// n brought into [low, high]. All fit 16 bits, and low is not negative.
inline i32x4 clamp_short(i32x4 n, i32 low, i32 high) {
  const __m128i raised = _mm_max_epi16(__m128i(n), _mm_set1_epi32(low));
  return i32x4(_mm_min_epi16(raised, _mm_set1_epi32(high)));
}

inline f32x4 square_root(f32x4 x) { return _mm_sqrt_ps(x); }
inline f64x2 square_root(f64x2 x) { return _mm_sqrt_pd(x); }
inline float square_root(float x) { return _mm_sqrt_ss(_mm_set_ss(x))[0]; }
inline double square_root(double x) { return _mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x))[0]; }

// The full product of the low halves of each lane; the high halves are ignored.
inline u64x2 multiply_low_halves(u64x2 x, u64x2 y) {
  return u64x2(_mm_mul_epu32(__m128i(x), __m128i(y)));
}
inline u32x4 multiply_low_halves(u32x4 x, u32x4 y) {
  return (u32x4(_mm_mullo_epi16(__m128i(x), __m128i(y))) & 0xFFFF) |
         u32x4(_mm_mulhi_epu16(__m128i(x), __m128i(y))) << 16;
}

// 1/x and 1/√x to a relative error of 1.5·2^-12. The last bits depend on the processor.
inline f32x4 reciprocal_estimate(f32x4 x) { return _mm_rcp_ps(x); }
inline f32x4 inverse_root_estimate(f32x4 x) { return _mm_rsqrt_ps(x); }

}  // namespace zeb
