// The basic estimates on NIST's reference sets: the sets reproduce NIST's certified values, and
// each method keeps the digits of the skewness and kurtosis, found exactly from the decimals, that
// docs/statistics.md gives beside GSL's. ZEB_REMAKE_PAGE=1 writes those tables into the page anew.
#include <gsl/gsl_statistics_double.h>
#include <gsl/gsl_statistics_float.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>

#include "stats/fixture.h"
#include "stats/reference/higher_moments.h"
#include "stats/reference/reference_sets.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

// NIST certifies 15 digits.
constexpr double kCertifiedDigits = 15;

// A decimal as an integer of its last digit's units, and how many digits follow the point.
struct Scaled {
  __int128 units;
  int decimals;
};

Scaled scaled(const std::string& decimal) {
  Scaled value = {0, 0};
  bool after_point = false;
  for (const char c : decimal) {
    if (c == '.') {
      after_point = true;
    } else if (c != '-') {
      value.units = 10 * value.units + (c - '0');
      value.decimals += after_point;
    }
  }
  if (decimal[0] == '-') value.units = -value.units;
  return value;
}

// Whether x rounds to the certified decimal at its 15 digits.
void expect_certified(long double x, const char* certified) {
  const long double c = std::strtold(certified, nullptr);
  const long double unit = std::pow(10.0L, std::floor(std::log10(std::abs(c))) - 14);
  EXPECT_LE(std::abs(x - c), unit / 2 * (1 + 1e-6L)) << double(x) << " for " << certified;
}

// Whether x is the kept decimal of 20 digits, but for the rounding of a few steps in long double.
void expect_kept(long double x, const char* kept) {
  const long double c = std::strtold(kept, nullptr);
  EXPECT_LE(std::abs(x - c), std::abs(c) * 1e-17L) << double(x) << " for " << kept;
}

// A set in integers: its decimals in units of their last digit, and the sums of the powers of
// their deviations from the mean, each deviation times n so that it stays an integer.
struct ExactSums {
  int decimals = 0;
  __int128 n = 0, sum = 0;
  __int128 central[5] = {};  // central[k] = Σ (n·x - sum)^k, in units
};

ExactSums exact_sums(const ReferenceSet& set) {
  ExactSums exact = {scaled(set.values[0]).decimals, __int128(set.values.size())};
  for (const std::string& value : set.values) {
    EXPECT_EQ(scaled(value).decimals, exact.decimals) << value;
    exact.sum += scaled(value).units;
  }
  for (const std::string& value : set.values) {
    const __int128 deviation = exact.n * scaled(value).units - exact.sum;
    for (__int128 k = 2, power = deviation * deviation; k <= 4; ++k, power *= deviation)
      exact.central[k] += power;
  }
  return exact;
}

const HigherMoments& higher_moments(const ReferenceSet& set) {
  for (const HigherMoments& moments : kHigherMoments) {
    if (std::string(moments.set) == set.name) return moments;
  }
  ADD_FAILURE() << set.name << " has no higher moments";
  return kHigherMoments[0];
}

// The data as they stand here: the mean and deviation of the decimals, found in integers and
// divided once, reach the certified digits, and their skewness and kurtosis are those kept.
TEST(ReferenceSets, AreNistsToTheCertifiedDigits) {
  for (const ReferenceSet& set : reference_sets()) {
    SCOPED_TRACE(set.name);
    const ExactSums exact = exact_sums(set);
    const __int128 n = exact.n, c2 = exact.central[2];
    const long double unit = std::pow(10.0L, -exact.decimals);
    expect_certified((long double)exact.sum / (long double)n * unit, set.mean);
    expect_certified(std::sqrt((long double)c2 / (long double)(n * n * (n - 1))) * unit,
                     set.deviation);
    // m3/s³ and m4/s⁴ - 3, with the deviations' factor n cancelled.
    const long double inverse_variance = (long double)(n - 1) / (long double)c2;
    const long double skewness = (long double)exact.central[3] * inverse_variance *
                                 std::sqrt(inverse_variance) / (long double)n;
    const long double kurtosis =
        (long double)(exact.central[4] * (n - 1) * (n - 1) - 3 * n * c2 * c2) /
        (long double)(n * c2 * c2);
    expect_kept(skewness, higher_moments(set).skewness);
    expect_kept(kurtosis, higher_moments(set).kurtosis);
  }
}

// NIST certifies the analysis of variance of the grouped sets: a residual mean square of 0.01
// and a between-groups sum of squares of 0.08 times a group's count, here in hundredths,
// exactly.
TEST(ReferenceSets, GroupedSetsAreNistsToTheCertifiedValues) {
  for (const GroupedSet& set : grouped_sets()) {
    SCOPED_TRACE(set.name);
    __int128 total = 0, count = 0, within = 0, between = 0;
    std::vector<__int128> sums;
    for (const auto& group : set.groups) {
      __int128 sum = 0;
      for (const std::string& value : group) sum += scaled(value).units;
      sums.push_back(sum);
      total += sum;
      count += __int128(group.size());
    }
    const __int128 size = __int128(set.groups[0].size()), groups = __int128(set.groups.size());
    for (size_t g = 0; g < set.groups.size(); ++g) {
      for (const std::string& value : set.groups[g]) {
        const __int128 deviation = size * scaled(value).units - sums[g];
        within += deviation * deviation;
      }
      const __int128 deviation = count * sums[g] - size * total;
      between += deviation * deviation;
    }
    // Within a group the deviations are in tenths times the group's count, and between groups
    // in tenths times the group's count and the whole count.
    EXPECT_TRUE(within == (count - groups) * size * size) << double(within);
    EXPECT_TRUE(between == 8 * size * size * count * count) << double(between);
  }
}

template <class T>
std::vector<T> values_of(const ReferenceSet& set) {
  std::vector<T> values;
  for (const std::string& value : set.values)
    values.push_back(T(sizeof(T) == 4 ? std::strtof(value.c_str(), nullptr)
                                      : std::strtod(value.c_str(), nullptr)));
  return values;
}

// Whether x is the kept value of the data in their type, near enough that a value of other data
// would not pass; both are NaN where the data have no spread.
void expect_near_kept(long double x, const char* kept) {
  const long double c = std::strtold(kept, nullptr);
  if (std::isnan(c)) {
    EXPECT_TRUE(std::isnan(x)) << double(x) << " for " << kept;
  } else {
    EXPECT_LE(std::abs(x - c), std::abs(c) * 1e-12L + 1e-15L) << double(x) << " for " << kept;
  }
}

// The skewness and kurtosis of the data in their type, as kept, found in long double about the
// first value, from which every value's difference is exact.
template <class T>
void expect_shape_kept(const ReferenceSet& set, const char* skewness, const char* kurtosis) {
  const std::vector<T> values = values_of<T>(set);
  std::vector<long double> d;
  for (const T x : values) d.push_back((long double)x - values[0]);
  long double mean = 0, central[5] = {};
  for (const long double x : d) mean += x / d.size();
  for (const long double x : d) {
    for (int k = 2; k <= 4; ++k) central[k] += std::pow(x - mean, k);
  }
  const long double n = d.size(), variance = central[2] / (n - 1);
  expect_near_kept(central[3] / n / std::pow(variance, 1.5L), skewness);
  expect_near_kept(central[4] / n / (variance * variance) - 3, kurtosis);
}

TEST(ReferenceSets, ShapeOfTheDataInTheirTypeIsThatKept) {
  for (const ReferenceSet& set : reference_sets()) {
    SCOPED_TRACE(set.name);
    expect_shape_kept<double>(set, higher_moments(set).double_skewness,
                              higher_moments(set).double_kurtosis);
    expect_shape_kept<float>(set, higher_moments(set).float_skewness,
                             higher_moments(set).float_kurtosis);
  }
}

struct Estimates {
  double mean, deviation, central_sum, skewness, kurtosis;
};

// By one method on one thread. Where a mean is given, the method takes deviations from it.
template <class T>
Estimates basic(const std::vector<T>& values, u64 method,
                std::type_identity_t<std::optional<T>> given_mean = {}) {
  Task<T> task(Sample<T>::of(values));
  for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_RAW3, QLX_SS_ID_RAW4,
                       QLX_SS_ID_CENTRAL2, QLX_SS_ID_CENTRAL3, QLX_SS_ID_CENTRAL4,
                       QLX_SS_ID_CENTRAL2_SUM, QLX_SS_ID_SKEWNESS, QLX_SS_ID_KURTOSIS})
    task.add_result(id, 1);
  SSEstimateMask wanted = QLX_SS_CENTRAL2 | QLX_SS_CENTRAL2_SUM | QLX_SS_SKEWNESS | QLX_SS_KURTOSIS;
  if (given_mean) {
    task[QLX_SS_ID_MEAN][0] = *given_mean;
  } else {
    wanted |= QLX_SS_MEAN;
  }
  EXPECT_EQ(task.compute({_qlxsSSBasic, _qlxdSSBasic}, wanted, method), QLX_SS_OK);
  return {task[QLX_SS_ID_MEAN][0], std::sqrt(double(task[QLX_SS_ID_CENTRAL2][0])),
          task[QLX_SS_ID_CENTRAL2_SUM][0], task[QLX_SS_ID_SKEWNESS][0],
          task[QLX_SS_ID_KURTOSIS][0]};
}

// NIST's log relative error: how many of the reference's digits an estimate reaches, up to the 15
// that NIST certifies; of a reference of 0, the log of the absolute error.
double digits(double estimate, const char* reference) {
  const long double c = std::strtold(reference, nullptr);
  if (std::isnan(estimate)) return NAN;
  if (estimate == c) return kCertifiedDigits;
  const double error = c == 0 ? std::abs(estimate) : std::abs((estimate - c) / c);
  const double reached = -std::log10(error);
  return reached > 0 ? std::min(reached, kCertifiedDigits) : 0;
}

// The page's tables, read once, on Linux: the DLL's tests would find the tree by another path.
#if !defined(_WIN32)
std::string cell(double digits) {
  if (std::isnan(digits)) return "NaN";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", digits);
  return text;
}

// GSL's estimates of the same, by its routines of the data's type; it gives no central sum.
template <class T>
Estimates gsl_estimates(const std::vector<T>& x) {
  const T* data = x.data();
  const size_t n = x.size();
  if constexpr (sizeof(T) == 4) {
    return {gsl_stats_float_mean(data, 1, n), gsl_stats_float_sd(data, 1, n), NAN,
            gsl_stats_float_skew(data, 1, n), gsl_stats_float_kurtosis(data, 1, n)};
  } else {
    return {gsl_stats_mean(data, 1, n), gsl_stats_sd(data, 1, n), NAN, gsl_stats_skew(data, 1, n),
            gsl_stats_kurtosis(data, 1, n)};
  }
}

// Each method's estimates of one set, GSL's last.
template <class T>
struct Beside {
  explicit Beside(const ReferenceSet& set) : x(values_of<T>(set)) {}

  const std::vector<T> x;
  const Estimates running = basic(x, QLX_SS_METHOD_RUNNING),
                  power_sums = basic(x, QLX_SS_METHOD_POWER_SUMS),
                  given_mean = basic(x, QLX_SS_METHOD_GIVEN_MEAN, T(running.mean));
  const Estimates gsl = gsl_estimates(x);
};

std::string row(const char* set, const std::vector<double>& digits) {
  std::string text = std::string("| ") + set;
  for (const double d : digits) text += " | " + cell(d);
  return text + " |\n";
}

// Each set's digits of the skewness and kurtosis of the decimals, found exactly, by each method
// and GSL, first those of the data as they stand in the type, found exactly too.
template <class T>
std::string higher_moments_table() {
  std::string text =
      "| Set | data's own skewness | kurtosis | `RUNNING` skewness | kurtosis | `POWER_SUMS` "
      "skewness | kurtosis | `GIVEN_MEAN` skewness | kurtosis | GSL skewness | kurtosis "
      "|\n|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const ReferenceSet& set : reference_sets()) {
    const Beside<T> found(set);
    const HigherMoments& exact = higher_moments(set);
    const bool in_float = sizeof(T) == 4;
    std::vector<double> cells = {
        digits(std::strtod(in_float ? exact.float_skewness : exact.double_skewness, nullptr),
               exact.skewness),
        digits(std::strtod(in_float ? exact.float_kurtosis : exact.double_kurtosis, nullptr),
               exact.kurtosis)};
    for (const Estimates* e : {&found.running, &found.power_sums, &found.given_mean, &found.gsl}) {
      cells.push_back(digits(e->skewness, exact.skewness));
      cells.push_back(digits(e->kurtosis, exact.kurtosis));
    }
    text += row(set.name, cells);
  }
  return text;
}

constexpr const char* kFirstLine =
    "<!-- Written by tests/stats/reference: ZEB_REMAKE_PAGE=1 ./dev test stats_reference -->\n";
constexpr const char* kLastLine = "<!-- End of what tests/stats/reference writes -->\n";

std::string written() {
  return std::string(kFirstLine) +
         "\nThe skewness and kurtosis, beside those of the decimals, in double:\n\n" +
         higher_moments_table<double>() + "\nIn float, of the data rounded to float:\n\n" +
         higher_moments_table<float>() + "\n" + kLastLine;
}

TEST(ReferenceSets, PageGivesTheDigitsFound) {
  const std::string path = ZEB_SOURCE_DIR "/docs/statistics.md";
  std::ifstream in(path);
  std::string page{std::istreambuf_iterator<char>(in), {}};
  const size_t first = page.find(kFirstLine), last = page.find(kLastLine);
  ASSERT_NE(first, std::string::npos) << path << " has no line " << kFirstLine;
  ASSERT_NE(last, std::string::npos) << path << " has no line " << kLastLine;
  const size_t end = last + std::string(kLastLine).size();
  const std::string found = written();
  if (const char* remake = std::getenv("ZEB_REMAKE_PAGE"); remake && *remake == '1') {
    page.replace(first, end - first, found);
    std::ofstream(path) << page;
    return;
  }
  EXPECT_EQ(page.substr(first, end - first), found);
}
#endif

// Where the mean is large beside the spread, the second central sum of the power sums is the
// difference of two sums that agree in all their digits but the last: on NumAcc4 it comes out
// negative, the variance with it and so the deviation a NaN, and the call succeeds, as the method
// is defined. About the running mean, in one pass or in a second, it is sound.
TEST(ReferenceSets, PowerSumsMayLeaveANegativeCentralSum) {
  const ReferenceSet& numacc4 = reference_set("NumAcc4");
  const std::vector<double> x = values_of<double>(numacc4);
  const Estimates power_sums = basic(x, QLX_SS_METHOD_POWER_SUMS);
  EXPECT_LT(power_sums.central_sum, 0);
  EXPECT_TRUE(std::isnan(power_sums.deviation));
  const Estimates running = basic(x, QLX_SS_METHOD_RUNNING);
  EXPECT_GT(digits(running.deviation, numacc4.deviation), 7);
  const Estimates second_pass = basic(x, QLX_SS_METHOD_GIVEN_MEAN, running.mean);
  EXPECT_GT(digits(second_pass.deviation, numacc4.deviation), 7);
}

// The guide's choice for the higher moments, with the digits that it states: in double `RUNNING`
// keeps so many or more of every set's skewness and kurtosis, where `POWER_SUMS` keeps fewer than
// its figure of those of the sets that the guide names, and of Mavro's kurtosis.
TEST(ReferenceSets, RunningKeepsTheHigherMoments) {
  const double running_keeps =
      stated_on_page("docs/statistics.md", "while `RUNNING` keeps {} or more of every set's")[0];
  const double power_sums_keep = stated_on_page(
      "docs/statistics.md", "in double `POWER_SUMS` keeps fewer than {} digits of the")[0];
  for (const ReferenceSet& set : reference_sets()) {
    SCOPED_TRACE(set.name);
    const HigherMoments& exact = higher_moments(set);
    const Estimates running = basic(values_of<double>(set), QLX_SS_METHOD_RUNNING);
    EXPECT_GE(digits(running.skewness, exact.skewness), running_keeps);
    EXPECT_GE(digits(running.kurtosis, exact.kurtosis), running_keeps);
  }
  for (const std::string name : {"Mavro", "Michelso", "NumAcc1", "NumAcc3", "NumAcc4"}) {
    SCOPED_TRACE(name);
    const ReferenceSet& set = reference_set(name);
    const HigherMoments& exact = higher_moments(set);
    const Estimates power_sums = basic(values_of<double>(set), QLX_SS_METHOD_POWER_SUMS);
    if (name != "Mavro") {
      EXPECT_FALSE(digits(power_sums.skewness, exact.skewness) >= power_sums_keep);
    }
    EXPECT_FALSE(digits(power_sums.kurtosis, exact.kurtosis) >= power_sums_keep);
  }
}

// Where the spread is small beside the mean, the values as floats keep few digits of the
// decimals' skewness and kurtosis. The running method, whose deviations about an origin among the
// data are exact, keeps them; the others, summing in float, keep fewer still.
TEST(ReferenceSets, FloatMethodsKeepLessOfTheShapeThanTheFloatData) {
  for (const char* name : {"Mavro", "Michelso", "NumAcc3"}) {
    SCOPED_TRACE(name);
    const ReferenceSet& set = reference_set(name);
    const std::vector<float> x = values_of<float>(set);
    const HigherMoments& exact = higher_moments(set);
    const double data_skewness = digits(std::strtod(exact.float_skewness, nullptr), exact.skewness),
                 data_kurtosis = digits(std::strtod(exact.float_kurtosis, nullptr), exact.kurtosis);
    EXPECT_LT(data_skewness, 6);
    EXPECT_LT(data_kurtosis, 6);
    const Estimates running = basic(x, QLX_SS_METHOD_RUNNING);
    EXPECT_GT(digits(running.skewness, exact.skewness), data_skewness - 0.5);
    EXPECT_GT(digits(running.kurtosis, exact.kurtosis), data_kurtosis - 0.5);
    for (const Estimates& found : {basic(x, QLX_SS_METHOD_POWER_SUMS),
                                   basic(x, QLX_SS_METHOD_GIVEN_MEAN, float(running.mean))}) {
      EXPECT_FALSE(digits(found.skewness, exact.skewness) >= data_skewness);
      EXPECT_FALSE(digits(found.kurtosis, exact.kurtosis) >= data_kurtosis);
    }
  }
}

}  // namespace
}  // namespace zeb::test
