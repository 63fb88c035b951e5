// What the arcsines and arccosines share. With a = |x| and y = (1 - a) / 2,
//
//   asin a = asin √z             with z = a², for a < 1/2,
//   asin a = π/2 - 2 asin √z     with z = y, from there on.
//
// So asin a is a right angle or none, plus v·(1 + series(z)), where the leading term v is a or
// -2√y. The root comes from the processor's estimate r of 1/√y:
//
//   2√y = 2y·r·(1 + d/2)^(-1/2)  with d = 2y·r² - 2.
//
// A NaN passes through the arithmetic, and of two NaNs a sum or a product keeps that of its first
// operand, which the compiler chooses loop by loop. So no two NaNs of other payloads may meet where
// the order is left to it. In EP and LA the NaN that y carries comes out: the estimate of a NaN is
// that NaN, as the float estimate gives it, or zero, or else the products with it take their
// operands in a fixed order (ordered_mul). In HA the masks cut the payload, and the cut estimate's
// NaN comes out in single precision: in the root the products meet it alone, and the products and
// sums after it that meet two NaNs take their operands in a fixed order (ordered_mul, ordered_add).
// In double precision the root of a NaN is that of 1/2, and the series carries the NaN whole.
#pragma once

#include "simd/flags.h"
#include "vm/frame/frame.h"
#include "vm/invtrig/angles.h"

namespace zeb::vm {

// x·y and x + y, which in single precision take their operands in this order (ordered_mul,
// ordered_add): there both may be NaNs of other payloads, and x's is kept. In double precision
// their NaNs have one payload, if any, and the compiler may take them in either order.
template <class V>
V ordered_mul_in_float(V x, V y) {
  if constexpr (kIsFloat<V>) {
    return ordered_mul(x, y);
  } else {
    return x * y;
  }
}

template <class V>
V ordered_add_in_float(V x, V y) {
  if constexpr (kIsFloat<V>) {
    return ordered_add(x, y);
  } else {
    return x + y;
  }
}

// ---- The reduction ----

// From here on the arcsines and arccosines take the root path.
inline constexpr double kArcsineRootFrom = 0.5;
// Double Asinpi gives magnitudes up to here to its special routine: the low parts of its products
// would underflow.
inline constexpr double kAsinpiTinyUpTo = kPiParts<double>.hi * 0x1p-970;

// Keeps 11 or 27 bits, whose products with a cut estimate or with the head of 1/π are exact.
template <class V>
inline constexpr Bits<Scalar<V>> kArcsineHeadMask = by_precision<V>(0xFFFFE000, 0xFFFFFFFFFC000000);

// At |x| = 1 the estimate is infinite. Kernels that finish those lanes themselves make it zero.
enum class AtOne { kZeroEstimate, kInfiniteEstimate };

template <class V>
class ArcsineReduction {
  using T = Scalar<V>;

 public:
  V a, y, z;
  Mask<V> small;

  ArcsineReduction(V x, AtOne at_one)
      : a(abs(x)),
        y(T{0.5} - T{0.5} * a),
        z(min(a * a, y)),
        small(less(a, T(kArcsineRootFrom))),
        at_one_(at_one) {}

  // The constant terms of asin |x| and of acos x, given a right angle or its low part.
  V arcsine_base(T right_angle) const { return where(~small, splat<V>(right_angle)); }
  V arccosine_base(T right_angle, V x) const {
    return select(small, splat<V>(right_angle), where(sign_mask(x), splat<V>(2 * right_angle)));
  }

  // The leading term v for the slot ARQ_SLOT_EP or ARQ_SLOT_LA. Its products with the estimate
  // keep the NaN that y carries: they meet no other where the estimate of a NaN is that NaN or
  // zero, and take their operands in order in double EP with an infinite estimate at one.
  template <int kSlot>
  V leading() const {
    const bool in_order =
        kSlot == ARQ_SLOT_EP && !kIsFloat<V> && at_one_ == AtOne::kInfiniteEstimate;
    const V r = in_order ? estimate(y) : estimate_of_a_nan_left_whole();
    const auto times_r = [&](V v) { return in_order ? ordered_mul(v, r) : v * r; };
    const V root = times_r(y + y);
    const V d = (kSlot == ARQ_SLOT_EP ? times_r(root) : (y + y) * (r * r)) - 2;
    return select(small, a, root_series<kSlot>(d) * (d * root) - root);
  }

  // The same as an exact product and a correction. The estimate is cut to 12 or 13 bits, so that d
  // is a sum of exact products. In the small lanes the root is that of zero. In single precision
  // its products keep the cut estimate's NaN, their operands in order. In double precision it has
  // none: the root is that of y or less, at most 1/2, 1/2 in NaN lanes, and the NaN of z comes out.
  HiLo<V> leading_in_parts() const {
    const V rooted = kIsFloat<V> ? y : min(y, splat<V>(T{0.5}));
    const V r = keep_bits(estimate(rooted), by_precision<V>(0xFFFFF000, 0xFFFFFF0000000000));
    const HiLo<V> square = split_by_mask(where(~small, rooted + rooted), kArcsineHeadMask<V>);
    const HiLo<V> root{ordered_mul_in_float(r, square.hi), ordered_mul_in_float(r, square.lo)};
    const V d = residual(root, r);
    return {where(small, a) - root.hi,
            root_series<ARQ_SLOT_HA>(d) * (d * (root.hi + root.lo)) - root.lo};
  }

 private:
  // (1 - (1 + d/2)^(-1/2)) / d = 1/4 - 3d/32 + ...
  template <int kSlot>
  static V root_series(V d) {
    if constexpr (kIsFloat<V>) {
      constexpr float kFit[] = {0x1.000002p-2f, -0x1.800008p-4f};
      return horner_ascending<(kSlot == ARQ_SLOT_EP ? 1 : 2)>(d, kFit);
    } else {
      constexpr double kFit[] = {0x1.fffffffffff9dp-3, -0x1.7fffffffffe97p-4, 0x1.400006f70d42dp-5,
                                 -0x1.18000993b24c3p-6};
      return horner_ascending<(kSlot == ARQ_SLOT_EP ? 2 : 4)>(d, kFit);
    }
  }

  // root·r - 2. In single precision the root's head is too long for an exact product.
  static V residual(HiLo<V> root, V r) {
    if constexpr (kIsFloat<V>) {
      const HiLo<V> head = split_by_mask(root.hi, kArcsineHeadMask<V>);
      return r * head.lo + (r * root.lo + (ordered_mul(r, head.hi) - 2));
    } else {
      return r * root.lo + (r * root.hi - 2);
    }
  }

  static constexpr T kOnlyZeroIsBelow = by_precision<V>(0x1p-32f, 0x1p-255);

  // The estimate of 1/√y, zero at y = 0 for kZeroEstimate.
  V estimate(V y) const {
    const V r = inverse_root_estimate(y);
    return at_one_ == AtOne::kZeroEstimate ? where(~less(y, kOnlyZeroIsBelow), r) : r;
  }

  // The same, where a NaN y has the estimate y or zero. The float estimate of a NaN is that NaN;
  // the double one, made in single precision, has lost part of the payload and is made zero: with
  // kZeroEstimate by the test that makes it zero at y = 0, with kInfiniteEstimate by estimating
  // the root of +∞ in its place.
  V estimate_of_a_nan_left_whole() const {
    if (at_one_ == AtOne::kZeroEstimate) {
      return where(greater_equal(y, kOnlyZeroIsBelow), inverse_root_estimate(y));
    } else if constexpr (kIsFloat<V>) {
      return inverse_root_estimate(y);
    } else {
      return inverse_root_estimate(min(y, splat<V>(kInfinity<T>)));
    }
  }

  AtOne at_one_;
};

// ---- The series ----

// The coefficients of z, z², ... in asin √z / √z for z <= 1/4: a few for EP, more for LA and HA.
template <class T>
struct ArcsineFit {
  T coarse[by_precision<T>(2, 6)], fine[by_precision<T>(5, 12)];
};

template <class T>
inline constexpr ArcsineFit<T> kArcsineInRadians = by_precision<T>(
    ArcsineFit<float>{
        {0x1.50ed64p-3f, 0x1.898d5cp-4f},
        {0x1.5555fep-3f, 0x1.32f824p-4f, 0x1.753568p-5f, 0x1.8654d6p-6f, 0x1.5db80ep-5f}},
    ArcsineFit<double>{
        {0x1.5555480c83a45p-3, 0x1.33399ebf85b6ap-4, 0x1.6c8ed2a4cce54p-5, 0x1.056b4151fa155p-5,
         0x1.ce147ea9e9282p-7, 0x1.36c5af645a11ep-5},
        {0x1.555555555529cp-3, 0x1.333333337e0dep-4, 0x1.6db6db3b445f8p-5, 0x1.f1c72e13ad8bep-6,
         0x1.6e89cebdefaddp-6, 0x1.1c6dcf538ad2ep-6, 0x1.c6dbbcb88bd57p-7, 0x1.8f8dc2afccad6p-7,
         0x1.a583395d45ed5p-8, 0x1.43f44bfbc3baep-6, -0x1.0fb17f7dbb0edp-6, 0x1.07520c70eb909p-5}});

// The same divided by π.
template <class T>
inline constexpr ArcsineFit<T> kArcsineInHalfTurns = by_precision<T>(
    ArcsineFit<float>{
        {0x1.acfd3ap-5f, 0x1.f51612p-6f},
        {0x1.b29a36p-5f, 0x1.86d86ep-6f, 0x1.db2f18p-7f, 0x1.f0fc4p-8f, 0x1.bd46aap-7f}},
    ArcsineFit<double>{
        {0x1.b2994d916cb05p-5, 0x1.872bce76efa44p-6, 0x1.d02b66c2ad236p-7, 0x1.4cd955bdded9fp-7,
         0x1.262b57524fb3bp-8, 0x1.8baffda4549fp-7},
        {0x1.b2995e7b7b28bp-5, 0x1.8723a1d5e7f21p-6, 0x1.d1a452b1c8f4ep-7, 0x1.3ce53573ad4f4p-7,
         0x1.d2b0ea1978f74p-8, 0x1.6a256c108aaedp-8, 0x1.219262adc70a8p-8, 0x1.fcba466ea069bp-9,
         0x1.0c57df579794ap-9, 0x1.9c78ae09a5457p-8, -0x1.59ee439eee799p-8, 0x1.4f4523bc020d8p-7}});

// The series without its constant term.
template <int kSlot, class V>
V arcsine_series(V z, const ArcsineFit<Scalar<V>>& fit) {
  const Scalar<V>* c = kSlot == ARQ_SLOT_EP ? fit.coarse : fit.fine;
  const auto pair = [&](int k) { return c[k + 1] * z + c[k]; };
  const V z2 = z * z;
  if constexpr (kSlot == ARQ_SLOT_EP && kIsFloat<V>) {
    return z * pair(0);
  } else if constexpr (kSlot == ARQ_SLOT_EP) {
    return z * horner(z2, pair(4), pair(2), pair(0));
  } else if constexpr (kIsFloat<V>) {
    return z * ((pair(1) + pair(3) * z2) * z + c[0]);
  } else {
    const V upper = (pair(4) + pair(6) * z2) + (pair(8) + pair(10) * z2) * (z2 * z2);
    const V rest = pair(2) + upper * z2;
    return z * (kSlot == ARQ_SLOT_HA ? horner(z, rest, c[1], c[0]) : pair(0) + rest * z2);
  }
}

// ---- Angles, less their constant terms, in EP and LA ----

template <int kSlot, class V>
V arcsine_in_radians(const ArcsineReduction<V>& reduced) {
  const V v = reduced.template leading<kSlot>();
  V series = arcsine_series<kSlot>(reduced.z, kArcsineInRadians<Scalar<V>>);
  // The shortest fit does not pass through the origin.
  if constexpr (kSlot == ARQ_SLOT_EP && kIsFloat<V>) series += 0x1.0ac346p-15f;
  return v + series * v;
}

template <int kSlot, class V>
V arcsine_in_half_turns(const ArcsineReduction<V>& reduced) {
  constexpr Scalar<V> kConstant = kSlot == ARQ_SLOT_EP && kIsFloat<V> ? 0x1.45f5aep-2f : kInvPi<V>;
  return reduced.template leading<kSlot>() *
         (arcsine_series<kSlot>(reduced.z, kArcsineInHalfTurns<Scalar<V>>) + kConstant);
}

// The constant term of the series in half turns, 1/π, with a head of 8 bits.
inline constexpr HiLo<float> kInvPiFloatParts{0x1.46p-2f, -0x1.9f2784p-15f};

// Kernel K with its unit blocks two registers at a time, in a loop over their slices, and its
// strided blocks as K takes them: the double arcsines in HA.
template <class K>
struct UnitBlocksInPairs : WithRegistersAtOnce<K, 2> {
  using Strided = K;
  static constexpr bool kSlicesInALoop = true;
};

// ---- Special arguments ----

// For |x| > 1 and NaNs.
template <class T>
ArqStatus beyond_unit_interval(T x, T& result) {
  result = is_finite(x) ? raise_invalid<T>() : opaque(x) / x;
  return is_nan(x) ? ARQ_OK : ARQ_DOMAIN_ERROR;
}

}  // namespace zeb::vm
