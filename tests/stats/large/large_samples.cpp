// The errors of the basic estimates on large samples, against the exact values of the very numbers
// given: a stream of floats in one call and in chunks, the sums of weights as surveys bring them
// and the divisor W − W₂/W that rests on them, and a second pass by GIVEN_MEAN about the mean that
// RUNNING found on data far from zero, as the count grows. On one thread.
//
// Prints lines of JSON, each error relative to the exact value, which
// tools/reports/large_samples.py records and writes into docs/statistics.md: one line for each
// count, method and chunking of the stream; one for each family of weights and precision; one for
// each place and count of the data far from zero.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "stats/exact_sums.h"
#include "stats/fixture.h"
#include "stats/large/samples.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr SSEstimateMask kVariance = QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2;

const char* method_name(u64 method) {
  return method == QLX_SS_METHOD_RUNNING ? "running" : "power sums";
}

template <class T>
const char* precision_name() {
  return std::is_same_v<T, float> ? "float" : "double";
}

// A number as JSON gives it, Infinity or NaN among them, to `digits` digits.
std::string json(double value, int digits = 6) {
  if (value != value) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

std::string relative_error(double found, double exact) {
  return json(std::abs(found - exact) / exact);
}

// The mean and variance of the values, in one call or in chunks of `chunk` that go on, and the
// pair of sums of weights that the task is left with.
struct Estimates {
  double mean, variance, total, squares;
};

template <class T>
Estimates mean_and_variance(const Sample<T>& sample, u64 method, i64 chunk = 0) {
  Task<T> task(sample);
  for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2}) task.add_result(id, 1);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  const i64 step = chunk ? chunk : sample.n;
  for (i64 first = 0; first < sample.n; first += step) {
    task.set_data(sample.part(first, std::min(first + step, sample.n)));
    if (task.compute(kBasic, kVariance, method) != QLX_SS_OK) std::abort();
  }
  const auto& pair = task[QLX_SS_ID_ACCUM_WEIGHTS];
  return {task[QLX_SS_ID_MEAN][0], task[QLX_SS_ID_CENTRAL2][0], pair[0], pair[1]};
}

// Calls body(sample, exact) with the first n values at each of the counts, and their exact sums.
template <class T>
void for_each_start(const std::vector<T>& values, const auto& counts, auto body) {
  ExactCovariance exact;
  i64 added = 0;
  for (const i64 n : counts) {
    for (; added < n; ++added) exact.add(1, values[added], values[added]);
    body(Sample<T>::of(std::vector<T>(values.begin(), values.begin() + n)), exact);
  }
}

// The stream of floats at each count, by each method, in one call and in chunks.
void print_stream() {
  for_each_start(
      float_stream(), kStreamCounts, [](const Sample<float>& sample, ExactCovariance& exact) {
        const i64 n = sample.n;
        for (const u64 method : {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS}) {
          for (const i64 chunk : {i64{0}, kStreamChunk}) {
            const auto found = mean_and_variance(sample, method, chunk);
            std::printf(R"({"stream": "float", "count": %lld, "method": "%s", "chunk": %lld, )"
                        R"("mean error": %s, "variance error": %s, "count error": %s})"
                        "\n",
                        static_cast<long long>(n), method_name(method),
                        static_cast<long long>(chunk),
                        relative_error(found.mean, exact.mean_of_x()).c_str(),
                        relative_error(found.variance, exact.covariance()).c_str(),
                        relative_error(found.total, double(n)).c_str());
          }
        }
      });
}

// A float stream twice as long as the count of RUNNING goes, in chunks that go on, by RUNNING and
// by POWER_SUMS: the pair's count, and the mean's and variance's errors.
void print_beyond_the_count() {
  const i64 n = i64{1} << 25;
  std::mt19937_64 engine(2025);
  std::normal_distribution<double> normal(10, 3);
  ExactCovariance exact;
  Sample<float> chunk = Sample<float>::of(std::vector<float>(kStreamChunk));
  Task<float> running(chunk), power_sums(chunk);
  for (Task<float>* task : {&running, &power_sums}) {
    for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
      task->add_result(id, 1);
    task->set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  }
  for (i64 first = 0; first < n; first += kStreamChunk) {
    for (float& x : chunk.cells) {
      x = float(normal(engine));
      exact.add(1, x, x);
    }
    for (Task<float>* task : {&running, &power_sums}) {
      task->set_data(chunk);
      const u64 method = task == &running ? QLX_SS_METHOD_RUNNING : QLX_SS_METHOD_POWER_SUMS;
      if (task->compute(kBasic, kVariance, method) != QLX_SS_OK) std::abort();
    }
  }
  for (Task<float>* task : {&running, &power_sums}) {
    std::printf(R"({"beyond the count": "float", "method": "%s", "count": %lld, "chunk": %lld, )"
                R"("pair": %s, "mean error": %s, "variance error": %s})"
                "\n",
                method_name(task == &running ? QLX_SS_METHOD_RUNNING : QLX_SS_METHOD_POWER_SUMS),
                static_cast<long long>(n), static_cast<long long>(kStreamChunk),
                json((*task)[QLX_SS_ID_ACCUM_WEIGHTS][0], 9).c_str(),
                relative_error((*task)[QLX_SS_ID_MEAN][0], exact.mean_of_x()).c_str(),
                relative_error((*task)[QLX_SS_ID_CENTRAL2][0], exact.covariance()).c_str());
  }
}

// Each family of weights: the pair's errors, the divisor's as formed from the pair, the variance's
// by RUNNING, and the ratio n W₂ / (W² − W₂) of the exact sums.
template <class T>
void print_weights(const SampleWeights& family) {
  const auto [values, weights] = weighted_sample<T>(family);
  ExactCovariance exact;
  for (i64 i = 0; i < family.n; ++i) exact.add(weights[i], values[i], values[i]);
  const auto found = mean_and_variance(Sample<T>::of(values, weights), QLX_SS_METHOD_RUNNING);
  const T total = T(found.total), squares = T(found.squares);
  const double divisor = T(total - squares / total);
  const auto [w, w2] = exact.weight_sums();
  std::printf(R"({"weights": "%s", "precision": "%s", "count": %lld, "total error": %s, )"
              R"("squares error": %s, "divisor error": %s, "variance error": %s, )"
              R"("cancellation": %.6g})"
              "\n",
              family.name.c_str(), precision_name<T>(), static_cast<long long>(family.n),
              relative_error(found.total, w).c_str(), relative_error(found.squares, w2).c_str(),
              relative_error(divisor, exact.divisor()).c_str(),
              relative_error(found.variance, exact.covariance()).c_str(),
              double(family.n) * w2 / (w * w - w2));
}

// RUNNING, then GIVEN_MEAN about the mean that it found, on data far from zero at each count; the
// mean's error in units of the last place of c.
void print_far_from_zero(double c) {
  const i64 most = kFarCounts[std::size(kFarCounts) - 1];
  for_each_start(
      far_stream(c, most), kFarCounts, [c](const Sample<double>& sample, ExactCovariance& exact) {
        const i64 n = sample.n;
        const auto running = mean_and_variance(sample, QLX_SS_METHOD_RUNNING);
        Task<double> task(sample);
        task.set_reals(QLX_SS_ID_MEAN, {running.mean});
        task.add_result(QLX_SS_ID_RAW2, 1);
        task.add_result(QLX_SS_ID_CENTRAL2, 1);
        if (task.compute(kBasic, QLX_SS_CENTRAL2, QLX_SS_METHOD_GIVEN_MEAN) != QLX_SS_OK)
          std::abort();
        const double variance = exact.covariance();
        const double ulp = c * std::numeric_limits<double>::epsilon();
        std::printf(R"({"far from zero": %g, "precision": "double", "count": %lld, )"
                    R"("running mean error": %.6g, "running variance error": %s, )"
                    R"("given mean variance error": %s})"
                    "\n",
                    c, static_cast<long long>(n), std::abs(running.mean - exact.mean_of_x()) / ulp,
                    relative_error(running.variance, variance).c_str(),
                    relative_error(task[QLX_SS_ID_CENTRAL2][0], variance).c_str());
      });
}

}  // namespace
}  // namespace zeb::test

int main() {
  using namespace zeb::test;
  print_stream();
  print_beyond_the_count();
  for (const SampleWeights& family : sample_weights()) {
    print_weights<double>(family);
    print_weights<float>(family);
  }
  for (const double c : kFarMoves) print_far_from_zero(c);
  std::fflush(stdout);
  return 0;
}
