// The binary logarithm. The exponent enters unrounded, so powers of two give exact results.
//
// HA reduces against a short number near 1 / ln 2. The remainder r is then itself the leading term
// of the logarithm, and joins the sum without being multiplied.
//
// Largest errors in ulp, and where the sweep found them:
//   sLog2 HA 0.68 at (0x1.00b052p+0)
//   sLog2 LA 2.62 at (0x1.556ceap+0)
//   sLog2 EP 13.1 bits at (0x1.172b32p+0)
//   dLog2 HA 0.51 at (0x1.ff609827a632bp-1)
//   dLog2 LA 2.09 at (0x1.002102caec42cp+0)
//   dLog2 EP 30.7 bits at (0x1.ff6fff00003dbp-1)

#include "vm/explog/constants.h"
#include "vm/explog/log_reduction.h"
#include "vm/explog/scalar_log.h"
#include "vm/frame/frame.h"
#include "vm/tables/log2_node_table256.h"
#include "vm/tables/log2_node_table64_f32.h"
#include "vm/tables/log2_pair_table.h"
#include "vm/tables/log2_pair_table_f32.h"
#include "vm/tables/log2_table.h"

namespace zeb::vm {
namespace {

// log2 x = k - log2 c + log2(1 + u) with m · c = 1 + u. The leading part of u / ln 2 is kept exact.
double log2_of_subnormal(double x) {
  constexpr HiLo<double> kSlope{0x1.71547p+0, 0x1.94ae0bf8613d6p-22};  // 1 / ln 2
  constexpr double kToCoarseGrid = 0x1p32;

  const Normalized<double> parts(x);
  const auto [c, log_hi, log_lo] = log2_node_table256[parts.cell<8>()];
  const auto [m_hi, m_lo] = split_by_mask(parts.m, 0xFFFFFFFF00000000);
  const double u_hi = m_hi * c - 1, u_lo = m_lo * c;
  const double u = u_hi + u_lo, u2 = u * u;

  const double linear = u_hi * kSlope.hi;
  const double linear_hi = (kToCoarseGrid + linear) - kToCoarseGrid;
  const double even =
      horner(u2, -0x1.ec718810d0357p-3, -0x1.71547652a21f9p-2, -0x1.71547652b82fep-1) * u2;
  const double odd = horner(u2, 0x1.27772978ff6bcp-2, 0x1.ec709dc3944e3p-2, kSlope.lo) * u;
  return ((u_lo * kSlope.hi + (even + odd)) + ((linear - linear_hi) + log_lo)) +
         (linear_hi + (parts.k + log_hi));
}

float log2_of_subnormal(float x) {
  constexpr float kSeries[] = {-0x1.3b0cbcp-71f, 0x1.039b3ap-62f, -0x1.b4e9b8p-54f, 0x1.7a331p-45f,
                               -0x1.550446p-36f, 0x1.47fd26p-27f, -0x1.62e41ep-18f, -0x1.fep-1f};
  return log_by_scaled_nodes(x, log2_node_table64_f32, {1, 0}, kSeries);
}

template <class T>
struct Log2 : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static ArqStatus special(T x, T& result) { return checked_log<T>(x, result, log2_of_subnormal); }
};

// ---- Double precision ----

struct DoubleHA : Log2<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    constexpr double kSeries[] = {-0x1.b743ca0b38eebp-6, 0x1.7be52039fb7cep-5,
                                  -0x1.563d0fce1881p-4,  0x1.48dead300e7bfp-3,
                                  -0x1.6386b9b9b5d42p-2, 0x1.d4c6d2bc5aea6p-11};

    const ReciprocalReduction reduced(x, 0x1p-9, 369.0 / 256);
    const f64x2 r = reduced.remainder();
    const auto [hi, lo] = reduced.look_up(log2_pair_table);
    return {compensated_sum({reduced.exponent + hi, lo}, r, in_pairs(r, kSeries) * r),
            not_positive_normal(x)};
  }
};

// log2(1 + r) - r / ln 2, highest degree first and down to r².
constexpr double kDoubleSeries[] = {0x1.2776e996da1d2p-2, -0x1.715494c3e7c9bp-2,
                                    0x1.ec709dc39e926p-2, -0x1.71547652b7cf8p-1};

f64x2 folded_log2(const ReciprocalReduction<f64x2>& reduced, f64x2 r, f64x2 series) {
  return reduced.folded_exponent() +
         (reduced.look_up(log2_table) + (r * kLog2E<double> + series * (r * r)));
}

struct DoubleLA : Log2<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const ReciprocalReduction reduced(x);
    const f64x2 r = reduced.remainder();
    return {folded_log2(reduced, r, in_pairs(r, kDoubleSeries)), not_positive_normal(x)};
  }
};

struct DoubleEP : Log2<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const ReciprocalReduction reduced(x);
    const f64x2 r = reduced.rough_remainder();
    return {folded_log2(reduced, r, horner(r, kDoubleSeries[2], kDoubleSeries[3])),
            not_positive_normal(x)};
  }
};

// ---- Single precision ----

struct FloatHA : Log2<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const ReciprocalReduction reduced(x, 0x1p-7f, 184.0f / 128);
    const f32x4 r = reduced.remainder();
    const f32x4 tail = horner(r, 0x1.4b90d4p-3f, -0x1.657718p-2f, 0x1.d9afcp-9f) * r;
    const auto [hi, lo] = reduced.look_up(log2_pair_table_f32);
    return {compensated_sum({reduced.exponent + hi, lo}, r, tail), not_positive_normal(x)};
  }
};

struct FloatLA : Log2<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    constexpr float kSeries[] = {0x1.aa8024p-3f, -0x1.c71c28p-3f, 0x1.9acc16p-3f, -0x1.e4f048p-3f,
                                 0x1.27ba0ep-2f, -0x1.7172d2p-2f, 0x1.ec6f8p-2f,  -0x1.715456p-1f};

    const CentredReduction reduced(x);
    const f32x4 f = reduced.f;
    return {reduced.k + f * (in_pairs(f, kSeries) * f + kLog2E<float>), not_positive_normal(x)};
  }
};

// Its strided blocks two registers at a time, as in Ln.
struct FloatEP : Log2<float> {
  using Strided = WithRegistersAtOnce<FloatEP, 2>;

  static Lanes<f32x4> compute(f32x4 x) {
    constexpr float kSeries[] = {0x1.55c036p-2f, -0x1.96d0d8p-2f, 0x1.e9f482p-2f, -0x1.70cb14p-1f,
                                 0x1.7155dap+0f};

    const CentredReduction reduced(x);
    return {reduced.k + reduced.f * horner(reduced.f, kSeries), not_positive_normal(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Log2, FloatLA, FloatHA, FloatEP, 6.728f, 9.723f, 4.803f)
ZEB_VM_FUNCTION(d, Log2, DoubleLA, DoubleHA, DoubleEP, 19.969f, 22.988f, 16.809f)

}  // namespace zeb::vm
