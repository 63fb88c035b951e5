// The last formulas of the basic estimates. Divisions by zero follow IEEE arithmetic.
#include "stats/basic/finish.h"

#include <cmath>
#include <limits>

#include "numeric/vector_functions.h"
#include "platform/memory.h"
#include "stats/wide_product.h"

namespace zeb::stats {
namespace {

// element(i, j) for each j <= i of which both are selected.
template <class T>
void store_matrix(const Request& request, Estimate which, auto element) {
  const SymmetricMatrix<T> result = request.matrix<T>(which);
  request.for_each_selected([&](i64 i) {
    for (i64 j = 0; j <= i; ++j) {
      if (is_selected(request.task, j)) result.set(i, j, element(i, j));
    }
  });
}

// A sum that is zero or negative is reported as the thread's vector error mode says.
template <class T>
void invert_roots(T* values, i64 count) {
  numeric::kernel::inv_sqrt.in_slot(ARQ_SLOT_LA, static_cast<i32>(count), values, values);
}

template <class T>
constexpr T kUndefined = std::numeric_limits<T>::quiet_NaN();

// A lone weight other than 0 leaves no pairs of weights, and its observation no spread about its
// own mean; but the power sums leave their rounding there, a few ulps of either sign, which the
// divisor of 0 would make infinite. Its variance and covariances are 0/0, as the running sums give.
template <class T>
bool lone_weight_by_power_sums(const Request& request, WeightSums<T> weights) {
  return request.method == Method::kPowerSums && weights.total > 0 && weights.pair_products() == 0;
}

template <class T>
QlxStatus store_correlation(const Request& request, SymmetricMatrix<T> sums, T to_covariance) {
  const Scratch<T> scale(request.p);
  if (!scale) return QLX_SS_NO_MEMORY;
  for (i64 j = 0; j < request.p; ++j) scale[j] = sums(j, j);
  invert_roots(scale.get(), request.p);

  // The variable whose row of the result is being filled is scaled first. A variable without
  // spread has products of 0 with every other, as the running method forms them exactly, though
  // power sums leave their rounding there; times its infinite scale they give a NaN.
  const bool upper = request.matrix<T>(kCorrelation).form == MatrixForm::kUpperPacked;
  store_matrix<T>(request, kCorrelation, [&](i64 i, i64 j) {
    if (i == j) return to_covariance * sums(i, i);
    if (std::isnan(to_covariance)) return to_covariance;
    const T product = sums(i, i) == 0 || sums(j, j) == 0 ? T{0} : sums(i, j);
    return upper ? product * scale[j] * scale[i] : product * scale[i] * scale[j];
  });
  return QLX_SS_OK;
}

// The biased central moment of one variable, from its raw ones.
template <class T>
T central_from_raw(const Request& request, Estimate central, i64 j) {
  const auto raw = [&](Estimate moment) { return request.buffer<T>(moment)[j]; };
  const T m = raw(kMean);
  switch (central) {
    case kCentral2: return raw(kRaw2) - m * m;
    case kCentral3: return raw(kRaw3) + m * (-3 * raw(kRaw2) + 2 * m * m);
    default: return raw(kRaw4) + m * (-4 * raw(kRaw3) + m * (6 * raw(kRaw2) - 3 * m * m));
  }
}

// Sets a needed estimate of each selected variable j to formula(j).
template <class T>
void complete(const Request& request, Estimate estimate, auto formula) {
  if (!request.needs(estimate)) return;
  T* buffer = request.buffer<T>(estimate);
  request.for_each_selected([&](i64 j) { buffer[j] = formula(j); });
}

template <class T>
void scale(const Request& request, Estimate estimate, T factor) {
  const T* buffer = request.buffer<T>(estimate);
  complete<T>(request, estimate, [&](i64 j) { return buffer[j] * factor; });
}

template <class T>
void finish_central(const Request& request, Estimate central, WeightSums<T> weights) {
  const T w = weights.total;
  const bool variance = central == kCentral2;
  if (request.method == Method::kPowerSums) {
    const auto biased = [&](i64 j) { return central_from_raw<T>(request, central, j); };
    complete<T>(request, sum_of(central), [&](i64 j) { return w * biased(j); });
    if (!request.needs(central)) return;
    T unbias = variance ? w * w / weights.pair_products() : 1;
    if (variance && lone_weight_by_power_sums(request, weights)) unbias = kUndefined<T>;
    complete<T>(request, central, [&](i64 j) { return biased(j) * unbias; });
  } else if (request.needs(central)) {
    scale(request, central, variance ? w / weights.pair_products() : 1 / w);
  }
}

// Biased moments over the unbiased variance. Roots, and the quotients around them, are in double.
template <class T>
void finish_shapes(const Request& request) {
  const T *mean = request.buffer<T>(kMean), *c2 = request.buffer<T>(kCentral2);
  const T *c3 = request.buffer<T>(kCentral3), *c4 = request.buffer<T>(kCentral4);
  complete<T>(request, kKurtosis, [&](i64 j) { return c4[j] / (c2[j] * c2[j]) - 3; });
  complete<T>(request, kSkewness,
              [&](i64 j) { return T(c3[j] / square_root(wide_product(c2[j], c2[j], c2[j]))); });
  complete<T>(request, kVariation, [&](i64 j) { return T(square_root(double{c2[j]}) / mean[j]); });
}

}  // namespace

template <class T>
QlxStatus store_matrices(const Request& request, T* cross, WeightSums<T> weights) {
  const SymmetricMatrix<T> sums = {cross, request.p};
  // Without a positive total the centred sums stay undivided, at the caller's scale.
  const bool scaled = request.needs(kCorrelation, kCovariance) && weights.total > 0;
  T to_covariance = scaled ? 1 / weights.degrees_of_freedom() : std::ldexp(T{1}, -request.scale);
  if (lone_weight_by_power_sums(request, weights)) to_covariance = kUndefined<T>;
  const QlxStatus status =
      request.needs(kCorrelation) ? store_correlation(request, sums, to_covariance) : QLX_SS_OK;
  if (request.needs(kCovariance)) {
    store_matrix<T>(request, kCovariance, [&](i64 i, i64 j) { return to_covariance * sums(i, j); });
  }
  if (request.needs(kCrossProduct)) store_matrix<T>(request, kCrossProduct, sums);
  return status;
}

template <class T>
void finish_moments(const Request& request, WeightSums<T> weights) {
  for (const Estimate raw : kRawMoments) scale(request, sum_of(raw), weights.total);
  for (const Estimate central : kCentralMoments) finish_central(request, central, weights);
  finish_shapes<T>(request);
}

template QlxStatus store_matrices(const Request&, float*, WeightSums<float>);
template QlxStatus store_matrices(const Request&, double*, WeightSums<double>);
template void finish_moments(const Request&, WeightSums<float>);
template void finish_moments(const Request&, WeightSums<double>);

}  // namespace zeb::stats
