/*
 * Calls kernels under a chosen caller's MXCSR and checks which control bits take effect and which
 * flags come back, then how arrays are read and written at unusual increments, lengths and
 * addresses. The sums go through one helper that replaces the whole register around a one-element
 * call and restores it before any comparison. The layout tests need no such setup and watch memory
 * alone.
 */
#include "simd/environment.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "support/vm_function.h"

namespace zeb::test {
namespace {

constexpr u32 kTowardZero = 0x6000, kFlushBits = 0x8040;

struct Sum {
  u32 bits, mxcsr_after;
};

Sum add_under(u32 mxcsr, float a, float b) {
  const u32 saved = read_mxcsr();
  float r;
  write_mxcsr(mxcsr);
  _arqsAdd(1, &a, &b, &r);
  // Read before the restore, which would overwrite the flags that the call raised.
  const u32 after = read_mxcsr();
  write_mxcsr(saved);
  return {bits(r), after};
}

TEST(Environment, RoundsToNearestAndGivesBackControlsWithAllFlags) {
  const u32 unmasked_toward_zero = kTowardZero | kDivideByZeroFlag;
  // 3 * 2^-25 is three quarters of the step 2^-23 above 1, so rounding to nearest gives 1 + 2^-23,
  // where the caller's own mode would give 1.
  const Sum sum = add_under(unmasked_toward_zero, 1, 3 * 0x1p-25f);
  EXPECT_EQ(sum.bits, bits(1 + 0x1p-23f));
  EXPECT_EQ(sum.mxcsr_after, unmasked_toward_zero | kInexactFlag);
  EXPECT_EQ(add_under(0, FLT_MAX, FLT_MAX).mxcsr_after, kOverflowFlag | kInexactFlag);
}

TEST(Environment, FlushesByTheModeAndNotByTheCaller) {
  EXPECT_EQ(add_under(0x1F80 | kFlushBits, FLT_TRUE_MIN, 0).bits, 1u);
  for (const ArqMode group : {ARQ_FLUSH_ON, ARQ_FLUSH_OFF, ARQ_FLUSH_MASK}) {
    const ScopedMode mode(group);
    EXPECT_EQ(add_under(0x1F80, FLT_TRUE_MIN, 0).bits, group == ARQ_FLUSH_ON ? 0u : 1u);
  }
}

TEST(Environment, MaskOnlyKernelsKeepTheCallersFlushing) {
  double x = -DBL_TRUE_MIN;
  {
    const SseGuard flushing(kSseFlushing);
    _arqdAbs(1, &x, &x);
  }
  EXPECT_EQ(bits(x), 0u);
}

TEST(Environment, OnlyTheUnitTailHasAFiller) {
  // Whole numbers round exactly, so an inexact flag here can only come from the filler.
  EXPECT_EQ(observe(VM(sRint), {1, 2, 3, 4}).flags, 0u);
  EXPECT_EQ(observe(VM(sRint), {1, 2, 3}).flags, kInexactFlag);
  EXPECT_EQ(observe(VM(sRint), {1, 2, 3}, {.strided = true}).flags, 0u);
  EXPECT_EQ(observe(VM(sRint), {1, 2, 3}, {ARQ_SLOT_HA, true, 1, 1}).flags, kInexactFlag);
}

TEST(Layout, ZeroIncrementsRepeatAnArgumentAndKeepTheLastResult) {
  const double a[] = {1, 2, 3, 4, 5}, b = 10;
  double r[] = {0, 0};
  for (int n = 1; n <= 5; ++n) {
    // For n = 3 the sums 11, 12 and 13 all land in r[0], which keeps 13.
    _arqdAddI(n, a, 1, &b, 0, r, 0);
    EXPECT_TRUE(r[0] == 10 + n && r[1] == 0);
  }
}

TEST(Layout, NegativeLengthsAreEmpty) {
  for (const int n : {-1, -9, INT32_MIN}) {
    // Null arrays make a read or write of even one element fault.
    _arqsNextAfter(n, nullptr, nullptr, nullptr);
    _arqcAdd(n, nullptr, nullptr, nullptr);
    _arqzAbs(n, nullptr, nullptr);
    _arqcCIS(n, nullptr, nullptr);
    _arqzMulByConj(n, nullptr, nullptr, nullptr);
    _arqzPowx(n, nullptr, {2, 0}, nullptr);
    _arqdModfI(n, nullptr, 2, nullptr, 2, nullptr, 2);
    _arqcMulI(n, nullptr, 2, nullptr, 2, nullptr, 2);
    _arqcMulByConjI_21(n, nullptr, 2, nullptr, 2, nullptr, 2);
    _arqcAddI_11(n, nullptr, 2, nullptr, 2, nullptr, 2);
    _arqcSubI_11(n, nullptr, 2, nullptr, 2, nullptr, 2);
  }
}

TEST(Layout, SecondResultsAreStoredLast) {
  std::vector<float> a(11, 2.5f), r(11);
  // 2.5 splits into 2 and then 0.5, both stored in r, so 0.5 must survive.
  _arqsModf(11, a.data(), r.data(), r.data());
  EXPECT_EQ(r, std::vector<float>(11, 0.5f));
}

TEST(Layout, ArraysNeedNoAlignment) {
  const std::vector<double> a(9, 3);
  std::vector<double> r(9);
  char bytes[1 + 9 * sizeof(double)];
  auto* odd = reinterpret_cast<double*>(bytes + 1);
  _arqdSqr(9, a.data(), odd);
  _arqdSqr(9, odd, r.data());
  EXPECT_EQ(r, std::vector<double>(9, 81));
}

}  // namespace
}  // namespace zeb::test
