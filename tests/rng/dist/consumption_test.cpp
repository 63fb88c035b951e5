// How many of the generator's numbers each distribution and method takes for a variate, counted by
// a generator of the caller's, against the table of docs/random.md that gives them.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>
#include <tuple>

#include "laws.h"
#include "support/distributions.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

constexpr char kPage[] = "docs/random.md";
constexpr char kTableHead[] = "| Distribution | Parameters | Numbers a variate takes |";

// The numbers that the counting generator has given.
thread_local u64 given = 0;

template <class T>
QlxStatus counted_uniform(StreamState* stream, i32 n, T* r, T a, T b) {
  given += std::max(n, 0);
  if constexpr (std::is_same_v<T, float>) {
    return __qlxsBRngMT19937(stream, n, r, a, b);
  } else {
    return __qlxdBRngMT19937(stream, n, r, a, b);
  }
}

QlxStatus counted_integers(StreamState* stream, i32 n, u32* r) {
  given += std::max(n, 0);
  return __qlxiBRngMT19937(stream, n, r);
}

// MT19937's sequence under an id of the caller's, which counts the numbers that it gives.
i32 counting_generator() {
  static const i32 brng = [] {
    BrngProperties row = Stream(QLX_BRNG_MT19937).row();
    row.sBRng = counted_uniform<float>;
    row.dBRng = counted_uniform<double>;
    row.iBRng = counted_integers;
    return __qlxRegisterBrng(&row);
  }();
  return brng;
}

// The numbers that each of these calls takes, one after another on one fresh stream. A call for n
// makes n variates, or n vectors.
std::vector<u64> taken(const Draw& draw, const std::vector<i32>& calls) {
  Stream stream(counting_generator(), {2026});
  std::vector<u64> counts;
  for (const i32 n : calls) {
    Values values(n);
    given = 0;
    EXPECT_EQ(draw(stream, values), QLX_OK);
    counts.push_back(given);
  }
  return counts;
}

// The full words are the built-in generators' alone: there, the numbers that a call has passed
// are found in the sequence of a copy.
std::vector<u64> taken_from(i32 brng, const Draw& draw, const std::vector<i32>& calls) {
  Stream stream(brng, {2026});
  Stream sequence = stream;
  const size_t width = stream.row().WordBytes / sizeof(u32);
  const Words all = sequence.integers(8 * 4096);
  std::vector<u64> counts;
  size_t passed = 0;
  for (const i32 n : calls) {
    Values values(n);
    EXPECT_EQ(draw(stream, values), QLX_OK);
    const Words next = Stream(stream).integers(4);
    size_t at = passed;
    while (at * width + next.size() <= all.size() &&
           !std::equal(next.begin(), next.end(), all.begin() + at * width)) {
      ++at;
    }
    counts.push_back(at - passed);
    passed = at;
  }
  return counts;
}

using Counter = std::function<std::vector<u64>(const std::vector<i32>&)>;

Counter counted(const Draw& draw) {
  return [=](const std::vector<i32>& calls) { return taken(draw, calls); };
}

Counter counted_on(i32 brng, const Draw& draw) {
  return [=](const std::vector<i32>& calls) { return taken_from(brng, draw, calls); };
}

const std::vector<i32> kCalls = {1, 7, 1024, 1025, 2500, 0, 3};

// What a row claims, checked against the counts: the figures that the row gives are `stated`.
using Claim = std::function<void(const std::vector<double>& stated)>;

// Exactly `factor` times the stated count for every variate of each call.
Claim fixed(std::vector<std::pair<Counter, double>> counters) {
  return [=](const std::vector<double>& stated) {
    const double each = stated.empty() ? 1 : stated[0];
    for (size_t c = 0; c < counters.size(); ++c) {
      const auto& [counter, factor] = counters[c];
      const std::vector<u64> counts = counter(kCalls);
      for (size_t i = 0; i < kCalls.size(); ++i) {
        EXPECT_EQ(counts[i], u64(each * factor * kCalls[i]))
            << "case " << c << ", call of " << kCalls[i];
      }
    }
  };
}

Claim fixed(std::vector<Counter> counters) {
  std::vector<std::pair<Counter, double>> once;
  for (const Counter& counter : counters) once.emplace_back(counter, 1);
  return fixed(once);
}

// A count for each variate, and `extra` more for a call that leaves a pair half used, which the
// next call then finishes: over calls, the variates so far rounded up to a whole pair.
Claim by_pairs(std::vector<Counter> counters) {
  return [=](const std::vector<double>& stated) {
    const double each = stated[0], extra = stated[1];
    const std::vector<i32> calls = {1, 1, 4, 3, 3, 2, 1025, 0, 1};
    for (const Counter& counter : counters) {
      const std::vector<u64> counts = counter(calls);
      u64 variates = 0, numbers = 0;
      for (size_t i = 0; i < calls.size(); ++i) {
        variates += calls[i];
        numbers += counts[i];
        EXPECT_EQ(numbers, u64(each * variates + (variates % 2 ? extra : 0))) << "call " << i;
      }
    }
  };
}

// x rounded down, or up, to tenths.
double tenths_below(double x) { return std::floor(x * 10 + 1e-9) / 10; }
double tenths_above(double x) { return std::ceil(x * 10 - 1e-9) / 10; }

// A counter, the least number of numbers that it may take for a variate, and the unit in which its
// average is stated.
struct Averaged {
  Counter counter;
  double least, unit;
};

// Over a run of calls at least the least for each variate, and over the counters, which spread the
// parameters across the range, on average from `lower` to `upper` units, as the least and the
// largest average of 10^5 variates round to tenths.
void expect_averages(const std::vector<Averaged>& counters, double lower, double upper) {
  double lowest = INFINITY, highest = 0;
  for (size_t c = 0; c < counters.size(); ++c) {
    const auto& [counter, least, unit] = counters[c];
    const std::vector<u64> counts = counter(kCalls);
    u64 variates = 0, numbers = 0;
    for (size_t i = 0; i < kCalls.size(); ++i) {
      variates += kCalls[i];
      numbers += counts[i];
      EXPECT_GE(double(numbers), least * variates) << "case " << c << ", call " << i;
    }
    constexpr i32 kVariates = 100000;
    const double average = double(counter({kVariates})[0]) / kVariates / unit;
    lowest = std::min(lowest, average);
    highest = std::max(highest, average);
  }
  EXPECT_EQ(tenths_below(lowest), lower) << "the least average, " << lowest;
  EXPECT_EQ(tenths_above(highest), upper) << "the largest average, " << highest;
}

// The stated least for each variate, and the stated lower and upper averages.
Claim rejection(std::vector<Counter> counters) {
  return [=](const std::vector<double>& stated) {
    std::vector<Averaged> in_numbers;
    for (const Counter& counter : counters) in_numbers.push_back({counter, stated[0], 1});
    expect_averages(in_numbers, stated[1], stated[2]);
  };
}

// Each counter's own least and unit, and the stated averages in units.
Claim averages_in_units(std::vector<Averaged> counters) {
  return
      [=](const std::vector<double>& stated) { expect_averages(counters, stated[0], stated[1]); };
}

// A draw of vectors of `size` numbers each, one for each of the values.
template <class T, class... Parameters>
Draw vectors_with(i32 size, QlxStatus (*entry)(i32, StreamState*, i32, T*, Parameters...),
                  i32 method, auto... parameters) {
  return [=](StreamState* stream, Values& values) {
    std::vector<T> r(values.size() * size);
    return entry(method, stream, values.size(), r.data(), static_cast<Parameters>(parameters)...);
  };
}

// The calls that draw the distribution at each of these parameters.
template <class T, class... Parameters>
std::vector<Counter> at_each(QlxStatus (*entry)(i32, StreamState*, i32, T*, Parameters...),
                             i32 method, std::vector<std::tuple<Parameters...>> points) {
  std::vector<Counter> counters;
  for (const auto& point : points) {
    counters.push_back(counted(std::apply(
        [&](auto... parameters) { return draw_with(entry, method, parameters...); }, point)));
  }
  return counters;
}

// Standard variates (displacement 0, scale 1) at each point of shapes, in double and then in float.
template <size_t kShapes>
std::vector<Counter> standard(auto double_entry, auto float_entry,
                              const std::vector<std::array<double, kShapes>>& points) {
  std::vector<Counter> counters;
  const auto at_each_point = [&](auto entry) {
    for (const auto& shapes : points) {
      counters.push_back(counted(
          std::apply([&](auto... shape) { return draw_with(entry, 0, shape..., 0, 1); }, shapes)));
    }
  };
  at_each_point(double_entry);
  at_each_point(float_entry);
  return counters;
}

std::vector<Counter> gamma_of(const std::vector<double>& alphas) {
  std::vector<std::array<double, 1>> points;
  for (const double alpha : alphas) points.push_back({alpha});
  return standard(_qlxdRngGamma, _qlxsRngGamma, points);
}

// Beta's shapes p and q, a point of beta_of.
std::array<double, 2> pq(double p, double q) { return {p, q}; }

std::vector<Counter> beta_of(const std::vector<std::array<double, 2>>& points) {
  return standard(_qlxdRngBeta, _qlxsRngBeta, points);
}

struct Row {
  std::string distributions, parameters, count;  // the count with {} for each figure it gives
  Claim claim;
};

const double kNaN = NAN;

std::vector<Row> rows() {
  const auto d = [](auto entry, i32 method, auto... parameters) {
    return counted(draw_with(entry, method, parameters...));
  };
  // Multinomial vectors of k counts, and beside them at least k numbers a vector, in units of
  // k + sqrt(ntrial): about as many as the Poisson counts that a try takes, and the trials that
  // they leave out.
  const auto m = [](i32 ntrial, i32 k, const double* p) {
    return counted(vectors_with(k, _qlxiRngMultinomial, 0, ntrial, k, p));
  };
  const auto multinomial = [=](i32 ntrial, i32 k, const double* p) {
    return Averaged{m(ntrial, k, p), double(k), k + std::sqrt(ntrial)};
  };
  // Arrays of parameters, which the draws keep.
  static const double t_full[] = {1, 0.5, 0.25, 2}, t_packed[] = {1, 0.5, 2}, t_diagonal[] = {1, 2};
  static const double mean[] = {0, 1};
  const auto mv = [](i32 method, i32 storage, const double* t) {
    return counted(vectors_with(2, _qlxdRngGaussianMV, method, 2, storage, mean, t));
  };
  static const double four[] = {0.1, 0.2, 0.3, 0.4}, one = 1;
  static const std::vector<double> ten_ways(10, 0.1), sixteen_ways(16, 1.0 / 16),
      thirty_one_ways(31, 1.0 / 31), hundred_ways(100, 0.01), two_hundred_ways(200, 0.005),
      means(2500, 30);
  return {
      {"`Uniform` (real), `Exponential`, `Cauchy`, `Gumbel`, `Rayleigh`, `Weibull`", "", "{}",
       fixed({d(_qlxdRngUniform, 0, -1, 1), d(_qlxsRngUniform, QLX_METHOD_ACCURATE, 0, 1),
              d(_qlxdRngExponential, 0, 0, 1), d(_qlxsRngCauchy, 0, 0, 1),
              d(_qlxdRngGumbel, 0, 0, 1), d(_qlxsRngRayleigh, 0, 0, 1),
              d(_qlxdRngWeibull, 0, 0.5, 0, 1), d(_qlxsRngWeibull, 0, 1, 0, 1)})},
      {"`Laplace`", "", "{}", fixed({d(_qlxdRngLaplace, 0, 0, 1), d(_qlxsRngLaplace, 0, 0, 1)})},
      {"`Gaussian`", "`BOX_MULLER`", "{}",
       fixed({d(_qlxdRngGaussian, QLX_GAUSSIAN_BOX_MULLER, 0, 1),
              d(_qlxsRngGaussian, QLX_GAUSSIAN_BOX_MULLER, 0, 1)})},
      {"`Gaussian`, `Lognormal`", "`BOX_MULLER_PAIRS`",
       "{}, and a call that ends on the first of a pair {} more, which the next call uses",
       by_pairs({d(_qlxdRngGaussian, QLX_GAUSSIAN_BOX_MULLER_PAIRS, 0, 1),
                 d(_qlxsRngGaussian, QLX_GAUSSIAN_BOX_MULLER_PAIRS, 0, 1),
                 d(_qlxdRngLognormal, QLX_LOGNORMAL_BOX_MULLER_PAIRS, 0, 1, 0, 1)})},
      {"`Gaussian`, `Lognormal`", "`INVERSE`", "{}",
       fixed({d(_qlxdRngGaussian, QLX_GAUSSIAN_INVERSE, 0, 1),
              d(_qlxsRngGaussian, QLX_GAUSSIAN_INVERSE, 0, 1),
              d(_qlxdRngLognormal, QLX_LOGNORMAL_INVERSE, 0, 1, 0, 1),
              d(_qlxsRngLognormal, QLX_METHOD_ACCURATE, 0, 1, 0, 1)})},
      {"`GaussianMV`", "", "dimension times the Gaussian's",
       fixed({{mv(QLX_GAUSSIAN_BOX_MULLER, QLX_MATRIX_FULL, t_full), 4},
              {mv(QLX_GAUSSIAN_BOX_MULLER_PAIRS, QLX_MATRIX_FULL, t_full), 2},
              {mv(QLX_GAUSSIAN_INVERSE, QLX_MATRIX_PACKED, t_packed), 2},
              {mv(QLX_GAUSSIAN_INVERSE, QLX_MATRIX_DIAGONAL, t_diagonal), 2}})},
      {"`Gamma`", "α < 0.6", "at least {}, and {} to {} on average",
       rejection(gamma_of({0.001, 0.01, 0.1, 0.3, 0.5, 0.55, 0.599}))},
      {"`Gamma`", "0.6 ≤ α < 1", "at least {}, and {} to {} on average",
       rejection(gamma_of({0.6, 0.65, 0.7, 0.8, 0.9, 0.99, 0.9999}))},
      {"`Gamma`", "α = 1", "{}",
       fixed({d(_qlxdRngGamma, 0, 1, 0, 1), d(_qlxsRngGamma, 0, 1, 0, 1)})},
      {"`Gamma`", "α > 1", "at least {}, and {} to {} on average",
       rejection(gamma_of({1.0001, 1.01, 1.1, 1.5, 2, 10, 1e3, 1e6}))},
      {"`Beta`", "p = 1, q = 1, or a shape NaN", "{}",
       fixed({d(_qlxdRngBeta, 0, 1, 0.5, 0, 1), d(_qlxdRngBeta, 0, 3, 1, 0, 1),
              d(_qlxsRngBeta, 0, 1, 1, 0, 1), d(_qlxdRngBeta, 0, kNaN, 2, 0, 1)})},
      // Johnk's method and switching, on each side of the curve between them too.
      {"`Beta`", "p < 1 and q < 1", "at least {}, and {} to {} on average",
       rejection(beta_of({pq(0.01, 0.01), pq(0.1, 0.9), pq(0.3, 0.6), pq(0.5, 0.5), pq(0.5, 0.9),
                          pq(0.6, 0.7), pq(0.9, 0.1), pq(0.7, 0.7), pq(0.99, 0.99), pq(0.7, 0.53),
                          pq(0.7, 0.55), pq(0.3, 0.87), pq(0.3, 0.89), pq(0.9, 0.26), pq(0.9, 0.27),
                          pq(0.62, 0.6276)}))},
      {"`Beta`", "p < 1 < q, or q < 1 < p", "at least {}, and {} to {} on average",
       rejection(beta_of({pq(0.01, 100), pq(0.1, 5), pq(0.5, 1.01), pq(0.5, 2), pq(0.9, 1.5),
                          pq(0.99, 1.01), pq(2, 0.5), pq(1e4, 0.3), pq(0.66, 1e5)}))},
      {"`Beta`", "p > 1 and q > 1", "at least {}, and {} to {} on average",
       rejection(beta_of({pq(1.01, 1.01), pq(2, 2), pq(1.5, 100), pq(100, 100), pq(1e5, 1.01),
                          pq(1.01, 1e6), pq(1e5, 1.001)}))},
      {"`ChiSquare`", "v = 1 or 3", "v",
       fixed({{d(_qlxdRngChiSquare, 0, 1), 1}, {d(_qlxsRngChiSquare, 0, 3), 3}})},
      {"`ChiSquare`", "even v ≤ 16", "v / 2",
       fixed({{d(_qlxdRngChiSquare, 0, 2), 1},
              {d(_qlxsRngChiSquare, 0, 8), 4},
              {d(_qlxdRngChiSquare, 0, 16), 8}})},
      {"`ChiSquare`", "other v", "at least {}, and {} to {} on average",
       rejection(at_each(_qlxdRngChiSquare, 0, {{5}, {7}, {15}, {17}, {18}, {100}, {10000}}))},
      {"`Uniform` (integer), `UniformBits`, `UniformBits32`, `Bernoulli`, `Geometric`, `PoissonV`",
       "", "{}",
       fixed({d(_qlxiRngUniform, 0, -5, 1000), d(_qlxiRngUniformBits, 0),
              counted_on(QLX_BRNG_MT19937, draw_with(_qlxiRngUniformBits32, 0)),
              counted_on(QLX_BRNG_MCG59, draw_with(_qlxiRngUniformBits32, 0)),
              d(_qlxiRngBernoulli, 0, 0.3), d(_qlxiRngGeometric, 0, 0.01),
              counted(draw_with(_qlxiRngPoissonV, 0, means.data()))})},
      {"`UniformBits64`", "", "{}",
       fixed({counted_on(QLX_BRNG_MT19937, draw_with(_qlxiRngUniformBits64, 0)),
              counted_on(QLX_BRNG_MCG59, draw_with(_qlxiRngUniformBits64, 0))})},
      {"`Binomial`, `Hypergeometric`, `Multinomial`",
       "no choice: ntrial 0; s or m 0 or l; ntrial 0, or k 1", "{}",
       fixed({d(_qlxiRngBinomial, 0, 0, 0.5), d(_qlxiRngHypergeometric, 0, 10, 0, 4),
              d(_qlxiRngHypergeometric, 0, 10, 10, 4), d(_qlxiRngHypergeometric, 0, 10, 4, 10),
              m(0, 4, four), m(50, 1, &one)})},
      {"`Poisson`", "λ ≤ 0", "{}",
       fixed(
           {d(_qlxiRngPoisson, QLX_POISSON_EXACT, 0), d(_qlxiRngPoisson, QLX_POISSON_NORMAL, -1)})},
      {"`Binomial`", "ntrial min(p, 1 − p) < 30", "{}",
       fixed({d(_qlxiRngBinomial, 0, 59, 0.5), d(_qlxiRngBinomial, 0, 1000, 0.99),
              d(_qlxiRngBinomial, 0, 100, 0), d(_qlxiRngBinomial, 0, 100, 1)})},
      {"`Binomial`", "otherwise", "at least {}, and {} to {} on average",
       rejection(at_each(_qlxiRngBinomial, 0,
                         {{60, 0.5},
                          {61, 0.5},
                          {100, 0.3},
                          {100, 0.7},
                          {300, 0.1},
                          {1000, 0.5},
                          {3000, 0.01},
                          {1000000, 0.3},
                          {2000000000, 0.5}}))},
      {"`Hypergeometric`", "mode below 40", "{}",
       fixed({d(_qlxiRngHypergeometric, 0, 100, 50, 50),
              d(_qlxiRngHypergeometric, 0, 1000, 900, 10)})},
      {"`Hypergeometric`", "otherwise", "at least {}, and {} to {} on average",
       rejection(at_each(_qlxiRngHypergeometric, 0,
                         {{158, 79, 79},
                          {177, 88, 86},
                          {170, 85, 85},
                          {200, 100, 100},
                          {100000, 100, 50000},
                          {1000, 500, 100},
                          {1000, 200, 300},
                          {100000, 50000, 50000},
                          {10000000, 5000000, 100000},
                          {100000, 99000, 50000}}))},
      {"`Poisson`", "`EXACT`, λ < 27", "{}",
       fixed({d(_qlxiRngPoisson, QLX_POISSON_EXACT, 0.001),
              d(_qlxiRngPoisson, QLX_POISSON_EXACT, 26.99)})},
      {"`Poisson`", "`EXACT`, λ ≥ 27", "at least {}, and {} to {} on average",
       rejection(at_each(_qlxiRngPoisson, QLX_POISSON_EXACT,
                         {{27}, {28}, {30}, {50}, {99}, {100}, {101}, {1000}, {1e6}, {1e9}}))},
      {"`Poisson`", "`NORMAL`", "{}",
       fixed({d(_qlxiRngPoisson, QLX_POISSON_NORMAL, 0.5),
              d(_qlxiRngPoisson, QLX_POISSON_NORMAL, 50),
              d(_qlxiRngPoisson, QLX_POISSON_NORMAL, 1e6)})},
      {"`Negbinomial`", "inversion", "{}",
       fixed({d(_qlxiRngNegbinomial, 0, 0.5, 0.5), d(_qlxiRngNegbinomial, 0, 1.5, 0.005),
              d(_qlxiRngNegbinomial, 0, 3, 1)})},
      {"`Negbinomial`", "rejection, or a gamma mixture", "at least {}, and {} to {} on average",
       rejection(at_each(_qlxiRngNegbinomial, 0,
                         {{2, 0.0099},
                          {10, 0.05},
                          {101, 0.5},
                          {1000, 0.5},
                          {1e4, 0.9},
                          {1e6, 0.1},
                          {3, 1e-5},
                          {1, 1e-7},
                          {0.5, 1e-8},
                          {0.1, 1e-9},
                          {1, 1e-5},
                          {0.5, 1e-5},
                          {0.9, 5e-5}}))},
      {"`Multinomial`", "ntrial ≤ 16 and k ≥ 16 ntrial", "ntrial a vector",
       fixed({{m(3, 100, hundred_ways.data()), 3}, {m(1, 16, sixteen_ways.data()), 1}})},
      {"`Multinomial`", "otherwise",
       "at least k a vector, and {} (k + √ntrial) to {} (k + √ntrial) on average",
       averages_in_units(
           {multinomial(17, 4, four), multinomial(100, 4, four), multinomial(1000000, 4, four),
            multinomial(50, 10, ten_ways.data()), multinomial(10000, 10, ten_ways.data()),
            multinomial(2, 31, thirty_one_ways.data()), multinomial(1000, 100, hundred_ways.data()),
            multinomial(10000, 100, hundred_ways.data()),
            multinomial(16, 200, two_hundred_ways.data())})},
  };
}

TEST(Consumption, TheGuideGivesWhatEachMethodTakes) {
  std::set<std::pair<std::string, std::string>> measured;
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.distributions + " | " + row.parameters);
    measured.emplace(row.distributions, row.parameters);
    const std::string parameters = row.parameters.empty() ? "" : row.parameters + " ";
    row.claim(stated_on_page(
        kPage, "| " + row.distributions + " | " + parameters + "| " + row.count + " |"));
  }
  for (const auto& cells : table_on_page(kPage, kTableHead)) {
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_TRUE(measured.contains({cells[0], cells[1]}))
        << kPage << " gives a count that nothing measures: " << cells[0] << " | " << cells[1];
  }
}

// A row of each distribution, of the real and the integer one where a name has both, and for a
// distribution of several methods a row of each method, by its name; no row names a method that a
// distribution of it lacks.
TEST(Consumption, TheGuideCountsEachDistributionByEachMethod) {
  std::set<std::pair<std::string, bool>> counted;  // a name, and whether of integers
  std::set<std::pair<std::string, std::string>> by_method;
  for (const auto& cells : table_on_page(kPage, kTableHead)) {
    for (const std::string& name : code_spans(cells[0])) {
      const Distribution& found = distribution(name);
      const std::string spelled = "`" + name + "`";
      const bool real_only = cells[0].find(spelled + " (real)") != std::string::npos;
      const bool integer_only = cells[0].find(spelled + " (integer)") != std::string::npos;
      if (found.real && !integer_only) counted.emplace(name, false);
      if (found.integer && !real_only) counted.emplace(name, true);
      for (const std::string& method : method_names_in(cells[1])) {
        EXPECT_TRUE(std::ranges::count(named_methods(found), method))
            << kPage << " counts " << name << "'s numbers at `" << method
            << "`, which rng.h gives it no word for";
        by_method.emplace(name, method);
      }
    }
  }
  for (const Distribution& each : distributions()) {
    for (const bool integers : {false, true}) {
      EXPECT_TRUE((integers ? !each.integer : !each.real) ||
                  counted.contains({each.name, integers}))
          << kPage << " counts the numbers of no " << (integers ? "integer " : "real ")
          << each.name;
    }
    for (const std::string& method : named_methods(each)) {
      EXPECT_TRUE(by_method.contains({each.name, method}))
          << kPage << " counts the numbers of " << each.name << "'s method `" << method
          << "` in no row";
    }
  }
}

}  // namespace
}  // namespace zeb::test
