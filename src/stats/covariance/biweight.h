// Rocke's translated biweight, and the choice of its constants for normal data in p dimensions.
//
// The weight of a distance d is 1 below M, (1 - ((d - M)/c)²)² up to M + c, and 0 beyond. Its loss
// ρ is the integral of d times the weight: a polynomial on each piece, so that its mean is a sum of
// truncated moments of the chi distribution. The breakdown point is E[ρ] / max ρ, and the share of
// the data that is rejected is P(d > M + c).
//
// In float the special functions are rounded before they are used, and the polynomial is summed in
// double.
#pragma once

#include "numeric/vector_functions.h"
#include "simd/lanes.h"
#include "zeb/numeric.h"

namespace zeb::stats {

// (1 - u²)²
template <class T>
T biweight_taper(T u) {
  const double gap = 1 - double{u * u};
  return T(gap * gap);
}

template <class T>
struct TranslatedBiweight {
  T M, c;  // c = 0 is hard rejection at M

  // 0 for a NaN.
  T weight(T d) const {
    if (d < M) return 1;
    return c > 0 && d <= M + c ? biweight_taper((d - M) / c) : 0;
  }
};

// The law of the Mahalanobis distance d of a normal observation: d² is chi-square.
template <class T>
class ChiLaw {
 public:
  explicit ChiLaw(i64 p) : p_(double(p)) {
    constexpr double kRoot2 = 0x1.6a09e667f3bcdp+0;
    for (int k = 0; k <= kHighestPower; ++k) {
      const T ln_ratio = T(__qlxdLGamma((p_ + k) / 2)) - T(__qlxdLGamma(p_ / 2));
      moments_[k] = T((1 << k / 2) * (k % 2 ? kRoot2 : 1)) * numeric::kernel::exp.of(ln_ratio);
    }
  }

  T dimension() const { return T(p_); }

  // E[dᵏ] = 2^(k/2) Γ((p + k)/2) / Γ(p/2), and the part of it that comes from d <= r.
  T moment(int k) const { return moments_[k]; }
  T moment_within(int k, double r) const { return moments_[k] * T(__qlxdChi2CDF(p_ + k, r * r)); }

  // P(d > r)
  T tail(double r) const { return 1 - moment_within(0, r); }

  // The chi-square density with p + k degrees of freedom, at r².
  T density(int k, double r) const { return T(__qlxdChi2PDF(p_ + k, r * r)); }

  // The quantiles of d² and of d.
  T square_quantile(double order) const { return T(__qlxdChi2ICDF(p_, order)); }
  T quantile(double order) const { return square_root(square_quantile(order)); }

 private:
  static constexpr int kHighestPower = 6;

  double p_;
  T moments_[kHighestPower + 1];
};

// E[ρ(d)]
template <class T>
T robust_expected_rho(const ChiLaw<T>& law, TranslatedBiweight<T> biweight) {
  const T start = biweight.M, end = biweight.M + biweight.c, square = start * start;
  const T inner = law.moment_within(2, start) * T{0.5};
  if (!(biweight.c > 0)) return T(inner + 0.5 * (square * law.tail(start)));

  const T fourth = kIsFloat<T> ? start * (start * square) : square * square;
  const double M = biweight.M, c = biweight.c, M2 = M * M, c2 = c * c, c4 = c2 * c2;
  const struct {
    int power;
    double coefficient;
  } terms[] = {
      {0, 0.5 * square - square * (fourth - 5 * M2 * c2 + 15 * c4) / (30 * c4)},
      {2, 0.5 + fourth / (2 * c4) - square / (biweight.c * biweight.c)},
      {3, 4 * M / (3 * c2) - 4 * (M2 * M) / (3 * c4)},
      {4, 3 * M2 / (2 * c4) - 1 / (2 * c2)},
      {5, -4 * M / (5 * c4)},
      {6, 1 / (6 * c4)},
  };
  double sum = inner;
  for (const auto [k, coefficient] : terms)
    sum += coefficient * (law.moment_within(k, end) - law.moment_within(k, start));
  const double largest_rho = 0.5 * square + c * (5 * c + 16 * M) / 30;
  return T(T(sum) + largest_rho * law.tail(end));
}

// Of both Newton searches. The tolerance is also the step of the difference quotients.
inline constexpr int kMostNewtonSteps = 100;
inline constexpr double kNewtonTolerance = 1e-4;

// The r at which hard rejection has breakdown point b: the root of E[min(d², r²)] - b r².
template <class T>
T hard_rejection_radius(const ChiLaw<T>& law, T b) {
  T r = 2 * law.dimension();
  for (int step = 0; step < kMostNewtonSteps; ++step) {
    const T excess = (law.tail(r) - b) * r;
    const T residual = r * excess + law.moment_within(2, r);
    const T gained = T(2.0 * r * law.density(2, r) * law.moment(2));
    const T lost = T(double{r} * law.density(0, r) * 2);
    const T slope = T(2.0 * excess + (gained - r * r * lost));

    const T next = slope == 0 ? r / 2 : r - residual / slope;
    r = next < 0 ? r / 2 : next;
    if (!(abs(residual) > T(kNewtonTolerance))) break;
  }
  return r;
}

// The biweight that rejects the share alpha of the data and has breakdown point b. Where there is
// none, hard rejection of that share.
template <class T>
TranslatedBiweight<T> robust_constants(const ChiLaw<T>& law, T b, T alpha) {
  const T end = law.quantile(1 - double{alpha});
  const TranslatedBiweight<T> hard = {end, 0};
  if (alpha >= 1 - double{law.moment_within(0, hard_rejection_radius(law, b))}) return hard;

  // Newton's method for E[ρ] = b max ρ, along the line M + c = end.
  constexpr T h = T(kNewtonTolerance);
  const auto mean_rho = [&](T M, T c) { return robust_expected_rho<T>(law, {M, c}); };
  T M = square_root(law.dimension());
  for (int step = 0; step < kMostNewtonSteps; ++step) {
    const T c = end - M, mean = mean_rho(M, c);
    const T residual = mean - b * ((T(1.0 / 6) * c + T(8.0 / 15) * M) * c + T{0.5} * M * M);
    const T slope = (mean_rho(M + h, c) - mean) / h - b * (T(0.2) * c + T(7.0 / 15) * M) -
                    (mean_rho(M, c + h) - mean) / h;

    const T next = M - residual / slope;
    M = next > 0 && next < end ? next : (M + end) / 2;
    // In float a NaN ends the search too.
    if (kIsFloat<T> ? !(abs(residual) > h) : abs(residual) <= h) return {M, end - M};
  }
  return hard;
}

}  // namespace zeb::stats
