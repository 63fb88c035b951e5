// Partitions at the limits of the task's integers: cells and pieces past 2^31 and 2^32, whose
// coefficients lie where an offset of 32 bits cannot reach.
#include <climits>
#include <type_traits>

#include "fit/fixture.h"
#include "support/address_space.h"
#include "support/allocations.h"

namespace zeb::test {
namespace {

// The coefficients of one function on a partition of nx points, of which only those of one piece
// exist: 1, 2, 4, 8 and zeros, whose value, and derivatives of orders 1 to 3, are 4, 12, 32 and 48
// half-way along the piece.
class OnePiece {
 public:
  // Reserves addresses for all the coefficients but makes only those of one piece usable. With
  // order 4 and 2^40 points the range is just under 2^45 bytes, far more than a test could fill.
  // If either step fails, range_ ends up null, so callers have to test get() before they use the
  // object.
  OnePiece(i64 nx, i64 piece, i64 order) : size_((nx - 1) * order * sizeof(double)) {
    range_ = static_cast<double*>(reserve_range(size_));
    if (!range_) return;
    double* const coefficients = range_ + piece * order;
    if (!make_usable(coefficients, order * sizeof(double))) {
      release_range(range_, size_);
      range_ = nullptr;
      return;
    }
    // The pieces here are one unit wide, so half-way along s is 0.5: the value is 1 + 1 + 1 + 1 =
    // 4, the slope 2 + 4 + 6 = 12, the second derivative 8 + 24 = 32 and the third 48.
    // Coefficients from the fifth on are zero, so a higher order gives the same four numbers.
    for (i64 m = 0; m < order; ++m) coefficients[m] = m < 4 ? 1 << m : 0;
  }
  ~OnePiece() {
    if (range_) release_range(range_, size_);
  }

  double* get() const { return range_; }

 private:
  size_t size_;
  double* range_;
};

// Int has to match the width the task is made with, since cells, the queried count and the
// derivative orders pass through arrays of that type. The largest number it must hold is nx, the
// cell right of the partition.
template <class Int>
void expect_cells_and_values(i64 nx, i64 order = FIT_ORDER_CUBIC) {
  const u32 width = std::is_same_v<Int, i64> ? FIT_INT64 : FIT_INT32;
  SCOPED_TRACE(testing::Message() << "nx " << nx << ", order " << order << ", width " << width);
  // The points 0, 1, ..., nx - 1 are given by their two ends alone, so no array of nx points is
  // needed.
  const double ends[] = {0, double(nx - 1)};
  const double one = 1;
  OwnedTask<double> task(nx, ends, FIT_UNIFORM, 1, &one, FIT_NO_HINT, width);

  Int queried = 0;
  EXPECT_EQ(zeb_df_kernel_iQueryVal(task, FIT_ATTR_NX, &queried), FIT_OK);
  EXPECT_EQ(queried, nx);

  // Half-way along the second piece and the last, on the last point, and right of the partition.
  const double sites[] = {1.5, double(nx) - 1.5, double(nx - 1), double(nx) + 3};
  // A cell's number is the count of points at or left of the site: 0 and 1 for the site 1.5, hence
  // 2. The last point is the exception: it belongs to the cell on its left, nx - 1.
  const Int expected[] = {2, Int(nx - 1), Int(nx - 1), Int(nx)};
  Int cells[4] = {-1, -1, -1, -1};
  EXPECT_EQ(zeb_df_kernel_dDFSearch1D(task, 0, 4, sites, FIT_NO_HINT, nullptr, cells, nullptr,
                                      nullptr, threads(1)),
            FIT_OK);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(cells[k], expected[k]) << "site " << sites[k];

  const OnePiece spline(nx, nx - 2, order);
  // GTEST_SKIP returns from this function and not from the test, so the caller goes on to its next
  // size.
  if (!spline.get()) GTEST_SKIP() << "the address space is limited";
  task.describe(order, FIT_TYPE_DEFAULT, spline.get());
  // Four ones ask for the value and the derivatives of orders 1 to 3, which land in r in that
  // order.
  const Int dorder[] = {1, 1, 1, 1};
  double r[4] = {};
  Int cell = -1;
  EXPECT_EQ(zeb_df_kernel_dDFInterpolate1D(task, FIT_VALUES | FIT_RETURN_CELLS, 0, 1, &sites[1],
                                           FIT_NO_HINT, 4, dorder, nullptr, r, FIT_NO_HINT, &cell,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, threads(1)),
            FIT_OK);
  EXPECT_EQ(cell, Int(nx - 1));
  EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{4, 12, 32, 48}));
}

TEST(Limits, CellsAndPiecesBeyond32Bits) {
  const AllocationLimit limit(1 << 28);
  expect_cells_and_values<i32>(INT_MAX);
  // 2^31 + 10 overflows a signed 32-bit integer, and 2^32 + 10 cut to 32 bits would look like a
  // partition of 10 points.
  for (const i64 nx : {i64{INT_MAX}, (i64{1} << 31) + 10, (i64{1} << 32) + 10, i64{1} << 40}) {
    expect_cells_and_values<i64>(nx);
  }
}

// The last piece of 4097 points starts at element 2^32 + 4095 of a spline of order 2^20 + 1.
TEST(Limits, PiecesOfAHugeOrder) {
  const AllocationLimit limit(1 << 28);
  expect_cells_and_values<i32>(4097, (1 << 20) + 1);
  expect_cells_and_values<i64>(4097, (1 << 20) + 1);
}

// Cells of 2^31 + 5 sites, all of them 2.5, on the partition 0, 1, ..., 9: 3 throughout.
template <class Int>
void expect_cells_of_the_most_sites() {
  constexpr i64 kSites = (i64{1} << 31) + 5;
  const u32 width = std::is_same_v<Int, i64> ? FIT_INT64 : FIT_INT32;
  const RepeatedArray sites(kSites * sizeof(double)), cells(kSites * sizeof(Int));
  if (!sites.mapped() || !cells.mapped())
    GTEST_SKIP() << "the system cannot map one block many times";
  // One block stands behind the whole array, so its contents have to repeat: one constant for the
  // sites and one for the cells.
  sites.fill<double>(1, [](size_t) { return 2.5; });
  cells.fill<Int>(1, [](size_t) { return -1; });
  const double ends[] = {0, 9}, y[10] = {};
  const OwnedTask<double> task(10, ends, FIT_UNIFORM, 1, y, FIT_NO_HINT, width);
  EXPECT_EQ(zeb_df_kernel_dDFSearch1D(task, 0, kSites, sites.get<double>(), FIT_NO_HINT, nullptr,
                                      cells.get<Int>(), nullptr, nullptr, threads(1)),
            FIT_OK);
  EXPECT_TRUE(cells.holds<Int>(1, [](size_t) { return 3; })) << "width " << width;
}

// 2^16 functions, each 1 + 2 (s - 0) on the one piece of the partition 0, 1, at 2^15 + 1 sites:
// results of 2^31 + 2^16 numbers.
struct ManyFunctions {
  static constexpr i64 kFunctions = 1 << 16, kSites = (1 << 15) + 1;

  ManyFunctions()
      : y(2 * kFunctions, 1),
        coefficients(2 * kFunctions),
        task(2, ends, FIT_UNIFORM, kFunctions, y.data()) {
    // The one linear piece takes two numbers per function, the constant term first and then the
    // slope.
    for (i64 f = 0; f < kFunctions; ++f) coefficients[2 * f] = 1, coefficients[2 * f + 1] = 2;
    task.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT, coefficients.data());
  }

  // Members are initialised in the order of their declaration, and task is given pointers into
  // ends and y, so it has to stay last. It is then also destroyed first, while the arrays still
  // exist.
  const double ends[2] = {0, 1};
  std::vector<double> y, coefficients;
  OwnedTask<double> task;
};

// Seconds each: 2^31 evaluations or searches.
TEST(Limits, DISABLED_CellsOfTheMostSites) {
  const AllocationLimit limit(1 << 28);
  expect_cells_of_the_most_sites<i32>();
  expect_cells_of_the_most_sites<i64>();
}

TEST(Limits, DISABLED_ResultsOfManyFunctionsAtManySites) {
  const AllocationLimit limit(1 << 28);
  const ManyFunctions spline;
  const RepeatedArray r(ManyFunctions::kFunctions * ManyFunctions::kSites * sizeof(double));
  if (!r.mapped()) GTEST_SKIP() << "the system cannot map one block many times";
  // At 0.25 each function is 1 + 2 * 0.25 = 1.5, and its integral from 0 to 0.5 is 0.5 + 0.25 =
  // 0.75.
  const std::vector<double> sites(ManyFunctions::kSites, 0.25), lower(ManyFunctions::kSites, 0),
      upper(ManyFunctions::kSites, 0.5);
  for (const i64 rhint : {FIT_FUNCTION_SITE_ORDER, FIT_SITE_FUNCTION_ORDER}) {
    // NaN equals no number, so neither an unwritten result nor one left from the previous layout
    // can pass for 1.5.
    r.fill<double>(1, [](size_t) { return NAN; });
    EXPECT_EQ(zeb_df_kernel_dDFInterpolate1D(
                  spline.task, FIT_VALUES, 0, ManyFunctions::kSites, sites.data(), FIT_NO_HINT, 0,
                  nullptr, nullptr, r.get<double>(), rhint, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, threads(1)),
              FIT_OK);
    EXPECT_TRUE(r.holds<double>(1, [](size_t) { return 1.5; })) << "layout " << rhint;
  }
  for (const i64 rhint : {FIT_BY_FUNCTION, FIT_BY_POINT}) {
    r.fill<double>(1, [](size_t) { return NAN; });
    EXPECT_EQ(zeb_df_kernel_dDFIntegrate1D(spline.task, 0, ManyFunctions::kSites, lower.data(),
                                           FIT_NO_HINT, upper.data(), FIT_NO_HINT, nullptr, nullptr,
                                           r.get<double>(), rhint, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, threads(1)),
              FIT_OK);
    EXPECT_TRUE(r.holds<double>(1, [](size_t) { return 0.75; })) << "layout " << rhint;
  }
}

}  // namespace
}  // namespace zeb::test
