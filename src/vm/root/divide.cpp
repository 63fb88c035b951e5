// Inv and Div. HA divides; the others multiply by a reciprocal that starts from the processor's
// estimate: 11 bits in float EP, 34 bits in double EP, 1.5 ulp (Div: 2.3) in double LA.
// Largest errors in ulp, and where the sweep found them:
//   sDiv HA, LA 0.50 at (-0x1.5f2362p-1, 0x1p+126)
//   sDiv EP 10.6 bits at (-0x1.31ef7cp-43, -0x1.31effep+5)
//   sInv HA, LA 0.50 at (0x1.f8646ep-126)
//   sInv EP 10.8 bits at (0x1.0d2ffep-126)
//   dDiv HA 0.50 at (-0x1.7657867003cfap-1009, 0x1.8p+16)
//   dDiv LA 2.99 at (-0x1.fedaf33274da2p+47, 0x1.feeeab5eb9aa8p+1020)
//   dDiv EP 33.9 bits at (-0x1.31efffffd2018p+286, 0x1.31effffffaae5p+492)
//   dInv HA 0.50 at (0x1.fffffffffffffp-1022)
//   dInv LA 1.75 at (-0x1.005e00ff78a3p+1020)
//   dInv EP 34.1 bits at (-0x1.31effffff9762p+1019)
//
// Only a zero divisor is reported, whatever the dividend; overflow and underflow are not.
#include "vm/frame/frame.h"
#include "vm/root/reciprocal.h"

namespace zeb::vm {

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

ZEB_VM_FUNCTION(s, Inv, FloatHA, FloatHA, FloatEP, 1.525f, 1.525f, 1.275f)
ZEB_VM_FUNCTION(s, Div, FloatHA, FloatHA, FloatEP, 1.567f, 1.567f, 1.531f)
ZEB_VM_FUNCTION(d, Inv, InvLA, InvHA, InvEP, 8.995f, 15.7f, 7.291f)
ZEB_VM_FUNCTION(d, Div, DivLA, DivHA, DivEP, 10.153f, 17.91f, 8.51f)

}  // namespace zeb::vm
