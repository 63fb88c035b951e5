// Special values, statuses and known results of Atan, Atan2, Atanpi and Atan2pi.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "simd/environment.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

using std::numbers::pi;

// Checks the arctangents of one and of two numbers, in radians and in half turns, on the axes, at
// the extremes of the range, on NaNs, at known points and with subnormals flushed. The tables
// kOfOne and kOfTwo carry each function with its half turn, so that one list of cases, written in
// fractions of it, serves four functions. Most cases pass through expect_odd, which runs them
// again mirrored. The later flush tests have no fixed results: they compare a run with flushing on
// to one without.
constexpr auto f = float_from_bits;
constexpr auto d = double_from_bits;

constexpr Scope kNotEP{.ep = false}, kFlushing{.mode = ARQ_FLUSH_ON};

// A function with the size of its half turn, pi for radians or 1, from which the tests derive the
// expected angles.
struct Arctangent {
  Function function;
  double half_turn;

  double subnormal() const { return function.is_float ? 0x1p-140 : 0x1p-1060; }
  double largest() const { return function.is_float ? FLT_MAX : DBL_MAX; }
  // The half turn doubles as the mark of the family: the forms in half turns report a domain error
  // at the origin, those in radians do not. The comparison is exact because the tables store a
  // plain 1.
  ArqStatus at_origin() const { return half_turn == 1 ? ARQ_DOMAIN_ERROR : ARQ_OK; }
};

const Arctangent kOfOne[] = {{VM(sAtan), pi}, {VM(dAtan), pi}, {VM(sAtanpi), 1}, {VM(dAtanpi), 1}};
const Arctangent kOfTwo[] = {
    {VM(sAtan2), pi}, {VM(dAtan2), pi}, {VM(sAtan2pi), 1}, {VM(dAtan2pi), 1}};

// Each case as it is, and with the signs of its first argument and its result turned.
void expect_odd(const Function& function, std::vector<Case> cases, Scope scope = {}) {
  expect_cases(function, cases, scope);
  // Only the first argument turns, since atan2(-y, x) = -atan2(y, x) for either sign of x. The
  // list was taken by value, so the caller's cases stay as they were, and a 0.0 becomes -0.0.
  for (Case& c : cases) c.arguments[0] = -c.arguments[0], c.results[0] = -c.results[0];
  expect_cases(function, cases, scope);
}

// ---- One argument ----

TEST(Arctangents, ZerosInfinitiesAndNans) {
  for (const Arctangent& atan : kOfOne) {
    const double right = atan.half_turn / 2;
    // Even at 2^122, far from the largest number, the angle is only 2^-122 short of a right angle
    // and rounds to it.
    expect_odd(atan.function,
               {{0.0, 0.0}, {kInf, right}, {atan.largest(), right}, {0x1p122, right}});
    expect_odd(atan.function, {{atan.subnormal(), 0.0}}, kFlushing);
    expect_cases(atan.function, {{kNan, kNan}});
    expect_odd(atan.function, {{f(0x7FA00001), f(0x7FE00001), ARQ_OK, kInvalidFlag}}, kOnlyHA);
  }
}

TEST(Atan, KnownFloats) {
  expect_odd(VM(sAtan),
             {{1, f(0x3F490FDB)}, {1e-30, 1e-30}, {0x1p-140, 0x1p-140, ARQ_OK, kUnderflowFlag}},
             kNotEP);
  expect_odd(VM(sAtan), {{0.5, f(0x3EED6338)}, {2, f(0x3F8DB70D)}}, kOnlyHA);
  expect_odd(VM(sAtan), {{0.5, f(0x3EED6339)}}, kOnlyLA);
  expect_odd(VM(sAtan), {{1, f(0x3F490A78)}, {0.5, f(0x3EED68C0)}, {1e-30, f(0x0DA2390A)}},
             kOnlyEP);
}

TEST(Atan, KnownDoubles) {
  expect_odd(VM(dAtan),
             {{1, pi / 4},
              {0.5, d(0x3FDDAC670561BB4F)},
              {7.875, d(0x3FF71C9FAB4414B2)},
              {1e-30, 1e-30},
              {0x1p-1060, 0x1p-1060}},
             kNotEP);
  expect_odd(VM(dAtan), {{0.375, d(0x3FD6F61941E4DEF1)}, {0.4375, d(0x3FDA64EEC3CC23FD)}}, kOnlyHA);
  expect_odd(VM(dAtan), {{0.375, d(0x3FD6F61941E4DEF0)}, {0.4375, d(0x3FDA64EEC3CC23FC)}}, kOnlyLA);
  // Enhanced performance gives atan(1) about 1.2e-9 below pi/4, so its results are pinned
  // separately.
  expect_odd(
      VM(dAtan),
      {{1, d(0x3FE921FB539EB362)}, {0.5, d(0x3FDDAC6705CBBCE7)}, {1e-30, d(0x39B4484BFE1A6175)}},
      kOnlyEP);
}

TEST(Atanpi, KnownResults) {
  expect_odd(VM(sAtanpi), {{1, 0.25}}, kOnlyHA);
  expect_odd(VM(sAtanpi),
             {{0x1p-126, 0x1p-126 / pi}, {0x1p-140, 0x1p-140 / pi, ARQ_OK, kUnderflowFlag}});
  // The angle for 1e16 is 1/2 - 3.18e-17. That is more than half of the spacing below 1/2, 2^-54
  // or 5.55e-17, so it rounds to the double before 1/2 and not to 1/2.
  expect_odd(VM(dAtanpi), {{1, 0.25}, {0.5, 0.14758361765043326}, {1e16, 0.49999999999999994}},
             kOnlyHA);
  // The last one is rounded twice, and so is a unit too large.
  expect_odd(VM(dAtanpi), {{DBL_TRUE_MIN, 0.0},
                           {1e-310, 3.183098861838e-311},
                           {1.29674603786185e-308, 4.127670837210873e-309}});
}

// ---- Two arguments ----

TEST(Arctangents, OnTheAxesAndAtInfinity) {
  for (const Arctangent& atan2 : kOfTwo) {
    const double half = atan2.half_turn;
    // Arguments come as y, then x. The sign of a zero x decides between no turn and half a turn,
    // and two infinities count as equal in size, which gives the diagonals.
    expect_odd(atan2.function, {{{0.0, 0.0}, 0.0, atan2.at_origin()},
                                {{0.0, -0.0}, half, atan2.at_origin()},
                                {{kInf, kInf}, half / 4},
                                {{kInf, -kInf}, 0.75 * half}});
    for (const double v : {atan2.subnormal(), 5.0, kInf}) {
      expect_odd(atan2.function,
                 {{{0.0, v}, 0.0}, {{0.0, -v}, half}, {{v, 0.0}, half / 2}, {{v, -0.0}, half / 2}});
    }
    expect_odd(
        atan2.function,
        {{{kInf, 5}, half / 2}, {{kInf, -5}, half / 2}, {{5, kInf}, 0.0}, {{5, -kInf}, half}});
  }
}

TEST(Arctangents, PassOnTheFirstNan) {
  // The two NaNs differ in sign and payload, so a result shows which argument it came from.
  const double first = f(0xFFC00001), second = f(0x7FC00002);
  for (const Arctangent& atan2 : kOfTwo) {
    for (const double other : {0.0, 1.0, -kInf}) {
      expect_cases(atan2.function, {{{first, other}, first}, {{other, second}, second}});
    }
    // 0x7F800002 is a signalling NaN; setting its quiet bit, 0x00400000, gives 0x7FC00002, which
    // is `second`.
    expect_cases(atan2.function,
                 {{{first, second}, first}, {{1, f(0x7F800002)}, second, ARQ_OK, kInvalidFlag}});
  }
}

TEST(Arctangents, ExtremeCoordinates) {
  for (const Arctangent& atan2 : kOfTwo) {
    const double half = atan2.half_turn, tiny = atan2.subnormal(), huge = atan2.largest();
    // Quotients such as 1 / 2^-140 in float overflow, and tiny over huge underflows, yet the angle
    // has a plain limit. Equal sizes must still give the exact diagonal, though both numbers are
    // subnormal or the largest there is.
    expect_odd(atan2.function, {{{huge, huge}, half / 4},
                                {{huge, -huge}, 0.75 * half},
                                {{tiny, tiny}, half / 4},
                                {{tiny, -tiny}, 0.75 * half},
                                {{tiny, -1}, half},
                                {{tiny, huge}, 0.0},
                                {{1, tiny}, half / 2},
                                {{huge, -tiny}, half / 2}});
  }
}

TEST(Atan2, KnownResults) {
  expect_odd(VM(sAtan2), {{{0x1p-126, 1}, 0x1p-126}});
  expect_odd(VM(sAtan2), {{{1, -1}, f(0x4016CBE4)}, {{f(0x7CFFFFFF), 1}, pi / 2}}, kNotEP);
  expect_odd(VM(sAtan2), {{{1, 1}, f(0x3F490FDB)}}, kOnlyHA);
  expect_odd(VM(sAtan2), {{{1, 1}, f(0x3F490FDA)}}, kOnlyLA);
  expect_odd(VM(dAtan2), {{{DBL_TRUE_MIN, 1}, DBL_TRUE_MIN, ARQ_OK, kUnderflowFlag}});
  expect_odd(VM(dAtan2), {{{1, 1}, pi / 4}, {{1, -1}, 2.3561944901923448}, {{1e-300, 1}, 1e-300}},
             kNotEP);
  // The two angles are complementary: 0.46364760900080609 + 1.1071487177940904 = pi/2.
  expect_odd(VM(dAtan2), {{{1, 2}, 0.46364760900080609}, {{2, 1}, 1.1071487177940904}}, kOnlyHA);
}

TEST(Atan2pi, KnownResults) {
  expect_odd(VM(sAtan2pi), {{{0x1p-126, 1}, 0x1p-126 / pi}, {{0x1p124, 1}, 0.5}});
  expect_odd(VM(sAtan2pi), {{{1, 1}, 0.25}, {{1, -1}, 0.75}, {{0x1p-104, 1}, 0x1p-104 / pi}},
             kOnlyHA);
  // 2^-1073 is two units of DBL_TRUE_MIN, and 2 / pi = 0.64 rounds up to one unit; a single unit
  // gives 0.32 and rounds to zero.
  expect_odd(VM(dAtan2pi), {{{0x1p-1073, 1}, DBL_TRUE_MIN},
                            {{DBL_TRUE_MIN, 1}, 0.0},
                            {{0x1p1000, 0x1p1000}, 0.25},
                            {{0x1p80, -1}, 0.5},
                            {{1e-320, -1}, 1},
                            {{1, 0x1p-950}, 0.5}});
  expect_odd(VM(dAtan2pi),
             {{{1, 1}, 0.25},
              {{1, -1}, 0.75},
              {{3, 1}, 0.39758361765043326},
              {{0.8, 1}, 0.21477671252272273},
              {{1, 0x1p60}, 2.760898160992636e-19},
              {{1, -0x1p60}, 1},
              {{0x1p60, 1}, 0.5},
              {{1e-300, 1e-300}, 0.25},
              {{1e-300, -1e-300}, 0.75},
              {{0x1p-950, 1}, 0x1p-950 * std::numbers::inv_pi}},
             kOnlyHA);
}

// ---- Layouts ----

TEST(Arctangents, NegativeLengthsTouchNothing) {
  // The pointers are null, so reading or writing an element would crash, and returning is the
  // whole check. INT32_MIN matters because its negation does not fit in 32 bits.
  for (const int n : {-1, -17, INT32_MIN}) {
    _arqsAtan2(n, nullptr, nullptr, nullptr);
    _arqdAtan2I(n, nullptr, 2, nullptr, 0, nullptr, 2);
    _arqdAtan2pi_50(n, nullptr, nullptr, nullptr);
    _arqsAtanpiI_11(n, nullptr, -1, nullptr, 3);
    _arqdAtan_26(n, nullptr, nullptr);
  }
}

// ---- The flush mode ----

TEST(FlushMode, TakesSubnormalCoordinatesForZeros) {
  for (const Arctangent& atan2 : kOfTwo) {
    const double half = atan2.half_turn, tiny = atan2.subnormal();
    // Without flushing, two equal subnormals give an eighth of a full turn, as ExtremeCoordinates
    // checks; here they are the origin, with its result and status.
    expect_odd(atan2.function,
               {{{tiny, tiny}, 0.0, atan2.at_origin()},
                {{tiny, -tiny}, half, atan2.at_origin()},
                {{tiny, 1}, 0.0},
                {{1, tiny}, half / 2}},
               kFlushing);
  }
}

TEST(FlushMode, SubnormalBesideATrueZero) {
  expect_odd(VM(sAtan2), {{{0x1p-140, 0.0}, 0.0}, {{0x1p-140, -0.0}, pi}}, kFlushing);
  expect_odd(VM(dAtan2), {{{0x1p-1060, 0.0}, 0.0}, {{0x1p-1060, -0.0}, pi}}, kFlushing);
  // Beside a true zero, float Atan2pi still sees the subnormal as a number on an axis: a quarter
  // turn for y, and zero without a domain error for x. The other three functions treat the point
  // as the origin.
  expect_odd(VM(sAtan2pi), {{{0x1p-140, 0.0}, 0.5}, {{0.0, 0x1p-140}, 0.0}}, kFlushing);
  expect_odd(VM(dAtan2pi), {{{0.0, 0x1p-1060}, 0.0, ARQ_DOMAIN_ERROR}}, kFlushing);
}

// For normal arguments and results.
void expect_unharmed_by_flushing(const Function& function, const Numbers& arguments) {
  for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA}) {
    // The same accuracy without flushing is the yardstick, so only the effect of the mode is
    // measured.
    const Numbers expected = evaluate(function, arguments, {slot});
    const Numbers flushed = observe(function, arguments, {slot}, ARQ_FLUSH_ON).results;
    const double epsilon = function.is_float ? FLT_EPSILON : DBL_EPSILON;
    for (size_t i = 0; i < expected.size(); ++i) {
      // The ratio makes the tolerance relative; a plain difference of results near 1e-307 would
      // pass whatever they were. It also needs expected results other than zero.
      ASSERT_NEAR(flushed[i] / expected[i], 1, 2 * epsilon)
          << function.name << Form{slot}.text() << ", element " << i;
    }
  }
}

TEST(FlushMode, KeepsTheLowPartsOfSmallCoordinates) {
  expect_unharmed_by_flushing(VM(dAtan), {1e-307, 1e-300, 1e-295});
  for (const Arctangent& atan2 : kOfTwo) {
    // The arguments are pairs of y and x. The last bits of such numbers are subnormal: 1e-295 ·
    // 2^-53 is about 1e-311, and in float 1e-33 · 2^-24 is about 6e-41, so low parts of that size
    // would be flushed.
    expect_unharmed_by_flushing(
        atan2.function, atan2.function.is_float
                            ? Numbers{6e-38, 5e-38, 1.000001e-33, 1e-33}
                            : Numbers{1e-307, 1.6e-307, 1e-305, 1.6e-305, 1e-295, 1.6e-295});
  }
}

// The reciprocal of each x lies just beside a number of 12 bits, which is often its very estimate.
// The correction is then tiny, and beyond 2^969 it would be subnormal.
TEST(FlushMode, KeepsTheCorrectionToTheReciprocalOfALargeCoordinate) {
  // The scales lie on either side of 2^969. At the larger one the correction is at most about
  // 2^-992 · 2^-33 = 2^-1025, below the least normal number, 2^-1022.
  for (const double scale : {0x1p960, 0x1p992}) {
    Numbers points;
    for (int k = 2049; k < 4096; ++k) {
      // 1/x is k / 4096 over the scale, less a 2^-33 part of itself. With y a quarter of the
      // scale, the quotient stays between 1/8 and 1/4, so the result is an ordinary number
      // whatever the scale.
      points.insert(points.end(), {scale / 4, scale * (4096.0 / k) * (1 + 0x1p-33)});
    }
    expect_unharmed_by_flushing(VM(dAtan2), points);
    expect_unharmed_by_flushing(VM(dAtan2pi), points);
  }
}

}  // namespace
}  // namespace zeb::test
