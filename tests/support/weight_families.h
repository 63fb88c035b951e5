// Weights as users bring them: importance weights formed from log-weights, counts, many zeros,
// one weight far above the rest, all tiny and all huge.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "platform/types.h"

namespace zeb::test {

enum class WeightKind {
  kOnes,
  kEqualFractions,  // 1/n each, whose exact sums reach 1/2 at the middle
  kUniform,
  kCounts,      // 1 to 1000
  kImportance,  // exp(−L u) / max, L the parameter
  kLognormal,   // of σ = 2
  kManyZeros,   // nine in ten, the others uniform
  kAllTiny,     // uniform times the parameter, a power of two
  kAllHuge,     // the same, where the total overflows
  kOneHeavy,    // the parameter among ones, at the observation the position gives
};

struct WeightFamily {
  const char* name;
  WeightKind kind;
  double parameter = 0;
  double position = 0;  // of the heavy weight: 0 first, 1/2 in the middle, 1 last
  bool timed = false;
};

template <class T>
std::vector<T> weights_of(const WeightFamily& family, i64 n, std::mt19937& engine) {
  std::uniform_real_distribution<double> uniform;
  std::lognormal_distribution<double> lognormal(0, 2);
  std::vector<double> weights(n, 1);
  for (double& w : weights) {
    const double u = uniform(engine);
    switch (family.kind) {
      case WeightKind::kOnes: break;
      case WeightKind::kEqualFractions: w = 1 / double(n); break;
      case WeightKind::kUniform: w = u; break;
      case WeightKind::kCounts: w = 1 + std::floor(1000 * u); break;
      case WeightKind::kImportance: w = std::exp(-family.parameter * u); break;
      case WeightKind::kLognormal: w = lognormal(engine); break;
      case WeightKind::kManyZeros: w = u < 0.9 ? 0 : uniform(engine); break;
      case WeightKind::kAllTiny:
      case WeightKind::kAllHuge: w = (0.5 + u / 2) * family.parameter; break;
      case WeightKind::kOneHeavy: break;
    }
  }
  if (family.kind == WeightKind::kImportance) {
    const double largest = *std::ranges::max_element(weights);
    for (double& w : weights) w /= largest;
  }
  if (family.kind == WeightKind::kOneHeavy)
    weights[i64(std::round(family.position * double(n - 1)))] = family.parameter;
  std::vector<T> rounded;
  for (const double w : weights) rounded.push_back(T(w));
  if (family.kind == WeightKind::kEqualFractions) rounded.assign(n, T{1} / T(n));
  return rounded;
}

// How far the parameters take the weights: as far as the format holds them, or only as far as an
// older build of the module answered, which is how the benchmarks time both builds on one family.
enum class WeightReach { kFormat, kOlderModule };

// Every family, with the parameters for T: importance weights as far apart as the format's
// exponentials allow, and a heavy weight whose square overflows; or, within the older module's
// reach, importance weights up to L = 50, one weight 10^12 (float 10^6) among ones, and weights
// near 10^-300 and 10^300 (float 10^-30 and 10^30). The families marked timed are those that the
// benchmarks take.
template <class T>
std::vector<WeightFamily> weight_families(WeightReach reach = WeightReach::kFormat) {
  constexpr bool kFloat = std::is_same_v<T, float>;
  const bool format = reach == WeightReach::kFormat;
  const double heavy = !format ? (kFloat ? 1e6 : 1e12) : kFloat ? 1e30 : 1e300;
  const double tiny = !format ? (kFloat ? 1e-30 : 1e-300) : std::ldexp(1.0, kFloat ? -140 : -1060);
  const double huge = !format ? (kFloat ? 1e30 : 1e300) : double(std::numeric_limits<T>::max()) / 2;
  std::vector<WeightFamily> families = {
      {"ones", WeightKind::kOnes},
      {"1/n", WeightKind::kEqualFractions},
      {"uniform", WeightKind::kUniform, 0, 0, true},
      {"frequencies 1 to 1000", WeightKind::kCounts, 0, 0, true},
      {"lognormal(0, 2)", WeightKind::kLognormal, 0, 0, true},
      {"nine in ten 0", WeightKind::kManyZeros, 0, 0, true},
      {"all tiny", WeightKind::kAllTiny, tiny, 0, true},
      {"all huge", WeightKind::kAllHuge, huge, 0, true},
      {"heavy first", WeightKind::kOneHeavy, heavy, 0},
      {"heavy in the middle", WeightKind::kOneHeavy, heavy, 0.5, true},
      {"heavy last", WeightKind::kOneHeavy, heavy, 1},
  };
  const std::vector<double> rates = !format  ? std::vector{5.0, 50.0}
                                    : kFloat ? std::vector{5.0, 30.0, 60.0, 80.0}
                                             : std::vector{5.0, 50.0, 350.0, 500.0, 700.0};
  for (const double L : rates)
    families.push_back({"importance", WeightKind::kImportance, L, 0, L <= 50});
  return families;
}

}  // namespace zeb::test
