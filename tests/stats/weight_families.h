// Weights as users bring them: importance weights formed from log-weights, counts, many zeros,
// one weight far above the rest, all tiny and all huge.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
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

// Every family, with the parameters for T: importance weights as far apart as the format's
// exponentials allow, and a heavy weight whose square overflows.
template <class T>
std::vector<WeightFamily> weight_families() {
  constexpr bool kFloat = std::is_same_v<T, float>;
  const double heavy = kFloat ? 1e30 : 1e300;
  const double tiny = std::ldexp(1.0, kFloat ? -140 : -1060);
  const double huge = double(std::numeric_limits<T>::max()) / 2;
  std::vector<WeightFamily> families = {
      {"ones", WeightKind::kOnes},
      {"1/n", WeightKind::kEqualFractions},
      {"uniform", WeightKind::kUniform},
      {"counts", WeightKind::kCounts},
      {"lognormal", WeightKind::kLognormal},
      {"many zeros", WeightKind::kManyZeros},
      {"all tiny", WeightKind::kAllTiny, tiny},
      {"all huge", WeightKind::kAllHuge, huge},
      {"heavy first", WeightKind::kOneHeavy, heavy, 0},
      {"heavy in the middle", WeightKind::kOneHeavy, heavy, 0.5},
      {"heavy last", WeightKind::kOneHeavy, heavy, 1},
  };
  for (const double L :
       kFloat ? std::vector{5.0, 30.0, 60.0, 80.0} : std::vector{5.0, 50.0, 350.0, 500.0, 700.0}) {
    families.push_back({"importance", WeightKind::kImportance, L});
  }
  return families;
}

}  // namespace zeb::test
