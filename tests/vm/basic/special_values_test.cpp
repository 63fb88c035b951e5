/*
 * Pins results, statuses and flags at signed zeros, infinities, NaNs and subnormals. Each table of
 * cases goes to expect_cases with a scope that can leave out the unit or the strided form or set a
 * mode. Most tables serve both precisions; those that depend on one format's limits or spacing
 * name a single function.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "simd/environment.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

// NaNs that are the same in both precisions.
const double kQuietA = float_from_bits(0xFFC00001), kSignallingA = float_from_bits(0xFF800001);
// Setting the quiet bit 0x00400000 turns each signalling NaN into its quiet partner. A is negative
// with payload 1 and B positive with payload 2, so a result shows which argument it came from.
const double kQuietB = float_from_bits(0x7FC00002), kSignallingB = float_from_bits(0x7F800002);
const double kDefaultNan = float_from_bits(0xFFC00000);

// Expands to two list items, so it fills both function parameters of expect_both or two places in
// a braced list.
#define BOTH(name) VM(s##name), VM(d##name)

void expect_both(const Function& f, const Function& g, const std::vector<Case>& cases,
                 Scope scope = {}) {
  expect_cases(f, cases, scope);
  expect_cases(g, cases, scope);
}

TEST(Rounding, KeepsSignsOfZerosAndPassesTheRestThrough) {
  // The zero's sign depends on the argument's size: -0.5 gives -0.0, but -0.7 gives 0.0.
  expect_both(BOTH(Ceil), {{-0.3, -0.0}, {-0.5, -0.0}, {-0.7, 0.0}});
  expect_both(BOTH(Floor), {{0.7, 0.0}});
  expect_both(BOTH(Trunc), {{-0.7, -0.0}});
  expect_both(BOTH(Round), {{-0.3, -0.0}, {kInf, kInf, ARQ_OK, kInvalidFlag}});
  expect_both(BOTH(Rint), {{-0.5, -0.0}, {0.5, 0.0, ARQ_OK, kInexactFlag}});
  // Double only: the first argument is the last double below 0.5, where adding 0.5 and truncating
  // would give 1. As a float it would round to 0.5 itself.
  expect_cases(VM(dRound), {{0x1.fffffffffffffp-2, 0.0}, {0x1p52 - 0.5, 0x1p52}});
  for (const Function& f : {BOTH(Ceil), BOTH(Floor), BOTH(Trunc), BOTH(Round), BOTH(Rint)}) {
    expect_cases(f, {{-0.0, -0.0},
                     {-kInf, -kInf},
                     {kSignallingA, kQuietA},
                     {kQuietB, kQuietB, ARQ_OK, kInvalidFlag}});
  }
}

TEST(Modf, GivesBothPartsTheSignOfTheArgument) {
  expect_both(BOTH(Modf), {{-0.25, {-0.0, -0.25}},
                           {-7, {-7, -0.0}},
                           {-kInf, {-kInf, -0.0}, ARQ_OK, kInvalidFlag},
                           {kSignallingA, {kQuietA, kQuietA}}});
  expect_both(BOTH(Frac), {{-5, -0.0}, {kInf, 0.0}, {-kInf, -0.0}, {kSignallingA, kQuietA}});
}

TEST(Abs, FormsDifferOnNansAndInFlushMode) {
  expect_both(BOTH(Abs), {{-0.0, 0.0}, {kSignallingA, kQuietA}}, {.strided = false});
  // A is negative, so -kQuietA has its sign cleared: the strided form clears a NaN's sign, while
  // the unit form keeps it.
  expect_both(BOTH(Abs), {{-0.0, 0.0}, {kSignallingA, -kQuietA}}, {.unit = false});
  expect_cases(VM(dAbs), {{-DBL_TRUE_MIN, DBL_TRUE_MIN}}, {.strided = false, .mode = ARQ_FLUSH_ON});
  expect_cases(VM(dAbs), {{-DBL_TRUE_MIN, 0.0}}, {.unit = false, .mode = ARQ_FLUSH_ON});
}

TEST(CopySign, MovesBitsOnly) {
  // The signalling NaN must come back still signalling, with only its sign changed.
  expect_both(BOTH(CopySign), {{{3, -0.0}, -3}, {{kSignallingB, kQuietA}, -kSignallingB}});
  expect_cases(VM(sCopySign), {{{FLT_TRUE_MIN, -1}, -FLT_TRUE_MIN}}, {.mode = ARQ_FLUSH_ON});
}

TEST(NextAfter, ReportsStepsOutOfTheNormalRange) {
  // Subnormal and zero results report underflow, but the step from normal - least up to normal
  // does not. Equal arguments give the second, hence -0.0 from 0.0.
  const auto cases = [](double least, double normal, double most) {
    return std::vector<Case>{{{0.0, -0.0}, -0.0},
                             {{0, -1}, -least, ARQ_UNDERFLOW, kUnderflowFlag},
                             {{-least, 0}, -0.0, ARQ_UNDERFLOW},
                             {{normal, 0}, normal - least, ARQ_UNDERFLOW},
                             {{normal - least, 1}, normal},
                             {{most, kInf}, kInf, ARQ_OVERFLOW, kOverflowFlag},
                             {{kInf, -kInf}, most},
                             {{1, kSignallingB}, kQuietB},
                             {{kSignallingA, kQuietB}, kQuietA}};
  };
  expect_cases(VM(sNextAfter), cases(FLT_TRUE_MIN, FLT_MIN, FLT_MAX));
  expect_cases(VM(dNextAfter), cases(DBL_TRUE_MIN, DBL_MIN, DBL_MAX));
  // Flushing takes the tiny argument as zero, equal to its target, so no underflow is reported; a
  // subnormal result is still delivered.
  expect_cases(VM(sNextAfter), {{{FLT_TRUE_MIN, 0}, 0.0}, {{0, 1}, FLT_TRUE_MIN, ARQ_UNDERFLOW}},
               {.mode = ARQ_FLUSH_ON | ARQ_ERRMODE_DEFAULT});
}

TEST(Fdim, IsNeverNegativeAndNeverReports) {
  expect_both(BOTH(Fdim), {{{-0.0, 0.0}, 0.0},
                           {{kInf, kInf}, 0.0, ARQ_OK, kInvalidFlag},
                           {{1, -kInf}, kInf},
                           {{kSignallingA, 1}, kQuietA},
                           {{kQuietA, kSignallingB}, kQuietB}});
  // The float difference overflows to -infinity, yet the result is 0. In double these arguments
  // would not overflow.
  expect_cases(VM(sFdim), {{{-FLT_MAX, FLT_MAX}, 0.0, ARQ_OK, kOverflowFlag}});
}

TEST(Selection, PrefersANumberToANan) {
  for (const Function& f : {BOTH(Fmax), BOTH(Fmin), BOTH(MaxMag), BOTH(MinMag)}) {
    // Between equal zeros Fmax and Fmin return the second argument, MaxMag and MinMag the first.
    // Of two NaNs, a signalling second beats a quiet first.
    const bool by_magnitude = f.name.ends_with("Mag");
    expect_cases(f, {{{kSignallingA, 5}, 5},
                     {{-kInf, kQuietA}, -kInf, ARQ_OK, kInvalidFlag},
                     {{kQuietA, kSignallingB}, kQuietB},
                     {{0.0, -0.0}, by_magnitude ? 0.0 : -0.0},
                     {{-0.0, 0.0}, by_magnitude ? -0.0 : 0.0}});
  }
  expect_cases(VM(dFmax), {{{kNan, -DBL_TRUE_MIN}, -0.0}}, {.mode = ARQ_FLUSH_ON});
}

TEST(Remainder, SpecialValuesAndStatuses) {
  for (const Function& f : {BOTH(Remainder), BOTH(Fmod)}) {
    // The two differ in status alone: for an infinite first argument and divisor 1 both give the
    // default NaN, but only Fmod reports it. A zero result takes the first argument's sign, as 4
    // and -2 give 0.0.
    const bool fmod = f.name.ends_with("Fmod");
    const ArqStatus zero_divisor = fmod ? ARQ_SINGULARITY : ARQ_DOMAIN_ERROR;
    expect_cases(f, {{{-4, 2}, -0.0},
                     {{4, -2}, 0.0},
                     {{-0x1p100, 2}, -0.0},
                     {{-0.0, kInf}, -0.0},
                     {{-3, kInf}, -3},
                     {{1, -0.0}, kDefaultNan, zero_divisor, kInvalidFlag},
                     {{kInf, 0}, kDefaultNan, zero_divisor},
                     {{kInf, 1}, kDefaultNan, fmod ? ARQ_SINGULARITY : ARQ_OK},
                     {{kSignallingA, kQuietB}, kQuietA},
                     {{kInf, kSignallingB}, kQuietB}});
  }
}

}  // namespace
}  // namespace zeb::test
