// Cell search, on a task and by name, against std::upper_bound.
#include <numeric>

#include "fit/fixture.h"

namespace zeb::test {
namespace {

template <class T>
class Search : public testing::Test {};
TYPED_TEST_SUITE(Search, Precisions);

// The defaults describe a plain search on one thread. Callers fill this both by position and by
// designated names, so the order of the members matters.
template <class T>
struct Hints {
  i64 sitehint = FIT_NO_HINT;
  const T* datahint = nullptr;
  i64 threads = 1;
  DFStatus (*callback)(i64*, const T*, i64*, i32*, void*, void*) = nullptr;
  void* params = nullptr;
};

// Cell has to be the integer width of the task. Cells start at -1, which tells a caller what a
// refused or failed search left unwritten, and come back widened to 64 bits so that one reference
// serves both widths.
template <class Cell = i32, class T>
std::vector<i64> cells_of(const DFTask* task, const std::vector<T>& sites, Hints<T> hints = {},
                          DFStatus expected = FIT_OK) {
  std::vector<Cell> cells(sites.size(), -1);
  EXPECT_EQ(FIT(DFSearch1D)(task, 0, sites.size(), sites.data(), hints.sitehint, hints.datahint,
                            cells.data(), hints.callback, hints.params, threads(hints.threads)),
            expected);
  return {cells.begin(), cells.end()};
}

template <class T>
std::vector<i64> reference_cells(const std::vector<T>& x, const std::vector<T>& sites) {
  std::vector<i64> cells;
  for (T site : sites) cells.push_back(reference_cell(x, site));
  return cells;
}

// Ascending: every point with its two neighbours, and the extremes.
template <class T>
std::vector<T> hard_sites(const std::vector<T>& x) {
  std::vector<T> sites{-kInfinity<T>, T(-1e30), T(1e30), kInfinity<T>};
  for (T point : x) {
    // The neighbours are the closest numbers of type T on either side, so a cell that is wrong by
    // a single rounding shows up.
    sites.insert(sites.end(), {std::nextafter(point, -kInfinity<T>), point,
                               std::nextafter(point, kInfinity<T>)});
  }
  // Sorting is needed even for ascending points: the extremes were put in first, and a repeated
  // point adds its three sites twice over. A search hinted FIT_SORTED depends on this order.
  std::sort(sites.begin(), sites.end());
  return sites;
}

template <class T>
std::vector<std::vector<T>> hard_partitions() {
  std::vector<std::vector<T>> partitions;
  for (i64 nx : {2, 8, 19, 20, 39, 40, 41, 272, 1300})
    partitions.push_back(make_points<T>(nx, false));
  // Nearly everything in one bin; repeated points; a last site whose bin rounds up; a length that
  // overflows; a length whose reciprocal does.
  std::vector<T> x(200);
  std::iota(x.begin(), x.end(), T(0));
  partitions.insert(partitions.end(), 5, x);
  // Taken after the insertion, which may move the vectors. Nothing below adds another partition,
  // so the iterator stays valid while the five copies of 0, 1, ..., 199 are changed.
  const auto added = partitions.end() - 5;
  // The other 199 points now fill less than 0.2% of the length.
  added[0].back() = 100000;
  // Gives 0, 0, 0, 1, 1, 1 and so on up to 66, which occurs twice.
  for (T& point : added[1]) point = std::floor(point / 3);
  for (T& point : added[2]) point = point / 199 * by_precision<T>(7, 105);
  // The ends become minus and plus the largest finite number, so their difference is infinite
  // while the points still ascend.
  added[3].front() = -(added[3].back() = std::numeric_limits<T>::max());
  // The length is 199 times the smallest denormal, and 1 divided by that is too large for T.
  for (T& point : added[4]) point *= std::numeric_limits<T>::denorm_min();
  return partitions;
}

TYPED_TEST(Search, ExactMethodsAgreeWithUpperBound) {
  using T = TypeParam;
  for (const std::vector<T>& x : hard_partitions<T>()) {
    const i64 nx = x.size();
    SCOPED_TRACE(testing::Message() << nx << " points up to " << x.back());
    const OwnedTask<T> general(nx, x.data(), FIT_GENERAL), quasi(nx, x.data(), FIT_QUASI_UNIFORM);
    const OwnedTask<T> wide(nx, x.data(), FIT_NO_HINT, 0, nullptr, 0, FIT_INT64);
    std::vector<T> sites = hard_sites(x);
    // The sorted search has to run before the shuffle below, while the sites still ascend.
    for (i64 count : {1, 3}) {
      EXPECT_EQ(cells_of(general, sites, {FIT_SORTED, nullptr, count}), reference_cells(x, sites));
    }
    // A default-made generator has a fixed seed, so a failure can be repeated. The reference is
    // then computed anew, because cells are compared site by site.
    std::shuffle(sites.begin(), sites.end(), std::mt19937());
    const std::vector<i64> expected = reference_cells(x, sites);
    for (i64 count : {1, 2, 3, 16}) {
      EXPECT_EQ(cells_of(general, sites, {.threads = count}), expected);
      EXPECT_EQ(cells_of<i64>(wide, sites, {.threads = count}), expected);
      EXPECT_EQ(cells_of(quasi, sites, {.threads = count}), expected);
    }
    // The fifth number of the hint is a cell to start from, and the second, 1, turns it on. It may
    // be anything from 0 to nx and must not change the answer for a site that is a number.
    for (T peak : {T(0), T(nx) / 2, T(nx)}) {
      const T datahint[] = {0, 1, 0, 0, peak};
      EXPECT_EQ(cells_of(general, sites, {.datahint = datahint, .threads = 3}), expected);
    }
  }
}

TYPED_TEST(Search, UniformPartition) {
  using T = TypeParam;
  const std::vector<T> x = make_points<T>(41, true), ends{x.front(), x.back()};
  const OwnedTask<T> task(41, ends.data(), FIT_UNIFORM);
  std::vector<T> sites = grid_sites<T>(1203, -2, 10);
  // 3e9 is past 2^31 and 1e30 past 2^63, so a cell number computed from them fits no integer, yet
  // the answer must be 41 as for any site right of the partition.
  sites.insert(sites.begin(), {-kInfinity<T>, T(3e9), T(1e30), kInfinity<T>});
  DFStatus unsettled = 0;
  EXPECT_EQ(cells_of(task, sites, {.threads = 4}), reference_cells(x, sites));
  EXPECT_EQ(cells_of(task, sites, {.callback = only_answer<T>, .params = &unsettled}),
            reference_cells(x, sites));
  // NaN lies in no cell and is answered with 0, as if left of the partition.
  EXPECT_EQ(cells_of(task, std::vector(5, kNotANumber<T>)), std::vector<i64>(5, 0));
}

// Eleven points from 0 to 0.1, and a site one rounding step below the last. Comparing with the
// points would give cell 10, but a uniform partition's cell comes from arithmetic alone, which
// rounds up to 11. The test pins that result.
TEST(Search, UniformCellIsNotCorrected) {
  const double ends[] = {0, 0.1};
  EXPECT_EQ(
      cells_of(OwnedTask<double>(11, ends, FIT_UNIFORM), std::vector(3, std::nextafter(0.1, 0.0))),
      std::vector<i64>(3, 11));
}

TYPED_TEST(Search, UniformPartitionBeyond32Bits) {
  using T = TypeParam;
  // The spacing is 2^-40, so 0.5 is exactly the point with index 2^39 and its cell is 2^39 + 1,
  // which is nx / 2 + 1 in integer division.
  const T ends[] = {0, 1};
  const i64 nx = (i64{1} << 40) + 1;
  const OwnedTask<T> task(nx, ends, FIT_UNIFORM, 0, nullptr, 0, FIT_INT64);
  EXPECT_EQ(cells_of<i64>(task, std::vector<T>{-1, 0.5, 1, 2}),
            (std::vector<i64>{0, nx / 2 + 1, nx - 1, nx}));
}

TYPED_TEST(Search, NotANumberAndUnsortedSites) {
  using T = TypeParam;
  const std::vector<T> x = make_points<T>(101, true);
  const OwnedTask<T> general(101, x.data(), FIT_GENERAL), quasi(101, x.data(), FIT_QUASI_UNIFORM);
  const std::vector<T> sites{kNotANumber<T>, 0, kNotANumber<T>, -1};
  const T datahint[] = {0, 1, 0, 0, 7};
  EXPECT_EQ(cells_of(general, sites), (std::vector<i64>{0, 5, 0, 1}));
  EXPECT_EQ(cells_of(quasi, sites), (std::vector<i64>{0, 5, 0, 1}));
  // A sorted search goes on from the cell before and does not step back. After 0 is found in cell
  // 5, the NaN stays there, and so does -1, whose own cell is 1.
  EXPECT_EQ(cells_of(general, sites, {FIT_SORTED}), (std::vector<i64>{0, 5, 5, 5}));
  // A comparison with NaN is false, so such a site keeps the starting cell 7, while the numbers
  // are still moved to their own cells.
  EXPECT_EQ(cells_of(general, sites, {.datahint = datahint}), (std::vector<i64>{7, 5, 7, 1}));
}

// Each pair spoils one number: a flag that is neither 0 nor 1, or a peak outside 0 to 3 for three
// points. Without a site hint the call is refused and the cell stays -1. With FIT_SORTED the data
// hint is not consulted, and 0.5 is found in cell 1.
TYPED_TEST(Search, BadDataHintCountsOnlyWhenItWouldDecide) {
  using T = TypeParam;
  const std::vector<T> x{0, 1, 2}, sites{0.5};
  const OwnedTask<T> task(3, x.data(), FIT_GENERAL);
  for (auto [flag, peak] :
       {std::pair<T, T>{0.5, 1}, {kNotANumber<T>, 1}, {1, -0.5}, {1, 3.5}, {1, kNotANumber<T>}}) {
    const T datahint[] = {0, flag, 0, 0, peak};
    EXPECT_EQ(cells_of(task, sites, {.datahint = datahint}, FIT_BAD_DATA_HINT)[0], -1);
    EXPECT_EQ(cells_of(task, sites, {FIT_SORTED, datahint})[0], 1);
  }
}

TYPED_TEST(Search, EvenlySpacedSites) {
  using T = TypeParam;
  // As sites, the two ends stand for 4097 numbers 128 / 4096 = 1/32 apart, so site k is k / 32 -
  // 2, exact in either precision.
  const std::vector<T> x = make_points<T>(300, false), ends{-2, 126};
  const OwnedTask<T> task(300, x.data(), FIT_GENERAL);
  std::vector<i32> cells(4097);
  const auto search = [&](i64 count) {
    return FIT(DFSearch1D)(task, 0, count, ends.data(), FIT_UNIFORM, nullptr, cells.data(), nullptr,
                           nullptr, threads(2));
  };
  // The cells compared below are the ones these calls left behind.
  expect_clean_allocation_failures(FIT_NO_MEMORY, [&] { return search(4097); });
  for (i64 k = 0; k < 4097; ++k) ASSERT_EQ(cells[k], reference_cell(x, T(k) / 32 - 2));

  // The array holds a single number, so with a count of 1 the search must not look for a right
  // end.
  const T one_site[] = {0};
  FIT(DFSearch1D)
  (task, 0, 1, one_site, FIT_UNIFORM, nullptr, cells.data(), nullptr, nullptr, threads(1));
  EXPECT_EQ(cells[0], reference_cell(x, T(0)));
}

TYPED_TEST(Search, EditedPartitionDoesNotUseOldBins) {
  using T = TypeParam;
  const std::vector<T> old_x = make_points<T>(2000, true), x = make_points<T>(300, false);
  const std::vector<T> sites = hard_sites(x);
  for (i64 first_hint : {FIT_GENERAL, FIT_UNIFORM}) {
    const OwnedTask<T> task(2000, old_x.data(), first_hint);
    // Until the next line the task has an array of 300 points and a count of 2000, so an edit must
    // not read the points. Whatever was derived from the old ones has to be dropped before the
    // search.
    FIT(EditPtr)(task, FIT_ATTR_X, x.data());
    zeb_df_kernel_iEditVal(task, FIT_ATTR_NX, 300);
    for (i64 hint : {FIT_NO_HINT, FIT_GENERAL}) {
      zeb_df_kernel_iEditVal(task, FIT_ATTR_X_HINT, hint);
      EXPECT_EQ(cells_of(task, sites), reference_cells(x, sites));
    }
  }
}

TYPED_TEST(Search, DisorderedPartitionStaysInBounds) {
  using T = TypeParam;
  std::vector<T> shuffled = grid_sites<T>(100, -50, 50), with_nan = shuffled;
  // The ends are set to 0 and 1 so that the sites from -2 to 2 fall on both sides of them, while
  // the points between range far wider. No cell is right here; what counts is that each stays
  // within 0 to 100.
  shuffled.front() = 0, shuffled.back() = 1;
  with_nan[50] = with_nan.back() = kNotANumber<T>;
  for (const std::vector<T>& x : {shuffled, with_nan, std::vector<T>(100, 1)}) {
    for (i64 hint : {FIT_GENERAL, FIT_QUASI_UNIFORM, FIT_UNIFORM}) {
      for (i64 cell : cells_of(OwnedTask<T>(100, x.data(), hint), grid_sites<T>(201, -2, 2))) {
        ASSERT_TRUE(cell >= 0 && cell <= 100);
      }
    }
  }
}

// Guesses `guess` for every site, and notes how many sites each call had.
template <class T>
struct Guesser {
  i64 guess;
  i32 flag = 0;
  std::vector<DFStatus> statuses = {};
  std::vector<i64> counts = {};

  // Counts the call first, so the n-th call returns the n-th status, and 0 once the list is used
  // up. The counts are kept without a lock, so a guesser belongs in a search on one thread.
  static DFStatus call(i64* n, const T*, i64* cell, i32* flag, void* params, void*) {
    Guesser& self = *static_cast<Guesser*>(params);
    std::fill_n(cell, *n, self.guess);
    std::fill_n(flag, *n, self.flag);
    self.counts.push_back(*n);
    return self.counts.size() <= self.statuses.size() ? self.statuses[self.counts.size() - 1] : 0;
  }
};

TYPED_TEST(Search, UserGuessesAreCorrected) {
  using T = TypeParam;
  const std::vector<T> x{0, 1, 2, 3}, sites{-1, 0, 1, 1.5, 3, 4};
  const OwnedTask<T> task(4, x.data(), FIT_GENERAL);
  // A guess outside 0 to 4 is brought to the nearer end, then corrected. It may stand when the
  // site is the right end of the guessed cell: guess 1 keeps site 1 in cell 1, where a plain
  // search gives 2. A nonzero flag, or the status FIT_CELLS_FINAL, takes the guesses as they are,
  // even 9.
  const std::pair<Guesser<T>, std::vector<i64>> cases[] = {
      {{-4}, {0, 0, 2, 2, 3, 4}},
      {{1}, {0, 1, 1, 2, 3, 4}},
      {{9}, {0, 1, 2, 2, 3, 4}},
      {{9, 1}, {9, 9, 9, 9, 9, 9}},
      {{9, 0, {FIT_CELLS_FINAL}}, {9, 9, 9, 9, 9, 9}}};
  // By value, because the callback changes its guesser and the cases are const.
  for (auto [guesser, expected] : cases) {
    EXPECT_EQ(cells_of(task, sites, {.callback = Guesser<T>::call, .params = &guesser}), expected);
  }
}

TYPED_TEST(Search, UserSearchGoesBlockByBlock) {
  using T = TypeParam;
  const std::vector<T> x{0, 1, 2, 3}, sites(256, 1.5);
  const OwnedTask<T> task(4, x.data(), FIT_GENERAL);
  // A positive status does not stop the search: after 3 and 0 comes a closing call with no sites,
  // whose 7 is returned. A negative one stops it at once, so the first 128 cells are finished and
  // the second block's keep their -1, although the callback had already written guesses for them.
  Guesser<T> positive{0, 0, {3, 0, 7}}, failing{0, 0, {0, -5}};
  cells_of(task, sites, {.callback = Guesser<T>::call, .params = &positive}, 7);
  EXPECT_EQ(positive.counts, (std::vector<i64>{128, 128, 0}));
  const auto cells = cells_of(task, sites, {.callback = Guesser<T>::call, .params = &failing}, -5);
  EXPECT_EQ(cells[127], 2);
  EXPECT_EQ(cells[128], -1);
}

// One call of a named search, whose widths are read off its signature.
template <class T, class Callback, class State, class Cell>
void expect_named(DFStatus (*search)(ZEB_FIT_SEARCH_PARAMETERS(T, Callback, State, Cell)),
                  std::string_view method) {
  const std::vector<T> x = make_points<T>(65, true), ends{x.front(), x.back()};
  // Odd multiples of 1/128, so that no site is on a point, where a guess may stand.
  std::vector<T> sites = grid_sites<T>(2100, -2 + T(1) / 128, 16);
  std::sort(sites.begin(), sites.end());
  const bool uniform = method == "Uniform" || method == "UniUserDef";
  std::vector<i32> flag(sites.size());
  // The first argument serves as a type only: it sets the width of the cell array.
  const auto run = [&](auto cell_type, i64 flags) {
    std::vector<decltype(cell_type)> cells(sites.size());
    Guesser<T> guesser{30};
    State state = 0;
    EXPECT_EQ(
        search(65, uniform ? ends.data() : x.data(), sites.size(), sites.data(), &state, 4, nullptr,
               0, nullptr, cells.data(), flags, Guesser<T>::call, &guesser, nullptr, flag.data()),
        FIT_OK);
    EXPECT_EQ(std::vector<i64>(cells.begin(), cells.end()), reference_cells(x, sites)) << method;
    // The Sorted form leaves its last cell in state. The sites ascend and the last is right of all
    // 65 points, hence 65; the other forms leave the 0.
    EXPECT_EQ(state, method == "Sorted" ? 65 : 0) << method;
  };
  // A void Cell means that the flags choose the width at run time, so both widths are tried.
  // Otherwise the signature fixes it.
  if constexpr (std::is_void_v<Cell>) {
    for (i64 flags : {0, 1, 3}) run(i64{}, flags);
    run(i32{}, FIT_NARROW_CELLS);
  } else {
    run(Cell{}, 0);
  }
}

TEST(NamedSearch, EveryFormFindsTheCells) {
// The type arguments go unused, because expect_named deduces them from the function itself.
#define EXPECT_NAMED(name, T, Callback, State, Cell, method) expect_named(name, #method);
  ZEB_FIT_SEARCHES(EXPECT_NAMED, d, double)
  ZEB_FIT_SEARCHES(EXPECT_NAMED, s, float)
}

// The 64-bit answers of the user's routine pass through a buffer of 1024 cells.
TEST(NamedSearch, NarrowUserSearchGoesChunkByChunk) {
  const double x[] = {0, 1, 2, 3};
  const std::vector<double> sites(2500, 1.5);
  std::vector<i32> cells(sites.size(), -1), flag(sites.size());
  const auto search = [&](Guesser<double>& guesser) {
    return zeb_df_kernel_dDFUserDefSearch1D32(4, x, sites.size(), sites.data(), nullptr, 0, nullptr,
                                              0, nullptr, cells.data(), 0, Guesser<double>::call,
                                              &guesser, nullptr, flag.data());
  };
  // Unlike the search on a task, this one makes no closing call without sites: 2500 sites take
  // three calls, and the 7 of the third is returned.
  Guesser<double> positive{0, 0, {3, 0, 7}}, failing{0, 0, {0, -5, 0}};
  EXPECT_EQ(search(positive), 7);
  EXPECT_EQ(positive.counts, (std::vector<i64>{1024, 1024, 452}));
  EXPECT_EQ(cells, std::vector<i32>(sites.size(), 2));

  // The first search set each cell to 2, so without this reset the untouched ones could not be
  // told apart.
  cells.assign(sites.size(), -1);
  EXPECT_EQ(search(failing), -5);
  EXPECT_EQ(failing.counts, (std::vector<i64>{1024, 1024}));
  EXPECT_EQ(cells[1023], 2);
  EXPECT_EQ(cells[1024], -1);
  EXPECT_EQ(cells.back(), -1);
}

TEST(NamedSearch, WildStartsAreClamped) {
  const double x[] = {0, 1, 2, 3}, site = 1.5;
  const auto cell = [&](auto search, i64 state, double scale) {
    i64 found;
    search(4, x, 1, &site, &state, scale, nullptr, 0, nullptr, &found, 0, nullptr, nullptr, nullptr,
           nullptr);
    return found;
  };
  for (double scale : {-5.0, 1e300, kNotANumber<double>}) {
    EXPECT_EQ(cell(zeb_df_kernel_dDFPeakSearch1D64, 0, scale), 2);
    EXPECT_EQ(cell(zeb_df_kernel_dDFQuasiUniformSearch1D64, 0, scale), 2);
  }
  // Start -9 acts as 0, from which the search climbs to cell 2. Start 99 acts as 4, and as a
  // sorted search does not go back, 4 is the answer.
  EXPECT_EQ(cell(zeb_df_kernel_dDFSortedSearch1D64, -9, 0), 2);
  EXPECT_EQ(cell(zeb_df_kernel_dDFSortedSearch1D64, 99, 0), 4);
}

}  // namespace
}  // namespace zeb::test
