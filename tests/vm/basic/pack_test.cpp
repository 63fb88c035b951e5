/*
 * Checks the packing of spaced, masked or indexed elements into consecutive ones and the reverse.
 * The float cases write into five elements preset to -1, so a store in the wrong place shows as
 * well as a wrong value. The later cases use complex elements and also reach the kernels through
 * their tables, by slot.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zeb/vm.h"

namespace {

using Floats = std::vector<float>;
const float kSource[] = {10, 11, 12, 13, 14, 15};

Floats written_by(auto call) {
  Floats y(5, -1);
  call(y.data());
  return y;
}

TEST(Pack, ByIncrement) {
  const auto pack = [](int n, int first, int inca) {
    return written_by([&](float* y) { _arqsPackI(n, kSource + first, inca, y); });
  };
  EXPECT_EQ(pack(3, 0, 2), (Floats{10, 12, 14, -1, -1}));
  // The pointer names the first element taken, not the lowest in memory: from 15 at index 5,
  // increment -1 walks down to 11.
  EXPECT_EQ(pack(5, 5, -1), (Floats{15, 14, 13, 12, 11}));
  EXPECT_EQ(pack(-1, 0, 1), Floats(5, -1));
  EXPECT_EQ(written_by([](float* y) { _arqsUnpackI_21(2, kSource, y + 4, -3); }),
            (Floats{-1, 11, -1, -1, 10}));
  // With increment 0 all six elements land on y[0] in turn, and the last, 15, stays.
  EXPECT_EQ(written_by([](float* y) { _arqsUnpackI_11(6, kSource, y, 0); }),
            (Floats{15, -1, -1, -1, -1}));
}

TEST(Pack, ByMaskAndByIndex) {
  // A nonzero mask element of either sign selects. Index 2 repeats, so unpacking stores 10 and
  // later 12 in y[2], and the later store must win.
  static constexpr int32_t kMask[] = {-1, 0, 5, 0, 1}, kIndices[] = {2, 4, 2};
  EXPECT_EQ(written_by([](float* y) { _arqsPackM(5, kSource, kMask, y); }),
            (Floats{10, 12, 14, -1, -1}));
  EXPECT_EQ(written_by([](float* y) { _arqsUnpackM(5, kSource, y, kMask); }),
            (Floats{10, -1, 11, -1, 12}));
  EXPECT_EQ(written_by([](float* y) { _arqsPackV(3, kSource, kIndices, y); }),
            (Floats{12, 14, 12, -1, -1}));
  EXPECT_EQ(written_by([](float* y) { _arqsUnpackV(3, kSource, y, kIndices); }),
            (Floats{-1, -1, 12, -1, 11}));
}

TEST(Pack, KernelsTakeEitherIntegerWidth) {
  const ComplexDouble a[] = {{1, 2}, {3, 4}, {5, 6}};
  ComplexDouble y[3] = {};
  // The one set bit lies in the upper half, so reading only the low 32 bits would select nothing.
  const int64_t mask[] = {0, int64_t{1} << 32, 0};
  zeb_arq_kernel_zPackM_ttab[ARQ_SLOT_HA](3, a, mask, y, ARQ_WIDTH_64);
  EXPECT_TRUE(y[0].re == 3 && y[0].im == 4 && y[1].re == 0);

  const int64_t litter = int64_t{7} << 32;
  // Only the low halves count at this width: n is 2 and the increment -2, which takes a[2], then
  // a[0].
  zeb_arq_kernel_zPackI_ttab[ARQ_SLOT_HA](litter + 2, a + 2, litter + 0xFFFFFFFE, y, ARQ_WIDTH_32);
  EXPECT_TRUE(y[0].im == 6 && y[1].im == 2 && y[2].im == 0);
}

TEST(Pack, TheMaskFormsOfEightByteElementsAreOneKernelEach) {
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(reinterpret_cast<void*>(zeb_arq_kernel_cPackM_ttab[slot]),
              reinterpret_cast<void*>(zeb_arq_kernel_dPackM_ttab[slot]));
    EXPECT_EQ(reinterpret_cast<void*>(zeb_arq_kernel_cUnpackM_ttab[slot]),
              reinterpret_cast<void*>(zeb_arq_kernel_dUnpackM_ttab[slot]));
  }
  const ComplexFloat a[] = {{1, 2}, {3, 4}, {5, 6}};
  const int32_t mask[] = {1, 0, 1};
  ComplexFloat y[3] = {};
  _arqcPackM(3, a, mask, y);
  EXPECT_TRUE(y[0].re == 1 && y[0].im == 2 && y[1].re == 5 && y[1].im == 6 && y[2].re == 0);
  ComplexFloat z[3] = {{7, 7}, {7, 7}, {7, 7}};
  _arqcUnpackM(3, a, z, mask);
  EXPECT_TRUE(z[0].re == 1 && z[0].im == 2 && z[1].re == 7 && z[2].re == 3 && z[2].im == 4);
}

}  // namespace
