// Ln of double-precision complex elements: ln(|z|^2) / 2 + i arg z. Near the unit circle the real
// part is a series in |z|^2 - 1, which is summed from exact products of pieces of the parts.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   zLn HA, LA 0.90 at (-0x1.f1454f51421bep-5, -0x1.87e81dffdc65dp-4)
//   zLn EP 27.6 bits at (0x1.00000002a74p+0, 0x1.ffffff453fcdap-17)
#include "vm/complex/extended_functions.h"
#include "vm/complex/ln_near_one.h"
#include "vm/complex/part_limits.h"
#include "vm/explog/constants.h"
#include "vm/explog/scalar_log.h"
#include "vm/frame/frame.h"
#include "vm/invtrig/atan2_lanes.h"
#include "vm/tables/ln_node_table256.h"
#include "vm/trig/short_heads.h"

namespace zeb::vm {
namespace {

using Sum = HiLo<f64x2>;
using Format = Ieee<double>;

// ---- |z|^2 - 1 ----

// x^2 = head + rest + error, the first of them exactly the square of a 26-bit head.
struct Square {
  f64x2 head, rest, error;

  explicit Square(f64x2 x) {
    const auto [hi, low] = short_head(x);
    const auto [mid, lo] = short_head(low);
    const f64x2 cross = 2 * (hi * mid), small = mid * mid + 2 * (hi * lo);
    head = hi * hi;
    rest = small + cross;
    error = (lo * lo + 2 * (mid * lo)) + (small - (rest - cross));
  }
};

Sum excess_over_one(f64x2 large, f64x2 small) {
  const Square a(large), b(small);
  const f64x2 heads = a.head + b.head;
  const Sum first = two_sum(heads - 1, b.head - (heads - a.head));
  const Sum second = two_sum(a.rest, first.hi);
  const Sum third = two_sum(b.rest, second.hi);
  return {third.hi, b.error + (a.error + (third.lo + (first.lo + second.lo)))};
}

// ---- The accuracies ----
//
// Each reduces ln(large^2 + small^2) and the angle to a Log and a Turn, and finishes both.
// Its curvature is (log1p(u) - u) / u^2 near the unit circle.

f64x2 exponent_of(f64x2 s) { return to_double(i32x4(high_word(s) >> 20) - Format::kBias); }

struct EP {
  // coarse + ln(1 + u).
  struct Log {
    f64x2 coarse, u;
  };

  // base + atan t.
  struct Turn {
    f64x2 base, t;
  };

  static Log reduce_log(f64x2 large, f64x2 small) {
    constexpr u64 kNodeUnit = Format::kHiddenBit / 256;

    const f64x2 s = large * large + small * small, m = significand(s);
    const f64x2 node = from_bits((bits(m) + kNodeUnit / 2) & -kNodeUnit);
    const auto [ln, reciprocal] = gather(ArqZLnEpLogTable, (bits(node) - Format::kOne) / kNodeUnit);
    return {ln + exponent_of(s) * kLn2<double>, (m - node) * reciprocal};
  }

  static f64x2 finish_log(const Log& log) {
    const auto [coarse, u] = log;
    return u * horner(u, 0x1.5555856df3d52p-2, -0x1.0000180c4e9adp-1, 0x1.ffffffffff65dp-1) +
           coarse;
  }

  static f64x2 curvature(f64x2 u) {
    return horner(u, -0x1.570ed54c3decep-3, 0x1.9b52e67c4d001p-3, -0x1.ffff296d2991fp-3,
                  0x1.5555025388a5ep-2, -0x1.000000065cc63p-1);
  }

  // The forms differ at |x| = |y| and in the order of the reciprocal's correction.
  template <Layout kLayout>
  static Turn reduce_angle(f64x2 x, f64x2 y) {
    constexpr bool kUnit = kLayout == Layout::kUnit;
    const Octant octant(y, x, kUnit ? greater(y, x) : greater_equal(y, x));
    const f64x2 seed = reciprocal_seed(octant.den), e = octant.den * seed - 1;
    return {octant.base(kHalfPi<double>),
            octant.num * (seed + (kUnit ? e * (e - 1) : e * e - e) * seed)};
  }

  template <Layout>
  static f64x2 finish_angle(const Turn& turn, Complex<f64x2> z) {
    const auto [base, t] = turn;
    return unfold_quadrant(base + t * even_and_odd(t * t, kAtanDoubleEP), z.im, z.re,
                           kPiParts<double>.hi);
  }
};

struct HA {
  // coarse + ln(1 + u).
  struct Log {
    Sum coarse, u;
  };

  // The sector's angle + atan t.
  struct Turn {
    Sector<f64x2> sector;
    Sum t;
  };

  static Sum sum_of_squares(f64x2 large, f64x2 small) {
    const Sum a = short_head(large), b = short_head(small);
    const Sum heads = fast_two_sum(a.hi * a.hi, b.hi * b.hi);
    const Sum first = fast_two_sum(heads.hi, a.hi * a.lo + large * a.lo);
    const Sum second = fast_two_sum(first.hi, b.hi * b.lo + small * b.lo);
    return {second.hi, heads.lo + (first.lo + second.lo)};
  }

  // ln(2^k m) = k ln 2 - ln c + ln(1 + u) with m c = 1 + u.
  static Log reduce_log(f64x2 large, f64x2 small) {
    const Sum s = sum_of_squares(large, small);
    const f64x2 k = exponent_of(s.hi), m = significand(s.hi);
    const f64x2 inverse_scale = from_bits(2 * Format::kOne - (bits(s.hi) & Format::kExponentMask));
    const auto [c, ln_hi, ln_lo] = gather(ln_node_table64, bits(m + (0x1p46 + 1)) % 128);
    const f64x2 m_hi = (m + 0x1p21) - 0x1p21;
    return {{ln_hi + k * kLn2OnNodeGrid.hi, ln_lo + k * kLn2OnNodeGrid.lo},
            {m_hi * c - 1, c * (inverse_scale * s.lo + (m - m_hi))}};
  }

  static f64x2 finish_log(const Log& log) {
    const auto [coarse, u] = log;
    const f64x2 whole = u.hi + u.lo;
    return (coarse.hi + u.hi) + (ln_curvature(whole) * (whole * whole) + (coarse.lo + u.lo));
  }

  static f64x2 curvature(f64x2 u) {
    return horner(u, 0x1.7820e9766e2bp-4, -0x1.9d5cf64c0cd03p-4, 0x1.c71826ba0ddf7p-4,
                  -0x1.fffc27495ce53p-4, 0x1.24924a446d63p-3, -0x1.555556314a98ep-3,
                  0x1.9999999955b1dp-3, -0x1.ffffffffd7e87p-3, 0x1.5555555555584p-2,
                  -0x1.0000000000008p-1);
  }

  // The forms group the series of 1 / (1 + e) differently.
  template <Layout kLayout>
  static Turn reduce_angle(f64x2 x, f64x2 y) {
    const Sector<f64x2> sector = find_sector(y, x, kDoubleSectorRadians);
    const auto [heads, tails] = turn_in_parts(sector, y, x);
    const Sum num = short_head_of_sum(heads.num, tails.num);
    const Sum den = short_head_of_sum(heads.den, tails.den);
    return {sector, quotient_from_seed(num, den, reciprocal_seed(den.hi), [](f64x2 e) {
              return kLayout == Layout::kUnit ? e * horner(e, 1, -1, 1, -1, 1, -1)
                                              : horner(e, e, -e, e, -e, e, -e);
            })};
  }

  // And that of the arctangent.
  template <Layout kLayout>
  static f64x2 finish_angle(const Turn& turn, Complex<f64x2> z) {
    constexpr HiLo<double> kPi = Atan2HA::kDoublePi;

    const auto& [sector, t] = turn;
    const f64x2 whole = t.lo + t.hi;
    const f64x2 small = where(sign_mask(z.re), splat<f64x2>(-kPi.lo)) + (sector.angle.lo + t.lo);
    const f64x2 angle =
        kLayout == Layout::kUnit
            ? sector.angle.hi + (t.hi + (whole * atan_excess(whole, kAtanDoubleHA) + small))
            : angle_in_sector(sector, t, small);
    return unfold_quadrant(angle, z.im, z.re, kPi.hi);
  }
};

// Both parts are long chains of dependent operations, so the work comes in steps.
template <class Method, Layout kLayout>
class Logarithm {
 public:
  static constexpr int kSteps = 3;

  Logarithm(Complex<f64x2> z, i64x2 out_of_range)
      : special_lanes(out_of_range),
        z_(z),
        x_(where(~special_lanes, abs(z.re))),
        y_(where(~special_lanes, abs(z.im))),
        log_(Method::reduce_log(max(x_, y_), min(x_, y_))) {}

  void step(int i) {
    if (i == 0) result_.re = opaque(0.5 * ln_of_squares(max(x_, y_), min(x_, y_)));
    if (i == 1) turn_ = Method::template reduce_angle<kLayout>(x_, y_);
    if (i == 2) result_.im = opaque(Method::template finish_angle<kLayout>(turn_, z_));
  }

  Lanes<Complex<f64x2>> finish() const { return {result_, special_lanes}; }

  i64x2 special_lanes;

 private:
  static i64x2 near_one(f64x2 large, f64x2 small) {
    return greater(large, kSeriesLargerPartAbove) & less_equal(large, kSeriesLargerPartTo) &
           less_equal(abs(small * small + (large * large - 1)), kSeriesNearOne);
  }

  f64x2 ln_of_squares(f64x2 large, f64x2 small) const {
    const f64x2 by_table = Method::finish_log(log_);
    const i64x2 near = near_one(large, small);
    if (!any(near)) return by_table;
    return select(near, by_series(where(near, large), where(near, small)), by_table);
  }

  [[gnu::noinline]] static f64x2 by_series(f64x2 large, f64x2 small) {
    const auto [u, rest] = excess_over_one(large, small);
    return u + (rest + Method::curvature(u) * (u * u));
  }

  Complex<f64x2> z_;
  f64x2 x_, y_;  // the magnitudes of the parts, or zeros in the special lanes
  typename Method::Log log_;
  typename Method::Turn turn_{};
  Complex<f64x2> result_{};
};

template <class Method, Layout kLayout>
struct LnLanes : Kernel<ComplexDouble> {
  static constexpr int kBlock = 16;
  // In high accuracy the strided form takes the chains of a block a slice at a time: its eight at
  // once move twice the values through the stack that four do, and take a tenth more
  // instructions. The unit form takes all eight at once.
  static constexpr bool kChainsInSlices = std::same_as<Method, HA> && kLayout == Layout::kStrided;

  u32 smallest;

  explicit LnLanes(Mode mode)
      : smallest(top_word(mode.flushes() ? kDoubleLnSmallestWhenFlushing : kDoubleLnSmallestPart)) {
  }

  i64x2 out_of_range(f64x2 part) const {
    return magnitude_outside(part, smallest, top_word(kDoubleLnPartLimit) - 1);
  }

  Logarithm<Method, kLayout> compute(Complex<f64x2> z) const {
    return {z, out_of_range(z.re) | out_of_range(z.im)};
  }
};

template <class Method>
struct StridedLn : LnLanes<Method, Layout::kStrided> {
  using LnLanes<Method, Layout::kStrided>::LnLanes;

  static void special(ComplexDouble z, ComplexDouble& result) {
    result = zLnCoreI(parts_times_one(z));
  }
};

template <class Method>
struct Ln : LnLanes<Method, Layout::kUnit> {
  using LnLanes<Method, Layout::kUnit>::LnLanes;
  using Strided = StridedLn<Method>;
  static constexpr X87Setting kX87 = kX87Extended;

  static void special(ComplexDouble z, ComplexDouble& result) { result = zLnCore(z); }
};

}  // namespace

ZEB_VM_FUNCTION(z, Ln, Ln<HA>, Ln<HA>, Ln<EP>, 105.6f, 105.6f, 51.74f)

}  // namespace zeb::vm
