// The decimal logarithm.
//
// HA reduces against a short number near 1 / ln 10. The remainder r is then itself the leading term
// of the logarithm, and joins the sum without being multiplied.
//
// Largest errors in ulp, and where the sweep found them:
//   sLog10 HA 0.78 at (0x1.00902p+0)
//   sLog10 LA 2.63 at (0x1.555cb4p+0)
//   sLog10 EP 13.0 bits at (0x1.5555dcp+0)
//   dLog10 HA 0.52 at (0x1.ff6f880eb6ab1p-1)
//   dLog10 LA, EP 2.10 at (0x1.00201689ae42dp+0)

#include "vm/explog/log_reduction.h"
#include "vm/explog/scalar_log.h"
#include "vm/frame/frame.h"
#include "vm/tables/log10_node_table64.h"
#include "vm/tables/log10_node_table64_f32.h"
#include "vm/tables/log10_pair_table.h"
#include "vm/tables/log10_pair_table_f32.h"
#include "vm/tables/log10_table.h"

namespace zeb::vm {
namespace {

// 111/256 = 0.43359 lies just below 1 / ln 10 = 0.43429 and has seven significant bits, so it is
// exact in both precisions. With r = m · c - kTarget, log10(1 + r / kTarget) has the slope 1 /
// (kTarget · ln 10) = 1.00162 at r = 0. Changing it means changing the series and tables made for
// it.
constexpr float kTarget = 111.0f / 256;

template <class T>
constexpr T kLog10Of2 = by_precision<T>(0x1.344136p-2f, 0x1.34413509f79ffp-2);

// As the tables of pairs split it.
template <class T>
constexpr HiLo<T> kLog10Of2Parts = by_precision<T>(HiLo{0x1.3442p-2f, -0x1.95ecp-19f},
                                                   HiLo{0x1.34413509fp-2, 0x1.e7fbcc47cp-40});

double log10_of_subnormal(double x) {
  // The first part has 38 significant bits and the exponent of a subnormal at most 11, so their
  // product is exact in 53.
  constexpr HiLo<double> kLogOfTwo{0x1.34413509f8p-2, -0x1.80433b83b532ap-44};
  constexpr double kSeries[] = {-0x1.5b3214e75eea2p+5, 0x1.58992e1b1aa78p+4,  -0x1.5c90e698cfb68p+3,
                                0x1.6ab9f7b1efe5cp+2,  -0x1.8930964d42479p+1, 0x1.c6a02dc963a31p+0,
                                -0x1.27af2dc77b115p+0, 0x1.a7a6cbf2e4107p-10};

  const Normalized<double> parts(x);
  const auto [factor, log_hi, log_lo] = log10_node_table64[parts.node()];
  const auto [m_hi, m_lo] = parts.split(0x1p23);
  // The small product stays apart, since adding it to u.hi would round the leading term. Only the
  // series, whose terms are much smaller, takes the rounded sum.
  const HiLo<double> u{m_hi * factor - kTarget, factor * m_lo};
  return sum_of_parts(parts.coarse_log(kLogOfTwo, {log_hi, log_lo}), u,
                      horner(u.hi + u.lo, kSeries));
}

float log10_of_subnormal(float x) {
  constexpr HiLo<float> kLogOfTwo{0x1.34p-2f, 0x1.04d428p-12f};
  // The argument is scaled by 2^8, so the coefficient of degree n carries a factor 2^-8n. The last
  // one is 1/256 - 1.
  constexpr float kSeries[] = {-0x1.56bb5cp-59f, 0x1.54b7fap-52f, -0x1.593316p-45f, 0x1.67ce02p-38f,
                               -0x1.86a772p-31f, 0x1.c46cccp-24f, -0x1.26bab4p-16f, -0x1.fep-1f};
  return log_by_scaled_nodes(x, log10_node_table64_f32, kLogOfTwo, kSeries);
}

template <class T>
struct Log10 : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  // The lanes that not_positive_normal marks end here, and T picks the overload for the subnormals
  // among them.
  static ArqStatus special(T x, T& result) { return checked_log<T>(x, result, log10_of_subnormal); }
};

// ---- Double precision ----

struct DoubleHA : Log10<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    // The last coefficient, 0.00162, is the slope less 1, because r itself enters the sum whole.
    // For r = 0.001 the series adds only 0.00000046.
    constexpr double kSeries[] = {-0x1.5c91a15f7eb9fp+3, 0x1.6aba863a166dbp+2,
                                  -0x1.8930964d2fa9bp+1, 0x1.c6a02dc954978p+0,
                                  -0x1.27af2dc77b115p+0, 0x1.a7a6cbf2e410cp-10};

    const ReciprocalReduction reduced(x, 0x1p-10, kTarget);
    const f64x2 r = reduced.remainder();
    const HiLo<f64x2> coarse = reduced.coarse_log(log10_pair_table, kLog10Of2Parts<double>);
    return {compensated_sum(coarse, r, in_pairs(r, kSeries) * r), not_positive_normal(x)};
  }
};

// Also serves EP.
struct DoubleLA : Log10<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    constexpr double kLog10E = 0x1.bcb7b1526e50ep-2;
    constexpr double kSeries[] = {0x1.63c65231fbd16p-4, -0x1.bcb7d4efbe80bp-4, 0x1.287a7636f341ep-3,
                                  -0x1.bcb7b1526de36p-3};

    const ReciprocalReduction reduced(x);
    const f64x2 r = reduced.remainder();
    // Here r is measured from 1, so its leading term needs a rounded product with log10 e, which
    // HA avoids.
    const f64x2 small =
        reduced.look_up(log10_table) + (r * kLog10E + (r * r) * in_pairs(r, kSeries));
    return {reduced.folded_exponent() * kLog10Of2<double> + small, not_positive_normal(x)};
  }
};

// ---- Single precision ----

struct FloatHA : Log10<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const ReciprocalReduction reduced(x, 0x1p-9f, kTarget);
    const f32x4 r = reduced.remainder();
    const f32x4 tail = r * horner(r, 0x1.c6a206p+0f, -0x1.27afc8p+0f, 0x1.a7a6ccp-10f);
    const auto [hi, lo] = reduced.coarse_log(log10_pair_table_f32, kLog10Of2Parts<float>);
    // The error is exact only if hi is zero or no smaller than r in magnitude, so the order of the
    // arguments matters.
    const auto [sum, error] = fast_two_sum(hi, r);
    return {(error + (lo + tail)) + sum, not_positive_normal(x)};
  }
};

struct FloatLA : Log10<float> {
  static constexpr int kBlock = 16, kStridedBlock = 8;

  static Lanes<f32x4> compute(f32x4 x) {
    constexpr float kLog10E = 0x1.bcb7b2p-2f;
    constexpr float kSeries[] = {0x1.00c768p-4f, -0x1.1200e6p-4f, 0x1.eea62ep-5f, -0x1.23f64ep-4f,
                                 0x1.64172cp-4f, -0x1.bcdc4p-4f,  0x1.2879cap-3f, -0x1.bcb78ap-3f};

    const CentredReduction reduced(x);
    const f32x4 f = reduced.f;
    // For x = 1.5, k is 1 and f is -0.25, since |f| stays within 1/3: 0.30103 - 0.12494 = 0.17609.
    const f32x4 small =
        reduced.k * kLog10Of2Parts<float>.lo + f * (in_pairs(f, kSeries) * f + kLog10E);
    // This product is exact, 16 bits by at most 8, and is added last so that the small terms are
    // summed before the large one rounds them.
    return {small + reduced.k * kLog10Of2Parts<float>.hi, not_positive_normal(x)};
  }
};

// Its strided blocks two registers at a time, as in Ln.
struct FloatEP : Log10<float> {
  using Strided = WithRegistersAtOnce<FloatEP, 2>;

  static Lanes<f32x4> compute(f32x4 x) {
    // The series includes the linear term. Its coefficient is about 2^-16 off log10 e in relative
    // terms, which EP can afford.
    constexpr float kSeries[] = {0x1.9b824ep-4f, -0x1.e9dae2p-4f, 0x1.26fb7cp-3f, -0x1.bc1244p-3f,
                                 0x1.bcb95cp-2f};

    const CentredReduction reduced(x);
    return {reduced.k * kLog10Of2<float> + reduced.f * horner(reduced.f, kSeries),
            not_positive_normal(x)};
  }
};

}  // namespace

// The kernels go in the order LA, HA, EP.
ZEB_VM_FUNCTION(s, Log10, FloatLA, FloatHA, FloatEP, 7.506f, 10.017f, 4.97f)
ZEB_VM_FUNCTION(d, Log10, DoubleLA, DoubleHA, DoubleLA, 20.268f, 24.142f, 20.268f)

}  // namespace zeb::vm
