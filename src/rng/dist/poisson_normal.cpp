// The Poisson distribution approximately, from one number a variate. A normal number z gives the
// integer part of a polynomial that follows the quantile function; for small means a uniform number
// is looked up among the partial sums of e^lambda. For small means the polynomials turn upward
// again below z = -3.7, which is part of their error of at most 1e-3 in the distribution function.
#include <array>

#include "rng/dist/continuous.h"
#include "rng/dist/counts.h"
#include "rng/dist/poisson.h"
#include "rng/dist/poisson_coefficients.h"
#include "simd/polynomial.h"

namespace zeb::rng {
namespace {

// e^x on [0, 1], the constant first. Four terms do below 1/16.
constexpr double kExpCoefficients[] = {
    0.9999999978976929, 1.000000235204182,    0.49999555884885266,   0.16669916415448055,
    0.0415487961378904, 0.008565930750590653, 0.0011369805324212754, 0.0003351641595394528};

// Gives 1, 1 + lambda, 1 + lambda + lambda² / 2, ... A variate is the number of these, among the
// first kSums, that are below a number uniform on [0, e^lambda].
class PartialSums {
 public:
  static constexpr i32 kSums = 11;

  explicit PartialSums(double lambda) : lambda_(lambda) {}

  float next() {
    if (k_ > 0) term_ *= lambda_ / k_;
    ++k_;
    return sum_ += term_;
  }

 private:
  double lambda_, term_ = 1, sum_ = 0;
  i32 k_ = 0;
};

i32 octave_of(double lambda) {
  return i32(bits(lambda) >> Ieee<double>::kFractionBits) - Ieee<double>::kBias;
}

double cubic(double t, const double* coefficients) { return horner_ascending<4>(t, coefficients); }

QlxStatus draw_normals(StreamState* stream, i32 n, i32* r, float mean = 0, float sigma = 1) {
  return _qlxsRngGaussian(QLX_GAUSSIAN_INVERSE, stream, n, as_floats(r), mean, sigma);
}

// ---- One mean ----

QlxStatus for_small_mean(StreamState* stream, i32 n, i32* r, double lambda) {
  std::array<float, PartialSums::kSums> sums;
  std::ranges::generate(sums, [series = PartialSums(lambda)]() mutable { return series.next(); });
  const float total = horner_ascending<8>(lambda, kExpCoefficients);
  if (const QlxStatus status = draw_uniform(stream, n, as_floats(r), 0, total)) return status;
  convert_floats(n, as_floats(r), r, [&](f32x4 u) {
    i32x4 k = {};
    for (const float sum : sums) k -= greater(u, sum);
    return k;
  });
  return QLX_OK;
}

QlxStatus for_middle_mean(StreamState* stream, i32 n, i32* r, double lambda) {
  const i32 octave = octave_of(lambda);
  const double t = static_cast<float>(lambda) / (1 << octave) - 1;
  const double* const row = __qlxiPoissonNormCoefficients[octave];
  const float centre = (1 + row[0]) + (row[2] * t + row[1]) * t, scale = cubic(t, row + 3);
  float shape[4];
  for (int j = 0; j < 4; ++j) shape[j] = cubic(t, row + 7 + 4 * j);

  if (const QlxStatus status = draw_normals(stream, n, r)) return status;
  convert_floats(n, as_floats(r), r, [&](f32x4 z) {
    return to_counts(horner(z, shape[3], shape[2], shape[1], shape[0]) * (z * scale) + centre);
  });
  return QLX_OK;
}

// A normal number of nearly the same mean and variance, with a cubic correction for the skew.
QlxStatus for_large_mean(StreamState* stream, i32 n, i32* r, double lambda) {
  const double m = 1 / lambda;
  const float mean =
      (-0.6666957198 + lambda) + horner(m, 0.001645153709, -0.001288719308, -0.01941020862) * m;
  const double variance =
      (-0.05580667628 + lambda) + horner(m, 0.00519830812, -0.005534854444, -0.000975814817) * m;
  const float g1 = m * horner(m, 2.02847035732762, -3.85841212878712, 2.29098262740971,
                              -0.443911391797447, 0.00774710541609);
  const float g2 = m * horner(m, -0.185436433294704, 0.358642226989579, -0.228162379800275,
                              0.0472242348292688, 0.168577008904505);
  const float g3 = m * horner(m, 0.014389264627966, -0.0291113093667918, 0.0232257954288354,
                              -0.0126559989233446, -0.0001145865551857);

  if (const QlxStatus status = draw_normals(stream, n, r, mean, __qlxdSqrt(variance)))
    return status;
  convert_floats(n, as_floats(r), r, [=](f32x4 x) {
    const f32x4 d = x - mean;
    return to_counts(d * horner(d, g3, g2, g1) + (x + 1));
  });
  return QLX_OK;
}

// ---- A mean for each variate ----

constexpr i32 kFirstOctave = -4;

bool has_polynomial(double lambda) { return lambda >= 1.0 / (1 << -kFirstOctave); }

i32 by_polynomial(double lambda, double z) {
  constexpr i32 kLastRow = std::size(__qlxiPoissonVCoefficients) - 1;
  const double* const row =
      __qlxiPoissonVCoefficients[std::min(octave_of(lambda) - kFirstOctave, kLastRow)];
  const double t = from_bits((bits(lambda) & Ieee<double>::kFractionMask) | Ieee<double>::kOne) - 1;
  const double centre = ((1 + lambda) + row[0]) + t * row[1];
  const double scale = (square_root(lambda) + row[2]) + row[3] * t;
  const double shape =
      horner(z, cubic(t, row + 16), cubic(t, row + 12), cubic(t, row + 8), cubic(t, row + 4));
  return to_count(centre + (z * shape) * scale);
}

// A mean that is not positive gives 0.
i32 by_series(double lambda, float uniform) {
  const double u = horner_ascending<4>(lambda, kExpCoefficients) * uniform;
  PartialSums series(lambda);
  i32 k = 0;
  while (k < PartialSums::kSums && series.next() < u) ++k;
  return k;
}

// |erf(z / √2)| is uniform, so every variate takes one normal number whatever its mean.
QlxStatus poisson_of_each(StreamState* stream, i32 n, i32* r, const double* lambda) {
  constexpr i32 kBlock = 2048;
  if (const QlxStatus status = draw_normals(stream, n, r)) return status;
  return in_blocks(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    float w[kBlock];
    i32 small = 0;
    for (i64 i = first; i < first + count; ++i) {
      if (!has_polynomial(lambda[i]))
        w[small++] = float_at(r, i) * (std::numbers::sqrt2_v<float> / 2);
    }
    if (small) kernel::erf(small, w, w);
    const float* next = w;
    for (i64 i = first; i < first + count; ++i) {
      r[i] = has_polynomial(lambda[i]) ? by_polynomial(lambda[i], float_at(r, i))
                                       : by_series(lambda[i], abs(*next++));
    }
    return QLX_OK;
  });
}

}  // namespace

QlxStatus __qlxiPoissonNorm(StreamState* stream, i32 n, i32* r, double lambda) {
  constexpr double kLeastLargeMean = 100;
  if (!(lambda > 0)) return fill_counts(n, r, 0);
  if (lambda < 1) return for_small_mean(stream, n, r, lambda);
  if (lambda < kLeastLargeMean) return for_middle_mean(stream, n, r, lambda);
  return for_large_mean(stream, n, r, std::min(lambda, kLargestPoissonMean));
}

}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngPoissonV(i32, StreamState* stream, i32 n, i32* r, const double* lambda) {
  return rng::poisson_of_each(stream, n, r, lambda);
}
