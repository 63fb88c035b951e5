// LGamma and TGamma.
#include "vm/tables/gamma.h"

#include <cfloat>

#include "vm/erf/references.h"

namespace zeb::test {
namespace {

// The argument is the float's bit pattern, so f(1) is the smallest subnormal, 2^-149, and
// f(0xFF800123) is a signaling NaN, which the cases below expect back quieted, with its sign and
// payload kept.
const auto f = float_from_bits;

void exact_log_gamma(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  // MPFR returns ln |Γ| and hands over the sign of Γ separately; dropping it gives a real
  // reference where Γ is negative too: Γ(-0.5) = -3.5449 gives 1.2655.
  int sign;
  mpfr_lgamma(r, &sign, x, rounding);
}

// Around the zeros of ln |Γ| in the first `intervals` below -2, in widths of their windows.
Range around_zeros(int intervals, double widths) {
  // `intervals` indexes the table unchecked, so it must not exceed the table's rows.
  std::vector<Range> ranges;
  for (int k = 0; k < intervals; ++k) {
    for (const vm::LogGammaWindow& window : vm::kLogGammaWindows[k]) {
      // The reach is measured on the high side and used on both, so 1.5 widths passes the window's
      // high end while 1e-6 stays close to the zero.
      const double reach = widths * (window.high - window.zero);
      ranges.push_back(linear(window.zero - reach, window.zero + reach));
    }
  }
  return in_turn(ranges);
}

// Initialising this constant does the registering. LGamma has rows of its own near its zeros,
// where the result is tiny and wide regions seldom draw; TGamma's linear regions run past both
// overflow and underflow.
const bool registered = register_accuracy({
    {VM(sLGamma),
     exact_log_gamma,
     {linear(-10, 5), either_sign(logarithmic(4, 20000)), any_finite_float()},
     all_slots(0.51)},
    {VM(sLGamma),
     exact_log_gamma,
     {around_zeros(2, 0.005), linear(1 - 1e-5, 1 + 1e-5), linear(2 - 1e-5, 2 + 1e-5)},
     all_slots(0.51)},
    {VM(dLGamma),
     exact_log_gamma,
     {linear(-18, 5), either_sign(logarithmic(4, 2000)), any_finite_double()},
     all_slots(0.55)},
    {VM(dLGamma),
     exact_log_gamma,
     {around_zeros(13, 1.5), around_zeros(13, 1e-6)},
     all_slots(0.55)},
    {VM(sTGamma),
     mpfr_gamma,
     {linear(-44, 36), linear(-3, 3), either_sign(logarithmic(FLT_TRUE_MIN, 1))},
     all_slots(0.51)},
    {VM(dTGamma),
     mpfr_gamma,
     {linear(-186, 172), linear(-3, 3), either_sign(logarithmic(DBL_TRUE_MIN, 1))},
     all_slots(0.55)},
});

TEST(LGamma, PolesAndZeros) {
  for (const Function& log_gamma : {VM(sLGamma), VM(dLGamma)}) {
    // The result is ln |Γ|, so either zero and the negative integers all give +inf.
    expect_cases(log_gamma, {{1, 0.0},
                             {2, 0.0},
                             {0.5, 0.5723649429247001},
                             {-0.5, 1.2655121234846454},
                             {0.0, kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                             {-0.0, kInf, ARQ_SINGULARITY},
                             {-1, kInf, ARQ_SINGULARITY},
                             {-0x1p52, kInf, ARQ_SINGULARITY},
                             {kInf, kInf},
                             {-kInf, kInf},
                             {f(0xFF800123), f(0xFFC00123)}});
  }
}

TEST(LGamma, EndsOfTheRange) {
  // Near zero |Γ(x)| is about 1 / |x|, so 2^-149 gives 149 ln 2 = 103.27893. The last two
  // arguments are adjacent floats, on either side of overflow.
  expect_cases(VM(sLGamma), {{f(1), 103.27893},
                             {-f(1), 103.27893},
                             {f(0x7C44AF8D), f(0x7F7FFFFE)},
                             {f(0x7C44AF8E), kInf, ARQ_OVERFLOW, kOverflowFlag}});
  expect_cases(VM(sLGamma), {{f(1), kInf, ARQ_SINGULARITY}, {-f(1), kInf, ARQ_SINGULARITY}},
               kFlushing);
  expect_cases(VM(dLGamma),
               {{2.5599833278516383e305, DBL_MAX}, {2.5599833278516387e305, kInf, ARQ_OVERFLOW}});
  // Flushing leaves double subnormals alone here: 1074 ln 2 = 744.44, not a pole.
  expect_cases(VM(dLGamma), {{5e-324, 744.4400719213812}, {-5e-324, 744.4400719213812}}, kFlushing);
}

TEST(TGamma, PolesAndExactValues) {
  for (const Function& gamma : {VM(sTGamma), VM(dTGamma)}) {
    // Unlike LGamma, the sign of zero counts, and a negative integer is a domain error because Γ
    // has opposite signs on its two sides.
    expect_cases(gamma, {{1, 1},
                         {2, 1},
                         {3, 2},
                         {11, 3628800},
                         {0.5, 1.7724538509055161},
                         {-0.5, -3.5449077018110322},
                         {0.0, kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                         {-0.0, -kInf, ARQ_SINGULARITY},
                         {-1, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                         {-0x1p52, kDefaultNan, ARQ_DOMAIN_ERROR},
                         {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR},
                         {kInf, kInf},
                         {f(0xFF800123), f(0xFFC00123)}});
  }
}

TEST(TGamma, EndsOfTheRange) {
  // 1 / 2^-128 just exceeds the largest float, and the next argument up just fits. The sign of Γ
  // alternates between negative integers, and a result that vanishes keeps it.
  expect_cases(VM(sTGamma), {{-0x1p-128, -kInf, ARQ_OVERFLOW, kOverflowFlag},
                             {f(0x00200001), 3.4028220e38},
                             {f(0x420C290F), 3.4027979e38},
                             {f(0x420C2910), kInf, ARQ_OVERFLOW},
                             {-38.5, -f(1)},
                             {-39.5, 0.0},
                             {-43.000004, 0.0, ARQ_UNDERFLOW, kUnderflowFlag},
                             {-44.5, -0.0, ARQ_UNDERFLOW}});
  // -2^-127 has a finite reciprocal, so its infinity shows that the argument was flushed to -0.
  expect_cases(VM(sTGamma), {{-38.5, -0.0}, {-f(0x00400000), -kInf, ARQ_SINGULARITY}}, kFlushing);

  expect_cases(VM(dTGamma), {{0x1p-1024, kInf, ARQ_OVERFLOW},
                             {0x1p-1024 + 5e-324, 1.7976931348623143e308},
                             {171.6243769563027, 1.7976931348622299e308},
                             {171.62437695630274, kInf, ARQ_OVERFLOW},
                             {-178.5, -0.0},
                             {-185.00000000000003, 0.0, ARQ_UNDERFLOW},
                             {-0x1p51 - 0.5, -0.0, ARQ_UNDERFLOW}});
  // Here a double subnormal is flushed, unlike in LGamma: 1 / 2^-1023 would be finite.
  expect_cases(VM(dTGamma), {{0x1p-1023, kInf, ARQ_SINGULARITY}}, kFlushing);
}

}  // namespace
}  // namespace zeb::test
