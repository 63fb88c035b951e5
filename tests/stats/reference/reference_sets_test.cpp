// The basic estimates on NIST's univariate reference sets, beside GSL's: the digits of the
// certified mean and standard deviation that each method reaches, in double and in float, which
// docs/statistics.md gives. ZEB_REMAKE_PAGE=1 writes them into the page anew.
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
#include "stats/reference/reference_sets.h"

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

// The data as they stand here: the mean and deviation of the decimals, found in integers and
// divided once, reach the certified digits.
TEST(ReferenceSets, AreNistsToTheCertifiedDigits) {
  for (const ReferenceSet& set : reference_sets()) {
    SCOPED_TRACE(set.name);
    const int decimals = scaled(set.values[0]).decimals;
    const __int128 n = set.values.size();
    __int128 sum = 0;
    for (const std::string& value : set.values) {
      ASSERT_EQ(scaled(value).decimals, decimals) << value;
      sum += scaled(value).units;
    }
    // n² times the sum of squared deviations.
    __int128 squares = 0;
    for (const std::string& value : set.values) {
      const __int128 deviation = n * scaled(value).units - sum;
      squares += deviation * deviation;
    }
    const long double unit = std::pow(10.0L, -decimals);
    expect_certified((long double)sum / (long double)n * unit, set.mean);
    expect_certified(std::sqrt((long double)squares / (long double)(n * n * (n - 1))) * unit,
                     set.deviation);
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

struct Estimates {
  double mean, deviation, central_sum;
};

// By one method on one thread. Where a mean is given, the method takes deviations from it.
template <class T>
Estimates basic(const std::vector<T>& values, u64 method,
                std::type_identity_t<std::optional<T>> given_mean = {}) {
  Task<T> task(Sample<T>::of(values));
  for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2, QLX_SS_ID_CENTRAL2_SUM})
    task.add_result(id, 1);
  SSEstimateMask wanted = QLX_SS_CENTRAL2 | QLX_SS_CENTRAL2_SUM;
  if (given_mean) {
    task[QLX_SS_ID_MEAN][0] = *given_mean;
  } else {
    wanted |= QLX_SS_MEAN;
  }
  EXPECT_EQ(task.compute({_qlxsSSBasic, _qlxdSSBasic}, wanted, method), QLX_SS_OK);
  return {task[QLX_SS_ID_MEAN][0], std::sqrt(double(task[QLX_SS_ID_CENTRAL2][0])),
          task[QLX_SS_ID_CENTRAL2_SUM][0]};
}

// NIST's log relative error: how many of the certified digits an estimate reaches.
double digits(double estimate, const char* certified) {
  const long double c = std::strtold(certified, nullptr);
  if (std::isnan(estimate)) return NAN;
  if (estimate == c) return kCertifiedDigits;
  const double reached = -std::log10(std::abs((estimate - c) / c));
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

template <class T>
double gsl_mean(const std::vector<T>& x) {
  if constexpr (sizeof(T) == 4) return gsl_stats_float_mean(x.data(), 1, x.size());
  if constexpr (sizeof(T) == 8) return gsl_stats_mean(x.data(), 1, x.size());
}

template <class T>
double gsl_deviation(const std::vector<T>& x) {
  if constexpr (sizeof(T) == 4) return gsl_stats_float_sd(x.data(), 1, x.size());
  if constexpr (sizeof(T) == 8) return gsl_stats_sd(x.data(), 1, x.size());
}

// The table of one precision: each set's digits by each method, and GSL's.
template <class T>
std::string table() {
  std::string text =
      "| Set | `RUNNING` mean | deviation | `POWER_SUMS` mean | deviation | `GIVEN_MEAN` deviation "
      "| GSL mean | deviation |\n|---|---|---|---|---|---|---|---|\n";
  for (const ReferenceSet& set : reference_sets()) {
    const std::vector<T> x = values_of<T>(set);
    const Estimates running = basic(x, QLX_SS_METHOD_RUNNING),
                    power_sums = basic(x, QLX_SS_METHOD_POWER_SUMS),
                    given_mean = basic(x, QLX_SS_METHOD_GIVEN_MEAN, T(running.mean));
    const double row[] = {digits(running.mean, set.mean),
                          digits(running.deviation, set.deviation),
                          digits(power_sums.mean, set.mean),
                          digits(power_sums.deviation, set.deviation),
                          digits(given_mean.deviation, set.deviation),
                          digits(gsl_mean(x), set.mean),
                          digits(gsl_deviation(x), set.deviation)};
    text += std::string("| ") + set.name;
    for (const double d : row) text += " | " + cell(d);
    text += " |\n";
  }
  return text;
}

constexpr const char* kFirstLine =
    "<!-- Written by tests/stats/reference: ZEB_REMAKE_PAGE=1 ./dev test stats_reference -->\n";
constexpr const char* kLastLine = "<!-- End of what tests/stats/reference writes -->\n";

std::string written() {
  return std::string(kFirstLine) + "\nIn double:\n\n" + table<double>() +
         "\nIn float, of the data rounded to float:\n\n" + table<float>() + "\n" + kLastLine;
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
  const ReferenceSet& numacc4 = reference_sets().back();
  ASSERT_STREQ(numacc4.name, "NumAcc4");
  const std::vector<double> x = values_of<double>(numacc4);
  const Estimates power_sums = basic(x, QLX_SS_METHOD_POWER_SUMS);
  EXPECT_LT(power_sums.central_sum, 0);
  EXPECT_TRUE(std::isnan(power_sums.deviation));
  const Estimates running = basic(x, QLX_SS_METHOD_RUNNING);
  EXPECT_GT(digits(running.deviation, numacc4.deviation), 7);
  const Estimates second_pass = basic(x, QLX_SS_METHOD_GIVEN_MEAN, running.mean);
  EXPECT_GT(digits(second_pass.deviation, numacc4.deviation), 7);
}

}  // namespace
}  // namespace zeb::test
