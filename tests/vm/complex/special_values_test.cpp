// Zeros, infinities, NaNs and branch cuts of the complex elementary functions, one table each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "simd/environment.h"
#include "support/stated_figures.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

using Cases = std::vector<Case>;

constexpr double kPi = std::numbers::pi, kLn2 = std::numbers::ln2;
// acosh 2 = ln(2 + sqrt 3) and asinh 2 = ln(2 + sqrt 5). Half of ln 3 is atanh(0.5), since (1 +
// 0.5) / (1 - 0.5) = 3, and it is also the real part of atanh 2, where the quotient is -3.
constexpr double kAcosh2 = 1.3169578969248168, kAsinh2 = 1.4436354751788103,
                 kHalfLn3 = 0.5493061443340549;

// Two NaNs that can be told apart, also as floats, and the processor's own.
const double kA = double_from_bits(0x7FF8A00000000000), kB = double_from_bits(0x7FF8B00000000000);
// Sign bit set and no payload: what x86 returns for an invalid operation without a NaN operand. A
// row expecting it says that the NaN was made on the way, one expecting kA or kB that an
// argument's NaN came through.
const double kDefaultNan = double_from_bits(0xFFF8000000000000);

// The table, and the mirror image of each row without a NaN, since f(conj z) = conj f(z).
Cases with_conjugates(const Cases& cases) {
  Cases all = cases;
  for (Case c : cases) {
    // Only the imaginary parts matter here, as only they are negated. A row whose NaN is in a real
    // part, such as cosh(0 + i Inf), still gets its mirror image.
    if (std::isnan(c.arguments[1]) || std::isnan(c.results[1])) continue;
    // A zero changes sign too, which tests the other side of a cut on the real axis: Ln's row -1 +
    // 0i giving i pi also becomes -1 - 0i giving -i pi. The copied row keeps its expected status
    // and flags.
    c.arguments[1] = -c.arguments[1];
    c.results[1] = -c.results[1];
    all.push_back(c);
  }
  return all;
}

// Runs one table through the single and the double function, so a row fits here only if its
// results, status and flags hold in both precisions. Rows that depend on the range of one format
// go to expect_cases directly, and are then not mirrored.
void expect_table(const Function& c, const Function& z, const Cases& cases, Scope scope = {}) {
  expect_cases(c, with_conjugates(cases), scope);
  expect_cases(z, with_conjugates(cases), scope);
}

// The signalling NaN has its quiet bit clear, and arithmetic on it would return it quiet and raise
// the invalid flag. Likewise 0 - 0 would be +0 where the second row wants -0.0.
TEST(Conj, OnlyFlipsASignBit) {
  const double signalling = double_from_bits(0x7FF4000000000000);
  expect_table(VM(cConj), VM(zConj),
               {{{1, 2}, {1, -2}},
                {{-0.0, 0}, {-0.0, -0.0}},
                {{signalling, signalling}, {signalling, -signalling}}});
}

// The signs follow from cosh x cos y + i sinh x sin y, even for zeros and infinities: at 0 + 4i
// the imaginary part is 0 times the negative sin 4, so -0.0, and at 800 + 2i the negative cos 2
// gives -Inf. An infinite result of a finite argument on the real axis is not reported as
// ARQ_OVERFLOW.
TEST(Cosh, SpecialValues) {
  expect_table(VM(cCosh), VM(zCosh),
               {
                   {{0, 0}, {1, 0}},
                   {{-0.0, 0}, {1, -0.0}},
                   {{0, 4}, {-0.6536436208636119, -0.0}},
                   {{0, kInf}, {kDefaultNan, 0}, ARQ_OK, kInvalidFlag},
                   {{0, kB}, {kB, -0.0}},
                   {{-0.0, kB}, {kB, 0}},
                   {{-2.5, 0}, {6.132289479663686, -0.0}},
                   {{1, 1}, {0.833730025131149, 0.9888977057628651}},
                   {{1, kInf}, {kDefaultNan, kDefaultNan}},
                   {{1, kB}, {kB, kB}},
                   {{800, 0}, {kInf, 0}},
                   {{800, 2}, {-kInf, kInf}, ARQ_OVERFLOW},
                   {{-3000, 1}, {kInf, -kInf}, ARQ_OVERFLOW, kOverflowFlag},
                   {{-kInf, 0}, {kInf, -0.0}},
                   {{-kInf, 0.5}, {kInf, -kInf}},
                   {{kInf, 4}, {-kInf, -kInf}},
                   {{-kInf, kInf}, {kInf, kDefaultNan}},
                   {{kInf, kB}, {kInf, kB}},
                   {{kA, 0}, {kA, 0}},
                   {{kA, 1}, {kA, kA}},
                   {{kA, kInf}, {kA, kDefaultNan}},
                   {{kA, kB}, {kA, kB}},
               });
  // cosh 800 and sinh 800 are both beyond double, yet the imaginary part, about 1.36e347 times
  // 1.48e-323, is finite. The status is still ARQ_OVERFLOW, for the real part alone.
  expect_cases(VM(zCosh), {{{800, 1.5e-323}, {kInf, 2.0205120206639212e24}, ARQ_OVERFLOW}});
  // cosh 100 is about 1.3e43, beyond float but well within double, so the row holds for the single
  // function only.
  expect_cases(VM(cCosh), {{{100, 1}, {kInf, kInf}, ARQ_OVERFLOW}});
}

// Here the parts are sinh x cos y and cosh x sin y. At 0 + 2.5i the negative cos 2.5 turns the
// zero real part into -0.0, and the sign of a zero x survives even beside an infinite y.
TEST(Sinh, SpecialValues) {
  expect_table(VM(cSinh), VM(zSinh),
               {
                   {{-0.0, 0}, {-0.0, 0}},
                   {{0, 2.5}, {-0.0, 0.5984721441039565}},
                   {{-0.0, kInf}, {-0.0, kDefaultNan}},
                   {{0, kB}, {0, kB}},
                   {{1, 1}, {0.6349639147847361, 1.2984575814159773}},
                   {{1, kInf}, {kDefaultNan, kDefaultNan}},
                   {{1, kB}, {kB, kB}},
                   {{-800, 0}, {-kInf, 0}},
                   {{-3000, 1}, {-kInf, kInf}, ARQ_OVERFLOW},
                   {{-kInf, 0}, {-kInf, 0}},
                   {{-kInf, 2}, {kInf, kInf}},
                   {{-kInf, kInf}, {-kInf, kDefaultNan}},
                   {{kA, 0}, {kA, 0}},
                   {{kA, 1}, {kA, kA}},
                   {{kA, kB}, {kA, kB}},
               });
  // A subnormal argument comes back unchanged but still raises the underflow flag. Each precision
  // needs its own row: 1.5e-323 is subnormal only in double, and 2^-140 only in float.
  expect_cases(VM(zSinh), {{{1.5e-323, 0}, {1.5e-323, 0}, ARQ_OK, kUnderflowFlag}});
  expect_cases(VM(cSinh), {{{0, 0x1p-140}, {0, 0x1p-140}, ARQ_OK, kUnderflowFlag}});
}

// For large x the imaginary part is about 4 sin y cos y e^(-2x). At 800 + 2.5i it underflows to a
// zero with the sign of sin 5, hence -0.0, and the infinite x keeps that sign without raising
// flags.
TEST(Tanh, SpecialValues) {
  expect_table(VM(cTanh), VM(zTanh),
               {
                   {{-0.0, 0}, {-0.0, 0}},
                   {{0, 1}, {0, 1.5574077246549023}},
                   {{0, kInf}, {kDefaultNan, kDefaultNan}},
                   {{1, 1}, {1.0839233273386946, 0.27175258531951174}},
                   {{1, kB}, {kB, kB}},
                   {{800, 2.5}, {1, -0.0}, ARQ_OK, kUnderflowFlag | kInexactFlag},
                   {{-1e30, 0}, {-1, 0}},
                   {{kInf, 2.5}, {1, -0.0}},
                   {{-kInf, kInf}, {-1, 0}},
                   {{kInf, -kB}, {1, 0}},
                   {{kA, 0}, {kA, 0}},
                   {{kA, kInf}, {kA, kA}},
                   {{kA, kB}, {kA, kB}},
               });
  // The imaginary part is y / cosh^2 1, that is 3 units of 2^-1074 times 0.42, or 1.26 units,
  // which rounds to one.
  expect_cases(VM(zTanh), {{{1, 1.5e-323}, {0.7615941559557649, 5e-324}, ARQ_OK, kUnderflowFlag}});
}

// cos z = cosh(iz), with parts cos x cosh y and -sin x sinh y. The minus gives the -0.0 at 2.5 +
// 0i and the -Inf at 1 + 800i.
TEST(Cos, SpecialValues) {
  expect_table(VM(cCos), VM(zCos),
               {
                   {{2.5, 0}, {-0.8011436155469337, -0.0}},
                   {{0, 2.5}, {6.132289479663686, -0.0}},
                   {{0, -kB}, {kB, 0}},
                   {{0, 800}, {kInf, -0.0}},
                   {{1, 800}, {kInf, -kInf}, ARQ_OVERFLOW},
               });
}

// sin z = -i sinh(iz): the parts of sinh change places and one is negated. That shows at Inf + i,
// where the second NaN has the opposite sign to the first.
TEST(Sin, SpecialValues) {
  expect_table(VM(cSin), VM(zSin),
               {
                   {{2.5, 0}, {0.5984721441039565, -0.0}},
                   {{-0.0, kInf}, {-0.0, kInf}},
                   {{0, -kB}, {0, kB}},
                   {{kInf, 1}, {kDefaultNan, -kDefaultNan}},
                   {{2, 800}, {kInf, -kInf}, ARQ_OVERFLOW},
               });
}

TEST(Tan, SpecialValues) {
  expect_table(
      VM(cTan), VM(zTan),
      {{{0, kInf}, {0, 1}}, {{2.5, kInf}, {-0.0, 1}}, {{1, 1e30}, {0, 1}}, {{0, -kB}, {0, -kB}}});
}

// The cuts lie on the real axis beyond -1 and 1, and the sign of a zero imaginary part picks the
// side: 2 + 0i gives -i acosh 2, and its mirror image 2 - 0i gives +i acosh 2.
TEST(Acos, SpecialValues) {
  expect_table(VM(cAcos), VM(zAcos),
               {
                   {{0, 0}, {kPi / 2, -0.0}, ARQ_OK, kInexactFlag},
                   {{-0.0, 2}, {kPi / 2, -kAsinh2}},
                   {{0, kB}, {kPi / 2, kB}},
                   {{-0.5, 0}, {2.0943951023931957, -0.0}},
                   {{1, 0}, {0, -0.0}},
                   {{2, 0}, {0, -kAcosh2}},
                   {{-2, 0}, {kPi, -kAcosh2}},
                   {{1, kInf}, {kPi / 2, -kInf}},
                   {{1, kB}, {kB, kB}},
                   {{kInf, 1}, {0, -kInf}},
                   {{-kInf, 0}, {kPi, -kInf}},
                   {{kInf, kInf}, {kPi / 4, -kInf}},
                   {{-kInf, kInf}, {3 * kPi / 4, -kInf}},
                   {{-kInf, kB}, {kB, kInf}},
                   {{kA, 0}, {kA, kA}},
                   {{kA, kInf}, {kA, -kInf}},
                   {{kA, kB}, {kA, kB}},
               });
}

// Acosh is acos turned by a right angle so that the real part is not negative, but the NaN rows
// are not simply swapped: at 0 + i NaN acos still gives pi/2 for one part, while here both are
// NaN.
TEST(Acosh, SpecialValues) {
  expect_table(VM(cAcosh), VM(zAcosh),
               {
                   {{-0.0, 0}, {0, kPi / 2}},
                   {{0, 2}, {kAsinh2, kPi / 2}},
                   {{0, kB}, {kB, kB}},
                   {{-0.5, 0}, {0, 2.0943951023931957}},
                   {{2, 0}, {kAcosh2, 0}},
                   {{-2, 0}, {kAcosh2, kPi}},
                   {{-1, kInf}, {kInf, kPi / 2}},
                   {{-kInf, 1}, {kInf, kPi}},
                   {{kInf, kInf}, {kInf, kPi / 4}},
                   {{-kInf, kB}, {kInf, kB}},
                   {{kA, kInf}, {kInf, kA}},
                   {{kA, kB}, {kA, kB}},
               });
}

// The cuts lie on the imaginary axis, so the sign of a zero real part picks the side.
// with_conjugates never negates a real part, so both 0 + 2i and -0.0 + 2i must be written out.
TEST(Asinh, SpecialValues) {
  expect_table(VM(cAsinh), VM(zAsinh),
               {
                   {{-0.0, 0}, {-0.0, 0}},
                   {{-0.0, 0.5}, {-0.0, 0.5235987755982989}},
                   {{0, 2}, {kAcosh2, kPi / 2}},
                   {{-0.0, 2}, {-kAcosh2, kPi / 2}},
                   {{0, -kB}, {-kB, -kB}},
                   {{-2, 0}, {-kAsinh2, 0}},
                   {{-1, kInf}, {-kInf, kPi / 2}},
                   {{-kInf, 1}, {-kInf, 0}},
                   {{kInf, kInf}, {kInf, kPi / 4}},
                   {{-kInf, kB}, {-kInf, kB}},
                   {{kA, 0}, {kA, 0}},
                   {{-kA, kInf}, {kInf, -kA}},
               });
  expect_cases(VM(zAsinh), {{{0, 1e-310}, {0, 1e-310}, ARQ_OK, kUnderflowFlag}});
}

// At the pole -1 the result is -Inf with status ARQ_OK. An infinite imaginary part settles the
// result even when the real part is a NaN, as the last row shows.
TEST(Atanh, SpecialValues) {
  expect_table(VM(cAtanh), VM(zAtanh),
               {
                   {{-0.0, 0}, {-0.0, 0}},
                   {{0, 1}, {0, kPi / 4}},
                   {{-0.0, kInf}, {-0.0, kPi / 2}},
                   {{0, kB}, {0, kB}},
                   {{0.5, 0}, {kHalfLn3, 0}},
                   {{-1, 0}, {-kInf, 0}},
                   {{2, 0}, {kHalfLn3, kPi / 2}},
                   {{-2, kInf}, {-0.0, kPi / 2}},
                   {{2, kB}, {kB, kB}},
                   {{-kInf, 0}, {-0.0, kPi / 2}},
                   {{-kInf, kB}, {-0.0, kB}},
                   {{kA, 0}, {kA, kA}},
                   {{-kA, kInf}, {0, kPi / 2}},
               });
}

// The right angle beside an infinite imaginary part is a limit and is exact; beside an infinite
// real part or a NaN it is a rounded angle. atan(z) is -i atanh(iz), so its real axis takes the
// limits.
TEST(Atanh, RightAngleIsInexactOnlyWhereItIsRounded) {
  const struct {
    Function function;
    ComplexDouble z;
    bool inexact;
  } cases[] = {
      {VM(zAtanh), {1, kInf}, false},     {VM(zAtanh), {-1e-310, -kInf}, false},
      {VM(zAtanh), {kInf, -kInf}, false}, {VM(zAtanh), {-kInf, 1}, true},
      {VM(zAtanh), {kInf, 0}, true},      {VM(zAtanh), {kA, kInf}, true},
      {VM(zAtan), {kInf, 1}, false},      {VM(zAtan), {-kInf, kInf}, false},
      {VM(zAtan), {1, -kInf}, true},      {VM(zAtan), {kInf, kA}, true},
  };
  for (const auto& [function, z, inexact] : cases) {
    for (const Form form : kAllForms) {
      // Floating-point flags are sticky, so they are cleared for each form and read straight after
      // the call, before the comparisons below do arithmetic of their own.
      std::feclearexcept(FE_ALL_EXCEPT);
      const Numbers result = evaluate(function, {z.re, z.im}, form);
      const bool raised = std::fetestexcept(FE_INEXACT);
      // The right angle is the imaginary part for Atanh and the real part for Atan. The sum of
      // magnitudes fits both, and also requires the other part to be zero.
      EXPECT_EQ(std::abs(result[0]) + std::abs(result[1]), kPi / 2) << function.name;
      EXPECT_EQ(raised, inexact) << function.name << form.text() << " at " << z.re << ", " << z.im;
    }
  }
}

TEST(Asin, SpecialValues) {
  expect_table(VM(cAsin), VM(zAsin),
               {
                   {{2, 0}, {kPi / 2, kAcosh2}},
                   {{-1, kInf}, {-0.0, kInf}},
                   {{-kInf, 1}, {-kPi / 2, kInf}},
                   {{kInf, kB}, {kB, -kInf}},
                   {{-0.0, -kB}, {-0.0, -kB}},
               });
}

// As for Asinh, the cuts lie on the imaginary axis beyond -i and i, so the rows for 0 + 2i and
// -0.0 + 2i cover the two sides by hand.
TEST(Atan, SpecialValues) {
  expect_table(VM(cAtan), VM(zAtan),
               {
                   {{0, 1}, {0, kInf}},
                   {{0, 2}, {kPi / 2, kHalfLn3}},
                   {{-0.0, 2}, {-kPi / 2, kHalfLn3}},
                   {{kInf, kB}, {kPi / 2, -0.0}},
                   {{kA, 0}, {kA, 0}},
               });
}

// MPC is too slow for such arguments.
TEST(InverseFunctions, NeedNoScalingAtTheEndsOfTheRange) {
  // For large z the imaginary part of acos z has magnitude ln(2|z|). Here |z| = 2^1023 sqrt 2 =
  // 2^1023.5, and twice that, 2^1024.5, is beyond double, so the logarithm is written as a
  // multiple of ln 2.
  constexpr double kLnOfTwiceModulus = 1024.5 * kLn2;
  // Near 1, acos(1 + ie) is about sqrt(-2ie), whose parts both have magnitude sqrt e. With e =
  // 2^-1072 that is 2^-536.
  expect_cases(VM(zAcos), {{{-0x1p1023, 0x1p1023}, {3 * kPi / 4, -kLnOfTwiceModulus}},
                           {{1, 0x1p-1072}, {0x1p-536, -0x1p-536}}});
  expect_cases(VM(zAsinh), {{{1e-308, -1e-308}, {1e-308, -1e-308}}});
  // For large z, atanh z is about 1/z + i pi/2, and 1 / (2^1020 (1 + i)) has real part 2^-1021. At
  // 1 + ie the real part is ln(2/e) / 2, which for e = 2^-1023 is 512 ln 2.
  expect_cases(VM(zAtanh), {{{0x1p1020, 0x1p1020}, {0x1p-1021, kPi / 2}},
                            {{1, 0x1p-1023}, {512 * kLn2, kPi / 4}}});
}

TEST(Log10, SpecialValues) {
  // pi / ln 10, the angle of the negative real axis in units of the decimal logarithm. The other
  // angles in the table are a quarter, a half and three quarters of it.
  constexpr double kHalfTurn = 1.3643763538418414;
  expect_table(VM(cLog10), VM(zLog10),
               {
                   {{10, 0}, {1, 0}},
                   {{-1, 0}, {0, kHalfTurn}},
                   {{0, 0}, {-kInf, 0}, ARQ_OK, kDivideByZeroFlag},
                   {{-0.0, 0}, {-kInf, kHalfTurn}},
                   {{3, kInf}, {kInf, 0.6821881769209207}},
                   {{-kInf, kInf}, {kInf, 1.0232822653813811}},
                   {{kInf, kInf}, {kInf, 0.34109408846046035}},
                   {{kInf, 2}, {kInf, 0}},
                   {{-kInf, 2}, {kInf, kHalfTurn}},
                   {{kA, kInf}, {kInf, kA}},
                   {{-kInf, kB}, {kInf, kB}},
                   {{kA, kB}, {kA, kA}},
               });
}

// The sign of a zero real part counts here: 0 + 0i has angle 0, but -0.0 + 0i has angle pi. An
// infinite part makes the real part +Inf even beside a NaN, and only the angle is then a NaN.
TEST(Ln, SpecialValues) {
  expect_table(VM(cLn), VM(zLn),
               {
                   {{1, 0}, {0, 0}},
                   {{-1, 0}, {0, kPi}},
                   {{0, 2}, {kLn2, kPi / 2}},
                   {{0, 0}, {-kInf, 0}},
                   {{-0.0, 0}, {-kInf, kPi}},
                   {{kInf, 1}, {kInf, 0}},
                   {{-kInf, 1}, {kInf, kPi}},
                   {{1, kInf}, {kInf, kPi / 2}},
                   {{-kInf, kInf}, {kInf, 3 * kPi / 4}},
                   {{kA, kInf}, {kInf, kA}},
                   {{-kInf, kB}, {kInf, kB}},
                   {{1, kB}, {kB, kB}},
                   {{kA, kB}, {kB, kA}},
               });
  // Near the unit circle the real part is half the square of the small part: (2^-520)^2 / 2 =
  // 2^-1041, a subnormal, and (2^-500)^2 / 2 = 2^-1001. Adding that square to 1 in double would
  // lose it.
  expect_cases(VM(zLn), {{{1, 0x1p-520}, {0x1p-1041, 0x1p-520}, ARQ_OK, kUnderflowFlag},
                         {{0x1p-500, 1}, {0x1p-1001, kPi / 2}}});
  // The real part would be 2^-261, far below the smallest float 2^-149, so it becomes zero.
  expect_cases(VM(cLn), {{{1, 0x1p-130}, {0, 0x1p-130}, ARQ_OK, kUnderflowFlag}});
}

// The bound of the accuracy rows would not notice a poor real part here.
TEST(Ln, RealPartKeepsItsDigitsOnTheUnitCircle) {
  for (const Form form : kAllForms) {
    // The double 0.6 is 2.22e-17 too small and 0.8 is 4.44e-17 too large, so ln|z| is 0.8 *
    // 4.44e-17 - 0.6 * 2.22e-17 = 2.22e-17. A sum of squares rounded to double cannot show it, as
    // doubles just above 1 are 2.2e-16 apart.
    EXPECT_EQ(evaluate(VM(zLn), {0.6, 0.8}, form)[0], 2.2204460492503132e-17);
    EXPECT_NEAR(evaluate(VM(cLn), {0.6f, 0.8f}, form)[0], 2.3841858e-8,
                form.slot == ARQ_SLOT_EP ? 1e-11 : 4e-15);
  }
  EXPECT_DOUBLE_EQ(evaluate(VM(zLog10), {0.6, 0.8})[0],
                   2.2204460492503132e-17 * std::numbers::log10e);
}

// The quotient of the parts is 1.9375 * 2^-54, and kPi / 2 lies about 1.1 * 2^-54 below the true
// right angle. The angle is thus about 0.76 of a spacing of 2^-52 above kPi / 2 for the negative
// real part, which rounds up, and 0.21 below it for the positive one.
TEST(Ln, TinyNegativeRealPartLiesBeyondTheRightAngle) {
  // pi/2 + 2^-54 rounds up and pi/2 - 2^-54 does not.
  expect_cases(VM(zLn), {{{-0x1.fp546, 0x1p600}, {600 * kLn2, std::nextafter(kPi / 2, 2)}},
                         {{0x1.fp546, 0x1p600}, {600 * kLn2, kPi / 2}}});
}

// Beyond the table's last row the angle is its arctangent plus a reduced quotient; either side
// of the imaginary axis that sum lies within a rounding of a right angle.
TEST(Ln, QuotientBySubnormalLiesBeyondTheArctangentTable) {
  // The quotient is 2^-74 for the first argument and about 5e-24 for the second, far less than
  // half the spacing of doubles at pi/2, so the same right angle is expected for both signs of re.
  for (const double re : {0x1p-1074, -0x1p-1074}) {
    for (const Form form : kAllForms) {
      EXPECT_EQ(evaluate(VM(zLn), {re, 0x1p-1000}, form)[1], kPi / 2) << re << form.text();
      EXPECT_EQ(evaluate(VM(zLn), {re, -1e-300}, form)[1], -kPi / 2) << re << form.text();
    }
  }
}

TEST(Ln, FlushingDoesNotSpoilTheAngleOfSmallParts) {
  const ScopedMode flushing(ARQ_FLUSH_ON);
  for (const Form form : kAllForms) {
    // These parts are normal numbers, but only a few times the smallest normal, and their squares
    // are far below it. The angle depends on the quotient alone, here 6/5 and 1/1.6 = 0.625.
    EXPECT_NEAR(evaluate(VM(cLn), {5e-38f, 6e-38f}, form)[1], std::atan(1.2), 1e-3);
    EXPECT_NEAR(evaluate(VM(zLn), {1.6e-307, 1e-307}, form)[1], std::atan(0.625), 1e-15);
  }
  // A subnormal argument reads as zero, so the logarithm is -Inf. For double this is asked of the
  // strided forms only, since with unit increments such an element keeps its value.
  expect_cases(VM(cLn), {{{1e-40, 0}, {-kInf, 0}}}, {.mode = ARQ_FLUSH_ON});
  expect_cases(VM(zLn), {{{5e-324, 0}, {-kInf, 0}}}, {.unit = false, .mode = ARQ_FLUSH_ON});
}

// Double Ln with unit increments works out in 80 bits the elements with a part that is zero,
// subnormal, infinite, NaN, below 2^-500 or from 2^500 on in magnitude, and keeps their subnormal
// parts and results in flush mode; with other increments it reads a subnormal part as a zero and
// gives zero for a subnormal part of a result, as the mode says.
TEST(Ln, UnitIncrementsKeepTheSubnormalsOfTheElementsWorkedOutIn80Bits) {
  // Seven elements, some with normal parts but a subnormal result: 1e300 + 1e-20i has angle
  // 1e-320, and 2 + 2^-1022 i has angle 2^-1023.
  const Numbers elements = {0,         5e-324, 1,     3e-310, 3e-310,     1,       2,
                            0x1p-1022, 1e300,  1e-20, -2,     -0x1p-1040, 0x1p600, -4e-320};
  const auto flushed = [](Numbers parts) {
    for (double& part : parts) {
      // The sign must survive the flush: -2 - 2^-1040 i becomes -2 - 0i, whose angle is -pi, where
      // a +0 would give +pi. DBL_MIN itself is normal and stays.
      if (std::fabs(part) < DBL_MIN) part = std::copysign(0.0, part);
    }
    return parts;
  };
  for (const Form& form : kAllForms) {
    const Numbers kept = observe(VM(zLn), elements, form, ARQ_FLUSH_OFF).results;
    const Numbers found = observe(VM(zLn), elements, form, ARQ_FLUSH_ON).results;
    // The strided forms are modelled by flushing the arguments, evaluating outside flush mode and
    // flushing the results. The unit forms must give what they give with the mode off.
    const Numbers expected =
        form.strided ? flushed(evaluate(VM(zLn), flushed(elements), form)) : kept;
    EXPECT_TRUE(std::ranges::equal(found, expected, same_number))
        << form.text() << ": " << to_text(found) << " where " << to_text(expected);
  }
  // The figures come from the sentence in the header, so rewording it there means changing this
  // pattern too. The tolerances below are half a unit of the second and of the fourth decimal.
  const std::vector<double> example = stated_in_header(
      "vm.h", "in flush mode Ln(5e-324 i) is -{} + {} i with unit increments and -Inf + 0 i");
  const ScopedMode flushing(ARQ_FLUSH_ON);
  for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
    const Numbers r = evaluate(VM(zLn), {0, 5e-324}, {slot});
    EXPECT_NEAR(r[0], -example[0], 0.005);
    EXPECT_NEAR(r[1], example[1], 0.00005);
  }
}

TEST(Ln, FlushingDoesNotSpoilTheSquaresOfSmallParts) {
  // Just above 2^-500, so the element stays out of the 80-bit path. Its square is a normal number
  // near 2^-998, but the low half of an exact square would lie near 2^-1050, where flushing
  // removes it. The expected real parts are s^2 / 2 for 1 + is and ln s + ln 2 / 2 for s + is.
  constexpr double kSmall = 0x1.3c41bc7de2606p-499;
  const ScopedMode flushing(ARQ_FLUSH_ON);
  for (const Form form : kAllForms) {
    EXPECT_DOUBLE_EQ(evaluate(VM(zLn), {1, kSmall}, form)[0], kSmall * kSmall / 2);
    EXPECT_DOUBLE_EQ(evaluate(VM(zLn), {kSmall, kSmall}, form)[0], std::log(kSmall) + kLn2 / 2);
  }
}

// The parts are e^x cos y and e^x sin y. With x = -Inf the factor is zero and the result is zero
// even for an infinite or NaN y, whereas with x = +Inf such a y leaves a NaN in the imaginary
// part.
TEST(Exp, SpecialValues) {
  expect_table(VM(cExp), VM(zExp),
               {
                   {{-0.0, 0}, {1, 0}},
                   {{1000, 0}, {kInf, 0}},
                   {{-1000, 0}, {0, 0}},
                   {{-3000, 2}, {-0.0, 0}},
                   {{1, kInf}, {kDefaultNan, kDefaultNan}, ARQ_OK, kInvalidFlag},
                   {{0, kB}, {kB, kB}},
                   {{kInf, 0}, {kInf, 0}},
                   {{kInf, 2}, {-kInf, kInf}},
                   {{kInf, kInf}, {kInf, kDefaultNan}},
                   {{-kInf, 2}, {-0.0, 0}},
                   {{-kInf, kInf}, {0, 0}},
                   {{-kInf, -kB}, {0, 0}},
                   {{kA, 0}, {kA, 0}},
                   {{kA, 1}, {kA, kA}},
                   {{kA, kB}, {kA, kA}},
               });
  expect_cases(VM(zExp), with_conjugates({
                             {{1, 0}, {2.718281828459045, 0}},
                             {{kLn2, 0}, {2, 0}},
                             {{0, 1e22}, {0.523214785395139, -0.8522008497671888}},
                             {{709.5, 0.5}, {1.1891123654305422e308, 6.496150459387445e307}},
                             {{-740, 1}, {2.27e-322, 3.5e-322}, ARQ_OK, kUnderflowFlag},
                         }));
  // The imaginary parts are subnormal and so have few digits: e^2 times one unit of 2^-1074 is
  // 7.39 units, which rounds to 7.
  expect_cases(VM(zExp),
               {{{-500, 1e-100}, {7.124576406741286e-218, 7.124575e-318}},
                {{2, 5e-324}, {7.38905609893065, 7 * 5e-324}}},
               kOnlyHA);
}

TEST(Exp, ReportsOverflow) {
  expect_cases(VM(cExp), {{{100, 1}, {kInf, kInf}, ARQ_OVERFLOW},
                          {{100, 0}, {kInf, 0}},
                          {{1000, 2}, {-kInf, kInf}, ARQ_OVERFLOW}});
  // e^710 is about 2.23e308 and already beyond double, but times cos 1 = 0.54 it is finite, while
  // times sin 1 = 0.84 it is not. At 720 the cosine of the rounded pi/2, 6.1e-17, likewise brings
  // the real part back into range. One infinite part is enough for the status.
  const Cases cases = {{{710, 1}, {1.2070325234545281e308, kInf}, ARQ_OVERFLOW},
                       {{720, kPi / 2}, {3.0130603219044924e296, kInf}, ARQ_OVERFLOW},
                       {{1e308, 1e308}, {-kInf, kInf}, ARQ_OVERFLOW}};
  expect_cases(VM(zExp), cases, {.strided = false});
  expect_cases(VM(zExp), cases, {.ha = false, .unit = false});
  expect_cases(VM(zExp), cases,
               {.la = false, .ep = false, .unit = false, .reported_name = "vzExpI"});
}

// The elements that the vector arithmetic leaves to 80-bit arithmetic, and every element of the
// strided HA form, heed no flush mode; the vector lanes do.
TEST(Exp, ElementsOfTheScalarPathAreNotFlushed) {
  // The imaginary part, e^710 times 5e-324, is about 1.1e-15 only if the subnormal argument is
  // really read; flushed to zero, it would give 0.
  Cases cases = {{{710, 5e-324}, {kInf, 1.1037400669496503e-15}, ARQ_OVERFLOW},
                 {{-740, 1}, {2.27e-322, 3.5e-322}, ARQ_OK, kUnderflowFlag}};
  expect_cases(VM(zExp), cases, {.strided = false, .mode = ARQ_FLUSH_ON});
  expect_cases(VM(zExp), cases, {.ha = false, .unit = false, .mode = ARQ_FLUSH_ON});
  // One unit of 2^-1074 times e is 2.72 units, rounded to 3. This row joins only for the strided
  // HA form, because an ordinary exponent like 1 does not send an element to the 80-bit path in
  // the others.
  cases.push_back({{1, 5e-324}, {2.718281828459045, 1.5e-323}});
  expect_cases(
      VM(zExp), cases,
      {.la = false, .ep = false, .unit = false, .mode = ARQ_FLUSH_ON, .reported_name = "vzExpI"});
  // e^-708 is 3.3e-308. Times cos 1 it is 1.8e-308, below the smallest normal 2.2e-308, and is
  // flushed; times sin 1 it is 2.8e-308 and stays.
  expect_cases(VM(zExp), {{{-708, 1}, {0, 2.783209883275927e-308}}},
               {.ha = false, .mode = ARQ_FLUSH_ON});
}

// The unit HA form computes its last odd element beside the filler 0.5 + 0.5i, whose inexact flag
// reaches the caller even when every result is exact; the strided form has no filler.
TEST(Exp, TheHighAccuracyTailRaisesTheFlagOfItsFiller) {
  // One, two and three elements: exp(0) = 1 is exact, so an inexact flag can only come from the
  // filler, which the odd counts need and the even one does not.
  EXPECT_EQ(observe(VM(zExp), {0, 0}).flags, kInexactFlag);
  EXPECT_EQ(observe(VM(zExp), {0, 0, 0, 0}).flags, 0u);
  EXPECT_EQ(observe(VM(zExp), {0, 0, 0, 0, 0, 0}).flags, kInexactFlag);
  EXPECT_EQ(observe(VM(zExp), {0, 0}, {.strided = true}).flags, 0u);
}

// The exact imaginary part is almost halfway between two doubles.
TEST(Exp, FormsOfHighAccuracyUseDifferentArithmetic) {
  EXPECT_EQ(evaluate(VM(zExp), {-300, 1e-20}, {.strided = false})[1], 5.148200222412013e-151);
  EXPECT_EQ(evaluate(VM(zExp), {-300, 1e-20}, {.strided = true})[1], 5.148200222412014e-151);
}

TEST(Sqrt, SpecialValues) {
  expect_table(VM(cSqrt), VM(zSqrt),
               {
                   {{0, 0}, {0, 0}},
                   {{-0.0, 0}, {0, 0}},
                   {{-1, kInf}, {kInf, kInf}},
                   {{kInf, 5}, {kInf, 0}},
                   {{-kInf, 5}, {0, kInf}},
                   {{kA, kInf}, {kInf, kInf}},
                   {{kInf, kB}, {kInf, kB}},
                   {{-kInf, kB}, {kB, kInf}},
                   {{1, kB}, {kB, kB}},
                   {{kA, 1}, {kA, kA}},
               });
  // Perfect squares, such as (1 + 2i)^2 = -3 + 4i and (3 + 2i)^2 = 5 + 12i. The mirror image of
  // the second row is -4 - 0i, on the other side of the cut, with root -2i.
  const Cases exact = with_conjugates({{{4, 0}, {2, 0}},
                                       {{-4, 0}, {0, 2}},
                                       {{-0.0, 8}, {2, 2}},
                                       {{-3, 4}, {1, 2}},
                                       {{5, 12}, {3, 2}}});
  expect_cases(VM(cSqrt), exact, kOnlyHA);
  expect_cases(VM(zSqrt), exact);
  // Large parts whose squares would overflow, and tiny ones. Near 1 the imaginary part is y/2: 3
  // units of 2^-1074 give 1.5, a tie that goes to the even 2, and 1 unit gives 0.5, a tie that
  // goes to 0.
  expect_cases(VM(zSqrt), {
                              {{2, -8}, {2.2634278485557386, -1.7672310617510265}},
                              {{1e308, 1e308}, {1.09868411346781e154, 4.5508986056222734e153}},
                              {{-1e308, 1}, {5e-155, 1e154}},
                              {{5e-324, 0}, {2.2227587494850775e-162, 0}},
                              {{0, 5e-324}, {1.5717277847026288e-162, 1.5717277847026288e-162}},
                              {{1, 1.5e-323}, {1, 1e-323}},
                              {{1, 5e-324}, {1, 0}},
                              {{1, -4e-320}, {1, -2e-320}},
                              {{1e308, 1.5e-323}, {1e154, 0}},
                          });
  const double signalling = double_from_bits(0x7FF4000000000000);
  expect_cases(VM(zSqrt), {{{kInf, signalling}, {kInf, signalling}}, {{kA, -1}, {kA, -kA}}},
               {.strided = false});
}

TEST(Sqrt, UnitFormFollowsTheCallersFlushingAndStridedTheMode) {
  expect_cases(VM(zSqrt), {{{5e-324, 0}, {0, 0}}}, {.unit = false, .mode = ARQ_FLUSH_ON});
  expect_cases(VM(zSqrt), {{{0x1p-1074, 0}, {0x1p-537, 0}}},
               {.strided = false, .mode = ARQ_FLUSH_ON});

  ComplexDouble z[] = {{5e-324, 0}, {1, 1e-310}};
  {
    // The guard must end before the checks: with subnormals read as zeros, a subnormal left in z
    // would compare equal to 0 and the test could not fail.
    const SseGuard flushing(kSseFlushing);
    _arqzSqrt(2, z, z);
  }
  EXPECT_EQ(z[0].re, 0);
  EXPECT_EQ(z[1].im, 0);
}

// Some 80-bit paths of double Exp, Ln and Sqrt keep the caller's rounding; the rest round to
// nearest. Rounding toward zero turns an overflow into DBL_MAX, which is no error.
TEST(ComplexFunctions, SomeX87PathsRoundAsTheCallerSays) {
  // Bits 10 and 11 of the x87 control word select rounding, and both set mean toward zero. The
  // scopes below then split the forms into those that show this rounding and those that still
  // round to nearest.
  const X87Precision toward_zero({0xC00, 0xC00});
  expect_cases(VM(zExp), {{{720, 2}, {-DBL_MAX, DBL_MAX}}}, {.ha = false});
  expect_cases(VM(zExp), {{{720, 2}, {-DBL_MAX, DBL_MAX}}},
               {.la = false, .ep = false, .unit = false});
  expect_cases(VM(zExp), {{{720, 2}, {-kInf, kInf}, ARQ_OVERFLOW}},
               {.la = false, .ep = false, .strided = false});
  expect_cases(VM(zExp), {{{1.5, 0.7}, {3.427784871286351, 2.8871833678116254}}},
               {.la = false, .ep = false, .unit = false});
  // The strided results, cut off toward zero, end one step below the unit ones rounded to nearest.
  // The next pair does the same for Ln, where only the real part differs.
  expect_cases(VM(zSqrt), {{{2, 3}, {1.6741492280355399, 0.89597747612983802}}}, {.unit = false});
  expect_cases(VM(zSqrt), {{{2, 3}, {1.6741492280355401, 0.89597747612983814}}},
               {.strided = false});
  expect_cases(VM(zLn), {{{0x1p600, 0x3p598}, {416.11145188728136, 0.64350110879328437}}},
               {.unit = false});
  expect_cases(VM(zLn), {{{0x1p600, 0x3p598}, {416.11145188728142, 0.64350110879328437}}},
               {.strided = false});
}

// The double-complex functions worked out in 80 bits keep subnormals, and round to nearest
// whatever the caller's MXCSR says, but for the part of Tan or Tanh that is nearly 1.
TEST(ComplexFunctions, In80BitsDoublesHeedNoFlushingAndFewTheCallersRounding) {
  const Numbers subnormal_parts = {5e-324, 1, 1, 5e-324, 1, 1e-310};
  // Guards against an empty comparison: the real part, 5e-324 times cosh 1, must be nonzero
  // without flushing, or the flushed run below would match it trivially.
  EXPECT_GT(evaluate(VM(zSin), subnormal_parts)[0], 0);
  const struct {
    Function f;
    Numbers moderate;
    bool rounds_as_the_caller_says;
  } rows[] = {{VM(zSin), {0.3, 0.7}, false},
              {VM(zSinh), {0.3, 0.7}, false},
              {VM(zLog10), {0.3, 0.7}, false},
              {VM(zTan), {0.5, -2000}, true},
              {VM(zTanh), {2000, 0.5}, true}};
  // Both references are taken under the caller's normal MXCSR. Each guard covers a single call and
  // is gone before the comparisons, which would otherwise read subnormals as zeros themselves.
  for (const auto& [f, moderate, rounds_as_the_caller_says] : rows) {
    const Numbers unflushed = evaluate(f, subnormal_parts), nearest = evaluate(f, moderate);
    Numbers flushed, toward_zero;
    {
      const SseGuard flushing(kSseFlushing);
      flushed = evaluate(f, subnormal_parts);
    }
    {
      // The MXCSR rounding field set to toward zero. For 2000 + 0.5i the real part of Tanh is 1
      // less a tiny amount, so it gives 1 to nearest but the double below 1 toward zero.
      const SseGuard rounding({0x6000, 0x6000});
      toward_zero = evaluate(f, moderate);
    }
    EXPECT_EQ(flushed, unflushed) << f.name;
    EXPECT_EQ(toward_zero != nearest, rounds_as_the_caller_says) << f.name;
  }
}

// Every kernel with 80-bit arithmetic sets the precision it needs.
TEST(ComplexFunctions, IgnoreTheCallersX87Precision) {
  // The results are compared with plain equality, which a NaN would fail even against itself, so
  // any argument added here must give finite or infinite parts in all of these functions.
  const Numbers arguments = {0.3, 0.7, 709.1, 1e22, 1e-200, 1.01, 3, 0};
  for (const Function& f :
       {VM(zAsin), VM(zExp), VM(zLn), VM(zSqrt), VM(cTanh), VM(cLn), VM(cSqrt)}) {
    for (const Form form : kAllForms) {
      const Numbers expected = evaluate(f, arguments, form);
      Numbers results;
      {
        // Clears the precision field of the x87 control word, which limits results to a 24-bit
        // significand. A kernel that relied on the caller's setting would lose digits and differ
        // from the expected results taken just before.
        const X87Precision single({0x300, 0});
        results = evaluate(f, arguments, form);
      }
      EXPECT_EQ(results, expected) << f.name << form.text();
    }
  }
}

}  // namespace
}  // namespace zeb::test
