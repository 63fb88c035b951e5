// What the tests of the error functions and of the normal distribution share: the inverses, which
// MPFR lacks, and ranges that visit every row of a table.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "simd/environment.h"
#include "support/vm_errors.h"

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

// From here on the asymptotic series of erfc is nearer than 2^-116 at its smallest term, where
// MPFR's erfc takes a tenth of a millisecond and more.
inline constexpr double kAsymptoticErfc = 9;

// r = factor · e^(-z²) / (√π · divisor), for erfc of z from its series or its continued fraction.
inline void times_gaussian_over(mpfr_ptr r, mpfr_ptr factor, mpfr_srcptr z, mpfr_srcptr divisor) {
  Big scale;
  mpfr_sqr(scale, z, MPFR_RNDN);
  mpfr_neg(scale, scale, MPFR_RNDN);
  mpfr_exp(scale, scale, MPFR_RNDN);
  mpfr_mul(factor, factor, scale, MPFR_RNDN);
  mpfr_const_pi(scale, MPFR_RNDN);
  mpfr_sqrt(scale, scale, MPFR_RNDN);
  mpfr_mul(scale, scale, divisor, MPFR_RNDN);
  mpfr_div(r, factor, scale, MPFR_RNDN);
}

// erfc z = e^(-z²) / (z √π) · Σ (-1)^n (2n - 1)!! / (2z²)^n for z >= kAsymptoticErfc, summed
// until a term falls below 2^-120 of the sum or the terms stop falling; the series alternates,
// and what is left is below the first term left out.
inline void asymptotic_erfc(mpfr_ptr r, mpfr_srcptr z) {
  Big twice_square, term, sum;
  mpfr_sqr(twice_square, z, MPFR_RNDN);
  mpfr_mul_2ui(twice_square, twice_square, 1, MPFR_RNDN);
  mpfr_set_ui(term, 1, MPFR_RNDN);
  mpfr_set_ui(sum, 1, MPFR_RNDN);
  for (unsigned n = 1; mpfr_cmp_d(term, 0x1p-120) > 0 && mpfr_cmp_ui(twice_square, 2 * n - 1) > 0;
       ++n) {
    mpfr_mul_ui(term, term, 2 * n - 1, MPFR_RNDN);
    mpfr_div(term, term, twice_square, MPFR_RNDN);
    (n % 2 ? mpfr_sub : mpfr_add)(sum, sum, term, MPFR_RNDN);
  }
  times_gaussian_over(r, sum, z, z);
}

// The derivative of erf, 2/√π · e^(-x²).
inline long double error_function_slope(long double x) {
  return 1.128379167095512573896L * std::exp(-x * x);
}

// From here to kAsymptoticErfc the continued fraction of erfc is quicker than MPFR's erfc, which
// takes 35 µs at 2.5 and 340 µs at 9 (at 112 bits); the fraction takes 19 and 5.
inline constexpr double kContinuedErfc = 2.5;

// erfc z = e^(-z²) / √π · 1 / (z + (1/2) / (z + (2/2) / (z + (3/2) / (z + ...)))) for z > 0,
// evaluated from its last term back, which is stable. 1200 / z² + 20 terms leave it nearer than
// 2^-118 from 2 to 9 (at 128 bits, 1100 / z² + 16 were found to suffice), so that the roundings
// at 112 bits decide how near it comes.
inline void continued_erfc(mpfr_ptr r, mpfr_srcptr z) {
  Big tail, one;
  const double magnitude = mpfr_get_d(z, MPFR_RNDN);
  mpfr_set(tail, z, MPFR_RNDN);
  for (int n = static_cast<int>(1200 / (magnitude * magnitude)) + 20; n >= 1; --n) {
    mpfr_ui_div(tail, n, tail, MPFR_RNDN);
    mpfr_div_2ui(tail, tail, 1, MPFR_RNDN);
    mpfr_add(tail, tail, z, MPFR_RNDN);
  }
  mpfr_set_ui(one, 1, MPFR_RNDN);
  times_gaussian_over(r, one, z, tail);
}

inline int erfc_of(mpfr_ptr r, mpfr_srcptr z, mpfr_rnd_t rounding) {
  if (mpfr_cmp_d(z, kContinuedErfc) < 0) return mpfr_erfc(r, z, rounding);
  (mpfr_cmp_d(z, kAsymptoticErfc) < 0 ? continued_erfc : asymptotic_erfc)(r, z);
  return 0;
}

inline void exact_erfc(mpfr_ptr r, mpfr_srcptr z, mpfr_rnd_t rounding) {
  mpfr_erfc(r, z, rounding);
}

// erfc of a double in long double, for a first look at an element: MPFR's erfc takes 10 to 40 µs
// from -2 to -6 and 10 to 570 µs from 2 to 16, where it cancels 1 - erf at a high precision, and
// erfcl a tenth of a microsecond.
inline void rough_erfc(mpfr_ptr r, mpfr_srcptr z, mpfr_rnd_t) {
  mpfr_set_ld(r, std::erfc(static_cast<long double>(mpfr_get_d(z, MPFR_RNDN))), MPFR_RNDN);
}

// How far rough_erfc, and the normal distribution built on it, may lie from the exact results, in
// ulps of a double: 2^-6. Over 2·10^5 arguments in each region that the rows draw from (results
// near 2, the tail down to the subnormals and beyond, the normal distribution's whole range),
// erfcl comes to 1.5e-3 ulp and the normal distribution to 2.0e-3, two to four units of long
// double: erfcl's own error, and for the normal distribution the rounding of z and the factor
// that puts it back.
inline constexpr double kRoughErfcMargin = 0x1p-6;

inline const Reference kErfcReference{exact_erfc, rough_erfc, kRoughErfcMargin};

// The z >= 0 with f(z) = target, where f is erfc or erf, by Newton's method in long double, on the
// logarithm in the case of erfc.
inline long double newton_error_function(long double goal, bool complement) {
  long double x = complement ? std::sqrt(-std::log(goal)) : goal;
  for (int i = 0; i < 8; ++i) {
    const long double value = complement ? std::erfc(x) : std::erf(x);
    x += (complement ? value * std::log(value / goal) : goal - value) / error_function_slope(x);
  }
  return x;
}

// The same z, with one more Newton step in MPFR.
inline void solve_error_function(mpfr_ptr z, mpfr_srcptr target, bool complement) {
  const long double x = newton_error_function(mpfr_get_ld(target, MPFR_RNDN), complement);
  Big start, step;
  mpfr_set_ld(start, x, MPFR_RNDN);
  (complement ? erfc_of : mpfr_erf)(step, start, MPFR_RNDN);
  mpfr_sub(step, step, target, MPFR_RNDN);
  mpfr_set_ld(step, mpfr_get_ld(step, MPFR_RNDN) / error_function_slope(x), MPFR_RNDN);
  (complement ? mpfr_add : mpfr_sub)(z, start, step, MPFR_RNDN);
}

// The long double result alone, without the step in MPFR that costs nearly all the time. Targets
// reach the inverses only after rounding to 64 bits, which the inverses keep to within a few
// units of long double: erf⁻¹ near zero and erfc⁻¹ have a condition of at most about 1.2, and
// erf⁻¹ above 0.5 is solved on the complement, which is exact.
inline void estimate_error_function(mpfr_ptr z, mpfr_srcptr target, bool complement) {
  mpfr_set_ld(z, newton_error_function(mpfr_get_ld(target, MPFR_RNDN), complement), MPFR_RNDN);
}

using ErrorFunctionSolver = void (*)(mpfr_ptr, mpfr_srcptr, bool);

// Poles at the ends of the domain, as MPFR gives them: an infinity and a division by zero.
inline void set_pole(mpfr_ptr z, int sign) {
  mpfr_set_inf(z, sign);
  mpfr_set_divby0();
}

inline void erf_inv_by(ErrorFunctionSolver solve, mpfr_ptr z, mpfr_srcptr x) {
  if (mpfr_nan_p(x) || mpfr_cmpabs_ui(x, 1) > 0) return mpfr_set_nan(z);
  if (mpfr_cmpabs_ui(x, 1) == 0) return set_pole(z, mpfr_sgn(x));
  Big target;
  mpfr_abs(target, x, MPFR_RNDN);
  const bool complement = mpfr_cmp_d(target, 0.5) > 0;
  if (complement) mpfr_ui_sub(target, 1, target, MPFR_RNDN);
  solve(z, target, complement);
  mpfr_copysign(z, z, x, MPFR_RNDN);
}

inline void erfc_inv_by(ErrorFunctionSolver solve, mpfr_ptr z, mpfr_srcptr y) {
  if (mpfr_zero_p(y)) return set_pole(z, 1);
  if (mpfr_nan_p(y) || mpfr_sgn(y) < 0) return mpfr_set_nan(z);
  if (mpfr_cmp_d(y, 0.5) < 0) return solve(z, y, true);
  Big x;
  mpfr_ui_sub(x, 1, y, MPFR_RNDN);
  erf_inv_by(solve, z, x);
}

inline void exact_erf_inv(mpfr_ptr z, mpfr_srcptr x, mpfr_rnd_t) {
  erf_inv_by(solve_error_function, z, x);
}
inline void exact_erfc_inv(mpfr_ptr z, mpfr_srcptr y, mpfr_rnd_t) {
  erfc_inv_by(solve_error_function, z, y);
}
inline void rough_erf_inv(mpfr_ptr z, mpfr_srcptr x, mpfr_rnd_t) {
  erf_inv_by(estimate_error_function, z, x);
}
inline void rough_erfc_inv(mpfr_ptr z, mpfr_srcptr y, mpfr_rnd_t) {
  erfc_inv_by(estimate_error_function, z, y);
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
// The map rises with t, at each rounding too, and so takes the ends of t to the ends of y.
inline Range far_tail(double low, double high) {
  const auto y = [](double t) { return std::exp(-1 / (t * t)); };
  const Range t = linear(1 / std::sqrt(-std::log(low)), 1 / std::sqrt(-std::log(high)));
  const Interval ends = t.within()->front();
  return {mapped(t, y), {Interval{y(ends.low), y(ends.high)}}};
}

// The double-double routines of the strided inverses take w = -ln(scale · x) for a tiny x (scale 2
// in the quantile), between about 36 and 745, and read one of the 512 rows of their square-root
// table by the parity of w's exponent and the leading eight bits of its fraction: the first 256
// rows by w' = w / 4^h in [1, 2), h = ⌊log4 w⌋, the last 256 by w' in [2, 4). The sweep cuts w' at
// every row, over the arguments from `least` to `most` that reach those routines. An argument
// given a place keeps its h where w stays within theirs, else takes the next, and becomes
// e^-w / scale.
inline SweepCut square_root_rows(double scale, double least, double most) {
  const double lowest = -std::log(scale * most), highest = -std::log(scale * least);
  const auto w = [=](const Numbers& e) { return -std::log(scale * e[0]); };
  const auto pair_of_binades = [](double w) { return std::ldexp(1.0, std::ilogb(w) & ~1); };
  return {.of = [=](const Numbers& e) { return w(e) / pair_of_binades(w(e)); },
          .give =
              [=](Numbers& e, double place) {
                double given = place * pair_of_binades(w(e));
                if (given < lowest) given *= 4;
                if (given > highest) given /= 4;
                e[0] = std::exp(-given) / scale;
              },
          .edges =
              [] {
                std::vector<double> edges;
                for (int i = 0; i < 256; ++i) edges.push_back(1 + i / 256.0);
                for (int i = 0; i <= 256; ++i) edges.push_back(2 + i / 128.0);
                return edges;
              }};
}

// The most units in the last place that a relative error can come to.
constexpr double float_ulps(double relative) { return relative * 0x1p24; }
constexpr double double_ulps(double relative) { return relative * 0x1p53; }

// How far rough_erf_inv and rough_erfc_inv, and the normal quantile built on them, may lie from the
// exact results, in ulps of a double: 2^-7, sixteen units of long double. Over 2·10^5 arguments in
// each region that the tests and the sweep draw from, tails and subnormals among them, the inverses
// come to 7.3e-4 ulp and the quantile to 8.8e-4, one or two units of long double: a target rounded
// to 64 bits, erfl or erfcl within a unit or two at a condition of at most about 1.2, and the
// result's rounding (and the quantile's product).
inline constexpr double kRoughErfInvMargin = 0x1p-7;

inline const Reference kErfInvReference{exact_erf_inv, rough_erf_inv, kRoughErfInvMargin};
inline const Reference kErfcInvReference{exact_erfc_inv, rough_erfc_inv, kRoughErfInvMargin};

// The normal distribution's Φ(x) = erfc(-x / √2) / 2.
inline void exact_cdf(mpfr_ptr p, mpfr_srcptr x, mpfr_rnd_t rounding) {
  Big z;
  mpfr_sqrt_ui(z, 2, rounding);
  mpfr_div(z, x, z, rounding);
  mpfr_neg(z, z, rounding);
  mpfr_erfc(p, z, rounding);
  mpfr_div_ui(p, p, 2, rounding);
}

// Its inverse -√2 erfc⁻¹(2p), by either form of the inverse.
template <void (*erfc_inv)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
void quantile(mpfr_ptr x, mpfr_srcptr p, mpfr_rnd_t rounding) {
  Big scratch;
  mpfr_mul_ui(scratch, p, 2, rounding);
  erfc_inv(x, scratch, rounding);
  mpfr_sqrt_ui(scratch, 2, rounding);
  mpfr_mul(x, x, scratch, rounding);
  mpfr_neg(x, x, rounding);
}

// The float nearest to what `reference` gives at x.
inline double rounded_float(void (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
  Big argument, result;
  mpfr_set_d(argument, x, MPFR_RNDN);
  reference(result, argument, MPFR_RNDN);
  return static_cast<float>(mpfr_get_d(result, MPFR_RNDN));
}

// The first and the last of the floats from `from` up to `to` to which a form gives +0, or none
// where it gives +0 to none. They must be a single run, and none of the floats may be reported.
inline Numbers quiet_zeros(const Function& function, Form form, float from, float to) {
  Numbers arguments;
  for (float x = from; x <= to; x = std::nextafter(x, INFINITY)) arguments.push_back(x);
  const Outcome outcome = observe(function, arguments, form);
  EXPECT_TRUE(outcome.reports.empty()) << function.name << " " << form.text();
  std::vector<size_t> zeros;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (same_number(outcome.results[i], 0.0)) zeros.push_back(i);
  }
  if (zeros.empty()) return {};
  EXPECT_EQ(zeros.back() - zeros.front() + 1, zeros.size())
      << function.name << " " << form.text() << " gives +0 to floats apart";
  return {arguments[zeros.front()], arguments[zeros.back()]};
}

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
