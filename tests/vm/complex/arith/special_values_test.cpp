// Zeros, infinities, NaNs, overflows and known last bits of complex Add, Sub, Mul, MulByConj and
// Div.
#include <gtest/gtest.h>

#include <algorithm>

#include "simd/environment.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

using Cases = std::vector<Case>;

constexpr Scope kNotEP{.ep = false};
constexpr double kEps = 0x1p-52;

// Quiet NaNs with different payloads show which argument's NaN came through. The payloads differ
// in high bits that survive narrowing to float, so one table can serve both precisions.
const double kA = double_from_bits(0x7FF8A00000000000), kB = double_from_bits(0x7FF8B00000000000);
// An x86 processor makes this NaN itself for an invalid operation such as inf - inf; its sign bit
// is set.
const double kDefaultNan = double_from_bits(0xFFF8000000000000);

// EP gives the same results without a report.
void expect_table(const Function& f, Cases cases, Scope scope = {}) {
  scope.ep = false;
  expect_cases(f, cases, scope);
  // Only the status is cleared, so the values and flags expected of the other slots are expected
  // of EP too. The scope built below carries over the caller's forms and mode but no reported
  // name, as no report is due.
  for (Case& c : cases) c.status = ARQ_OK;
  expect_cases(f, cases, {false, false, true, scope.unit, scope.strided, scope.mode});
}

// The table with the signs of some parts of b turned.
Cases negating(Cases cases, std::initializer_list<int> places) {
  // Negation also turns the sign of zeros and NaNs, so a - (-b) matches a + b down to the sign of
  // a zero result.
  for (Case& c : cases) {
    for (const int place : places) c.arguments[place] = -c.arguments[place];
  }
  return cases;
}

// ---- Add and Sub ----

TEST(AddAndSub, OverflowIsReportedUnlessAnArgumentIsInfinite) {
  for (const auto& [add, sub, big] :
       {std::tuple{VM(cAdd), VM(cSub), 3e38}, {VM(zAdd), VM(zSub), 1e308}}) {
    // Doubling 3e38 passes the float range and doubling 1e308 the double range. A NaN argument
    // does not suppress the report, as the third case shows, but an infinite one does, even where
    // the other part overflows by itself. Where both arguments are NaN, the first one's payload is
    // kept.
    const Cases cases = {
        {{big, 1, big, 2}, {kInf, 3}, ARQ_OVERFLOW, kOverflowFlag},
        {{1, -big, 2, -big}, {3, -kInf}, ARQ_OVERFLOW},
        {{kNan, big, 1, big}, {kNan, kInf}, ARQ_OVERFLOW},
        {{1, big, kInf, big}, {kInf, kInf}},
        {{kInf, -0.0, -kInf, -0.0}, {kDefaultNan, -0.0}, ARQ_OK, kInvalidFlag},
        {{kA, kB, kB, kA}, {kA, kB}},
    };
    expect_table(add, cases);
    expect_table(sub, negating(cases, {2, 3}));
  }
  // As a float 1e-39 is subnormal, so the flush mode makes the real sum exactly 0.
  expect_cases(VM(cAdd), {{{1e-39, 1, 0, 1}, {0, 2}}}, {.mode = ARQ_FLUSH_ON});
}

TEST(AddAndSub, ReportsNameTheElementThatOverflowed) {
  for (const auto& [f, big] : {std::pair{VM(cAdd), 3e38}, {VM(zAdd), 1e308}}) {
    // Each place puts one overflow into one part of one element, the other sums being 2: place 5
    // is element 2, part 1, and sets arguments 9 and 11. As 19 is odd, any kernel that works on an
    // even number of elements at a time has a tail here as well.
    for (int place = 0; place < 2 * 19; ++place) {
      const int element = place / 2, part = place % 2;
      Numbers arguments(4 * 19, 1);
      arguments[4 * element + part] = arguments[4 * element + 2 + part] = big;
      for (const bool strided : {false, true}) {
        const Outcome outcome = observe(f, arguments, {.strided = strided});
        // The assertion must stop the test here, because the next line reads the first report.
        ASSERT_EQ(outcome.reports.size(), 1u) << f.name << place;
        EXPECT_EQ(outcome.reports[0].index, element);
      }
    }
  }
}

// ---- Mul and MulByConj ----

// The cases with a zero part, which unit zMulByConj does not report.
Cases unreported_beside_zeros(Cases cases) {
  for (Case& c : cases) {
    // Comparing with 0.0 also counts -0.0, so a zero that conjugation has turned still matches.
    if (std::ranges::count(c.arguments, 0.0)) c.status = ARQ_OK;
  }
  return cases;
}

// A table of Mul holds for MulByConj with the conjugate of b.
void expect_products(bool is_float, const Cases& cases, ArqMode mode = 0) {
  expect_table(is_float ? VM(cMul) : VM(zMul), cases, {.mode = mode});
  const Function by_conj = is_float ? VM(cMulByConj) : VM(zMulByConj);
  const Cases conjugated = negating(cases, {3});
  // The double unit form and the strided form are run apart, since they differ in which cases they
  // report and the strided one reports under a name of its own.
  expect_table(by_conj, is_float ? conjugated : unreported_beside_zeros(conjugated),
               {.strided = false, .mode = mode});
  expect_table(by_conj, conjugated,
               {.unit = false, .mode = mode, .reported_name = is_float ? nullptr : "vzMulByConjI"});
}

TEST(Mul, ZerosInfinitiesAndNans) {
  // Where an argument has an infinite part, the expected values follow from replacing its
  // infinities by 1 with their signs and its other part by 0, multiplying, and scaling by
  // infinity. So (2, 3) times (inf, -inf) becomes (2, 3) times (1, -1), which is (5, 1), and gives
  // (inf, inf), where the plain formula would give a NaN imaginary part. A NaN in the finite
  // argument still makes both parts NaN.
  const Cases cases = {
      {{1, 2, 3, 4}, {-5, 10}},
      {{1.5, 3, 2, 1}, {0, 7.5}},
      {{2, 0, 3, 0}, {6, 0}},
      {{-0.0, -0.0, 1, 1}, {0, -0.0}},
      {{kInf, 2, 3, -4}, {kInf, -kInf}},
      {{2, 3, kInf, -kInf}, {kInf, kInf}},
      {{1, 1, kInf, 0}, {kInf, kInf}},
      {{-kInf, 1, -kInf, 1}, {kInf, kNan}},
      {{2, kInf, kInf, -3}, {kNan, kInf}},
      {{0, 1, kInf, 0}, {kNan, kInf}},
      {{kInf, 0, 0, 0}, {kNan, kNan}, ARQ_OK, kInvalidFlag},
      {{kInf, kNan, 1, 1}, {kInf, kInf}},
      {{kNan, kInf, 2, 0}, {kNan, kInf}},
      {{1, kNan, kInf, 1}, {kNan, kNan}},
      {{kNan, 1, 2, 3}, {kNan, kNan}},
  };
  for (const bool is_float : {true, false}) expect_products(is_float, cases);
}

TEST(Mul, FloatCancellationAndRange) {
  // With e = 2^-23 the first real part is (1 + e)^2 - (1 + 2e) = e^2, which survives only if the
  // products are not rounded to float before the subtraction.
  expect_products(true, {{{1 + 0x1p-23, 1, 1 + 0x1p-23, 1 + 0x1p-22}, {0x1p-46, 2 + 0x1p-21}},
                         {{1e30, 1e30, 1e30, -1e30}, {kInf, 0}, ARQ_OVERFLOW},
                         {{1e-30, 1e-30, 1e-30, 1e-30}, {0, 0}}});
  // EP overflows in a product.
  const Values large = {0x10p60, 0x4p60, 0x10p60, 0x4p60};
  // The real part is 2^128 - 2^124, which fits a float although its first product does not.
  expect_cases(VM(cMul), {{large, {0xF0p120, 0x80p120}}}, kNotEP);
  expect_cases(VM(cMul), {{large, {kInf, 0x80p120}}}, kOnlyEP);
}

TEST(Mul, DoubleCancellationAndRange) {
  // With e = kEps the first real part is (1 + e)(1 - e) - 1 = -e^2, which products rounded to
  // double would lose. The cases near 2^-1074 check that subnormal results come out exact, without
  // a report.
  expect_products(false, {
                             {{1 + kEps, 1, 1 - kEps, 1}, {-0x1p-104, 2}},
                             {{1e300, 1e300, 1e300, 1e-300}, {kInf, kInf}, ARQ_OVERFLOW},
                             {{1e200, 1e200, 1e200, -1e200}, {kInf, 0}, ARQ_OVERFLOW},
                             {{0, 1e200, 1e200, 1}, {-1e200, kInf}, ARQ_OVERFLOW},
                             {{0, 1e200, 1, -1e200}, {kInf, 1e200}, ARQ_OVERFLOW},
                             {{0, 1e-200, 1, 1e-200}, {-0.0, 1e-200}},
                             {{0x1p-537, 0x1p-600, 0x3p-537, 0x1p-600}, {0x3p-1074, 0}},
                             {{0x1p-600, 0x3p-600, 0x1p-470, -0x1p-470}, {0x1p-1068, 0x1p-1069}},
                             {{1e-320, 1, 1, 1}, {-1, 1}},
                         });
  // EP keeps a part that has lost fewer than 20 bits.
  const double x = 1 + 0x1p-10 + kEps, plain = 0x1p-9 + 0x1p-20 + 0x1p-51;
  // The square of x is 1 + plain + 2^-61 and a little more. Rounding it to double before
  // subtracting 1 drops the 2^-61, which is all that separates the two expectations.
  expect_cases(VM(zMul), {{{x, 1, x, 1}, {plain + 0x1p-61, 2 * x}}}, kNotEP);
  expect_cases(VM(zMul), {{{x, 1, x, 1}, {plain, 2 * x}}}, kOnlyEP);
}

// EP takes a part whose product overflows as infinite without looking at the other product, which
// here cancels it to 2^971: the error is all but 2^1024, half of 2^53 ulps of a modulus of about
// 2^1024.5, and so no bit of the part is right.
TEST(Mul, DoubleEPOverflowsInAProductThatTheOtherCancels) {
  const Values large = {0x1p512, 0x1p512, 0x1p512, 0x1p512 - 0x1p459};
  const Values conjugated = {large[0], large[1], large[2], -large[3]};
  const Case reported = {large, {0x1p971, kInf}, ARQ_OVERFLOW}, plain = {large, {kInf, kInf}};
  expect_cases(VM(zMul), {reported}, kNotEP);
  expect_cases(VM(zMul), {plain}, kOnlyEP);
  Case by_conj = reported;
  by_conj.arguments = conjugated;
  // No argument here is zero, so the unit form reports as the strided one does, but under its
  // usual name.
  expect_cases(VM(zMulByConj), {by_conj}, {.ep = false, .strided = false});
  expect_cases(VM(zMulByConj), {by_conj},
               {.ep = false, .unit = false, .reported_name = "vzMulByConjI"});
  by_conj = plain;
  by_conj.arguments = conjugated;
  expect_cases(VM(zMulByConj), {by_conj}, kOnlyEP);
}

TEST(Mul, ASmallProductBreaksATieOnlyWithin79Binades) {
  // The main product is 1 + 3 * 2^-27 + 2^-53, exactly halfway between two doubles, and the tie
  // goes to kEven. The other product adds 2^-80 for a part of 2^520 and 2^-79 for 2^521; only the
  // latter is large enough to lift the result to the next double.
  const auto real_part = [](const Function& f, double ai, double bi, bool strided) {
    return evaluate(f, {0x1.0000002p600, ai, 0x1.0000004p-600, bi}, {.strided = strided})[0];
  };
  constexpr double kEven = 0x1.0000006p0;
  EXPECT_EQ(real_part(VM(zMul), 0x1p520, -0x1p-600, false), kEven);
  EXPECT_EQ(real_part(VM(zMul), 0x1p521, -0x1p-600, false), kEven + kEps);
  EXPECT_EQ(real_part(VM(zMulByConj), 0x1p520, 0x1p-600, true), kEven);
  EXPECT_EQ(real_part(VM(zMulByConj), 0x1p521, 0x1p-600, true), kEven + kEps);
  EXPECT_EQ(real_part(VM(zMulByConj), 0x1p521, 0x1p-600, false),
            kEven);  // rounded to 64 bits first
}

TEST(MulByConj, TheTwoDoubleFormsDiffer) {
  constexpr Scope kUnit{.ep = false, .strided = false}, kStrided{.ep = false, .unit = false};
  const Values cancelling = {0x1.cff85a1804ab8p10, -0x1.b9614ef5aa64ep-19, -0x1.719cfb2fc81ap4,
                             -0x1.8487b8b1f5c81p33};
  // With two NaNs the unit form keeps one from each argument, while the strided form gives b's in
  // both parts.
  const Values nans = {kA, 1, kB, 1}, subnormal = {0x1p-1070, 0x1p-1070, 0x1p60, 0x1p60};
  expect_cases(VM(zMulByConj),
               {{cancelling, {-0x1.381713da26974p-16, 0x1.601531a07954ap44}}, {nans, {kA, kB}}},
               kUnit);
  expect_cases(VM(zMulByConj),
               {{cancelling, {-0x1.381713da26994p-16, 0x1.601531a07954ap44}}, {nans, {kB, kB}}},
               kStrided);
  expect_cases(VM(zMulByConj), {{{0, 0, kInf, kB}, {kB, kB}}}, kNotEP);

  // The flush mode holds to the end of the test. The unit form still sees the subnormal parts and
  // returns 2 * 2^-1010, whereas the strided form reads them as zero.
  const ScopedMode flushing(ARQ_FLUSH_ON);
  expect_cases(VM(zMulByConj), {{subnormal, {0x1p-1009, 0}}}, kUnit);
  expect_cases(VM(zMulByConj), {{subnormal, {0, 0}}}, kStrided);
}

// A part just above the range of one element, but within that of a pair, takes the 80-bit steps
// when its pair fails the test, and rounds the tie of 64 bits to even. The last of a tail of three
// is paired with the first.
TEST(MulByConj, TheLastOfThreeSharesTheRangeTestWithTheFirst) {
  constexpr double kEven = 0x1.0000006p27, kNearest = kEven + 0x1p-25;
  // The real products are 2^27 + 3 + 2^-26, half an ulp above kEven, and 2^-52. The second lies
  // far below the last of 64 bits at 2^27, which is 2^-36, so the 80-bit steps lose it and the tie
  // goes to even.
  const ComplexDouble a = {0x1.0000002p511, 0x1p432}, b = {0x1.0000004p-484, 0x1p-484};
  const auto last_real_part = [&](ComplexDouble first) {
    const ComplexDouble as[3] = {first, {1, 1}, a}, bs[3] = {{1, 1}, {1, 1}, b};
    ComplexDouble r[3];
    _arqzMulByConj(3, as, bs, r);
    return r[2].re;
  };
  // Only the first element changes between these calls, yet the result of the third does.
  EXPECT_EQ(last_real_part({0, 1}), kEven);
  EXPECT_EQ(last_real_part({1, 1}), kNearest);
  ComplexDouble alone;
  _arqzMulByConj(1, &a, &b, &alone);
  EXPECT_EQ(alone.re, kNearest);
}

// ---- Div ----

TEST(Div, ZerosInfinitiesAndNans) {
  // The first quotient is (3 + 8) / 25 and (6 - 4) / 25. For a zero divisor, each part of a is
  // divided by the signed zero of b's real part, so (1, -2) / (-0.0, 0) is (-inf, inf); a NaN real
  // part of a makes both parts NaN. Division by zero raises flags but gives no error status.
  const Cases cases = {
      {{1, 2, 3, 4}, {0.44, 0.08}},
      {{0, 2, 3, 4}, {0.32, 0.24}},
      {{-0.0, -0.0, 3, 4}, {-0.0, 0}},
      {{1, 2, 3, 0}, {1 / 3., 2 / 3.}},
      {{1, 0, 0, 4}, {0, -0.25}},
      {{1, 1, 0, -0.0}, {kInf, kInf}, ARQ_OK, kDivideByZeroFlag | kInvalidFlag},
      {{1, -2, -0.0, 0}, {-kInf, kInf}},
      {{1, 0, 0, 0}, {kInf, kNan}},
      {{0, 0, 0, 0}, {kNan, kNan}},
      {{kInf, kNan, 0, 0}, {kInf, kNan}},
      {{kNan, 1, 0, 0}, {kNan, kNan}},
      {{1, 2, kInf, kNan}, {0, 0}},
      {{kInf, 0, 2, 0}, {kInf, kNan}},
      {{kInf, kInf, 1, -1}, {kNan, kInf}},
      {{kInf, kNan, 1, 1}, {kInf, -kInf}},
      {{kNan, 1, 1, 1}, {kNan, kNan}},
      {{kInf, 1, kNan, 1}, {kNan, kNan}},
      {{kInf, 1, kInf, 1}, {kNan, kNan}},
      {{1, kNan, kInf, 0}, {kNan, kNan}},
  };
  expect_cases(VM(cDiv), cases, kNotEP);
  expect_cases(VM(zDiv), cases);
}

TEST(Div, FloatRange) {
  expect_cases(VM(cDiv),
               {{{1, 2, -kInf, 0}, {0, 0}}, {{1e30, 1e30, 1e-30, 1e-30}, {kInf, 0}, ARQ_OVERFLOW}},
               kNotEP);
  // The flush mode reads 1e-40, a subnormal float, as zero, leaving 3 / 0 and 0 / 0.
  expect_cases(VM(cDiv), {{{3, 0, 1e-40, 0}, {kInf, kNan}}}, {.ep = false, .mode = ARQ_FLUSH_ON});
  expect_cases(VM(cDiv), {{{1, 2, 0, 0}, {kNan, kNan}}}, kOnlyEP);

  // From 2^126 on the reciprocal of |b|² is subnormal. Processors estimate it as 0; an emulator may
  // give the subnormal, and so nearly (3 + i) / 2e19.
  for (const bool strided : {false, true}) {
    const Numbers beyond = evaluate(VM(cDiv), {1, 2, 1e19, 1e19}, {ARQ_SLOT_EP, strided});
    // A result of zero is accepted as it is; any other must be near the true quotient.
    if (beyond == Numbers{0, 0}) continue;
    EXPECT_NEAR(beyond[0], 1.5e-19, 1e-22);
    EXPECT_NEAR(beyond[1], 0.5e-19, 1e-22);
  }

  // Only the strided form of EP has its numerators in double precision.
  const Numbers large = {0x1p100, 0, 0x1p40, 0};
  // The numerator is 2^100 * 2^40 = 2^140, beyond the float range, though the quotient 2^60 is
  // well within it.
  EXPECT_EQ(evaluate(VM(cDiv), large, {ARQ_SLOT_EP, true, 1, 1})[0], kInf);
  // The tolerance is 2^-11 of the quotient.
  EXPECT_NEAR(evaluate(VM(cDiv), large, {ARQ_SLOT_EP, true})[0], 0x1p60, 0x1p49);
}

TEST(Div, DoubleCancellationAndRange) {
  // With e = kEps the first numerator is (2, e^2) and |b|^2 is about 2 - 2e, which gives 1 + e and
  // 2^-105 (1 + e). The imaginary part is lost if its products are rounded before they cancel. A
  // subnormal divisor overflows with a report here, and its zero imaginary part stays 0.
  expect_table(
      VM(zDiv),
      {
          {{1 + kEps, 1, 1, 1 - kEps}, {1 + kEps, 0x1.0000000000001p-105}},
          {{0x1.0000000000001p-459, -0x1p-459, 0x1.0000000000001p471, 0x1.0000000000002p471},
           {0x1p-1035, -1.1018032079253108e-280}},
          {{1e300, 1, 1e-10, 0}, {kInf, 1e10}, ARQ_OVERFLOW},
          {{1e300, 1, 0, 1e-10}, {1e10, -kInf}, ARQ_OVERFLOW},
          {{3, 0, 1e-320, 0}, {kInf, 0}, ARQ_OVERFLOW},
          {{1e300, 1e300, 1e-300, 1e-300}, {kInf, 0}, ARQ_OVERFLOW, kOverflowFlag},
          {{1e-300, 1e-300, 1e20, 1e20}, {1e-320, 0}, ARQ_OK, kUnderflowFlag},
          {{1e-300, 1, 1, 1e-300}, {2e-300, 1}},
          {{1, 2, -kInf, 0}, {-0.0, -0.0}},
          {{1, 1, kNan, kInf}, {0, -0.0}},
          {{1e308, 1e308, kInf, kInf}, {0, 0}},
      });
  // Read as zero, the same divisor gives 0 / 0 in the imaginary part and no report.
  expect_cases(VM(zDiv), {{{3, 0, 1e-320, 0}, {kInf, kNan}}}, {.mode = ARQ_FLUSH_ON});
}

TEST(Div, ASmallSquareBreaksATieOnlyWithin79Binades) {
  // Both numerators are 2^-470 (1 + 2^-52 + 2^-53), a tie that goes to the even neighbour above
  // kOdd. The divisor 1 + b.im^2 would pull the quotient just below the tie: a square of 2^-80 is
  // too small to count, but one of 2^-78 does, and the result falls back to kOdd.
  constexpr double kOdd = 0x1.0000000000001p-470;
  EXPECT_EQ(evaluate(VM(zDiv), {kOdd, 0x1p-483, 1, 0x1p-40})[0], 0x1.0000000000002p-470);
  EXPECT_EQ(evaluate(VM(zDiv), {kOdd, 0x1p-484, 1, 0x1p-39})[0], kOdd);
}

}  // namespace
}  // namespace zeb::test
