// docs/writing-a-kernel.md held to the tree: its listings are the tree's, and what it says of
// blocks, costs and fitting is what the code does.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "simd/double_double.h"
#include "simd/polynomial.h"
#include "support/stated_figures.h"
#include "vm/explog/constants.h"
#include "vm/frame/kernel.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

// A kernel that states no blocks takes two registers' worth in both forms, as Fdim does: 8 floats,
// 4 doubles, 8 complex floats or 4 complex doubles.
template <class A>
constexpr int kDefaultBlock = vm::Kernel<A>::kBlock;
template <class A>
constexpr bool kStridedAlike = vm::kStridedBlockOf<vm::Kernel<A>> == kDefaultBlock<A>;
static_assert(kDefaultBlock<float> == 8 && kDefaultBlock<double> == 4 &&
              kDefaultBlock<ComplexFloat> == 8 && kDefaultBlock<ComplexDouble> == 4);
static_assert(kStridedAlike<float> && kStridedAlike<double> && kStridedAlike<ComplexFloat> &&
              kStridedAlike<ComplexDouble>);

// Read once, on Linux: the DLL's tests would find the tree by another path.
#if !defined(_WIN32)
std::string contents(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The guide's listings of C++, in order.
std::vector<std::string> listings() {
  const std::string guide = contents(ZEB_SOURCE_DIR "/docs/writing-a-kernel.md");
  const std::string opening = "```cpp\n";
  std::vector<std::string> found;
  for (size_t start = guide.find(opening); start != std::string::npos;
       start = guide.find(opening, start + 1)) {
    const size_t first = start + opening.size();
    found.push_back(guide.substr(first, guide.find("```\n", first) - first));
  }
  return found;
}

TEST(Guide, ShowsFdimAndExpsRowAsTheTreeHasThem) {
  const std::vector<std::string> shown = listings();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], contents(ZEB_SOURCE_DIR "/src/vm/basic/fdim.cpp"));
  EXPECT_NE(contents(ZEB_SOURCE_DIR "/tests/vm/explog/accuracy_test.cpp").find(shown[1]),
            std::string::npos)
      << "the guide's second listing is no longer a row of tests/vm/explog/accuracy_test.cpp";
}
// The text with each run of white space one space, as Markdown reads it.
std::string as_read(const std::string& text) {
  std::string read;
  for (const char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      read += c;
    } else if (!read.empty() && read.back() != ' ') {
      read += ' ';
    }
  }
  return read;
}

// Every kernel line and alias that the guide quotes is a line of a kernel's file, as it reads
// there.
TEST(Guide, QuotesTheKernelsLinesAsTheTreeHasThem) {
  std::string kernels;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(ZEB_SOURCE_DIR "/src/vm")) {
    if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
      kernels += as_read(contents(entry.path())) + '\n';
  }
  const std::string guide = as_read(contents(ZEB_SOURCE_DIR "/docs/writing-a-kernel.md"));
  int quoted = 0;
  for (size_t open = guide.find('`'); open != std::string::npos; open = guide.find('`', open + 1)) {
    const size_t close = guide.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string code = guide.substr(open + 1, close - open - 1);
    open = close;
    const bool kernel_line = code.starts_with("ZEB_VM_FUNCTION(") ||
                             code.starts_with("ZEB_VM_ONE_KERNEL(") || code.starts_with("using ");
    if (!kernel_line || code.find("...") != std::string::npos) continue;
    ++quoted;
    EXPECT_NE(kernels.find(code), std::string::npos) << code << " is in no file of src/vm";
  }
  EXPECT_GE(quoted, 3);
}
#endif

// Each table's slots that hold one kernel give it one cost, in the unit and the strided table.
template <class Kernel>
void expect_shared_costs(const char* name, Kernel* const (&kernels)[3], const ArqCostTable& costs) {
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (kernels[i] == kernels[j]) {
        EXPECT_EQ(costs[i], costs[j]) << name << ": slots " << i << " and " << j;
      }
    }
  }
}

TEST(Guide, SlotsThatShareAKernelShareItsCost) {
#define UNIT_ONLY(name, la, ep) \
  expect_shared_costs(#name, zeb_arq_kernel_##name##_ttab, zeb_arq_kernel_##name##_ctab);
#define X(name, la, ep) UNIT_ONLY(name, la, ep) UNIT_ONLY(name##I, la, ep)
#include "support/vm_functions.h"
#undef X
#undef UNIT_ONLY
}

// Numbers beside 0 of both signs: 2^e (1 + f) for every e from -60 to -8, and 256 fractions f
// spread over [0, 1), so that |r| stays below 2^-7, where double Exp2 evaluates its series.
std::vector<double> near_zero() {
  std::vector<double> numbers;
  for (int e = -60; e <= -8; ++e) {
    for (int j = 1; j <= 256; ++j) {
      const double fraction = std::fmod(j * 0.6180339887498949, 1.0);
      for (const double sign : {1.0, -1.0}) numbers.push_back(sign * std::ldexp(1 + fraction, e));
    }
  }
  return numbers;
}

// r · horner(r, series), exactly.
template <size_t kTerms>
void exact_value(mpfr_t value, double r, const double (&series)[kTerms]) {
  mpfr_set_d(value, series[0], MPFR_RNDN);
  for (size_t k = 1; k < kTerms; ++k) {
    mpfr_mul_d(value, value, r, MPFR_RNDN);
    mpfr_add_d(value, value, series[k], MPFR_RNDN);
  }
  mpfr_mul_d(value, value, r, MPFR_RNDN);
}

// The largest error of r · horner(r, series), in ulps of 2^r - 1, beside 0: evaluated in double, or
// exactly, which leaves the error of the fit and of its rounded coefficients.
template <size_t kTerms>
double largest_error_near_zero(const double (&series)[kTerms], bool in_double = true) {
  mpfr_t exact, error;
  mpfr_inits2(256, exact, error, nullptr);
  double largest = 0;
  for (const double r : near_zero()) {
    mpfr_set_d(exact, r, MPFR_RNDN);
    mpfr_exp2(exact, exact, MPFR_RNDN);
    mpfr_sub_ui(exact, exact, 1, MPFR_RNDN);
    if (in_double) {
      mpfr_set_d(error, r * horner(r, series), MPFR_RNDN);
    } else {
      exact_value(error, r, series);
    }
    mpfr_sub(error, error, exact, MPFR_RNDN);
    // An ulp of a number in [2^(k-1), 2^k) is 2^(k-53).
    mpfr_div_2si(error, error, mpfr_get_exp(exact) - DBL_MANT_DIG, MPFR_RNDN);
    largest = std::max(largest, std::abs(mpfr_get_d(error, MPFR_RNDN)));
  }
  mpfr_clears(exact, error, nullptr);
  return largest;
}

// (2^r - 1) / r fitted for relative error on [-1/128, 1/128], highest degree first, as `minimax`
// of tools/tables/fitting.py gives it of degree 4 and 5, each coefficient rounded to a double.
constexpr double kRelativeFit4[] = {0x1.5d87fe78a6d98p-10, 0x1.3b2ad0385a87dp-7,
                                    0x1.c6b08d704bebcp-5, 0x1.ebfbdff82ac52p-3,
                                    0x1.62e42fefa39efp-1};
constexpr double kRelativeFit5[] = {0x1.430912f86cd33p-13, 0x1.5d8816763666ap-10,
                                    0x1.3b2ab6fba5cf1p-7,  0x1.c6b08d7048ec2p-5,
                                    0x1.ebfbdff82c58fp-3,  0x1.62e42fefa39efp-1};

// To the hundredth, as the guide gives it.
double hundredths(double ulps) { return std::round(ulps * 100) / 100; }

TEST(Guide, FitsForAFunctionThatVanishesAtZero) {
  EXPECT_EQ(hundredths(largest_error_near_zero(vm::kExp2Series)),
            stated_on_page("docs/writing-a-kernel.md",
                           "Exp2's coefficients, fitted for absolute error, come to {} ulp")[0]);
  EXPECT_EQ(hundredths(largest_error_near_zero(kRelativeFit4)),
            stated_on_page("docs/writing-a-kernel.md",
                           "fitted for relative error with as many coefficients, to {} ulp")[0]);
  EXPECT_EQ(hundredths(largest_error_near_zero(kRelativeFit5)),
            stated_on_page("docs/writing-a-kernel.md", "and with one more, to {} ulp")[0]);
  EXPECT_EQ(hundredths(largest_error_near_zero(kRelativeFit5, false)),
            stated_on_page("docs/writing-a-kernel.md", "of which the fit makes {} ulp")[0]);
}

// Whether two_product gives a · b exactly as its two parts.
bool exact_product(double a, double b) {
  const auto [hi, lo] = two_product(a, b);
  mpfr_t left;
  mpfr_init2(left, 256);
  mpfr_set_d(left, a, MPFR_RNDN);
  mpfr_mul_d(left, left, b, MPFR_RNDN);
  mpfr_sub_d(left, left, hi, MPFR_RNDN);
  mpfr_sub_d(left, left, lo, MPFR_RNDN);
  const bool exact = mpfr_zero_p(left);
  mpfr_clear(left);
  return exact;
}

// A float's product and its parts are exact in double.
bool exact_product(float a, float b) {
  const auto [hi, lo] = two_product(a, b);
  return double{a} * b == double{hi} + lo;
}

// A number of [1, 2) times 2^e whose significand is odd, its fraction drawn from j.
template <class T>
T odd_significand(int j, int e) {
  constexpr int kFractionBits = std::numeric_limits<T>::digits - 1;
  const uint64_t fraction = ((j * 0x9E3779B97F4A7C15u) >> (64 - kFractionBits)) | 1;
  return std::ldexp(static_cast<T>(fraction + (uint64_t{1} << kFractionBits)), e - kFractionBits);
}

// How many of the products of factors whose exponents add up to `sum` two_product gives exactly,
// of as many as it tries: splits of the sum between the factors, each factor with odd significands,
// so that the error of a product has the last place of the product of their last places.
template <class T>
std::pair<int, int> exact_products(int sum) {
  int exact = 0, tried = 0;
  for (int e = sum / 2 - 8; e <= sum / 2 + 8; ++e) {
    for (int j = 1; j <= 64; ++j) {
      exact += exact_product(odd_significand<T>(j, e), odd_significand<T>(j + 64, sum - e));
      ++tried;
    }
  }
  return {exact, tried};
}

// Dekker's product is exact where the exponents of its factors add up to the guide's figure or
// more, and not one below, where the error's last place is half the smallest subnormal; nor at the
// argument where a double Log2p1 lost the error of x log2 e, a normal product, which x scaled up
// gives exactly. It is exact for a factor below the guide's largest, and not for one just below
// twice that, whose splitting overflows.
TEST(Guide, TwoProductIsExactOnlyWhereItsErrorIsANumber) {
  const std::vector<double> least =
      stated_on_page("docs/writing-a-kernel.md",
                     "where the exponents of a and b add up to -{} or more in "
                     "double, -{} or more in float");
  ASSERT_EQ(least.size(), 2u);
  const auto expect_least = [](auto type, int sum) {
    using T = decltype(type);
    const auto [exact, tried] = exact_products<T>(sum);
    EXPECT_EQ(exact, tried) << sizeof(T) << "-byte factors with exponents adding up to " << sum;
    const auto [exact_below, tried_below] = exact_products<T>(sum - 1);
    EXPECT_EQ(exact_below, 0) << sizeof(T) << "-byte factors with exponents adding up to "
                              << sum - 1 << ", of " << tried_below;
  };
  expect_least(0.0, -static_cast<int>(least[0]));
  expect_least(0.0f, -static_cast<int>(least[1]));

  const std::vector<double> largest = stated_on_page(
      "docs/writing-a-kernel.md", "both are below 2^{} in double, 2^{} in float, past which");
  ASSERT_EQ(largest.size(), 2u);
  const auto expect_largest = [](auto type, int e) {
    using T = decltype(type);
    const T below = std::nextafter(std::ldexp(T{1}, e), T{0}), small = odd_significand<T>(1, -e);
    EXPECT_TRUE(exact_product(below, small)) << sizeof(T) << "-byte factor just below 2^" << e;
    EXPECT_FALSE(exact_product(std::nextafter(std::ldexp(below, 1), T{0}), small))
        << sizeof(T) << "-byte factor just below 2^" << e + 1;
  };
  expect_largest(0.0, static_cast<int>(largest[0]));
  expect_largest(0.0f, static_cast<int>(largest[1]));

  const double x = 0x1.a95785add9306p-1022, log2_e = 0x1.71547652b82fep+0;
  EXPECT_GE(std::abs(x * log2_e), DBL_MIN);
  EXPECT_FALSE(exact_product(x, log2_e));
  EXPECT_TRUE(exact_product(0x1p54 * x, log2_e));
}

}  // namespace
}  // namespace zeb::test
