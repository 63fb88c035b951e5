// What a test of fit cannot see in the continuous distributions: which uniform numbers make which
// variate, what is carried between calls, and the results at the ends of the unit interval.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <random>

#include "laws.h"
#include "simd/lanes.h"
#include "support/distributions.h"
#include "support/stated_figures.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

void expect_near(const Values& found, const Values& expected) {
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_NEAR(found[i], expected[i], 1e-6 * std::abs(expected[i])) << "variate " << i;
  }
}

TEST(Continuous, MakesTheseVariatesOfTheseUniformNumbers) {
  const double radius = std::sqrt(-2 * std::log(0.25)), angle = 2 * std::numbers::pi * 0.1;
  const double sine = radius * std::sin(angle), cosine = radius * std::cos(angle);
  const auto cubed = [](double x) { return (2 - 1.0 / 3) * std::pow(1 + x / std::sqrt(15), 3); };
  const struct {
    const char* name;
    Draw draw;
    Values uniforms, variates;
  } cases[] = {
      {"Box-Muller",
       draw_with(_qlxdRngGaussian, 0, 0, 1),
       {0.25, 0.1, 0, 0.25},
       {sine, 38.58600969}},
      {"pairs",
       draw_with(_qlxdRngGaussian, 1, 0, 1),
       {0.25, 0.1, 0, 0.25},
       {sine, cosine, 38.58600969}},
      {"inverse",
       draw_with(_qlxdRngGaussian, 2, 0, 1),
       {0, 0.975, 1},
       {-8.292361, 1.959964, 8.292361}},
      {"Lognormal", draw_with(_qlxdRngLognormal, QLX_METHOD_ACCURATE, 0, 1, 0, 1), {0.5}, {1}},
      {"Exponential", draw_with(_qlxdRngExponential, 0, 0, 1), {0}, {744.4400719}},
      {"Rayleigh", draw_with(_qlxdRngRayleigh, 0, 0, 1), {0}, {27.28442911}},
      {"Gumbel", draw_with(_qlxdRngGumbel, 0, 0, 1), {0, 1}, {6.612632354, -744.4400719}},
      {"Laplace",
       draw_with(_qlxdRngLaplace, 0, 0, 1),
       {0, 0.5, 0.5, 0.51},
       {744.44007, -0.6931472}},
      {"ChiSquare", draw_with(_qlxdRngChiSquare, 0, 4), {0.5, 0.5, 0, 1}, {2.7725887, 1488.8801}},
      {"Gamma",
       draw_with(_qlxdRngGamma, 0, 2, 0, 1),
       {0.25, 0.3, 0.1, 0.4},
       {cubed(sine), cubed(cosine)}},
      {"Beta(1, 2)", draw_with(_qlxdRngBeta, 0, 1, 2, 0, 1), {0.04}, {0.8}},
      {"Johnk", draw_with(_qlxdRngBeta, 0, 0.5, 0.5, 0, 1), {0.9, 0.9, 0.3, 0.4}, {0.36}},
  };
  for (const auto& [name, draw, uniforms, variates] : cases) {
    SCOPED_TRACE(name);
    const Scripted stream(uniforms);
    expect_near(sample(draw, stream, variates.size()), variates);
    EXPECT_EQ(stream.consumed(), uniforms.size());
  }
  expect_near(sample(draw_with(_qlxsRngGaussian, 2, 0, 1), Scripted<float>({0}), 1), {-5.4199829});
  expect_near(sample(draw_with(_qlxsRngWeibull, 0, 1, 0, 1), Scripted<float>({0}), 1), {103.27893});
}

// The good bits that rng.h states, against the larger of a variate's size and its scale of 1, for
// uniform numbers over the whole interval and beside either end, out to 2^-22 from it, where the
// transforms lose the most: float ChiSquare of two degrees, as the header says, and the far tails
// of the float Gaussian and Cauchy are held to the fewer bits that the header states for them.
TEST(Continuous, VariatesOfOneUniformNumberKeepTheGoodBitsOfTheHeader) {
  const std::vector<double> good =
      stated_in_header("rng.h", "Real results have about {} good bits in float, and {} in double");
  const double chi_square =
      stated_in_header("rng.h", "In float the other even v give only about {} good bits")[0];
  const std::vector<double> tails =
      stated_in_header("rng.h", "from a uniform number 2^-22 from an end, {} and {} bits");
  constexpr long double kPi = std::numbers::pi_v<long double>;
  const auto inverse_normal = [](long double u) {
    long double x = 0;  // Newton's steps on erfc(-x / sqrt 2) = 2 u
    for (int step = 0; step < 200; ++step) {
      const long double f = std::erfc(-x / std::numbers::sqrt2_v<long double>) - 2 * u;
      x -= f / (std::sqrt(2 / kPi) * std::exp(-x * x / 2));
    }
    return x;
  };
  const struct {
    const char* name;
    Draw in_float, in_double;
    std::function<long double(long double)> exact;
    double float_bits;
  } rows[] = {
      {"Exponential", draw_with(_qlxsRngExponential, 0, 0, 1),
       draw_with(_qlxdRngExponential, 0, 0, 1), [](long double u) { return -std::log(u); },
       good[0]},
      {"Rayleigh", draw_with(_qlxsRngRayleigh, 0, 0, 1), draw_with(_qlxdRngRayleigh, 0, 0, 1),
       [](long double u) { return std::sqrt(-std::log(u)); }, good[0]},
      {"Gumbel", draw_with(_qlxsRngGumbel, 0, 0, 1), draw_with(_qlxdRngGumbel, 0, 0, 1),
       [](long double u) { return std::log(-std::log(u)); }, good[0]},
      {"Weibull", draw_with(_qlxsRngWeibull, 0, 2.5, 0, 1),
       draw_with(_qlxdRngWeibull, 0, 2.5, 0, 1),
       [](long double u) { return std::pow(-std::log(u), 0.4L); }, good[0]},
      {"Gaussian", draw_with(_qlxsRngGaussian, 2, 0, 1), draw_with(_qlxdRngGaussian, 2, 0, 1),
       inverse_normal, tails[0]},
      {"ChiSquare", draw_with(_qlxsRngChiSquare, 0, 2), draw_with(_qlxdRngChiSquare, 0, 2),
       [](long double u) { return -2 * std::log(u); }, chi_square},
      {"Cauchy", draw_with(_qlxsRngCauchy, 0, 0, 1), draw_with(_qlxdRngCauchy, 0, 0, 1),
       [=](long double u) { return std::tan(kPi * (u - 0.5L)); }, tails[1]},
  };
  std::mt19937 engine(5);
  std::vector<float> floats;
  // Numbers in each binade of the distance from either end, from 2^-22 up, the least first, and
  // most in the binade nearest the end, where the uniform number's own rounding weighs the most.
  std::uniform_real_distribution<float> significand(1, 2);
  for (int k = 22; k >= 2; --k) {
    for (int i = 0; i < (k == 22 ? 2048 : 32); ++i) {
      const float distance = i == 0 ? std::ldexp(1.0f, -k) : std::ldexp(significand(engine), -k);
      floats.insert(floats.end(), {distance, 1 - distance});
    }
  }
  while (floats.size() < 14'000) floats.push_back(std::uniform_real_distribution<float>()(engine));
  const std::vector<double> doubles(floats.begin(), floats.end());
  for (const auto& [name, in_float, in_double, exact, float_bits] : rows) {
    for (const bool is_float : {true, false}) {
      const Values variates = is_float
                                  ? sample(in_float, Scripted<float>(floats), floats.size())
                                  : sample(in_double, Scripted<double>(doubles), floats.size());
      double worst = 0, worst_at = 0;
      for (size_t i = 0; i < floats.size(); ++i) {
        const long double x = exact(floats[i]);
        const double error = std::abs(variates[i] - x) / std::max(std::abs(x), 1.0L);
        if (error > worst) worst = error, worst_at = floats[i];
      }
      EXPECT_LE(worst, std::ldexp(1, -(is_float ? float_bits : good[1])))
          << name << (is_float ? " in float" : " in double") << ": " << -std::log2(worst)
          << " bits at the uniform number " << std::hexfloat << worst_at;
    }
  }
}

// What rng.h says of the coarseness of float variates within their good bits: the spacing of float
// Gamma's values near the mean at a large shape, and the excess of float Beta's ones over the
// share of its law from where a float rounds to 1.
TEST(Continuous, FloatVariatesAreAsCoarseAsTheHeaderSays) {
  const std::vector<double> gamma = stated_in_header(
      "rng.h", "at a large shape, 10^{}, float Gamma gives variates only some 2^-{} of their size");
  const double shape = std::pow(10, gamma[0]), deviation = std::sqrt(shape);
  Values variates =
      sample(draw_with(_qlxsRngGamma, 0, shape, 0, 1), Stream(QLX_BRNG_MT19937, {1}), 1'000'000);
  std::erase_if(variates, [&](double x) { return std::abs(x - shape) > deviation / 2; });
  std::sort(variates.begin(), variates.end());
  variates.erase(std::unique(variates.begin(), variates.end()), variates.end());
  const double spacing = (variates.back() - variates.front()) / (variates.size() - 1);
  EXPECT_EQ(std::round(-std::log2(spacing / shape)), gamma[1]);

  const std::vector<double> beta = stated_in_header(
      "rng.h", "gives exactly 1 for about {}% more variates than its law puts beyond 1 - 2^-{}");
  constexpr double p = 0.2, q = 0.3, kCount = 4'000'000;
  const Values ones =
      sample(draw_with(_qlxsRngBeta, 0, p, q, 0, 1), Stream(QLX_BRNG_MT19937, {1}), kCount);
  // Near 1 the density is (1 - x)^(q-1) / B(p, q), whose integral out to 1 - e is e^q / (q B).
  const double e = std::ldexp(1, -beta[1]),
               beta_function = std::tgamma(p) * std::tgamma(q) / std::tgamma(p + q);
  const double expected = kCount * std::pow(e, q) / (q * beta_function);
  const double excess = 100 * (std::count(ones.begin(), ones.end(), 1.0) / expected - 1);
  EXPECT_NEAR(excess, beta[0], 2.5) << "of " << expected << " ones expected";
}

// Where every method would reject for ever. A shape of 1 keeps its closed form, and a NaN beta
// shape its uniform numbers.
TEST(Continuous, ShapesWithoutALawGiveNaN) {
  const Draw draws[] = {
      draw_with(_qlxdRngGamma, 0, -1, 0, 1),         draw_with(_qlxsRngGamma, 0, -0x1p-149f, 0, 1),
      draw_with(_qlxdRngGamma, 0, NAN, 0, 1),        draw_with(_qlxdRngBeta, 0, 0, 0.5, 0, 1),
      draw_with(_qlxsRngBeta, 0, 2, 0, 0, 1),        draw_with(_qlxdRngBeta, 0, -1, -1, 0, 1),
      draw_with(_qlxdRngBeta, 0, INFINITY, 2, 0, 1), draw_with(_qlxdRngChiSquare, 0, -3),
  };
  for (const Draw& draw : draws) {
    const Values values = sample(draw, Stream(QLX_BRNG_MT19937), 9);
    EXPECT_TRUE(std::ranges::all_of(values, [](double x) { return std::isnan(x); }));
  }
  EXPECT_EQ(sample(draw_with(_qlxdRngGamma, 0, -0.0, 0, 1), Stream(QLX_BRNG_MT19937), 9),
            Values(9, 0));
  EXPECT_EQ(sample(draw_with(_qlxdRngBeta, 0, 1, 0, 0, 1), Stream(QLX_BRNG_MT19937), 9),
            Values(9, 1));
}

TEST(Continuous, CarriesWhatIsLeftOverIntoTheNextCall) {
  for (const Draw& draw :
       {draw_with(_qlxsRngGaussian, 1, 1, 2), draw_with(_qlxdRngGaussian, 1, 1, 2),
        draw_with(_qlxsRngGamma, 0, 1.5, 0, 1), draw_with(_qlxdRngGamma, 0, 1.5, 0, 1)}) {
    const Stream whole(QLX_BRNG_MT19937), divided(QLX_BRNG_MT19937);
    Values joined;
    for (const size_t n : {1, 0, 1, 3, 2049, 1, 512, 2, 513}) {
      const Values part = sample(draw, divided, n);
      joined.insert(joined.end(), part.begin(), part.end());
    }
    expect_near(joined, sample(draw, whole, joined.size()));
  }
}

// -0.1 + 0.4 rounds to just above 0.3.
TEST(Continuous, TheAccurateFlagKeepsResultsInTheSupport) {
  const auto at_one = [](i32 method) {
    return sample(draw_with(_qlxdRngUniform, method, -0.1, 0.3), Scripted<double>({1}), 3);
  };
  EXPECT_GT(at_one(0)[0], 0.3);
  EXPECT_EQ(at_one(QLX_METHOD_ACCURATE), Values(3, 0.3));
}

// Streams that a method rejects until it takes its candidates as they are. Beta of one huge shape
// on zeros: the candidates of u1 = 0 are 0, not 0 / 0. The gamma's cubed normal, chi-square
// through it, on numbers that give it a negative cube: 0, not below.
TEST(Continuous, CandidatesTakenAsTheyAreKeepTheSupport) {
  for (const double p : {1e300, 1e20}) {
    const Values x = sample(draw_with(_qlxdRngBeta, QLX_METHOD_ACCURATE, p, 1.5, 0.0, 1.0),
                            Scripted<double>({0}), 3);
    EXPECT_EQ(x, Values(3, 0)) << p;
  }
  const Values numbers = {0, 0x1.f8p-3, 0x1.b0dp-1, 0x1.ed02p-1};
  for (const Draw& draw : {draw_with(_qlxdRngChiSquare, 0, 5), draw_with(_qlxsRngChiSquare, 0, 7),
                           draw_with(_qlxdRngGamma, 0, 2.5, 0.0, 1.0)}) {
    Values x(48);
    ASSERT_EQ(draw_from_script(draw, numbers, x), QLX_OK);
    EXPECT_GE(*std::ranges::min_element(x), 0);
  }
}

// Gamma of each method, on streams stuck where its hat reaches infinity or its test never accepts,
// and on a short cycle: every variate lies in [a, the largest number], with or without the
// accurate flag, at any scale. A scale above 1 takes the largest standard variate, where a stuck
// hat stops, past the largest number, as it takes the variates of a great shape.
template <class T>
void expect_gamma_in_support() {
  constexpr T kA = -2.5, kLargest = std::numeric_limits<T>::max();
  constexpr T kHalfUlpOfOne = std::numeric_limits<T>::epsilon() / 2;
  const std::vector<T> streams[] = {
      {0}, {1}, {1 - kHalfUlpOfOne}, {kHalfUlpOfOne}, {0.5, 1, 0, 0.25}};
  const auto gamma = by_precision<T>(_qlxsRngGamma, _qlxdRngGamma);
  // Tiny shapes, the least below 1 / kLargest, reach the largest number on a stream stuck at 1:
  // in float up to 1e-3, in double up to 1e-10.
  constexpr T kLeast = std::numeric_limits<T>::denorm_min();
  const T shapes[] = {kLeast, 1e-30, 1e-10, 1e-3, 0.3, 0.6, 0.9, 1, 2.5, kLargest / 2};
  for (const T shape : shapes) {
    for (const T scale : {T(1), T(1.0001), T(2), T(16), kLargest}) {
      for (const i32 method : {0, i32{QLX_METHOD_ACCURATE}}) {
        for (const std::vector<T>& numbers : streams) {
          std::vector<T> r(40);
          ASSERT_EQ(gamma(method, Scripted<T>(numbers), 40, r.data(), shape, kA, scale), QLX_OK);
          for (const T v : r) {
            EXPECT_TRUE(v >= kA && v <= kLargest)
                << "shape " << shape << ", scale " << scale << ", method " << method << ": " << v
                << " from " << numbers[0];
          }
        }
      }
    }
  }
}

TEST(Continuous, GammaStaysInItsSupport) {
  expect_gamma_in_support<float>();
  expect_gamma_in_support<double>();
}

// A variate a + beta X, with a = 0, of each distribution whose X comes from one uniform number, and
// of Laplace, whose sign comes from a second, by the method of that word; `alpha` is Weibull's
// shape. None of any other distribution.
template <class T>
std::optional<Draw> at_scale(std::string_view name, i32 word, T beta, T alpha) {
  const auto entry = [](auto for_float, auto for_double) {
    return by_precision<T>(for_float, for_double);
  };
  if (name == "Exponential")
    return draw_with(entry(_qlxsRngExponential, _qlxdRngExponential), word, 0, beta);
  if (name == "Rayleigh")
    return draw_with(entry(_qlxsRngRayleigh, _qlxdRngRayleigh), word, 0, beta);
  if (name == "Weibull")
    return draw_with(entry(_qlxsRngWeibull, _qlxdRngWeibull), word, alpha, 0, beta);
  if (name == "Gumbel") return draw_with(entry(_qlxsRngGumbel, _qlxdRngGumbel), word, 0, beta);
  if (name == "Cauchy") return draw_with(entry(_qlxsRngCauchy, _qlxdRngCauchy), word, 0, beta);
  if (name == "Gaussian")
    return draw_with(entry(_qlxsRngGaussian, _qlxdRngGaussian), word, 0, beta);
  if (name == "Laplace") return draw_with(entry(_qlxsRngLaplace, _qlxdRngLaplace), word, 0, beta);
  return std::nullopt;
}

// The uniform numbers of one variate: u, and for Laplace the number of its sign.
template <class T>
std::vector<T> numbers_of(std::string_view name, T u, T sign) {
  return name == "Laplace" ? std::vector<T>{u, sign} : std::vector<T>{u};
}

// The variate that the uniform number u makes, by the distribution's draw at that scale.
template <class T>
double variate_of(std::string_view name, i32 word, T u, T beta, T alpha = 1, T sign = 0.75) {
  const Scripted<T> stream(numbers_of(name, u, sign));
  return sample(*at_scale<T>(name, word, beta, alpha), stream, 1)[0];
}

constexpr char kPage[] = "docs/random.md";

// A distribution by one of its methods, as the guide's tables name them.
using ByMethod = std::pair<std::string, Method>;

std::string spelled(const ByMethod& pair) {
  const auto& [name, method] = pair;
  return method.name == "DEFAULT" ? name : name + " `" + method.name + "`";
}

// The methods whose ends the guide's table gives: each of a distribution a + beta X that takes for
// a variate the numbers that numbers_of gives it, Laplace's two or one, as inversions do.
std::vector<ByMethod> methods_with_ends() {
  std::vector<ByMethod> found;
  for (const Distribution& each : distributions()) {
    for (const Method& method : each.methods) {
      const std::optional<Draw> draw = at_scale<double>(each.name, method.word, 1, 1);
      if (!draw) continue;
      const std::vector<double> numbers = numbers_of<double>(each.name, 0.5, 0.75);
      const Scripted<double> stream(numbers);
      sample(*draw, stream, 1);
      if (stream.consumed() == numbers.size()) found.emplace_back(each.name, method);
    }
  }
  return found;
}

// The distributions and methods that a first cell of the guide's table of the ends names: each
// distribution by the methods that the cell names, as "`Gaussian` by `INVERSE`", or else by every
// method of it.
std::vector<ByMethod> named_in(const std::string& cell) {
  const std::vector<std::string> named = method_names_in(cell);
  std::vector<ByMethod> pairs;
  for (const std::string& name : code_spans(cell)) {
    if (std::ranges::count(named, name)) continue;
    const Distribution& found = distribution(name);
    for (const std::string& method : named) {
      EXPECT_TRUE(std::ranges::count(named_methods(found), method))
          << kPage << "'s table of the ends names " << name << "'s `" << method
          << "`, which rng.h gives it no word for";
    }
    for (const Method& method : methods_of_row(found, named)) pairs.emplace_back(name, method);
  }
  return pairs;
}

// As a cell of the guide's table gives it: the standard variate X that a uniform number u of 0 or
// 1 makes by the method at scale 1, to five digits, from which a + beta X is infinite once
// beta |X| passes the largest number. A figure ±x is Laplace's, whose sign the second number
// gives; x^(1/α) is Weibull's, tried at two shapes.
template <class T>
void expect_the_end(const ByMethod& pair, T u, std::string cell) {
  constexpr T kLargest = std::numeric_limits<T>::max();
  const auto& [name, method] = pair;
  for (size_t at; (at = cell.find("−")) != std::string::npos;) cell.replace(at, 3, "-");
  const bool either_sign = cell.starts_with("±"), root = cell.ends_with("^(1/α)");
  const double figure = std::strtod(cell.c_str() + (either_sign ? 2 : 0), nullptr);
  for (const T alpha : root ? std::vector<T>{0.1, 2} : std::vector<T>{1}) {
    for (const T sign : either_sign ? std::vector<T>{0.25, 0.75} : std::vector<T>{0.75}) {
      SCOPED_TRACE(testing::Message()
                   << spelled(pair) << " in " << (sizeof(T) == 4 ? "float" : "double") << " at u = "
                   << u << ", α = " << alpha << ", second number " << sign << ": " << cell);
      const double x = variate_of<T>(name, method.word, u, 1, alpha, sign);
      const double found = root ? std::pow(x, double(alpha)) : either_sign ? std::abs(x) : x;
      EXPECT_NEAR(found, figure, 5e-5 * std::abs(figure)) << x;
      if (x == 0) continue;
      const T beyond = T(2 * (kLargest / std::abs(x))), within = T(kLargest / std::abs(x) / 2);
      EXPECT_EQ(variate_of<T>(name, method.word, u, beyond, alpha, sign), std::copysign(kInf, x));
      EXPECT_TRUE(std::isfinite(variate_of<T>(name, method.word, u, within, alpha, sign)));
    }
  }
}

// The guide's table of the ends, read by distribution and method: a row of each method that makes
// its variate a + beta X of one uniform number, and of no other.
TEST(Continuous, TheEndsOfTheUnitIntervalGiveTheGuidesVariates) {
  std::map<std::string, std::vector<std::string>> rows;  // by the spelled distribution and method
  for (const std::vector<std::string>& cells : table_on_page(
           kPage,
           "| Distribution | u = 0, double | u = 1, double | u = 0, float | u = 1, float |")) {
    ASSERT_EQ(cells.size(), 5u);
    for (const ByMethod& pair : named_in(cells[0])) {
      EXPECT_TRUE(rows.emplace(spelled(pair), cells).second)
          << kPage << "'s table of the ends gives two rows of " << spelled(pair);
    }
  }
  for (const ByMethod& pair : methods_with_ends()) {
    const auto row = rows.extract(spelled(pair));
    if (row.empty()) {
      ADD_FAILURE() << kPage << "'s table of the ends of the unit interval has no row of "
                    << spelled(pair);
      continue;
    }
    const std::vector<std::string>& cells = row.mapped();
    expect_the_end<double>(pair, 0, cells[1]);
    expect_the_end<double>(pair, 1, cells[2]);
    expect_the_end<float>(pair, 0, cells[3]);
    expect_the_end<float>(pair, 1, cells[4]);
  }
  for (const auto& [what, cells] : rows) {
    ADD_FAILURE() << kPage << "'s table of the ends gives a row of " << what
                  << ", which makes no variate a + βX of one uniform number";
  }
}

// Beyond the ends, as many variates are infinite as the law puts beyond the largest number.
TEST(Continuous, TheLawsShareBeyondTheLargestNumberIsInfinite) {
  const std::vector<double> stated =
      stated_on_page("docs/random.md", "Weibull of α {} and β 1e300 gives about {} % of them");
  ASSERT_EQ(stated.size(), 2u);
  const double alpha = stated[0], beta = 1e300;
  const double share = std::exp(-std::pow(std::numeric_limits<double>::max() / beta, alpha));
  EXPECT_EQ(std::round(share * 1e4) / 1e2, stated[1]) << 100 * share << " %";
  constexpr int kVariates = 1'000'000;
  const Values variates = sample(draw_with(_qlxdRngWeibull, 0, alpha, 0, beta),
                                 Stream(QLX_BRNG_MT19937, {2027}), kVariates);
  const double infinite = std::ranges::count(variates, kInf);
  EXPECT_NEAR(infinite / kVariates, share, 4 * std::sqrt(share / kVariates));
}

TEST(Continuous, OnlyLognormalsOverflowReachesTheCallersCallback) {
  static int reports;
  reports = 0;
  _arqSetErrorCallBack([](ArqErrorRecord*) { return ++reports; });
  sample(draw_with(_qlxdRngExponential, 0, 0, 1), Scripted<double>({0}), 1);
  EXPECT_EQ(reports, 0);
  sample(draw_with(_qlxdRngLognormal, 1, 800, 1, 0, 1), Scripted<double>({0.5}), 1);
  EXPECT_EQ(reports, 1);
  _arqClearErrorCallBack();
}

TEST(Gaussian, IgnoresTheAccurateFlagAndRefusesUnknownMethods) {
  const Scripted<double> stream({0.5});
  double x;
  EXPECT_EQ(_qlxdRngGaussian(word_past_methods("Gaussian"), stream, 1, &x, 0, 1), QLX_BAD_METHOD);
  EXPECT_EQ(_qlxdRngGaussian(-1, stream, 1, &x, 0, 1), QLX_BAD_METHOD);
  EXPECT_EQ(_qlxdRngGaussian(2 | QLX_METHOD_ACCURATE, stream, 1, &x, 0, 1), QLX_OK);
  EXPECT_EQ(stream.consumed(), 1u);
}

template <class T>
void expect_affine_map_of_normals(auto entry, auto gaussian, i32 dimen, i32 storage) {
  constexpr i32 kVectors = 5;
  const auto factor = [=](i32 i, i32 k) -> T {
    return storage == QLX_MATRIX_DIAGONAL && k < i ? 0 : 1 + i - k / T{4};
  };
  std::vector<T> a, t, r(kVectors * dimen);
  for (i32 i = 0; i < dimen; ++i) {
    a.push_back(10 - i);
    if (storage == QLX_MATRIX_DIAGONAL) t.push_back(factor(i, i));
    for (i32 k = 0; k < dimen; ++k) {
      if (storage == QLX_MATRIX_FULL) t.push_back(k <= i ? factor(i, k) : NAN);
      if (storage == QLX_MATRIX_PACKED && k >= i) t.push_back(factor(k, i));
    }
  }
  const Values z = sample(draw_with(gaussian, 1, 0, 1), Stream(QLX_BRNG_R250), r.size());
  ASSERT_EQ(entry(1, Stream(QLX_BRNG_R250), kVectors, r.data(), dimen, storage, a.data(), t.data()),
            QLX_OK);
  for (i32 at = 0; at < kVectors * dimen; ++at) {
    const i32 i = at % dimen;
    double expected = a[i];
    for (i32 k = 0; k <= i; ++k) expected += factor(i, k) * z[at - i + k];
    EXPECT_NEAR(r[at], expected, 1e-4) << "dimension " << dimen << ", storage " << storage;
  }
}

TEST(GaussianMV, IsAnAffineMapOfStandardNormals) {
  for (const i32 dimen : {1, 3, 10, 11}) {
    for (const i32 storage : {QLX_MATRIX_FULL, QLX_MATRIX_PACKED, QLX_MATRIX_DIAGONAL}) {
      expect_affine_map_of_normals<float>(_qlxsRngGaussianMV, _qlxsRngGaussian, dimen, storage);
      expect_affine_map_of_normals<double>(_qlxdRngGaussianMV, _qlxdRngGaussian, dimen, storage);
    }
  }
}

TEST(GaussianMV, RefusesBadArgumentsBeforeDrawing) {
  const Scripted<double> empty({}, 0);
  const double a[2] = {}, t[4] = {};
  double r[2];
  EXPECT_EQ(_qlxdRngGaussianMV(0, empty, 1, r, 2, 3, a, t), QLX_BAD_ARGUMENT);
  EXPECT_EQ(_qlxdRngGaussianMV(0, empty, 1 << 30, r, 2, QLX_MATRIX_FULL, a, t), QLX_BAD_ARGUMENT);
  // Orders and counts that the core library's products would refuse.
  for (const auto& [n, dimen] :
       {std::pair{1, 0}, {1, -1}, {1, INT32_MIN}, {-1, 2}, {INT32_MIN, 3}}) {
    EXPECT_EQ(_qlxdRngGaussianMV(0, empty, n, r, dimen, QLX_MATRIX_PACKED, a, t), QLX_BAD_ARGUMENT);
  }
  EXPECT_EQ(_qlxdRngGaussianMV(0, empty, 1, r, 1, 3, a, t), QLX_EMPTY_REFILL);
  EXPECT_EQ(_qlxdRngGaussianMV(0, empty, 1, r, 2, QLX_MATRIX_FULL, a, t), QLX_EMPTY_REFILL);
}

}  // namespace
}  // namespace zeb::test
