// The large samples whose errors docs/statistics.md gives: this folder's program measures them
// against their exact values, and the tests that hold the page's figures draw the same values.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/types.h"

namespace zeb::test {

// Normal values of mean 10 and spread 3, rounded to float, as a stream of floats gives them.
inline const std::vector<float>& float_stream() {
  static const std::vector<float> values = [] {
    std::mt19937_64 engine(2024);
    std::normal_distribution<double> normal(10, 3);
    std::vector<float> drawn(10'000'000);
    for (float& x : drawn) x = float(normal(engine));
    return drawn;
  }();
  return values;
}

// The counts of the stream at which the page gives its errors, and the size of its chunks.
inline constexpr i64 kStreamCounts[] = {10'000, 100'000, 1'000'000, 10'000'000};
inline constexpr i64 kStreamChunk = 4096;

// Weights as surveys and samplers bring them, each family with the count at which it is measured.
struct SampleWeights {
  std::string name;
  i64 n;
  double (*draw)(std::mt19937_64& engine);
};

inline const std::vector<SampleWeights>& sample_weights() {
  static const std::vector<SampleWeights> families = {
      {"ones", 1'000'000, [](std::mt19937_64&) { return 1.0; }},
      {"counts 1 to 20", 1'000'000,
       [](std::mt19937_64& e) { return double(std::uniform_int_distribution<int>(1, 20)(e)); }},
      // The reciprocals of inclusion probabilities spread evenly in their logarithm.
      {"design weights 0.2 to 5,000", 100'000,
       [](std::mt19937_64& e) {
         return 0.2 * std::exp(std::uniform_real_distribution<double>(0, std::log(25'000.0))(e));
       }},
      {"uniform 0.2 to 5,000", 1'000'000,
       [](std::mt19937_64& e) { return std::uniform_real_distribution<double>(0.2, 5000)(e); }},
      {"1 + U(0, 0.1)", 1'000'000,
       [](std::mt19937_64& e) { return 1 + std::uniform_real_distribution<double>(0, 0.1)(e); }},
  };
  return families;
}

// A family's weights, and as many normal values of mean 0 and spread 1, in the type.
template <class T>
struct WeightedSample {
  std::vector<T> values, weights;
};

template <class T>
WeightedSample<T> weighted_sample(const SampleWeights& family) {
  std::mt19937_64 engine(family.n);
  std::normal_distribution<double> normal;
  WeightedSample<T> sample;
  for (i64 i = 0; i < family.n; ++i) {
    sample.weights.push_back(T(family.draw(engine)));
    sample.values.push_back(T(normal(engine)));
  }
  return sample;
}

// Normal values of spread 1 about c, in double, for the second pass about a mean found first.
inline std::vector<double> far_stream(double c, i64 n) {
  std::mt19937_64 engine(7);
  std::normal_distribution<double> normal(c, 1);
  std::vector<double> values(n);
  for (double& x : values) x = normal(engine);
  return values;
}

inline constexpr double kFarMoves[] = {1e6, 1e9};
inline constexpr i64 kFarCounts[] = {200, 10'000, 1'000'000, 10'000'000};

}  // namespace zeb::test
