// The beta distribution, whose density is proportional to x^(p-1) (1-x)^(q-1). Each part of the
// plane of shapes has its own method.
#include <numbers>

#include "rng/dist/frame.h"
#include "rng/dist/rejection.h"

namespace zeb::rng {
namespace {

constexpr i32 kCandidates = 512;  // in one batch

// For small p and q: of x = u1^(1/p) and y = u2^(1/q), take x / (x + y) if x + y <= 1.
template <class T>
struct Johnk {
  static constexpr i32 kPairs = kCandidates;

  T p, q;

  // The curve below which this is faster than switching.
  bool is_best() const { return T(0.8522552176537243) * p * p + q - T(0.9562409713408151) <= 0; }

  void judge(i32 count, const T* pairs, Verdicts<T>& verdicts) const {
    T ln_u1[kPairs], ln_u2[kPairs], x[kPairs], y[kPairs];
    split_pairs(count, pairs, ln_u1, ln_u2);
    power_by_logarithm(count, ln_u1, 1 / p, x);
    power_by_logarithm(count, ln_u2, 1 / q, y);
    Region<T> underflowed;
    for (i32 i = 0; i < count; ++i) {
      const T sum = x[i] + y[i];
      verdicts.set(i, x[i] / sum, (sum > 0) & (sum <= 1));
      const bool is_exact = x[i] >= kSmallestNormal && y[i] >= kSmallestNormal;
      underflowed.append(i, ln_u1[i], ln_u2[i], !is_exact);
    }
    if (underflowed.count) judge_by_logarithms(underflowed, verdicts);
  }

 private:
  static constexpr T kSmallestNormal = std::numeric_limits<T>::min();

  // Keeps the logarithms of the uniform numbers.
  static void power_by_logarithm(i32 count, T* ln_u, T exponent, T* power) {
    kernel::ln(count, ln_u, ln_u);
    elementwise(
        count, power, [=](auto ln) { return ln * exponent; }, ln_u);
    kernel::exp(count, power, power);
  }

  // A term that underflows has lost its digits, or all of them. The test and the ratio then come
  // from the terms' logarithms ln u1 / p and ln u2 / q, which are first multiplied by the smaller
  // shape, so that they stay finite and their difference is exact where that matters.
  void judge_by_logarithms(const Region<T>& pairs, Verdicts<T>& verdicts) const {
    const auto& [count, ln_u1, ln_u2, place] = pairs;
    const T least = std::min(p, q), weight_x = least / p, weight_y = least / q;
    T larger[kPairs], ratio[kPairs], ln_sum[kPairs];
    bool x_is_larger[kPairs];
    for (i32 i = 0; i < count; ++i) {
      const T ln_x = ln_u1[i] * weight_x, ln_y = ln_u2[i] * weight_y;
      x_is_larger[i] = ln_x >= ln_y;
      larger[i] = std::max(ln_x, ln_y) / least;
      ratio[i] = -std::abs(ln_y - ln_x) / least;
    }
    kernel::exp(count, ratio, ratio);     // the smaller term over the larger
    kernel::log1p(count, ratio, ln_sum);  // ln of the sum over the larger
    for (i32 i = 0; i < count; ++i) {
      const T x_over_larger = x_is_larger[i] ? 1 : ratio[i];
      verdicts.set(place[i], x_over_larger / (1 + ratio[i]), larger[i] + ln_sum[i] <= 0);
    }
  }
};

// For p < 1. With the probability rho a candidate comes from x^(p-1) left of a point t, and
// otherwise from (1-x)^(q-1) right of it. The density's other factor, relative to its largest value
// on that side, decides.
template <class T>
class Switching {
 public:
  static constexpr i32 kPairs = kCandidates;

  static Switching for_q_below_one(T p, T q) {
    const T root_p = kernel::sqrt.of(p * (1 - p)), root_q = kernel::sqrt.of(q * (1 - q));
    const T t = root_p / (root_p + root_q);
    const double left = q * t;
    const T rho = left / (p * (1.0 - t) + left);
    return {p, q, t, rho, kernel::ln.of(1 - t, kLoopSlot<T>), kernel::ln.of(t, kLoopSlot<T>)};
  }

  static Switching for_q_above_one(T p, T q) {
    const T t = (1 - p) / (q + 1 - p);
    const T rho = q * t / (p * kernel::exp.of(q * kernel::ln.of(1 - t)) + q * t);
    return {p, q, t, rho, 0, kernel::ln.of(t, by_precision<T>(ARQ_SLOT_HA, ARQ_SLOT_EP))};
  }

  void judge(i32 count, const auto* pairs, auto& verdicts) const {
    Region<T> regions[2];
    sort_into_regions(count, pairs, regions, [&](T u) { return !(u <= rho_); });
    if (regions[0].count) judge_left(regions[0], verdicts);
    if (regions[1].count) judge_right(regions[1], verdicts);
  }

 private:
  struct Side {
    T shape;
    T scale;    // takes the power of a uniform number onto the side
    T ln_peak;  // of the other factor's base, 1 - x or x, where that factor is largest
  };

  Switching(T p, T q, T t, T rho, T left_ln_peak, T right_ln_peak)
      : rho_(rho),
        ln_rho_(kernel::ln.of(rho)),
        left_{p, t * kernel::exp.of(-ln_rho_ / p), left_ln_peak},
        right_{q, (1 - t) * kernel::exp.of(-kernel::ln.of(1 - rho) / q), right_ln_peak} {}

  // The candidates t (u1 / rho)^(1/p). For a tiny p the power u1^(1/p) can underflow where the
  // candidate need not, and the scale rho^(-1/p) can overflow: such candidates come from
  // logarithms.
  void to_left_candidates(i32 count, T* u) const {
    T ln_u[kPairs];
    kernel::ln(count, u, ln_u);
    if (!(left_.scale < kInfinity<T>)) return from_logarithms(count, ln_u, u);
    elementwise(
        count, u, [&](auto ln) { return ln * (1 / left_.shape); }, ln_u);
    kernel::exp(count, u, u);
    const auto is_exact = [](T power) { return power >= std::numeric_limits<T>::min(); };
    Region<T> underflowed;
    if (!std::all_of(u, u + count, is_exact)) {
      for (i32 i = 0; i < count; ++i) underflowed.append(i, ln_u[i], 0, !is_exact(u[i]));
    }
    multiply(count, u, left_.scale);
    if (underflowed.count == 0) return;
    from_logarithms(underflowed.count, underflowed.u, underflowed.v);
    for (i32 i = 0; i < underflowed.count; ++i) u[underflowed.place[i]] = underflowed.v[i];
  }

  void from_logarithms(i32 count, const T* ln_u, T* x) const {
    const T p = left_.shape, ln_t = right_.ln_peak;
    elementwise(
        count, x, [&](auto ln) { return (ln - ln_rho_) / p + ln_t; }, ln_u);
    kernel::exp(count, x, x);
  }

  void judge_left(Region<T>& region, auto& verdicts) const {
    T base[kPairs];
    to_left_candidates(region.count, region.u);
    const auto complement = [](auto x) { return 1 - x; };
    elementwise(region.count, base, complement, region.u);
    kernel::ln(region.count, base, base);
    test(region, base, left_.ln_peak, 1 - right_.shape, verdicts);
  }

  void judge_right(Region<T>& region, auto& verdicts) const {
    T base[kPairs];
    update(region.count, region.u, [](auto u) { return 1 - u; });
    raise_to_power(region.count, region.u, 1 / right_.shape);
    update(region.count, region.u, [&](auto power) { return 1 - right_.scale * power; });
    kernel::ln(region.count, region.u, base);
    test(region, base, right_.ln_peak, 1 - left_.shape, verdicts);
  }

  // The region's first numbers have become the candidates.
  static void test(Region<T>& region, const T* ln_base, T ln_peak, T power, auto& verdicts) {
    auto& [count, x, ln_v, place] = region;
    kernel::ln(count, ln_v, ln_v);
    for (i32 i = 0; i < count; ++i) {
      verdicts.set(place[i], x[i], (ln_base[i] - ln_peak) * power + ln_v[i] <= 0);
    }
  }

  T rho_, ln_rho_;
  Side left_, right_;
};

// For p, q > 1, after Cheng: the odds x / (1 - x) are drawn from a log-logistic hat. The arithmetic
// is that of Work, with the kernels of kSlot.
template <class Work, int kSlot>
struct Cheng {
  static constexpr i32 kPairs = kCandidates;

  Work p, q;
  Work alpha = p + q;
  Work b = kernel::sqrt.of((alpha - 2) / (2 * p * q - alpha));
  Work gamma = p + 1 / b;
  Work delta = alpha * kernel::ln.of(alpha) - 2 * std::numbers::ln2_v<Work>;

  template <class T>
  void judge(i32 count, const T* pairs, Verdicts<T>& verdicts) const {
    Work ln_u1[kPairs], ln_u2[kPairs], v[kPairs], w[kPairs], ln_sum[kPairs];
    const auto complement = [](auto u1) { return 1 - u1; };
    const auto log_odds = [&](auto ln_u, auto ln_rest) { return b * (ln_u - ln_rest); };
    const auto plus_q = [&](auto term) { return q + term; };

    split_pairs(count, pairs, ln_u1, ln_u2);
    elementwise(count, v, complement, ln_u1);
    for (Work* x : {ln_u1, ln_u2, v}) kernel::ln.in_slot(kSlot, count, x, x);
    elementwise(count, v, log_odds, ln_u1, v);
    kernel::exp.in_slot(kSlot, count, v, w);
    multiply(count, w, p);
    elementwise(count, ln_sum, plus_q, w);
    kernel::ln.in_slot(kSlot, count, ln_sum, ln_sum);
    for (i32 i = 0; i < count; ++i) {
      const Work s = gamma * v[i] - alpha * ln_sum[i] - (2 * ln_u1[i] + ln_u2[i]) + delta;
      verdicts.set(i, odds_to_variate(w[i]), s >= 0);
    }
  }

  // w / (q + w), whose limit 1 stands in for inf / inf. A uniform number u1 of 1 makes the odds
  // infinite: a random stream's such candidate is rejected, but one that has stopped being random
  // has its candidates taken as they are.
  Work odds_to_variate(Work w) const { return w < kInfinity<Work> ? w / (q + w) : 1; }
};

// Cheng's test for large shapes. Its terms above grow as (p + q) ln(p + q) while their sum stays
// near 1, so that their rounding decides it once p + q passes about 10^12, and 2pq overflows past
// 10^154. Here the test is formed from the small quantity e^V - 1: with the share s = p / (p + q),
// (q + W) / (p + q) = 1 + s (e^V - 1), and b from 1/p and 1/q.
struct ChengForLargeShapes {
  static constexpr i32 kPairs = kCandidates;
  static constexpr int kSlot = ARQ_SLOT_HA;

  double p, q;
  double inverse_p = 1 / p, inverse_q = 1 / q;
  double b = kernel::sqrt.of((inverse_p * (1 - inverse_q) + inverse_q * (1 - inverse_p)) /
                             ((1 - inverse_p) + (1 - inverse_q)));
  double gamma = p + 1 / b;
  double share = 1 / (1 + q / p);

  template <class T>
  void judge(i32 count, const T* pairs, Verdicts<T>& verdicts) const {
    double ln_u1[kPairs], ln_u2[kPairs], v[kPairs], growth[kPairs], ln_ratio[kPairs];
    const auto complement = [](auto u1) { return 1 - u1; };
    const auto log_odds = [&](auto ln_u, auto ln_rest) { return b * (ln_u - ln_rest); };
    const auto shared = [&](auto g) { return share * g; };

    split_pairs(count, pairs, ln_u1, ln_u2);
    elementwise(count, v, complement, ln_u1);
    for (double* x : {ln_u1, ln_u2, v}) kernel::ln.in_slot(kSlot, count, x, x);
    elementwise(count, v, log_odds, ln_u1, v);
    kernel::expm1.in_slot(kSlot, count, v, growth);
    elementwise(count, ln_ratio, shared, growth);
    kernel::log1p.in_slot(kSlot, count, ln_ratio, ln_ratio);
    for (i32 i = 0; i < count; ++i) {
      const double s = gamma * v[i] - (p * ln_ratio[i] + q * ln_ratio[i]) -
                       (2 * ln_u1[i] + ln_u2[i]) - 2 * std::numbers::ln2;
      verdicts.set(i, T(candidate(growth[i])), s >= 0);
    }
  }

  // x from e^V - 1. A uniform number u1 of 0 makes e^V 0, and the quotient 0 / 0 where s rounds to
  // 1, and one of 1 makes it infinite: the limits, 0 and 1, stand in for them. A random stream's
  // such candidate is rejected, but one that has stopped being random has its candidates taken as
  // they are.
  double candidate(double growth) const {
    if (growth == kInfinity<double>) return 1;
    return growth == -1 ? 0 : share * (1 + growth) / (1 + share * growth);
  }
};

// The terms of Cheng's test grow as (p + q) ln(p + q) while their sum stays near 1.
template <class T>
QlxStatus cheng(StreamState* stream, i32 n, T* r, T p, T q) {
  constexpr T kLargestForFastKernels = 1000;
  constexpr double kLargestForDirectTest = 0x1p40;
  if (p + double{q} > kLargestForDirectTest) {
    return sample_by_rejection<T>(ChengForLargeShapes{p, q}, stream, n, r);
  }
  if (p + q > kLargestForFastKernels) {
    return sample_by_rejection<T>(Cheng<double, ARQ_SLOT_HA>{p, q}, stream, n, r);
  }
  return sample_by_rejection<T>(Cheng<T, kLoopSlot<T>>{p, q}, stream, n, r);
}

// If q is 1, the distribution function is x^p. Where 1 / p overflows, a uniform number of 1 has
// the logarithm 0 and the power 0 inf: its value is 1.
template <class T>
QlxStatus power_of_uniform(StreamState* stream, i32 n, T* r, T p) {
  if (const QlxStatus status = draw_uniform(stream, n, r)) return status;
  raise_to_power(n, r, 1 / p);
  update(n, r, []<class V>(V x) { return select(x <= 1, x, splat<V>(1)); });
  return QLX_OK;
}

// Some methods draw 1 - x, whose shapes are x's exchanged.
template <class T>
bool is_drawn_mirrored(T p, T q) {
  return p == 1 || (p > 1 && q < 1);
}

template <class T>
QlxStatus standard_beta(StreamState* stream, i32 n, T* r, T p, T q) {
  const auto sample = [=](const auto& hat) { return sample_by_rejection<T>(hat, stream, n, r); };
  if (q == 1) return power_of_uniform(stream, n, r, p);
  // Every other method would reject for ever.
  const auto is_positive = [](T shape) { return shape > 0 && shape < kInfinity<T>; };
  if (!is_positive(p) || !is_positive(q)) return fill_not_a_number(n, r);
  if (p > 1) return cheng(stream, n, r, p, q);
  // Switching finds x, which is about 1 / q, as a difference from 1.
  constexpr T kLargestForFloat = 10'000;
  if (q > kLargestForFloat) return sample(Switching<double>::for_q_above_one(p, q));
  if (q > 1) return sample(Switching<T>::for_q_above_one(p, q));
  if (const Johnk<T> johnk{p, q}; johnk.is_best()) return sample(johnk);
  return sample(Switching<T>::for_q_below_one(p, q));
}

template <class T>
QlxStatus scaled_beta(StreamState* stream, i32 n, T* r, T p, T q, T a, T scale) {
  if (p != p || q != q) return draw_uniform(stream, n, r, a, a + scale);
  const bool mirrored = is_drawn_mirrored(p, q);
  if (mirrored) std::swap(p, q);
  if (const QlxStatus status = standard_beta(stream, n, r, p, q)) return status;
  if (mirrored) update(n, r, [](auto x) { return 1 - x; });
  scale_and_shift(n, r, scale, a);
  return QLX_OK;
}

template <class T>
QlxStatus beta(i32 method, StreamState* stream, i32 n, T* r, T p, T q, T a, T scale) {
  const DistributionFrame frame(__qlxRngCallbackPole<T>);
  if (const QlxStatus status = scaled_beta(stream, n, r, p, q, a, scale)) return status;
  clamp_if_accurate(method, n, r, a, a + scale);
  return QLX_OK;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxsRngBeta(i32 method, StreamState* stream, i32 n, float* r, float p, float q, float a,
                       float beta) {
  return rng::beta(method, stream, n, r, p, q, a, beta);
}

QlxStatus _qlxdRngBeta(i32 method, StreamState* stream, i32 n, double* r, double p, double q,
                       double a, double beta) {
  return rng::beta(method, stream, n, r, p, q, a, beta);
}
