// Linear splines, whose coefficients are known to the last bit.
#include "fit/fixture.h"

namespace zeb::test {
namespace {

template <class T>
class Linear : public testing::Test {};
TYPED_TEST_SUITE(Linear, Precisions);

TYPED_TEST(Linear, ValuesAndSlopesOnEveryPath) {
  using T = TypeParam;
  // Both sides of 128 values are covered, counted over all functions together: 2 points of 64
  // functions make 128, as do 128 points of one.
  const std::pair<i64, i64> sizes[] = {{2, 1}, {127, 1}, {128, 1}, {2, 64}, {1026, 5}, {4098, 1}};
  for (auto [nx, ny] : sizes) {
    for (i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
      for (i64 yhint : {FIT_BY_FUNCTION, FIT_BY_POINT}) {
        const RandomSpline<T> spline({FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT}, nx, xhint, ny, FIT_INT32,
                                     yhint);
        ASSERT_EQ(FIT(DFLinearSpline1D)(spline.task, 0, nullptr, threads(3)), FIT_OK);
        for (i64 f = 0; f < ny; ++f) {
          for (i64 i = 0; i < nx - 1; ++i) {
            const T rise = spline.value(f, i + 1) - spline.value(f, i),
                    width = spline.x[i + 1] - spline.x[i];
            ASSERT_EQ(spline.coefficient(f, i, 0), spline.value(f, i));
            // Below 128 values the rise is divided once; from there on it is multiplied by a
            // rounded reciprocal, which can differ in the last bit. The comparison is exact, so it
            // also tells which formula was used.
            ASSERT_EQ(spline.coefficient(f, i, 1),
                      nx * ny < 128 ? rise / width : rise * (1 / width));
          }
        }
      }
    }
  }
}

TYPED_TEST(Linear, RefusalsWriteNothing) {
  using T = TypeParam;
  // The two zeros of `closed` differ in sign but compare equal, so that row counts as periodic;
  // `open` does not.
  const T x[] = {0, 1}, closed[] = {-0.0, 0}, open[] = {1, 2};
  std::vector<T> c(4, 99);
  const OwnedTask<T> task(2, x, FIT_GENERAL, 2, closed, FIT_SEPARATE_ROWS);
  const auto build = [](const DFTask* of, const void* reserved = nullptr) {
    return FIT(DFLinearSpline1D)(of, 0, reserved, threads(1));
  };
  // The task still lacks its second row of values, so this status also shows that the reserved
  // argument is checked first.
  EXPECT_EQ(build(task, x), FIT_BAD_CONSTRUCTION);
  EXPECT_EQ(build(OwnedTask<T>(2, x, FIT_GENERAL)), FIT_NO_VALUES);
  EXPECT_EQ(build(task), FIT_NO_VALUES);
  FIT(EditIdxPtr)(task, FIT_ATTR_Y, 1, open);
  // Only the first row of coefficients is set here. The second follows at c[2], since two points
  // make one piece of two numbers.
  task.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT, c.data(), FIT_SEPARATE_ROWS);
  EXPECT_EQ(build(task), FIT_NO_COEFFICIENTS);
  FIT(EditIdxPtr)(task, FIT_ATTR_COEFFICIENTS, 1, &c[2]);
  zeb_df_kernel_iEditVal(task, FIT_ATTR_BC_TYPE, FIT_BC_PERIODIC);
  // Rows of order 1 would have room for half of each piece, and pieces of order 3 or 4 are read
  // at another stride.
  for (const i64 order : {1, 3, 4}) {
    zeb_df_kernel_iEditVal(task, FIT_ATTR_ORDER, order);
    EXPECT_EQ(build(task), FIT_BAD_ORDER) << order;
  }
  zeb_df_kernel_iEditVal(task, FIT_ATTR_ORDER, FIT_ORDER_LINEAR);
  // Function 0 is periodic, yet its row stays at 99 too: every function is checked before the
  // first number is written.
  EXPECT_EQ(build(task), FIT_NOT_PERIODIC);
  EXPECT_EQ(c, std::vector<T>(4, 99));
  FIT(EditIdxPtr)(task, FIT_ATTR_Y, 1, closed);
  EXPECT_EQ(build(task), FIT_OK);
}

}  // namespace
}  // namespace zeb::test
