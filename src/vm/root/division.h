// The kernels of Inv and Div. HA divides; the others multiply by a reciprocal that starts from the
// processor's estimate: 11 bits in float EP, 34 bits in double EP, 1.5 ulp (Div: 2.3) in double LA.
// Each function's file makes its forms from them.
//
// Only a zero divisor is reported, whatever the dividend; overflow and underflow are not.
#pragma once

#include "vm/frame/frame.h"
#include "vm/root/reciprocal.h"

namespace zeb::vm {

// Internal to each file that includes it, as a kernel is to its own file.
namespace {

// Each kernel serves both functions: Inv is the overload without a dividend.
template <class T>
struct Division : Kernel<T> {
  static ArqStatus special(T a, T b, T& result) {
    result = a / b;
    return b == 0 ? ARQ_SINGULARITY : ARQ_OK;
  }
  static ArqStatus special(T b, T& result) { return special(1, b, result); }
};

template <class V>
Lanes<V> times(V a, Lanes<V> reciprocal) {
  return {reciprocal.value * a, reciprocal.special_lanes};
}

struct FloatHA : Division<float> {
  static constexpr int kBlock = 32, kStridedBlock = 4;

  static Lanes<f32x4> compute(f32x4 a, f32x4 b) { return {a / b, equal(b, 0.0f)}; }
  static Lanes<f32x4> compute(f32x4 b) { return compute(splat<f32x4>(1), b); }
};

struct FloatEP : Division<float> {
  static constexpr int kBlock = 16, kStridedBlock = 4;

  // Up to 2^126·(1 - 1.5·2^-12) every estimate within the processor's bound is normal.
  static Lanes<f32x4> compute(f32x4 b) {
    return {reciprocal_estimate(b), magnitude_outside(b, top_word(0x1p-126f), 0x7E7FE800)};
  }
  static Lanes<f32x4> compute(f32x4 a, f32x4 b) { return times(a, compute(b)); }
};

// Inv and Div gather blocks of their own size when strided.
template <f64x2 (*kReciprocal)(f64x2), int kStrided>
struct DoubleRefined : Division<double> {
  static constexpr int kBlock = 16, kStridedBlock = kStrided;

  u32 limit;

  // Flushing would take the correction off the reciprocal of a huge divisor.
  explicit DoubleRefined(Mode mode) : limit(top_word(mode.flushes() ? 0x1p968 : 0x1p1022)) {}

  Lanes<f64x2> compute(f64x2 b) const {
    return {kReciprocal(b), magnitude_outside(b, top_word(0x1p-1021), limit - 1)};
  }
  Lanes<f64x2> compute(f64x2 a, f64x2 b) const { return times(a, compute(b)); }
};

using InvLA = DoubleRefined<refined_reciprocal, 16>;
using InvEP = DoubleRefined<quick_reciprocal, 16>;
using DivLA = DoubleRefined<refined_reciprocal, 8>;
using DivEP = DoubleRefined<quick_reciprocal, 8>;

// In flush mode a subnormal divisor counts as zero, as in Div's unit form; Inv's unit form reports
// only a zero.
struct DivStridedHA : Division<double> {
  static constexpr int kBlock = 4;
  static constexpr const char* kName = "vdDivI";

  static Lanes<f64x2> compute(f64x2 a, f64x2 b) {
    return {a / b, magnitude_below(b, top_word(0x1p-1022))};
  }
};

struct InvStridedHA : Division<double> {
  static constexpr int kBlock = 4;
  static constexpr const char* kName = "vdInvI";

  static Lanes<f64x2> compute(f64x2 b) { return DivStridedHA::compute(splat<f64x2>(1), b); }
};

// The correctly rounded forms store each pair before they report its zeros.
struct InlineHA : Kernel<double> {
  static constexpr int kBlock = 2;
  static constexpr ArqStatus kInlineReport = ARQ_SINGULARITY;
};

struct InvHA : InlineHA {
  static constexpr Padding kPadding = Padding::kFirstOfGroup;
  using Strided = InvStridedHA;

  static Lanes<f64x2> compute(f64x2 b) { return {1.0 / b, same_bits(abs(b), f64x2{})}; }
};

// This form reports only a finite dividend. Each divisor is compared with zero, so that in flush
// mode a subnormal one counts as zero in every element, as in the other forms. The comparison is
// made only where both operands are finite, so that a subnormal divisor under a NaN raises no
// denormal flag.
struct DivHA : InlineHA {
  using Strided = DivStridedHA;

  static Lanes<f64x2> compute(f64x2 a, f64x2 b) {
    const Mask<f64x2> finite = ~(not_finite(a) | not_finite(b));
    return {a / b, equal(where(finite, b), 0.0) & finite};
  }
};

}  // namespace

}  // namespace zeb::vm
