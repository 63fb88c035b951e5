// Ln of single-precision complex elements: ln(|z|^2) / 2 + i arg z. The squares are exact in double
// precision, so |z|^2 needs no scaling and |z|^2 - 1 suffers no cancellation.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cLn HA 0.95 at (0x1.34381p+0, -0x1.d0a1e8p-2)
//   cLn LA 3.85 at (0x1.feb746p-2, 0x1.ef9c56p-2)
//   cLn EP 11.1 bits at (0x1.00001p+0, 0x1.ffeec2p-15)
#include "simd/double_double.h"
#include "vm/complex/extended_functions.h"
#include "vm/complex/ln_near_one.h"
#include "vm/complex/part_limits.h"
#include "vm/frame/frame.h"
#include "vm/invtrig/atan2_lanes.h"
#include "vm/tables/ln_node_table64_8bit.h"

namespace zeb::vm {
namespace {

using Doubles = Halves<f64x2>;

u32x4 high_words(Doubles s) { return u32x4(narrow_mask(signed_bits(s.low), signed_bits(s.high))); }

f32x4 in_single(Doubles x, auto f) { return narrow(f(x.low), f(x.high)); }

// ---- ln s ----

// From the top 20 bits of the fraction, taken into [sqrt(1/2), sqrt(2)).
f32x4 ln_by_polynomial(Doubles s) {
  constexpr u32 kCarry = 1 << 20, kToCarryAtRootTwo = 0x95F61;
  constexpr float kLn2 = 0x1.62e43p-1f;

  const u32x4 word = high_words(s), fraction = word % kCarry;
  const u32x4 carry = (fraction + kToCarryAtRootTwo) & kCarry;
  const f32x4 f = from_bits((fraction | (carry ^ Ieee<float>::kOne >> 3)) << 3) - 1;
  const f32x4 k = to_float(i32x4((word + carry) >> 20) - Ieee<double>::kBias);
  return k * kLn2 + f * horner(f, 0x1.6c478p-3f, -0x1.172256p-2f, 0x1.589e54p-2f, -0x1.ff59fp-2f,
                               0x1.fffb06p-1f);
}

// ln(2^k m) = k ln 2 - ln c + ln(1 + u) with m c = 1 + u.
f32x4 ln_by_table(Doubles s) {
  constexpr HiLo<float> kLn2{0x1.628p-1f, 0x1.90bfbep-11f};
  constexpr u32 kHeadBits = 0xFF000;  // eight bits of the fraction, in the high word

  const u32x4 word = high_words(s);
  const f32x4 k = to_float(i32x4(word >> 20) - Ieee<double>::kBias);
  const auto [ln_hi, ln_lo, c] =
      gather(zeb_arq_kernel_sPowLogTable, ((word & 0xFE000) + 0x2000) >> 14);
  const f32x4 m_hi = from_bits((word & kHeadBits) << 3 | Ieee<float>::kOne);
  const f32x4 m_lo = in_single(s, [](f64x2 x) {
    return from_bits((bits(x) & Ieee<double>::kFractionMask >> 8) | Ieee<double>::kOne) - 1;
  });
  const f32x4 u_hi = m_hi * c - 1, u_lo = m_lo * c, u = u_hi + u_lo;
  const f32x4 p = (u * u) * horner(u, -0.25f, 0x1.555556p-2f, -0.5f);
  return ((ln_hi + u_hi) + k * kLn2.hi) + (u_lo + (p + (ln_lo + k * kLn2.lo)));
}

// ---- arg z ----

// `divide` forms a quotient t of at most 1 in magnitude, and `fit` is that of atan(t) / t.
f32x4 arg_by_octant(Complex<f32x4> z, auto divide, const auto& fit) {
  const f32x4 x = abs(z.re), y = abs(z.im);
  const Octant octant(y, x, greater(y, x));
  const f32x4 t = divide(octant.num, octant.den);
  const f32x4 angle = octant.base(kHalfPi<float>) + t * even_and_odd(t * t, fit);
  return unfold_quadrant(angle, z.im, z.re, kPiParts<float>.hi);
}

// `divide` forms a quotient in double precision, and `to_floats` splits it.
f32x4 arg_by_sector(Complex<f32x4> z, auto divide, auto to_floats) {
  constexpr HiLo<float> kPi = Atan2HA::kFloatPi;

  const f32x4 x = abs(z.re), y = abs(z.im);
  const Sector<f32x4> sector = find_sector(y, x, kFloatSectorRadians);
  const auto [t, t_lo] = to_floats(quotient_in_double(sector.turn(y, x), divide));
  const f32x4 small = where(sign_mask(z.re), splat<f32x4>(-kPi.lo)) + (t_lo + sector.angle.lo);
  const f32x4 angle = sector.angle.hi + (t + (atan_excess(t, kAtanFloatHA) * t + small));
  return unfold_quadrant(angle, z.im, z.re, kPi.hi);
}

// ---- The accuracies ----

struct Method {
  static constexpr float kSmallestWhenFlushing = kFloatLnSmallestPart;
};

struct EP : Method {
  static f32x4 ln(Doubles s) { return ln_by_polynomial(s); }

  static f32x4 log1p(Doubles excess) {
    const f32x4 u = narrow(excess.low, excess.high);
    return u * horner(u, -0x1.0013b6p-1f, 0x1.0009dap+0f);
  }

  static f32x4 arg(Complex<f32x4> z) { return arg_by_octant(z, newton_quotient, kAtanFloatEP); }
};

struct LA : Method {
  static f32x4 ln(Doubles s) { return ln_by_table(s); }

  static f32x4 log1p(Doubles excess) {
    const f32x4 u = narrow(excess.low, excess.high);
    return u * horner(u, -0x1.002f5p-2f, 0x1.5584a4p-2f, -0x1.fffffep-2f, 1.0f);
  }

  static f32x4 arg(Complex<f32x4> z) {
    return arg_by_octant(
        z, [](f32x4 num, f32x4 den) { return num / den; }, kAtanFloatLA);
  }
};

template <Layout kLayout>
struct HA {
  // Below this, flushing could take the difference of two parts for zero.
  static constexpr float kSmallestWhenFlushing = 0x1p-103f;

  static f32x4 ln(Doubles s) { return ln_by_table(s); }

  static f32x4 log1p(Doubles excess) {
    return in_single(excess, [](f64x2 u) { return u * log1p_quotient(u); });
  }

  // The unit form cuts the quotient to 24 bits and the strided form rounds it.
  static f32x4 arg(Complex<f32x4> z) {
    constexpr bool kUnit = kLayout == Layout::kUnit;
    const auto divide = [](f64x2 num, f64x2 den, f64x2 r) {
      const f64x2 e = den * r, first = 2 - e, second = (first - e) + e * e;
      return num * (kUnit ? (r * first) * second : (second * first) * r);
    };
    return arg_by_sector(z, divide, kUnit ? cut_to_floats : round_to_floats);
  }
};

template <class Method>
struct LnLanes : Kernel<ComplexFloat> {
  static constexpr int kBlock = 4;

  u32 smallest;

  explicit LnLanes(Mode mode)
      : smallest(top_word(mode.flushes() ? Method::kSmallestWhenFlushing : kFloatLnSmallestPart)) {}

  i32x4 out_of_range(f32x4 part) const {
    return magnitude_outside(part, smallest, top_word(kFloatLnPartLimit) - 1);
  }

  Lanes<Complex<f32x4>> compute(Complex<f32x4> z) const {
    const auto squares = [](f32x4 part) {
      const auto [low, high] = widen(part);
      return Doubles{low * low, high * high};
    };
    const Doubles x2 = squares(z.re), y2 = squares(z.im), s{x2.low + y2.low, x2.high + y2.high};
    f32x4 log = Method::ln(s);

    const auto is_near = [](f64x2 sum) { return less_equal(abs(sum - 1), kNearOne); };
    if (const i32x4 near = narrow_mask(is_near(s.low), is_near(s.high)); any(near)) {
      const auto excess = [](f64x2 a, f64x2 b) { return (max(a, b) - 1) + min(a, b); };
      const auto only_near = [&](f64x2 sum, f64x2 u) { return where(is_near(sum), u); };
      log = select(near,
                   Method::log1p({only_near(s.low, excess(x2.low, y2.low)),
                                  only_near(s.high, excess(x2.high, y2.high))}),
                   log);
    }
    return {{log * 0.5f, Method::arg(z)}, out_of_range(z.re) | out_of_range(z.im)};
  }
};

template <class Method>
struct StridedLn : LnLanes<Method> {
  using LnLanes<Method>::LnLanes;

  static void special(ComplexFloat z, ComplexFloat& result) {
    result = cLnCore(parts_times_one(z));
  }
};

template <class Method, class StridedMethod = Method>
struct Ln : LnLanes<Method> {
  using LnLanes<Method>::LnLanes;
  using Strided = StridedLn<StridedMethod>;
  static constexpr X87Setting kX87 = kX87Extended;

  static void special(ComplexFloat z, ComplexFloat& result) { result = apply_core(zLnCore, z); }
};

using LnHA = Ln<HA<Layout::kUnit>, HA<Layout::kStrided>>;

}  // namespace

ZEB_VM_FUNCTION(c, Ln, Ln<LA>, LnHA, Ln<EP>, 35.41f, 47.15f, 23.69f)

}  // namespace zeb::vm
