// What the tests of the error functions and of the normal distribution share: the inverses, which
// MPFR lacks, and ranges that visit every row of a table.
#pragma once

#include <cmath>

#include "simd/environment.h"
#include "support/vm_accuracy.h"

namespace zeb::test {

inline const double kDefaultNan = double_from_bits(0xFFF8000000000000);
inline constexpr Scope kFlushing{.mode = ARQ_FLUSH_ON};

// An MPFR number with room for intermediate results.
struct Big : NonCopyable {
  Big() { mpfr_init2(value, 112); }
  ~Big() { mpfr_clear(value); }
  operator mpfr_ptr() { return value; }

  mpfr_t value;
};

// The z >= 0 with f(z) = target, where f is erfc or erf: Newton's method in long double, on the
// logarithm in the case of erfc, and one more step in MPFR.
inline void solve_error_function(mpfr_ptr z, mpfr_srcptr target, bool complement) {
  const long double goal = mpfr_get_ld(target, MPFR_RNDN);
  const auto slope = [](long double x) { return 1.128379167095512573896L * std::exp(-x * x); };
  long double x = complement ? std::sqrt(-std::log(goal)) : goal;
  for (int i = 0; i < 8; ++i) {
    const long double value = complement ? std::erfc(x) : std::erf(x);
    x += (complement ? value * std::log(value / goal) : goal - value) / slope(x);
  }

  Big start, step;
  mpfr_set_ld(start, x, MPFR_RNDN);
  (complement ? mpfr_erfc : mpfr_erf)(step, start, MPFR_RNDN);
  mpfr_sub(step, step, target, MPFR_RNDN);
  mpfr_set_ld(step, mpfr_get_ld(step, MPFR_RNDN) / slope(x), MPFR_RNDN);
  (complement ? mpfr_add : mpfr_sub)(z, start, step, MPFR_RNDN);
}

inline void exact_erf_inv(mpfr_ptr z, mpfr_srcptr x, mpfr_rnd_t rounding) {
  Big target;
  mpfr_abs(target, x, rounding);
  const bool complement = mpfr_cmp_d(target, 0.5) > 0;
  if (complement) mpfr_ui_sub(target, 1, target, rounding);
  solve_error_function(z, target, complement);
  mpfr_copysign(z, z, x, rounding);
}

inline void exact_erfc_inv(mpfr_ptr z, mpfr_srcptr y, mpfr_rnd_t rounding) {
  if (mpfr_cmp_d(y, 0.5) < 0) return solve_error_function(z, y, true);
  Big x;
  mpfr_ui_sub(x, 1, y, rounding);
  exact_erf_inv(z, x, rounding);
}

// Draws from each range in turn.
inline Range in_turn(std::vector<Range> ranges) {
  return [=, next = size_t{0}](Random& random) mutable {
    return ranges[next++ % ranges.size()](random);
  };
}

inline Range mapped(Range range, double (*f)(double)) {
  return [=](Random& random) { return f(range(random)); };
}

// Each sixteenth of each of so many binades below 1.
inline Range every_piece(int binades) {
  std::vector<Range> pieces;
  for (int e = 1; e <= binades; ++e) {
    for (int k = 16; k < 32; ++k) {
      pieces.push_back(linear(std::ldexp(k, -4 - e), std::ldexp(k + 1, -4 - e)));
    }
  }
  return in_turn(pieces);
}

// Arguments from y = low to high, even in 1 / √(-ln y) as the rows of the tail tables are.
inline Range far_tail(double low, double high) {
  return mapped(linear(1 / std::sqrt(-std::log(low)), 1 / std::sqrt(-std::log(high))),
                [](double t) { return std::exp(-1 / (t * t)); });
}

// The most units in the last place that a relative error can come to.
constexpr double float_ulps(double relative) { return relative * 0x1p24; }
constexpr double double_ulps(double relative) { return relative * 0x1p53; }

// Only unit increments keep the caller's rounding. `x` is a float with an inexact result.
inline void expect_callers_rounding_in_unit_form(const Function& function, double x) {
  const auto rounded = [&](u32 direction, bool strided) {
    const SseGuard guard({_MM_ROUND_MASK, direction});
    return evaluate(function, {x}, {ARQ_SLOT_HA, strided})[0];
  };
  EXPECT_GT(rounded(_MM_ROUND_UP, false), rounded(_MM_ROUND_DOWN, false));
  EXPECT_EQ(rounded(_MM_ROUND_UP, true), rounded(_MM_ROUND_DOWN, true));
}

}  // namespace zeb::test
