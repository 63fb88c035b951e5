// Double complex Exp in high accuracy with unit increments keeps the caller's rounding. Each part
// is then rounded in the caller's direction at every step, but the tables' rows are still picked by
// the nearest integers, so that a remainder never leaves the tables' half step. Double complex Pow
// and Powx round only their product b ln a as the caller says, and Tan and Tanh a part beside 1.
#include <gtest/gtest.h>

#include <mpfr.h>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numbers>

#include "simd/environment.h"
#include "support/stated_figures.h"
#include "support/vm_errors.h"
#include "vm/complex/arith/powx.h"
#include "vm/complex/part_limits.h"

namespace zeb::test {
namespace {

// Each part against its own exact value, in ulps of that part, where the page's figures count ulps
// of the modulus: a sine from a neighbouring row is wrong in most of its bits and still a small
// part of a modulus near 1. Under rounding to nearest each part is within about a half ulp of its
// own, but for parts far below the modulus, near the zeros of the sine and the cosine, where the
// reduction's error counts in ulps of the modulus; each step that rounds in the caller's direction
// may add as much again.
constexpr double kDirectedRoundingCost = 1.5;

constexpr double kLimit = vm::kDoubleExpHAPartLimit;

// Number k of elements at n · step, for every n that keeps it below `most`, at the doubles beside
// it and moved by a random relative distance up to 2^-30: at the odd multiples of a half step the
// nearest row changes, and a shift rounded up or down would take its neighbour. The other number
// comes from `other`.
Numbers beside_multiples(long double step, double most, int k, const Range& other, Random& random) {
  const Range distance = either_sign(logarithmic(0x1p-60, 0x1p-30));
  Numbers elements;
  for (long n = -std::lround(most / step); n <= std::lround(most / step); ++n) {
    const double at = static_cast<double>(n * step);
    for (const double part :
         {std::nextafter(at, -kInf), at, std::nextafter(at, kInf), at * (1 + distance(random))}) {
      if (std::abs(part) >= most) continue;
      Numbers element = {other(random), other(random)};
      element[k] = part;
      elements.insert(elements.end(), element.begin(), element.end());
    }
  }
  return elements;
}

// Imaginary parts of every binade from the least subnormal up to 2^-20, of both signs: their
// sines must not cancel against a neighbouring row.
Numbers tiny_imaginary_parts(Random& random) {
  const Range real = linear(-kLimit, kLimit), within_binade = linear(1, 2);
  Numbers elements;
  for (int e = -1074; e <= -20; ++e) {
    for (const double sign : {1.0, -1.0}) {
      for (const double x : {0.0, 1.0, 2.0, real(random), real(random)})
        elements.insert(elements.end(), {x, sign * std::ldexp(within_binade(random), e)});
    }
  }
  return elements;
}

// The larger error of the two parts, each in ulps of its own exact value (of the least subnormal
// below), or of the modulus where a part lies far below it.
class PartErrors {
 public:
  PartErrors() { mpfr_inits2(256, exponential_, sine_, cosine_, exact_, nullptr); }
  ~PartErrors() { mpfr_clears(exponential_, sine_, cosine_, exact_, nullptr); }

  double of(double x, double y, const double* result) {
    mpfr_set_d(exponential_, x, MPFR_RNDN);
    mpfr_exp(exponential_, exponential_, MPFR_RNDN);
    mpfr_set_d(sine_, y, MPFR_RNDN);
    mpfr_sin_cos(sine_, cosine_, sine_, MPFR_RNDN);
    const long modulus = mpfr_get_exp(exponential_);
    return std::max(part_error(cosine_, result[0], modulus), part_error(sine_, result[1], modulus));
  }

 private:
  // In ulps of the exact part, but no finer than those of 2^-kFarBelow of the modulus.
  static constexpr long kFarBelow = 40;

  double part_error(mpfr_srcptr factor, double part, long modulus) {
    mpfr_mul(exact_, exponential_, factor, MPFR_RNDN);
    const long exponent = mpfr_zero_p(exact_) ? LONG_MIN : mpfr_get_exp(exact_);
    const long ulp = std::max({exponent, modulus - kFarBelow, -1021L}) - 53;
    mpfr_sub_d(exact_, exact_, part, MPFR_RNDN);
    mpfr_mul_2si(exact_, exact_, -ulp, MPFR_RNDN);
    return std::abs(mpfr_get_d(exact_, MPFR_RNDN));
  }

  mpfr_t exponential_, sine_, cosine_, exact_;
};

struct WorstPart {
  double error = 0, x = 0, y = 0;
};

WorstPart worst_part(const Numbers& arguments, const Numbers& results) {
  PartErrors errors;
  WorstPart worst;
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const double error = errors.of(arguments[i], arguments[i + 1], &results[i]);
    if (error > worst.error) worst = {error, arguments[i], arguments[i + 1]};
  }
  return worst;
}

Numbers aimed_arguments() {
  Random random;
  const Range any = linear(-kLimit, kLimit);
  Numbers arguments = {2, 1e-10, 0, -5e-324, 1, -1e-300};
  for (const Numbers& more :
       {beside_multiples(std::numbers::pi_v<long double> / 64, kLimit, 1, any, random),
        beside_multiples(std::numbers::ln2_v<long double> / 128, 40, 0, linear(-4, 4), random),
        tiny_imaginary_parts(random)}) {
    arguments.insert(arguments.end(), more.begin(), more.end());
  }
  return arguments;
}

TEST(Exp, HighAccuracyKeepsItsRowsUnderTheCallersDirectedRounding) {
  const Numbers arguments = aimed_arguments();
  const Function exp = VM(zExp);
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  const WorstPart nearest = worst_part(arguments, evaluate(exp, arguments));
  for (const Rounding rounding : kDirectedRoundings) {
    const auto rounded = [&](Form form) {
      const SseGuard caller({kRoundingField, rounding.bits});
      return evaluate(exp, arguments, form);
    };
    const Numbers unit = rounded({ARQ_SLOT_HA});
    EXPECT_EQ(rounded({ARQ_SLOT_HA, true, 1, 1}), unit) << rounding.name;
    for (const Form form : {Form{ARQ_SLOT_HA}, Form{ARQ_SLOT_HA, true}}) {
      const WorstPart worst = worst_part(arguments, form.strided ? rounded(form) : unit);
      EXPECT_LE(worst.error, nearest.error + kDirectedRoundingCost)
          << "rounding " << rounding.name << form.text() << " at (" << worst.x << ", " << worst.y
          << ")";
    }
  }
}

// Results under each directed rounding of the caller's, and to nearest.
std::vector<Numbers> under_each_rounding(const Function& f, const Numbers& arguments) {
  std::vector<Numbers> results = {evaluate(f, arguments)};
  for (const Rounding rounding : kDirectedRoundings) {
    const SseGuard caller({kRoundingField, rounding.bits});
    results.push_back(evaluate(f, arguments));
  }
  return results;
}

// With an exponent whose product with ln a is exact, the 80-bit logarithm and exponential leave
// nothing to the caller's rounding; with another exponent the product's rounding shows.
TEST(Pow, DoubleResultsFollowTheCallersRoundingInTheProductAlone) {
  Random random;
  const Range part = either_sign(linear(0.1, 10));
  const auto with_exponent = [&](double re, double im) {
    Numbers arguments;
    for (int i = 0; i < 200; ++i)
      arguments.insert(arguments.end(), {part(random), part(random), re, im});
    return arguments;
  };
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  for (const Function& f : {VM(zPow), double_powx()}) {
    for (const auto& [re, im] : {std::pair{2.0, 0.0}, {0.0, 1.0}}) {
      const std::vector<Numbers> results = under_each_rounding(f, with_exponent(re, im));
      for (size_t r = 1; r < results.size(); ++r) {
        EXPECT_TRUE(std::ranges::equal(results[r], results[0], same_number))
            << f.name << " with b = " << re << " + " << im << " i, rounding "
            << kDirectedRoundings[r - 1].name;
      }
    }
    const std::vector<Numbers> results = under_each_rounding(f, with_exponent(1.0 / 3, 0.7));
    for (size_t r = 1; r < results.size(); ++r) {
      EXPECT_FALSE(std::ranges::equal(results[r], results[0], same_number))
          << f.name << " rounding " << kDirectedRoundings[r - 1].name;
    }
  }
}

// Beyond the parts at which Tanh takes its real part to be 1 or -1 less a tiny number, rounding
// down takes that part, and so the imaginary part of Tan, just outside [-1, 1], as vm.h says; to
// nearest it is 1 or -1.
TEST(Tanh, RoundingDownTakesAPartBesideOneOutsideIt) {
  constexpr double x = -0x1.26c1ea39b1945p+400, y = 0x1.203c77f065f20p-2;
  constexpr double outside = -0x1.0000000000001p+0;
  EXPECT_NE(header_comments("vm.h").find(
                "Tanh(-0x1.26c1ea39b1945p+400 + 0x1.203c77f065f20p-2 i) has the real part "
                "-0x1.0000000000001p+0; the real part of float Tanh may so be -1 - 2^-23."),
            std::string::npos);
  const SseGuard down({kRoundingField, 0x2000});
  EXPECT_EQ(evaluate(VM(zTanh), {x, y}), (Numbers{outside, 0}));
  EXPECT_EQ(evaluate(VM(zTan), {y, -x}), (Numbers{0, -outside}));
  EXPECT_EQ(evaluate(VM(cTanh), {-1000, 0.25}), (Numbers{-1 - 0x1p-23, 0}));
  EXPECT_EQ(evaluate(VM(zTanh), {-x, y}), (Numbers{1 - 0x1p-53, 0}));
  const SseGuard nearest({kRoundingField, 0});
  EXPECT_EQ(evaluate(VM(zTanh), {x, y}), (Numbers{-1, 0}));
  EXPECT_EQ(evaluate(VM(zTan), {y, -x}), (Numbers{0, 1}));
}
}  // namespace
}  // namespace zeb::test
