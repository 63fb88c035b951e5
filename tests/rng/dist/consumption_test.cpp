// How many of the generator's numbers each distribution and method takes for a variate, counted by
// a generator of the caller's, against the table of docs/random.md that gives them. A row counts
// the methods that it names, or all of a distribution's where it names none, by the words of
// rng.h's list. The test's cases count distributions and methods at a condition, and serve every
// row of the page that counts any of them at that condition, however the page divides or joins its
// rows; what a row of no condition counts that the test has no cases for is counted at the laws'
// points, which spread each distribution's parameters over their range.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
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

// A count of the numbers that calls take, and what it counts: a distribution by one method.
struct Counter {
  std::string what;
  std::function<std::vector<u64>(const std::vector<i32>& calls)> take;
};

using Counters = std::vector<Counter>;

// The elements of several lists, in one.
template <class T>
std::vector<T> joined(const std::vector<std::vector<T>>& lists) {
  std::vector<T> all;
  for (const std::vector<T>& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// A distribution as a cell of the table spells it: its name, with " (real)" or " (integer)" where
// the cell adds that.
std::vector<std::string> entries_in(std::string_view cell) {
  std::vector<std::string> entries;
  for (const std::string& name : code_spans(cell)) {
    std::string entry = name;
    for (const char* kind : {" (real)", " (integer)"}) {
      if (cell.find("`" + name + "`" + kind) != std::string_view::npos) entry += kind;
    }
    entries.push_back(entry);
  }
  return entries;
}

std::string name_of(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

// What a cell of parameters says beside the methods that it names: "λ < 27" of "`EXACT`, λ < 27".
std::string condition_of(std::string cell) {
  for (const std::string& name : method_names_in(cell)) {
    cell.erase(cell.find("`" + name + "`"), name.size() + 2);
  }
  const size_t first = cell.find_first_not_of(", ");
  return first == std::string::npos ? ""
                                    : cell.substr(first, cell.find_last_not_of(", ") + 1 - first);
}

// The methods that a row counts of each distribution that it names: those that its parameters name,
// or all of the distribution's where they name none.
using Scope = std::vector<std::pair<std::string, std::vector<Method>>>;

Scope scope_of(const std::string& distributions, const std::string& parameters) {
  const std::vector<std::string> named = method_names_in(parameters);
  Scope scope;
  for (const std::string& entry : entries_in(distributions)) {
    scope.emplace_back(entry, methods_of_row(distribution(name_of(entry)), named));
  }
  return scope;
}

// The part of a row of the page that one of the test's rows counts: the distributions and methods
// that both count, or those of the page's row alone; and the methods that its counters have drawn
// by.
class Counting {
 public:
  explicit Counting(const std::vector<std::string>& cells) : scope_(scope_of(cells[0], cells[1])) {}

  Counting(const std::vector<std::string>& cells, const std::string& distributions,
           const std::string& parameters)
      : Counting(cells) {
    const Scope theirs = scope_of(distributions, parameters);
    Scope both;
    for (const auto& [entry, methods] : scope_) {
      const auto found = std::ranges::find(theirs, entry, &Scope::value_type::first);
      if (found == theirs.end()) continue;
      std::vector<Method> shared;
      for (const Method& method : methods) {
        if (std::ranges::count(found->second, method.name, &Method::name)) shared.push_back(method);
      }
      if (!shared.empty()) both.emplace_back(entry, shared);
    }
    scope_ = both;
  }

  // Each distribution that the row counts, by each method that it counts of it.
  std::set<std::pair<std::string, std::string>> pairs() const {
    std::set<std::pair<std::string, std::string>> all;
    for (const auto& [entry, methods] : scope_) {
      for (const Method& method : methods) all.emplace(entry, method.name);
    }
    return all;
  }

  // The same row without these distributions and methods.
  Counting without(const std::set<std::pair<std::string, std::string>>& counted) const {
    Counting rest = *this;
    for (auto& [entry, methods] : rest.scope_) {
      std::erase_if(methods, [&](const Method& m) { return counted.contains({entry, m.name}); });
    }
    std::erase_if(rest.scope_, [](const auto& each) { return each.second.empty(); });
    return rest;
  }

  // The methods that the row counts of the distribution of that name.
  std::vector<Method> methods_of(std::string_view name) const {
    for (const auto& [entry, methods] : scope_) {
      if (name_of(entry) == name) return methods;
    }
    return {};
  }

  // The numbers of the counting generator that the draws take, or, where `brng` is given, those of
  // that built-in generator by their full words.
  Counter counter(const std::string& name, const std::string& method, const Draw& draw,
                  i32 brng = 0, const std::string& case_named = "") const {
    return {name + " `" + method + "`" + case_named, [=, this](const std::vector<i32>& calls) {
              drawn_.emplace(name, method);
              return brng ? taken_from(brng, draw, calls) : taken(draw, calls);
            }};
  }

  // A counter of each method that the row counts of the distribution, drawn by its word.
  Counters by_each_method(const std::string& name, const std::function<Draw(i32 word)>& draw,
                          i32 brng = 0) const {
    Counters counters;
    for (const Method& method : methods_of(name)) {
      counters.push_back(counter(name, method.name, draw(method.word), brng));
    }
    return counters;
  }

  // Once the row's claim is checked: a failure for each method that the row counts of a
  // distribution, where no counter drew by it.
  void expect_each_drawn() const {
    for (const auto& [entry, method] : pairs()) {
      EXPECT_TRUE(drawn_.contains({name_of(entry), method}))
          << kPage << " counts " << name_of(entry) << "'s method `" << method
          << "` in a row whose cases never draw by it";
    }
  }

 private:
  Scope scope_;
  mutable std::set<std::pair<std::string, std::string>> drawn_;
};

const std::vector<i32> kCalls = {1, 7, 1024, 1025, 2500, 0, 3};

// What a row claims, checked against the counts: the figures that the row gives are `stated`.
using Claim = std::function<void(const std::vector<double>& stated)>;

// Exactly `factor` times the stated count for every variate of each call.
Claim fixed(std::vector<std::pair<Counters, double>> lists) {
  return [=](const std::vector<double>& stated) {
    const double each = stated.empty() ? 1 : stated[0];
    for (const auto& [counters, factor] : lists) {
      for (const Counter& counter : counters) {
        const std::vector<u64> counts = counter.take(kCalls);
        for (size_t i = 0; i < kCalls.size(); ++i) {
          EXPECT_EQ(counts[i], u64(each * factor * kCalls[i]))
              << counter.what << ", call of " << kCalls[i];
        }
      }
    }
  };
}

Claim fixed(std::vector<Counters> lists) {
  std::vector<std::pair<Counters, double>> once;
  for (const Counters& counters : lists) once.emplace_back(counters, 1);
  return fixed(once);
}

// A count for each variate, and `extra` more for a call that leaves a pair half used, which the
// next call then finishes: over calls, the variates so far rounded up to a whole pair.
Claim by_pairs(std::vector<Counters> lists) {
  return [=](const std::vector<double>& stated) {
    const double each = stated[0], extra = stated[1];
    const std::vector<i32> calls = {1, 1, 4, 3, 3, 2, 1025, 0, 1};
    for (const Counter& counter : joined(lists)) {
      const std::vector<u64> counts = counter.take(calls);
      u64 variates = 0, numbers = 0;
      for (size_t i = 0; i < calls.size(); ++i) {
        variates += calls[i];
        numbers += counts[i];
        EXPECT_EQ(numbers, u64(each * variates + (variates % 2 ? extra : 0)))
            << counter.what << ", call " << i;
      }
    }
  };
}

// Each call of vectors takes as many numbers as its twin's call of `dimension` times as many
// variates.
Claim as_many_as(std::vector<std::pair<Counter, Counter>> twins, i32 dimension) {
  return [=](const std::vector<double>&) {
    std::vector<i32> variates;
    for (const i32 n : kCalls) variates.push_back(n * dimension);
    for (const auto& [vectors, twin] : twins) {
      EXPECT_EQ(vectors.take(kCalls), twin.take(variates))
          << vectors.what << " beside " << twin.what;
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
  std::string of_lowest, of_highest;
  for (size_t c = 0; c < counters.size(); ++c) {
    const auto& [counter, least, unit] = counters[c];
    const std::vector<u64> counts = counter.take(kCalls);
    u64 variates = 0, numbers = 0;
    for (size_t i = 0; i < kCalls.size(); ++i) {
      variates += kCalls[i];
      numbers += counts[i];
      EXPECT_GE(double(numbers), least * variates)
          << counter.what << ", case " << c << ", call " << i;
    }
    constexpr i32 kVariates = 100000;
    const double average = double(counter.take({kVariates})[0]) / kVariates / unit;
    if (average < lowest)
      lowest = average, of_lowest = counter.what + ", case " + std::to_string(c);
    if (average > highest) {
      highest = average, of_highest = counter.what + ", case " + std::to_string(c);
    }
  }
  EXPECT_EQ(tenths_below(lowest), lower) << "the least average, " << lowest << ", of " << of_lowest;
  EXPECT_EQ(tenths_above(highest), upper)
      << "the largest average, " << highest << ", of " << of_highest;
}

// The stated least for each variate, and the stated lower and upper averages.
Claim rejection(std::vector<Counters> lists) {
  return [=](const std::vector<double>& stated) {
    std::vector<Averaged> in_numbers;
    for (const Counter& counter : joined(lists)) in_numbers.push_back({counter, stated[0], 1});
    expect_averages(in_numbers, stated[1], stated[2]);
  };
}

// Each counter's own least and unit, and the stated averages in units.
Claim averages_in_units(std::vector<std::vector<Averaged>> lists) {
  return [=](const std::vector<double>& stated) {
    expect_averages(joined(lists), stated[0], stated[1]);
  };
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

// The calls that draw the distribution by each method at each of these parameters.
template <class T, class... Parameters>
Counters at_each(const Counting& row, const std::string& name,
                 QlxStatus (*entry)(i32, StreamState*, i32, T*, Parameters...),
                 std::vector<std::tuple<Parameters...>> points) {
  std::vector<Counters> lists;
  for (const auto& point : points) {
    lists.push_back(row.by_each_method(name, [&](i32 word) {
      return std::apply([&](auto... parameters) { return draw_with(entry, word, parameters...); },
                        point);
    }));
  }
  return joined(lists);
}

// Standard variates (displacement 0, scale 1) at each point of shapes, in double and then in float.
template <size_t kShapes>
Counters standard(const Counting& row, const std::string& name, auto double_entry, auto float_entry,
                  const std::vector<std::array<double, kShapes>>& points) {
  std::vector<Counters> lists;
  const auto at_each_point = [&](auto entry) {
    for (const auto& shapes : points) {
      lists.push_back(row.by_each_method(name, [&](i32 word) {
        return std::apply([&](auto... shape) { return draw_with(entry, word, shape..., 0, 1); },
                          shapes);
      }));
    }
  };
  at_each_point(double_entry);
  at_each_point(float_entry);
  return joined(lists);
}

Counters gamma_of(const Counting& row, const std::vector<double>& alphas) {
  std::vector<std::array<double, 1>> points;
  for (const double alpha : alphas) points.push_back({alpha});
  return standard(row, "Gamma", _qlxdRngGamma, _qlxsRngGamma, points);
}

// Beta's shapes p and q, a point of beta_of.
std::array<double, 2> pq(double p, double q) { return {p, q}; }

Counters beta_of(const Counting& row, const std::vector<std::array<double, 2>>& points) {
  return standard(row, "Beta", _qlxdRngBeta, _qlxsRngBeta, points);
}

struct Row {
  std::string distributions, parameters, count;  // the count with {} for each figure it gives
  Claim claim;
};

const double kNaN = NAN;

// The rows that the test gives cases of its own, each drawn by the methods that `row` counts.
std::vector<Row> rows(const Counting& row) {
  const auto d = [&row](const std::string& name, auto entry, i32 flags, auto... parameters) {
    return row.by_each_method(
        name, [=](i32 word) { return draw_with(entry, word | flags, parameters...); });
  };
  // Full words, counted by their place in the sequence of a built-in generator.
  const auto words_of = [&row](const std::string& name, auto entry, i32 brng) {
    return row.by_each_method(
        name, [=](i32 word) { return draw_with(entry, word); }, brng);
  };
  // Multinomial vectors of k counts, and beside them at least k numbers a vector, in units of
  // k + sqrt(ntrial): about as many as the Poisson counts that a try takes, and the trials that
  // they leave out.
  const auto m = [&row](i32 ntrial, i32 k, const double* p) {
    return row.by_each_method("Multinomial", [=](i32 word) {
      return vectors_with(k, _qlxiRngMultinomial, word, ntrial, k, p);
    });
  };
  const auto multinomial = [=](i32 ntrial, i32 k, const double* p) {
    std::vector<Averaged> averaged;
    for (const Counter& counter : m(ntrial, k, p)) {
      averaged.push_back({counter, double(k), k + std::sqrt(ntrial)});
    }
    return averaged;
  };
  // Vectors of two by each of the Gaussian's methods, in each storage, beside twice as many
  // Gaussian variates by the same method. Arrays of parameters, which the draws keep.
  static const double t_full[] = {1, 0.5, 0.25, 2}, t_packed[] = {1, 0.5, 2}, t_diagonal[] = {1, 2};
  static const double mean[] = {0, 1};
  const auto mv_beside_the_gaussians = [&row] {
    std::vector<std::pair<Counter, Counter>> twins;
    for (const Method& method : row.methods_of("GaussianMV")) {
      for (const Method& gaussian : distribution("Gaussian").methods) {
        for (const auto& [storage, t] : {std::pair{QLX_MATRIX_FULL, t_full},
                                         {QLX_MATRIX_PACKED, t_packed},
                                         {QLX_MATRIX_DIAGONAL, t_diagonal}}) {
          const Draw vectors =
              vectors_with(2, _qlxdRngGaussianMV, method.word | gaussian.word, 2, storage, mean, t);
          twins.emplace_back(row.counter("GaussianMV", method.name, vectors, 0,
                                         " by the Gaussian's `" + gaussian.name + "`, storage " +
                                             std::to_string(storage)),
                             row.counter("Gaussian", gaussian.name,
                                         draw_with(_qlxdRngGaussian, gaussian.word, 0, 1)));
        }
      }
    }
    return twins;
  };
  static const double four[] = {0.1, 0.2, 0.3, 0.4}, one = 1;
  static const std::vector<double> ten_ways(10, 0.1), sixteen_ways(16, 1.0 / 16),
      thirty_one_ways(31, 1.0 / 31), hundred_ways(100, 0.01), two_hundred_ways(200, 0.005),
      means(2500, 30);
  return {
      {"`Uniform` (real), `Exponential`, `Cauchy`, `Gumbel`, `Rayleigh`, `Weibull`", "", "{}",
       fixed({d("Uniform", _qlxdRngUniform, 0, -1, 1),
              d("Uniform", _qlxsRngUniform, QLX_METHOD_ACCURATE, 0, 1),
              d("Exponential", _qlxdRngExponential, 0, 0, 1), d("Cauchy", _qlxsRngCauchy, 0, 0, 1),
              d("Gumbel", _qlxdRngGumbel, 0, 0, 1), d("Rayleigh", _qlxsRngRayleigh, 0, 0, 1),
              d("Weibull", _qlxdRngWeibull, 0, 0.5, 0, 1),
              d("Weibull", _qlxsRngWeibull, 0, 1, 0, 1)})},
      {"`Laplace`", "", "{}",
       fixed({d("Laplace", _qlxdRngLaplace, 0, 0, 1), d("Laplace", _qlxsRngLaplace, 0, 0, 1)})},
      {"`Gaussian`", "`BOX_MULLER`", "{}",
       fixed({d("Gaussian", _qlxdRngGaussian, 0, 0, 1), d("Gaussian", _qlxsRngGaussian, 0, 0, 1)})},
      {"`Gaussian`, `Lognormal`", "`BOX_MULLER_PAIRS`",
       "{}, and a call that ends on the first of a pair {} more, which the next call uses",
       by_pairs({d("Gaussian", _qlxdRngGaussian, 0, 0, 1), d("Gaussian", _qlxsRngGaussian, 0, 0, 1),
                 d("Lognormal", _qlxdRngLognormal, 0, 0, 1, 0, 1)})},
      {"`Gaussian`, `Lognormal`", "`INVERSE`", "{}",
       fixed({d("Gaussian", _qlxdRngGaussian, 0, 0, 1), d("Gaussian", _qlxsRngGaussian, 0, 0, 1),
              d("Lognormal", _qlxdRngLognormal, 0, 0, 1, 0, 1),
              d("Lognormal", _qlxsRngLognormal, QLX_METHOD_ACCURATE, 0, 1, 0, 1)})},
      {"`GaussianMV`", "", "dimension times the Gaussian's",
       as_many_as(mv_beside_the_gaussians(), 2)},
      {"`Gamma`", "α < 0.6", "at least {}, and {} to {} on average",
       rejection({gamma_of(row, {0.001, 0.01, 0.1, 0.3, 0.5, 0.55, 0.599})})},
      {"`Gamma`", "0.6 ≤ α < 1", "at least {}, and {} to {} on average",
       rejection({gamma_of(row, {0.6, 0.65, 0.7, 0.8, 0.9, 0.99, 0.9999})})},
      {"`Gamma`", "α = 1", "{}",
       fixed({d("Gamma", _qlxdRngGamma, 0, 1, 0, 1), d("Gamma", _qlxsRngGamma, 0, 1, 0, 1)})},
      {"`Gamma`", "α > 1", "at least {}, and {} to {} on average",
       rejection({gamma_of(row, {1.0001, 1.01, 1.1, 1.5, 2, 10, 1e3, 1e6})})},
      {"`Beta`", "p = 1, q = 1, or a shape NaN", "{}",
       fixed({d("Beta", _qlxdRngBeta, 0, 1, 0.5, 0, 1), d("Beta", _qlxdRngBeta, 0, 3, 1, 0, 1),
              d("Beta", _qlxsRngBeta, 0, 1, 1, 0, 1), d("Beta", _qlxdRngBeta, 0, kNaN, 2, 0, 1)})},
      // Johnk's method and switching, on each side of the curve between them too.
      {"`Beta`", "p < 1 and q < 1", "at least {}, and {} to {} on average",
       rejection({beta_of(row, {pq(0.01, 0.01), pq(0.1, 0.9), pq(0.3, 0.6), pq(0.5, 0.5),
                                pq(0.5, 0.9), pq(0.6, 0.7), pq(0.9, 0.1), pq(0.7, 0.7),
                                pq(0.99, 0.99), pq(0.7, 0.53), pq(0.7, 0.55), pq(0.3, 0.87),
                                pq(0.3, 0.89), pq(0.9, 0.26), pq(0.9, 0.27), pq(0.62, 0.6276)})})},
      {"`Beta`", "p < 1 < q, or q < 1 < p", "at least {}, and {} to {} on average",
       rejection({beta_of(row, {pq(0.01, 100), pq(0.1, 5), pq(0.5, 1.01), pq(0.5, 2), pq(0.9, 1.5),
                                pq(0.99, 1.01), pq(2, 0.5), pq(1e4, 0.3), pq(0.66, 1e5)})})},
      {"`Beta`", "p > 1 and q > 1", "at least {}, and {} to {} on average",
       rejection({beta_of(row, {pq(1.01, 1.01), pq(2, 2), pq(1.5, 100), pq(100, 100), pq(1e5, 1.01),
                                pq(1.01, 1e6), pq(1e5, 1.001)})})},
      {"`ChiSquare`", "v = 1 or 3", "v",
       fixed({{d("ChiSquare", _qlxdRngChiSquare, 0, 1), 1},
              {d("ChiSquare", _qlxsRngChiSquare, 0, 3), 3}})},
      {"`ChiSquare`", "even v ≤ 16", "v / 2",
       fixed({{d("ChiSquare", _qlxdRngChiSquare, 0, 2), 1},
              {d("ChiSquare", _qlxsRngChiSquare, 0, 8), 4},
              {d("ChiSquare", _qlxdRngChiSquare, 0, 16), 8}})},
      {"`ChiSquare`", "other v", "at least {}, and {} to {} on average",
       rejection({at_each(row, "ChiSquare", _qlxdRngChiSquare,
                          {{5}, {7}, {15}, {17}, {18}, {100}, {10000}})})},
      {"`Uniform` (integer), `UniformBits`, `UniformBits32`, `Bernoulli`, `Geometric`, `PoissonV`",
       "", "{}",
       fixed({d("Uniform", _qlxiRngUniform, 0, -5, 1000), d("UniformBits", _qlxiRngUniformBits, 0),
              words_of("UniformBits32", _qlxiRngUniformBits32, QLX_BRNG_MT19937),
              words_of("UniformBits32", _qlxiRngUniformBits32, QLX_BRNG_MCG59),
              d("Bernoulli", _qlxiRngBernoulli, 0, 0.3), d("Geometric", _qlxiRngGeometric, 0, 0.01),
              d("PoissonV", _qlxiRngPoissonV, 0, means.data())})},
      {"`UniformBits64`", "", "{}",
       fixed({words_of("UniformBits64", _qlxiRngUniformBits64, QLX_BRNG_MT19937),
              words_of("UniformBits64", _qlxiRngUniformBits64, QLX_BRNG_MCG59)})},
      {"`Binomial`, `Hypergeometric`, `Multinomial`",
       "no choice: ntrial 0; s or m 0 or l; ntrial 0, or k 1", "{}",
       fixed({d("Binomial", _qlxiRngBinomial, 0, 0, 0.5),
              d("Hypergeometric", _qlxiRngHypergeometric, 0, 10, 0, 4),
              d("Hypergeometric", _qlxiRngHypergeometric, 0, 10, 10, 4),
              d("Hypergeometric", _qlxiRngHypergeometric, 0, 10, 4, 10), m(0, 4, four),
              m(50, 1, &one)})},
      {"`Poisson`", "λ ≤ 0", "{}",
       fixed({d("Poisson", _qlxiRngPoisson, 0, 0), d("Poisson", _qlxiRngPoisson, 0, -1)})},
      {"`Binomial`", "ntrial min(p, 1 − p) < 30", "{}",
       fixed({d("Binomial", _qlxiRngBinomial, 0, 59, 0.5),
              d("Binomial", _qlxiRngBinomial, 0, 1000, 0.99),
              d("Binomial", _qlxiRngBinomial, 0, 100, 0),
              d("Binomial", _qlxiRngBinomial, 0, 100, 1)})},
      {"`Binomial`", "otherwise", "at least {}, and {} to {} on average",
       rejection({at_each(row, "Binomial", _qlxiRngBinomial,
                          {{60, 0.5},
                           {61, 0.5},
                           {100, 0.3},
                           {100, 0.7},
                           {300, 0.1},
                           {1000, 0.5},
                           {3000, 0.01},
                           {1000000, 0.3},
                           {2000000000, 0.5}})})},
      {"`Hypergeometric`", "mode below 40", "{}",
       fixed({d("Hypergeometric", _qlxiRngHypergeometric, 0, 100, 50, 50),
              d("Hypergeometric", _qlxiRngHypergeometric, 0, 1000, 900, 10)})},
      {"`Hypergeometric`", "otherwise", "at least {}, and {} to {} on average",
       rejection({at_each(row, "Hypergeometric", _qlxiRngHypergeometric,
                          {{158, 79, 79},
                           {177, 88, 86},
                           {170, 85, 85},
                           {200, 100, 100},
                           {100000, 100, 50000},
                           {1000, 500, 100},
                           {1000, 200, 300},
                           {100000, 50000, 50000},
                           {10000000, 5000000, 100000},
                           {100000, 99000, 50000}})})},
      {"`Poisson`", "`EXACT`, λ < 27", "{}",
       fixed({d("Poisson", _qlxiRngPoisson, 0, 0.001), d("Poisson", _qlxiRngPoisson, 0, 26.99)})},
      {"`Poisson`", "`EXACT`, λ ≥ 27", "at least {}, and {} to {} on average",
       rejection({at_each(row, "Poisson", _qlxiRngPoisson,
                          {{27}, {28}, {30}, {50}, {99}, {100}, {101}, {1000}, {1e6}, {1e9}})})},
      {"`Poisson`", "`NORMAL`", "{}",
       fixed({d("Poisson", _qlxiRngPoisson, 0, 0.5), d("Poisson", _qlxiRngPoisson, 0, 50),
              d("Poisson", _qlxiRngPoisson, 0, 1e6)})},
      {"`Negbinomial`", "inversion", "{}",
       fixed({d("Negbinomial", _qlxiRngNegbinomial, 0, 0.5, 0.5),
              d("Negbinomial", _qlxiRngNegbinomial, 0, 1.5, 0.005),
              d("Negbinomial", _qlxiRngNegbinomial, 0, 3, 1)})},
      {"`Negbinomial`", "rejection, or a gamma mixture", "at least {}, and {} to {} on average",
       rejection({at_each(row, "Negbinomial", _qlxiRngNegbinomial,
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
                           {0.9, 5e-5}})})},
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

// The figures of a cell of the page that reads as the pattern, with a number for each {}; none
// where it reads otherwise.
std::optional<std::vector<double>> figures_of(std::string_view cell, std::string_view pattern) {
  std::vector<double> figures;
  std::string rest(cell);
  for (size_t mark; (mark = pattern.find("{}")) != std::string_view::npos;) {
    if (!rest.starts_with(pattern.substr(0, mark))) return std::nullopt;
    rest.erase(0, mark);
    char* end = nullptr;
    figures.push_back(std::strtod(rest.c_str(), &end));
    if (end == rest.c_str()) return std::nullopt;
    rest.erase(0, end - rest.c_str());
    pattern.remove_prefix(mark + 2);
  }
  if (rest != pattern) return std::nullopt;
  return figures;
}

// The distributions and methods of a row that the test gives no cases of its own, where the row
// holds for all parameters: the laws' rows of its distributions and methods spread the parameters
// over their range, and each must take what it says.
void expect_at_the_laws_points(const Counting& row, const std::vector<std::string>& cells) {
  if (!condition_of(cells[1]).empty()) {
    ADD_FAILURE() << kPage << " gives a count that nothing measures, for parameters that the "
                  << "test gives no cases of: " << cells[0] << " | " << cells[1];
    return;
  }
  Counters counters;
  for (const auto& [entry, method_name] : row.pairs()) {
    for (const Law& law : laws()) {
      if (law.distribution == name_of(entry) && law.method.name == method_name) {
        counters.push_back(
            row.counter(law.distribution, method_name, law.draw, 0, " at " + law.point));
      }
    }
  }
  if (const auto stated = figures_of(cells[2], "{}")) {
    fixed({counters})(*stated);
  } else if (const auto averages = figures_of(cells[2], "at least {}, and {} to {} on average")) {
    rejection({counters})(*averages);
  } else {
    ADD_FAILURE() << kPage << " gives a count of a form that the test does not read: " << cells[2];
  }
}

// The test's rows count what they name at their condition, wherever the page gives it: in a row
// of the same words, or in rows that divide them or join them with others, each counted by the
// test's cases of the distributions and methods that it shares with them.
TEST(Consumption, TheGuideGivesWhatEachMethodTakes) {
  const std::vector<Row> cases = rows(Counting({"", "", ""}));
  std::set<std::tuple<std::string, std::string, std::string>> on_the_page;
  for (const std::vector<std::string>& cells : table_on_page(kPage, kTableHead)) {
    ASSERT_EQ(cells.size(), 3u);
    SCOPED_TRACE(cells[0] + " | " + cells[1]);
    const std::string condition = condition_of(cells[1]);
    std::set<std::pair<std::string, std::string>> counted;
    for (size_t i = 0; i < cases.size(); ++i) {
      if (condition_of(cases[i].parameters) != condition) continue;
      const Counting shared(cells, cases[i].distributions, cases[i].parameters);
      if (shared.pairs().empty()) continue;
      const Row own = rows(shared)[i];
      if (const auto stated = figures_of(cells[2], own.count)) {
        own.claim(*stated);
      } else {
        ADD_FAILURE() << kPage << " gives the count " << cells[2] << ", which the test reads as "
                      << own.count;
      }
      shared.expect_each_drawn();
      std::ranges::copy(shared.pairs(), std::inserter(counted, counted.end()));
    }
    const Counting whole(cells);
    const Counting rest = whole.without(counted);
    if (!rest.pairs().empty()) {
      expect_at_the_laws_points(rest, cells);
      rest.expect_each_drawn();
    }
    for (const auto& [entry, method] : whole.pairs()) on_the_page.emplace(entry, method, condition);
  }
  for (const Row& each : cases) {
    for (const auto& [entry, method] :
         Counting({each.distributions, each.parameters, ""}).pairs()) {
      EXPECT_TRUE(on_the_page.contains({entry, method, condition_of(each.parameters)}))
          << "the test counts " << entry << " `" << method << "`"
          << (condition_of(each.parameters).empty() ? "" : " at " + condition_of(each.parameters))
          << ", which no row of " << kPage << " counts";
    }
  }
}

// A row of each distribution, of the real and the integer one where a name has both, and of each
// method of a distribution of several, which the row names, or counts with the others by naming
// none; no row names a method that a distribution of it lacks.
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
      const std::vector<std::string> named = method_names_in(cells[1]);
      for (const std::string& method : named) {
        EXPECT_TRUE(std::ranges::count(named_methods(found), method))
            << kPage << " counts " << name << "'s numbers at `" << method
            << "`, which rng.h gives it no word for";
        by_method.emplace(name, method);
      }
      if (named.empty()) {
        for (const std::string& method : named_methods(found)) by_method.emplace(name, method);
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
