// Every distribution returns, whatever its parameters and whatever uniform numbers its stream
// gives: the ends of each parameter's range, zero, negative, infinite and NaN parameters, on every
// generator, quasi-random and true random ones included, and on streams whose every number is the
// same.
// Each case runs in a child process; one that has not ended when the watchdog bites fails. Where
// the parameters are valid, every variate must also lie in its support.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <numeric>
#include <sstream>

#include "laws.h"
#include "simd/lanes.h"
#include "support/distributions.h"

namespace zeb::test {
namespace {

#ifndef _WIN32

constexpr double kNaN = NAN, kMax = DBL_MAX;

struct Support {
  double lower, upper;
};

// Parameters outside their domain: the variates may be anything, but the call must return.
constexpr Support kAnything = {kNaN, kNaN};

struct Source;

struct Case {
  std::string name;
  Draw draw;
  Support support;
  std::vector<Source> streams = {};  // if empty, those of every case
};

// The streams of each case, made in its child. On a stream that gives one number over and over,
// a rejection method gives up after many rejections and takes its candidates as they are, and
// they too must lie in the support. Only a stream that breaks its contract, with numbers outside
// [0, 1], may get any variates.
struct Source {
  std::string name;
  std::function<QlxStatus(const Draw&, Values&)> draw;
  bool keeps_contract;
};

Source generator(const char* name, i32 brng, Words seeds) {
  return {name, [=](const Draw& draw, Values& values) { return draw(Stream(brng, seeds), values); },
          true};
}

std::string hex_list(const char* name, const Values& numbers) {
  std::ostringstream text;
  text << name << std::hexfloat;
  for (const double u : numbers) text << " " << u;
  return text.str();
}

// An abstract stream that gives these numbers in turn, over and over.
Source script(const Values& numbers) {
  return {hex_list("numbers", numbers),
          [=](const Draw& draw, Values& values) {
            return draw_from_script(draw, numbers, values, SIZE_MAX);
          },
          true};
}

// The fractions that the caller's generator gives of its interval, and how many it has given.
thread_local Values cycle_fractions;
thread_local u64 cycle_position;

template <class T>
QlxStatus cycle_output(StreamState*, i32 n, T* r, T a, T b) {
  for (i32 i = 0; i < n; ++i) {
    r[i] = a + (b - a) * T(cycle_fractions[cycle_position++ % cycle_fractions.size()]);
  }
  return QLX_OK;
}

// A generator of the caller's own, in both precisions, that gives a + (b - a) f for these fractions
// f of the interval [a, b) in turn, over and over: b itself where f is 1, as rounding can give it.
Source cycle(const Values& fractions) {
  static const i32 brng = [] {
    BrngProperties row = Stream(QLX_BRNG_MCG31M1).row();
    row.sBRng = cycle_output<float>;
    row.dBRng = cycle_output<double>;
    return __qlxRegisterBrng(&row);
  }();
  const bool keeps_contract =
      std::ranges::all_of(fractions, [](double f) { return f >= 0 && f <= 1; });
  return {hex_list("caller's generator of fractions", fractions),
          [=](const Draw& draw, Values& values) {
            cycle_fractions = fractions;
            cycle_position = 0;
            return draw(Stream(brng, {1}), values);
          },
          keeps_contract};
}

// Every built-in generator that __qlxNewStreamEx makes and that runs here, seeded with 7 unless
// `layouts` says otherwise: the quasi-random ones in one dimension, the sets at one of their
// members.
std::vector<Source> sources() {
  const struct {
    i32 brng;
    Words seeds;
  } layouts[] = {{QLX_BRNG_SOBOL, {1}},
                 {QLX_BRNG_NIEDERR, {1}},
                 {QLX_BRNG_WH + 100, {7}},
                 {QLX_BRNG_MT2203 + 1000, {7}},
                 {QLX_BRNG_TRNG, {}}};
  std::vector<Source> all;
  for (const BuiltInGenerator& built_in : kBuiltInGenerators) {
    if (built_in.origin == rng::Origin::kCaller || !runs_here(built_in)) continue;
    const std::string name(built_in.name);
    const auto layout = std::ranges::find_if(
        layouts, [&](const auto& layout) { return &generator_of(layout.brng) == &built_in; });
    all.push_back(layout == std::end(layouts)
                      ? generator(name.c_str(), built_in.id, {7})
                      : generator(name.c_str(), layout->brng, layout->seeds));
  }
  for (const double u : {0.0, 0x1p-60, 0.5, 0x1.fffffep-1, 1 - 0x1p-53, 1.0}) {
    all.push_back(script({u}));
  }
  for (const Values& fractions : {Values{0},
                                  {1},
                                  {1 - 0x1p-53, 0},
                                  {0.9, 1e-300},
                                  {kNaN},
                                  {1e300},
                                  {-1e300},
                                  {0.5, -kInf, 2, kNaN}}) {
    all.push_back(cycle(fractions));
  }
  return all;
}

// Which case and stream a child is on, for the watchdog's message.
const char *current_case = "", *current_stream = "";

// Runs in the child: 0 if every stream passes.
int run(const Case& c) {
  int failures = 0;
  current_case = c.name.c_str();
  static const std::vector<Source> shared = sources();
  for (const auto& [stream, draw_from, keeps_contract] : c.streams.empty() ? shared : c.streams) {
    current_stream = stream.c_str();
    Values values(1000, kNaN);
    const QlxStatus status = draw_from(c.draw, values);
    // An abstract stream has numbers of one type, and a law that needs both refuses it.
    if (!keeps_contract || std::isnan(c.support.lower) || status == QLX_WRONG_NUMBER_TYPE) continue;
    const auto [lower, upper] = c.support;
    const auto stray =
        std::ranges::find_if_not(values, [=](double x) { return x >= lower && x <= upper; });
    if (status != QLX_OK || stray != values.end()) {
      std::fprintf(stderr, "%s on %s: status %d, variate %g\n", current_case, current_stream,
                   status, stray == values.end() ? 0.0 : *stray);
      ++failures;
    }
  }
  return failures != 0;
}

class Table {
 public:
  std::vector<Case> cases;

  Table() {
    add_continuous<float>();
    add_continuous<double>();
    add_discrete();
    add_found_by_fuzzing();
    add_found_by_audit();
  }

 private:
  // A case for each method of the distribution, as rng.h gives them, with these flags. The name
  // is the distribution's, after the letter of an entry's precision where it has one.
  template <class Entry>
  void add(const std::string& name, Entry entry, Support support, i32 flags, auto... parameters) {
    last_added_ = cases.size();
    const bool lettered = (name[0] == 's' || name[0] == 'd') && std::isupper(name[1]);
    for (const Method& method : distribution(name.substr(lettered)).methods) {
      std::ostringstream label;
      label << name << " method `" << method.name << "`"
            << (flags & QLX_METHOD_ACCURATE ? " with QLX_METHOD_ACCURATE" : "");
      ((label << ", " << parameters), ...);
      cases.push_back({label.str(), draw_with(entry, method.word | flags, parameters...), support});
    }
  }

  // The cases that the last add made run on these streams alone.
  void only_on(const std::vector<Source>& streams) {
    for (size_t i = last_added_; i < cases.size(); ++i) cases[i].streams = streams;
  }

  static bool positive(auto x) { return x > 0 && x < kInf; }

  template <class T>
  static constexpr const char* kLetter = sizeof(T) == 4 ? "s" : "d";

  static constexpr i32 kPlainAndAccurate[] = {QLX_METHOD_DEFAULT, QLX_METHOD_ACCURATE};

  // Shapes at and beyond the ends of their range, in the precision of T.
  template <class T>
  static std::vector<T> shapes() {
    return {T(0x1p-1074), T(1e-300),     T(0x1p-149), T(1e-38), T(1e-9),  T(1e-3),
            T(0.5),       T(0.6),        T(0.99),     1,        T(2),     T(1e10),
            T(1e154),     T(1e155),      T(1e300),    T(kMax),  T(kInf),  0,
            T(-0.0),      T(-0x1p-1074), T(-1e-10),   -1,       T(-kInf), T(kNaN)};
  }

  template <class T>
  void add_continuous() {
    using Entry2 = QlxStatus (*)(i32, StreamState*, i32, T*, T, T);
    const auto name = [](const char* base) { return kLetter<T> + std::string(base); };
    const T scales[] = {1, 0, -1, T(kInf), T(kNaN)};

    const auto uniform = by_precision<T>(_qlxsRngUniform, _qlxdRngUniform);
    for (const auto& [a, b] : {std::pair<T, T>{0, 1},
                               {1, 1},
                               {1, 0},
                               {T(-kInf), T(kInf)},
                               {0, T(kNaN)},
                               {T(-kMax), T(kMax)}}) {
      for (const i32 method : kPlainAndAccurate) {
        add(name("Uniform"), uniform, a < b && b - a < kInf ? Support{a, b} : kAnything, method, a,
            b);
      }
    }
    const auto gaussian = by_precision<T>(_qlxsRngGaussian, _qlxdRngGaussian);
    const auto lognormal = by_precision<T>(_qlxsRngLognormal, _qlxdRngLognormal);
    for (const T sigma : scales) {
      const bool valid = positive(sigma);
      add(name("Gaussian"), gaussian, valid ? Support{-kInf, kInf} : kAnything, 0, 0, sigma);
      for (const i32 flags : kPlainAndAccurate) {
        add(name("Lognormal"), lognormal, valid ? Support{0, kInf} : kAnything, flags, 0, sigma, 0,
            1);
      }
    }
    const std::pair<const char*, Entry2> located[] = {
        {"Exponential", by_precision<T>(_qlxsRngExponential, _qlxdRngExponential)},
        {"Rayleigh", by_precision<T>(_qlxsRngRayleigh, _qlxdRngRayleigh)},
        {"Laplace", by_precision<T>(_qlxsRngLaplace, _qlxdRngLaplace)},
        {"Cauchy", by_precision<T>(_qlxsRngCauchy, _qlxdRngCauchy)},
        {"Gumbel", by_precision<T>(_qlxsRngGumbel, _qlxdRngGumbel)},
    };
    for (size_t i = 0; i < std::size(located); ++i) {
      const double lower = i < 2 ? 0 : -kInf;
      for (const T beta : scales) {
        for (const i32 method : kPlainAndAccurate) {
          add(name(located[i].first), located[i].second,
              positive(beta) ? Support{lower, kInf} : kAnything, method, 0, beta);
        }
      }
    }

    const auto weibull = by_precision<T>(_qlxsRngWeibull, _qlxdRngWeibull);
    const auto gamma = by_precision<T>(_qlxsRngGamma, _qlxdRngGamma);
    for (const T alpha : shapes<T>()) {
      const Support support = positive(alpha) ? Support{0, kInf} : kAnything;
      // Unlike a Weibull variate, a gamma variate of a finite shape never overflows.
      const Support finite =
          positive(alpha) ? Support{0, std::numeric_limits<T>::max()} : kAnything;
      for (const i32 method : kPlainAndAccurate) {
        add(name("Weibull"), weibull, support, method, alpha, 0, 1);
        add(name("Gamma"), gamma, finite, method, alpha, 0, 1);
      }
    }
    const auto beta = by_precision<T>(_qlxsRngBeta, _qlxdRngBeta);
    for (const T p : shapes<T>()) {
      for (const T q : shapes<T>()) {
        const Support support = positive(p) && positive(q) ? Support{0, 1} : kAnything;
        add(name("Beta"), beta, support, 0, p, q, 0, 1);
      }
      // The flag only clamps what the method gives.
      add(name("Beta"), beta, positive(p) ? Support{0, 1} : kAnything, QLX_METHOD_ACCURATE, p, p, 0,
          1);
    }
    add_gaussian_mv<T>();
    const auto chi_square = by_precision<T>(_qlxsRngChiSquare, _qlxdRngChiSquare);
    for (const i32 v :
         {1, 2, 3, 4, 5, 16, 17, 18, 1001, INT32_MAX, 0, -1, -2, -3, -17, INT32_MIN}) {
      for (const i32 method : kPlainAndAccurate) {
        add(name("ChiSquare"), chi_square, v >= 1 ? Support{0, kInf} : kAnything, method, v);
      }
    }
  }

  // A lower triangle T with `diagonal` on its diagonal and `below` under it, in each storage, full
  // storage with NaN above the diagonal, which is never read; the vectors fill the values. Orders
  // for both of the core library's products, small and large, and storages and orders outside the
  // header's range. Where sums of products overflow, the covariance is beyond the doubles and its
  // variates may be NaN.
  template <class T>
  void add_gaussian_mv() {
    const auto gaussian_mv = by_precision<T>(_qlxsRngGaussianMV, _qlxdRngGaussianMV);
    const auto add_mv = [&](i32 method, i32 dimen, i32 storage, T mean, T diagonal, T below) {
      const bool known_storage = storage >= QLX_MATRIX_FULL && storage <= QLX_MATRIX_DIAGONAL;
      const bool valid = (dimen == 1 || (dimen > 1 && known_storage)) && std::isfinite(mean) &&
                         std::isfinite(diagonal) && std::isfinite(below) &&
                         (below == 0 || std::abs(diagonal) + std::abs(below) < T(1e10));
      const i32 order = std::max(dimen, 1);
      std::vector<T> t;
      if (storage == QLX_MATRIX_PACKED) {
        for (i32 k = 0; k < order; ++k) {
          for (i32 i = k; i < order; ++i) t.push_back(i == k ? diagonal : below);
        }
      } else if (storage == QLX_MATRIX_DIAGONAL) {
        t.assign(order, diagonal);
      } else {
        for (i32 i = 0; i < order; ++i) {
          for (i32 k = 0; k < order; ++k) t.push_back(k == i ? diagonal : k < i ? below : T(kNaN));
        }
      }
      const std::vector<T> a(order, mean);
      Draw draw = [=](StreamState* stream, Values& values) {
        const i32 n = values.size() / order;
        std::vector<T> r(n * order);
        const QlxStatus status =
            gaussian_mv(method, stream, n, r.data(), dimen, storage, a.data(), t.data());
        if (status == QLX_OK) values.assign(r.begin(), r.end());
        return status;
      };
      std::ostringstream label;
      label << kLetter<T> << "GaussianMV method " << method << ", order " << dimen << ", storage "
            << storage << ", mean " << mean << ", diagonal " << diagonal << ", below " << below;
      cases.push_back({label.str(), draw, valid ? Support{-kInf, kInf} : kAnything});
    };
    const std::pair<T, T> triangles[] = {
        {1, T(0.5)}, {T(0x1p-149), T(0x1p-149)}, {T(kMax), 0}, {0, 0},
        {-1, 1},     {T(kMax), T(kMax)},         {T(kNaN), 0}, {T(kInf), 0},
        {1, T(kNaN)}};
    for (const i32 dimen : {1, 2, 10, 11}) {
      for (const i32 storage :
           {i32{QLX_MATRIX_FULL}, i32{QLX_MATRIX_PACKED}, i32{QLX_MATRIX_DIAGONAL}, 3}) {
        for (const auto& [diagonal, below] : triangles) {
          add_mv(0, dimen, storage, 0, diagonal, below);
        }
      }
    }
    for (const i32 method : method_words("Gaussian")) {
      add_mv(method, 3, QLX_MATRIX_FULL, 0, 1, T(0.5));
    }
    for (const T mean : {T(-kMax), T(kInf), T(kNaN)}) add_mv(0, 3, QLX_MATRIX_FULL, mean, 1, 0);
    for (const i32 dimen : {0, -1, INT32_MIN}) add_mv(0, dimen, QLX_MATRIX_FULL, 0, 1, 0);
    add_mv(0, 2, -1, 0, 1, 0);
  }

  void add_discrete() {
    for (const auto& [a, b] : {std::pair<i32, i32>{0, 10},
                               {INT32_MIN, INT32_MAX},
                               {5, 5},
                               {5, 4},
                               {INT32_MAX, INT32_MIN}}) {
      add("Uniform", _qlxiRngUniform, a < b ? Support{double(a), b - 1.0} : kAnything, 0, a, b);
    }
    // Each output of the generator's own width.
    for (const i32 method : method_words("UniformBits")) {
      cases.push_back({"UniformBits method " + std::to_string(method),
                       [=](StreamState* stream, Values& values) {
                         BrngProperties row{};
                         __qlxGetBrngProperties(__qlxGetStreamStateBrng(stream), &row);
                         Words words(values.size() * std::max(row.WordBytes, 4) / 4);
                         return _qlxiRngUniformBits(method, stream, values.size(), words.data());
                       },
                       kAnything});
    }
    add("UniformBits32", _qlxiRngUniformBits32, kAnything, 0);
    add("UniformBits64", _qlxiRngUniformBits64, kAnything, 0);

    const double probabilities[] = {0, 0x1p-1074, 1e-300, 1e-9, 0.5,   1 - 0x1p-53,
                                    1, -0.5,      2,      kInf, -kInf, kNaN};
    const auto is_probability = [](double p) { return p >= 0 && p <= 1; };
    for (const double p : probabilities) {
      add("Bernoulli", _qlxiRngBernoulli, is_probability(p) ? Support{0, 1} : kAnything, 0, p);
      add("Geometric", _qlxiRngGeometric,
          is_probability(p) && p > 0 ? Support{0, INT32_MAX} : kAnything, 0, p);
      for (const i32 ntrial : {0, 1, 1000, INT32_MAX, -1, INT32_MIN}) {
        add("Binomial", _qlxiRngBinomial,
            is_probability(p) && ntrial >= 0 ? Support{0, double(ntrial)} : kAnything, 0, ntrial,
            p);
      }
      for (const double a :
           {0x1p-1074, 1e-300, 1e-3, 0.5, 1.0, 100.0, 1e6, 1e15, 1e300, kInf, 0.0, -1.0, kNaN}) {
        add("Negbinomial", _qlxiRngNegbinomial,
            is_probability(p) && p > 0 && positive(a) ? Support{0, INT32_MAX} : kAnything, 0, a, p);
      }
    }

    const std::array<i32, 3> urns[] = {{0, 0, 0},
                                       {1, 1, 1},
                                       {100, 30, 20},
                                       {100, 70, 80},
                                       {INT32_MAX, INT32_MAX, INT32_MAX},
                                       {INT32_MAX, 1 << 30, 1 << 30},
                                       {INT32_MAX, INT32_MAX - 1, 1},
                                       {10, 20, 5},
                                       {10, 5, 20},
                                       {-2, -2, -2},
                                       {-1, 0, 0},
                                       {5, -1, 2},
                                       {5, 2, -1},
                                       {INT32_MIN, INT32_MIN, INT32_MIN},
                                       {INT32_MAX, INT32_MIN, INT32_MAX}};
    for (const auto& [l, s, m] : urns) {
      const bool valid = 0 <= s && s <= l && 0 <= m && m <= l;
      const Support support = {std::max(0.0, double(s) - (double(l) - m)), double(std::min(s, m))};
      add("Hypergeometric", _qlxiRngHypergeometric, valid ? support : kAnything, 0, l, s, m);
    }

    for (const double lambda : {0x1p-1074, 1e-300, 1e-10, 26.99, 27.0, 30.0, 1000.0, 1001.0, 1e9,
                                2147483647.0, 1e10, 1e300, kMax, kInf, 0.0, -1.0, -kInf, kNaN}) {
      const Support support = lambda > 0    ? Support{0, INT32_MAX}
                              : lambda <= 0 ? Support{0, 0}
                                            : kAnything;
      add("Poisson", _qlxiRngPoisson, support, 0, lambda);
      means_.push_back(Values(1000, lambda));
      add("PoissonV", _qlxiRngPoissonV, support, 0, means_.back().data());
    }

    add_multinomial();
  }

  // n vectors of k counts fill the values; a vector whose counts do not add up to ntrial shows as
  // NaNs. On the quasi-random generators, the rows of one likely category drew Poisson sums above
  // ntrial 1000 times over and then placed every trial with a uniform number of its own.
  void add_multinomial() {
    const struct {
      i32 ntrial;
      Values p;
    } rows[] = {{10, {0.2, 0.3, 0.5}},
                {INT32_MAX, {0.5, 0.5}},
                {536879110, {1, 0, 0, 0}},
                {2144273093, {0, 1, 0, 0}},
                {1734829363, {0x1.566e4d604f05cp-2, 0x1.54c8d94fd87d2p-1, 0, 0}},
                {6291456, {0x1.fe01fe01fe02p-8, 0x1.fc03fc03fc04p-1, 0, 0}},
                {1000, {1e-300, 0.5, 0.5}},
                {10, {1, 0}},
                {10, {0, 1}},
                {10, {1}},
                {5, Values(100, 0.01)},
                {-1, {0.5, 0.5}},
                {INT32_MIN, {0.5, 0.5}},
                {10, {kNaN, 1}},
                {10, {0.5, 0.6}},
                {10, {}}};
    for (const auto& [ntrial, p] : rows) {
      const i32 k = p.size();
      const double sum = std::accumulate(p.begin(), p.end(), 0.0);
      const bool valid = ntrial >= 0 && k >= 1 &&
                         std::ranges::all_of(p, [](double x) { return x >= 0; }) && sum >= 0.999 &&
                         sum <= 1.001;
      for (const i32 method : method_words("Multinomial")) {
        Draw draw = [=](StreamState* stream, Values& values) {
          const i32 n = k ? values.size() / k : 1;
          std::vector<i32> r(n * k);
          const QlxStatus status =
              _qlxiRngMultinomial(method, stream, n, r.data(), ntrial, k, p.data());
          if (status != QLX_OK) return status;
          values.assign(r.begin(), r.end());
          for (i32 i = 0; i < n * k; i += k) {
            const auto vector = values.begin() + i;
            if (std::accumulate(vector, vector + k, 0.0) != ntrial) std::fill_n(vector, k, kNaN);
          }
          return status;
        };
        std::ostringstream label;
        label << "Multinomial method " << method << ", " << ntrial << " trials, " << k
              << " categories";
        cases.push_back({label.str(), draw, valid ? Support{0, double(ntrial)} : kAnything});
      }
    }
  }

  // Calls that the fuzzer held for minutes, each on the kind of stream that showed it: an MCG59
  // seeded with an even number gives a few values for ever, and uniform numbers that take turns
  // near 1 and near 0 are rejected without ever repeating one number.
  void add_found_by_fuzzing() {
    add("dBeta", _qlxdRngBeta, {0, 0.5}, QLX_METHOD_ACCURATE, 1e308, 16.0, 0.0, 0.5);
    only_on({generator("MCG31M1 with no seed", QLX_BRNG_MCG31M1, {})});
    add("Negbinomial", _qlxiRngNegbinomial, kAnything, QLX_METHOD_ACCURATE, 1.0, 0x1p-60);
    only_on({script({0x1.fffep-1}), script({0x1.fffep-1, 0x1p-16})});
    add("Poisson", _qlxiRngPoisson, kAnything, 0, 30.0);
    only_on({generator("MCG59 seeded with 3 * 2^57", QLX_BRNG_MCG59, {0, 3u << 25}),
             script({0x1.fffep-1, 0x1p-16}), script({0x1.fffep-1, 0, 0x1.fffep-1}),
             script({1 - 0x1p-24, 0x1p-24, 0.5}), script({1, 0}),
             script({0x1.fffep-1, 0x1.fffep-1, 0x1p-16})});
  }

  // Calls that gave variates outside their support on the caller's generators shown, once the
  // stream was judged hopeless: counts beyond ntrial or below 0, gamma variates of inf and beta
  // variates of NaN.
  void add_found_by_audit() {
    const std::vector<Source> cycles = {cycle({1 - 0x1p-53, 0}), cycle({0.9, 1e-300})};
    add("Binomial", _qlxiRngBinomial, {0, 100}, 0, 100, 0.3);
    only_on(cycles);
    add("Binomial", _qlxiRngBinomial, {0, 1000}, 0, 1000, 0.5);
    only_on(cycles);
    add("Hypergeometric", _qlxiRngHypergeometric, {0, 200}, 0, 1000, 500, 200);
    only_on(cycles);
    add("Hypergeometric", _qlxiRngHypergeometric, {0, 1000}, 0, INT32_MAX, 1000, 1 << 30);
    only_on(cycles);
    add("dGamma", _qlxdRngGamma, {0, kMax}, 0, 1e-10, 0.0, 1.0);
    only_on({cycle({1})});
    add("sGamma", _qlxsRngGamma, {0, FLT_MAX}, 0, 1e-5f, 0.0f, 1.0f);
    only_on({cycle({1})});
    for (const i32 method : kPlainAndAccurate) {
      add("dBeta", _qlxdRngBeta, {0, 1}, method, 30.0, 1.0000001, 0.0, 1.0);
      only_on({cycle({1})});
      add("sBeta", _qlxsRngBeta, {0, 1}, method, 30.0f, 1.0000001f, 0.0f, 1.0f);
      only_on({cycle({1})});
    }
  }

  std::deque<Values> means_;
  size_t last_added_ = 0;
};

int watchdog_seconds() {
  const char* const requested = std::getenv("ZEB_WATCHDOG_SECONDS");
  return requested ? std::atoi(requested) : 120;
}

void report_hang(int) {
  for (const char* part : {current_case, " did not return on ", current_stream, "\n"}) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, part, std::strlen(part));
  }
  _exit(2);
}

// A few children at a time, each with its own alarm.
TEST(Watchdog, EveryDistributionReturnsAndKeepsToItsSupport) {
  constexpr size_t kChildren = 3;
  static const Table table;
  const int seconds = watchdog_seconds();
  std::map<pid_t, const Case*> running;
  const auto wait_for_one = [&] {
    int status = 0;
    const pid_t child = wait(&status);
    ASSERT_GT(child, 0);
    const Case& c = *running.at(child);
    running.erase(child);
    EXPECT_TRUE(WIFEXITED(status)) << c.name << " crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
  };
  for (const Case& c : table.cases) {
    if (running.size() == kChildren) wait_for_one();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGALRM, report_hang);
      alarm(seconds);
      const int code = run(c);
      std::fflush(nullptr);
      _exit(code);
    }
    running[child] = &c;
  }
  while (!running.empty()) wait_for_one();
}

#else
TEST(Watchdog, EveryDistributionReturnsAndKeepsToItsSupport) {
  GTEST_SKIP() << "The watchdog forks its cases, which Windows cannot";
}
#endif

}  // namespace
}  // namespace zeb::test
