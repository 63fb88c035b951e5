// Interpolation of every kind, on every path, against evaluation in extended precision.
#include "fit/fixture.h"

namespace zeb::test {
namespace {

// Typed tests that run the one-dimensional interpolation routine at each precision and compare its
// results, cells and statuses with a reference. A Call gathers the arguments, run() makes the
// library call and keeps results in r and cells in the Call itself, and at() finds a result in
// whichever layout was asked for. expect_reference() ties these to a RandomSpline, while other
// tests compare two runs exactly, so that threads, hints or given cells may not change a bit.
// Small callbacks stand in for evaluation or search and make their use visible in the results or
// the status. The tests that make allocations fail set the switch back to 0 before they go on.
template <class T>
class Interpolate : public testing::Test {};
TYPED_TEST_SUITE(Interpolate, Precisions);

// The arguments of a call, with integers of type Int, and its results.
template <class T, class Int = i32>
struct Call {
  using Callback = DFStatus (*)(i64*, i64*, const T*, T*, void*, void*);

  // Tests fill these fields by position or by designated initializers, which must follow the order
  // of declaration, so a field can't be moved without breaking them.
  const DFTask* task;
  std::vector<T> sites;
  i64 ny = 1;
  std::vector<Int> dorder = {};
  // nsite is taken from sites once, at construction, so it must be declared after it. Changing
  // sites later leaves nsite as it was, and some tests use that to pass fewer sites than the
  // vector holds, or only the two ends of a uniform grid.
  i64 type = FIT_VALUES, sitehint = FIT_NO_HINT, rhint = FIT_NO_HINT, nsite = sites.size();
  const T* datahint = nullptr;
  Callback le = nullptr, re = nullptr, i = nullptr;
  DFStatus (*search)(i64*, const T*, i64*, i32*, void*, void*) = nullptr;
  void* params = nullptr;
  int thread_count = 1;
  // Sized by nsite, hence declared after it. A test that raises nsite later and wants cells has to
  // resize this too.
  std::vector<Int> cells = std::vector<Int>(nsite, -1);
  std::vector<T> r = {};

  // The number of result slots per site and function: the sum of the entries, with a negative one
  // counted as 1, and at least 1. So {1, -1} gives 2, {0, 2} gives 2, and {0, 0} or an empty
  // request gives 1.
  i64 nder() const {
    i64 sum = 0;
    for (Int entry : dorder) sum += entry < 0 ? 1 : entry;
    return std::max<i64>(sum, 1);
  }

  DFStatus run() {
    // Filling with 99 before each run makes a slot that the library leaves alone show up, and
    // sizes r afresh after a test has changed ny, nsite or dorder.
    r.assign(ny * nsite * nder(), 99);
    // The same params pointer goes to the three region callbacks and to the search, so a test that
    // sets several of them shares one status or value between them.
    return FIT(DFInterpolate1D)(task, type, 0, nsite, sites.data(), sitehint, dorder.size(),
                                dorder.data(), datahint, r.data(), rhint, cells.data(), le, params,
                                re, params, i, params, search, params, threads(thread_count));
  }

  // A status other than FIT_OK is recorded as a failure but does not stop the test, and r is
  // returned as it stands.
  std::vector<T> results() {
    EXPECT_EQ(run(), FIT_OK);
    return r;
  }

  // slot counts the derivatives asked for, not their orders. With ny = 3, nsite = 7 and two slots,
  // f = 1, k = 2, slot = 1 is entry 19 by default, 23 for function-order-site, 15 for
  // site-function-order and 16 for site-order-function.
  T at(i64 f, i64 k, i64 slot) const {
    switch (rhint) {
      case FIT_FUNCTION_ORDER_SITE: return r[(f * nder() + slot) * nsite + k];
      case FIT_SITE_FUNCTION_ORDER: return r[(k * ny + f) * nder() + slot];
      case FIT_SITE_ORDER_FUNCTION: return r[(k * nder() + slot) * ny + f];
      default: return r[(f * nsite + k) * nder() + slot];
    }
  }
};

// Takes the call by value, so the caller's r and cells stay as they were. A failed ASSERT leaves
// only this function, and the calling test goes on with its next case.
template <class T, class Int>
void expect_reference(Call<T, Int> call, const RandomSpline<T>& spline) {
  ASSERT_EQ(call.run(), FIT_OK);
  for (i64 k = 0; k < call.nsite; ++k) {
    if (call.type & FIT_RETURN_CELLS) {
      ASSERT_EQ(call.cells[k], reference_cell(spline.x, call.sites[k]));
    }
    for (i64 f = 0; f < call.ny; ++f) {
      // slot moves on only for a nonzero entry: {0, 1, 0, 1} compares derivative 1 with slot 0 and
      // derivative 3 with slot 1. An empty dorder compares no values at all.
      for (size_t d = 0, slot = 0; d < call.dorder.size(); ++d) {
        if (!call.dorder[d]) continue;
        ASSERT_TRUE(spline.derivative(f, call.sites[k], d).matches(call.at(f, k, slot++), 8))
            << "order " << spline.shape.order << ", type " << spline.shape.type << ": derivative "
            << d << " at " << call.sites[k] << " of " << call.nsite << " sites";
      }
    }
  }
}

// Answers with 1000·piece + site, and the status *params.
template <class T>
DFStatus echo(i64* n, i64* piece, const T* site, T* r, void* params, void*) {
  // The answer depends on the piece and the site alone, so it shows which piece the library
  // passed: site 3 on piece 2 gives 2003. Only *n entries are written, whatever the number of
  // functions and orders.
  for (i64 k = 0; k < *n; ++k) r[k] = 1000 * piece[k] + site[k];
  return params ? *static_cast<DFStatus*>(params) : FIT_OK;
}

// For a region that holds no site: being called at all fails the test, whatever the library then
// makes of the status.
template <class T>
DFStatus never_called(i64*, i64*, const T*, T*, void*, void*) {
  ADD_FAILURE();
  return -1;
}

TYPED_TEST(Interpolate, EveryKindOnEveryPath) {
  using T = TypeParam;
  // The value alone, derivatives without the value, and a request of eight entries that reaches up
  // to derivative 7.
  const std::vector<i32> requests[] = {{1}, {0, 1, 0, 1}, {1, 1, 1, 0, 1, 1, 0, 1}};
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_QUASI_UNIFORM, FIT_UNIFORM}) {
      // Two points make a single piece, where the first piece is also the last.
      for (i64 nx : {2, 45}) {
        const RandomSpline<T> spline(shape, nx, xhint);
        const std::vector<T> sites = grid_sites<T>(900, -2, spline.x.back() + 1);
        for (const auto& dorder : requests) {
          // One site per call here, then two, then all 900, because the number of sites can decide
          // which path the library takes.
          for (i64 k = 0; k < 40; ++k)
            expect_reference(Call<T>{spline.task, {sites[k]}, 1, dorder}, spline);
          expect_reference(Call<T>{spline.task, {&sites[0], &sites[31]}, 1, dorder}, spline);
          Call<T> call{spline.task, sites, 1, dorder, FIT_VALUES | FIT_RETURN_CELLS};
          expect_reference(call, spline);
          // This runs call itself, not a copy, and so fills call.cells, which the run with given
          // cells below takes as its input.
          const std::vector<T> serial = call.results();
          // A table that offers fewer than one thread is taken to offer one.
          for (int thread_count : {3, 0, -3}) {
            call.thread_count = thread_count;
            EXPECT_EQ(call.results(), serial);
          }
          // The cells left by the runs above are now read instead of searched for, and must lead
          // to exactly the same results.
          call.type = FIT_CELLS_GIVEN;
          EXPECT_EQ(call.results(), serial);
        }
      }
    }
  }
}

TYPED_TEST(Interpolate, LayoutsAndWideIntegers) {
  using T = TypeParam;
  for (Shape shape : {kShapes[3], kShapes[4], kShapes[6]}) {
    const RandomSpline<T> narrow(shape, 30, FIT_GENERAL, 3, FIT_INT32, FIT_BY_POINT),
        wide(shape, 30, FIT_GENERAL, 3, FIT_INT64);
    for (i64 rhint : {0, 16, 32, 128, 256, 512}) {
      for (i64 nsite : {1, 7, 777}) {
        // The typed null pointer is needed so that both elements of the list below have one type.
        const std::vector<T> sites = grid_sites<T>(nsite, -1, 9);
        // With a callback that no site needs, the sites are still grouped by region.
        for (auto le : {typename Call<T>::Callback(), never_called<T>}) {
          expect_reference(Call<T>{.task = narrow.task,
                                   .sites = sites,
                                   .ny = 3,
                                   .dorder = {1, 0, 1},
                                   .rhint = rhint,
                                   .le = le,
                                   .thread_count = 2},
                           narrow);
          // The fourth derivative lands in slot 1, right after the value, since the three zeros
          // between them take no room in the results.
          expect_reference(Call<T, i64>{.task = wide.task,
                                        .sites = sites,
                                        .ny = 3,
                                        .dorder = {1, 0, 0, 0, 1},
                                        .type = FIT_RETURN_CELLS,
                                        .rhint = rhint,
                                        .le = le,
                                        .thread_count = 8},
                           wide);
        }
      }
    }
  }
}

TYPED_TEST(Interpolate, HintsChangeNoResult) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[3], 45, FIT_GENERAL);
  Call<T> plain{spline.task, std::vector<T>(1025)};
  // The sites run from -1.9921875 to 14.0078125 in steps of 1/64. Each is a multiple of 1/128 that
  // both precisions hold exactly, so they are truly sorted and truly uniform, as the hints below
  // claim.
  for (i64 k = 0; k < 1025; ++k) plain.sites[k] = T(k) / 64 - 2 + T(1) / 128;
  plain.thread_count = 2;
  const T datahint[] = {0, 1, 0, 0, 20};
  DFStatus unsettled = 7;
  Call<T> sorted = plain, peak = plain, user = plain, even = plain;
  sorted.sitehint = FIT_SORTED;
  peak.datahint = datahint;
  user.search = only_answer<T>, user.params = &unsettled;
  // Only the two ends are given while nsite stays 1025, so the library has to compute the sites
  // between them, and they must equal the plain ones.
  even.sitehint = FIT_UNIFORM, even.sites = {plain.sites.front(), plain.sites.back()};
  for (Call<T> call : {sorted, peak, user, even}) EXPECT_EQ(call.results(), plain.results());
}

// Only `type` asks for cells: a task whose flags word has bit 1 set needs no cell array.
TYPED_TEST(Interpolate, GivenKnots) {
  using T = TypeParam;
  for_each_spline_on_given_knots<T>([](const RandomSpline<T>& spline) {
    expect_reference(Call<T>{spline.task, grid_sites<T>(500, -2, 4), 1, {1, 1}}, spline);
  });
}

TYPED_TEST(Interpolate, CubicDerivativesKeepTheirOrderOfOperations) {
  using T = TypeParam;
  // With two points there is one piece, so c[0] to c[3] are the coefficients for each site of the
  // loop.
  const RandomSpline<T> spline(kShapes[3], 2, FIT_GENERAL);
  const T* c = spline.c.data();
  for (T site = 0.1; site < 3; site += T(0.1)) {
    const T t = site - spline.x[0];
    // A single site multiplies 3 by t first, two sites multiply 3 by c[3] first. The two can
    // differ in the last bit, and EXPECT_EQ allows no such difference, so the grouping in these
    // expressions must not be simplified.
    EXPECT_EQ((Call<T>{spline.task, {site}, 1, {0, 1, 1}}.results()),
              (std::vector<T>{((3 * t) * c[3] + 2 * c[2]) * t + c[1], (6 * t) * c[3] + 2 * c[2]}));
    const std::vector<T> two = Call<T>{spline.task, {site, site}, 1, {0, 1, 1}}.results();
    EXPECT_EQ(two[0], ((3 * c[3]) * t + 2 * c[2]) * t + c[1]);
    EXPECT_EQ(two[1], (6 * c[3]) * t + 2 * c[2]);
  }
}

// A Hyman construction refuses two points and leaves the caller's coefficients, which every site
// then meets on the one piece as ((c3 t + c2) t + c1) t + c0, by each path. Only that form makes a
// NaN: 0 times an infinite t where the cubic term is 0, and on a uniform partition whose step
// overflows, the left end j h + x[0] of piece 0, which is 0 times an infinite h plus x[0].
TYPED_TEST(Interpolate, TwoPointsOfAHymanSplineMeetOnePieceAsTheFormSays) {
  using T = TypeParam;
  const T x[] = {0, 2}, y[] = {1, 3};
  const std::vector<T> ends = {-kInfinity<T>, -1, 0, 1, 2, 3, kInfinity<T>};
  for (const std::vector<T>& c : {std::vector<T>{1, 2, -1, 0.5}, {1, 0, 0, 0}}) {
    const OwnedTask<T> task(2, x, FIT_GENERAL, 1, y);
    std::vector<T> coefficients = c;
    task.describe(FIT_ORDER_CUBIC, FIT_TYPE_HYMAN, coefficients.data());
    EXPECT_EQ(FIT(DFHymanCubicSpline1D)(task, 0, nullptr, threads(1)), FIT_TOO_FEW_POINTS);
    EXPECT_EQ(coefficients, c);
    // One site meets only minus infinity; seven meet each entry of ends once, and seventy meet
    // each ten times.
    for (const i64 nsite : {1, 7, 70}) {
      std::vector<T> sites, expected;
      for (i64 k = 0; k < nsite; ++k) {
        const T t = sites.emplace_back(ends[k % ends.size()]) - x[0];
        // For the first coefficients, site 3 gives ((0.5 * 3 - 1) * 3 + 2) * 3 + 1 = 11.5, beyond
        // the right end at 2.
        expected.push_back(((c[3] * t + c[2]) * t + c[1]) * t + c[0]);
      }
      const std::vector<T> found = Call<T>{task, sites}.results();
      for (i64 k = 0; k < nsite; ++k) {
        // A NaN is unequal to itself, so two of them are accepted as a match separately.
        EXPECT_TRUE(found[k] == expected[k] || (std::isnan(found[k]) && std::isnan(expected[k])))
            << nsite << " sites, at " << sites[k] << ": " << found[k];
      }
    }
  }

  // Each end is finite, but their distance is 1.5 times the largest number and overflows to
  // infinity.
  const T widest = std::numeric_limits<T>::max() / 4 * 3, overflowing[] = {-widest, widest};
  T constant[] = {1, 0, 0, 0};
  for (const i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
    const OwnedTask<T> task(2, overflowing, xhint, 1, y);
    task.describe(FIT_ORDER_CUBIC, FIT_TYPE_HYMAN, constant);
    const T value = Call<T>{task, {0}}.results()[0];
    // On the general partition t is the finite distance from the left end to 0, and the constant
    // cubic gives 1; only the uniform one computes its points from the infinite step and yields a
    // NaN.
    EXPECT_EQ(std::isnan(value), xhint == FIT_UNIFORM) << value;
  }
}

TYPED_TEST(Interpolate, OddOrderEntries) {
  using T = TypeParam;
  T x[] = {0, 1}, c[] = {1, 2};
  const OwnedTask<T> task(2, x, FIT_GENERAL, 1, x);
  task.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT, c);
  const auto results = [&](i64 nsite, std::vector<i32> dorder) {
    return Call<T>{task, std::vector<T>(nsite, 2), 1, dorder}.results();
  };
  // With no nonzero entry the value is returned, one per site.
  EXPECT_EQ(results(2, {0, 0}), (std::vector<T>{5, 5}));
  // The entry 2 asks for one derivative but takes two slots in each site's results; the slope
  // fills the first and the second is zero.
  EXPECT_EQ(results(2, {0, 2}), (std::vector<T>{2, 0, 2, 0}));
  EXPECT_EQ(results(2, {1, -1}), (std::vector<T>{5, 2, 5, 2}));
  EXPECT_EQ(results(1, {0, 2})[0], 5);
  T r = 0;
  // A negative count of orders, with no array behind it, also means the value alone: 1 at site 0.
  FIT(DFInterpolate1D)
  (task, FIT_VALUES, 0, 1, x, 0, -1, nullptr, nullptr, &r, 0, nullptr, nullptr, nullptr, nullptr,
   nullptr, nullptr, nullptr, nullptr, nullptr, threads(1));
  EXPECT_EQ(r, 1);
}

TYPED_TEST(Interpolate, FewSitesWithManyResults) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[3], 9, FIT_GENERAL, 40);
  // 31 sites with 40 functions and 80 orders make 99,200 results, so the work per site is large
  // although the sites are few.
  Call<T> call{spline.task, grid_sites<T>(31, -1, 1), 40, std::vector<i32>(80, 1)};
  call.rhint = FIT_SITE_ORDER_FUNCTION;
  expect_reference(call, spline);
  call.dorder = {1, 1, 1}, call.le = never_called<T>;
  expect_reference(call, spline);
}

// A uniform partition of [0, 1] with the values 0, 1, 2, ...
template <class T>
struct Ruler {
  // y is filled after the task has been built on y.data(), so it must have its full size by then
  // and must not be resized later.
  Ruler(i64 nx, i64 type, T length = 1)
      : ends{0, length}, y(nx), points(nx), task(nx, ends, FIT_UNIFORM, 1, y.data()) {
    task.describe(FIT_ORDER_NONE, type);
    for (i64 j = 0; j < nx; ++j) y[j] = j, points[j] = T(j) * (length / T(nx - 1));
    // The product for the last point may round to either side of length, so the end is set
    // exactly.
    points.back() = length;
  }

  // Members are initialised in the order they are declared: ends and y have to come before task,
  // whose constructor takes their addresses.
  T ends[2];
  std::vector<T> y, points;
  OwnedTask<T> task;
};

TYPED_TEST(Interpolate, ComputedPointsHaveTheirOwnValues) {
  using T = TypeParam;
  for (i64 type : {FIT_TYPE_STEP_LEFT, FIT_TYPE_STEP_RIGHT, FIT_TYPE_LOOKUP}) {
    for (i64 nx : {11, 101, 10001}) {
      const Ruler<T> ruler(nx, type);
      Call<T> call{ruler.task, ruler.points};
      EXPECT_EQ(call.results(), ruler.y) << type;
      call.le = never_called<T>;
      EXPECT_EQ(call.results(), ruler.y) << type;
      // The sites tried next lie beside the points, which a step function accepts and a lookup is
      // not asked to.
      if (type == FIT_TYPE_LOOKUP) continue;
      // A left step keeps a point's value just below it and a right step just above it, so the
      // neighbour on that side must still give y[j].
      for (i64 j = 0; j < nx; ++j)
        call.sites[j] = std::nextafter(ruler.points[j], T(type == FIT_TYPE_STEP_LEFT ? -1 : 2));
      // The neighbour of point 0 on the left is negative, and so lies in the left region, where
      // never_called would fail the test.
      call.le = nullptr;
      EXPECT_EQ(call.results(), ruler.y) << type;
    }
  }
}

TYPED_TEST(Interpolate, LookUp) {
  using T = TypeParam;
  const T x[] = {0, 1, 3}, y[] = {10, 20, 30};
  const OwnedTask<T> task(3, x, FIT_GENERAL, 1, y);
  task.describe(FIT_ORDER_NONE, FIT_TYPE_LOOKUP);
  EXPECT_EQ((Call<T>{task, {3, 0, 1}}.results()), (std::vector<T>{30, 10, 20}));
  EXPECT_EQ((Call<T>{task, {0}, 1, {1, 1}}.run()), FIT_LOOKUP_MANY_ORDERS);
  // Derivative 1 alone is refused, yet the next call makes the same request and succeeds, because
  // an interior callback answers in place of the table. Its piece is the index of the point: 2 for
  // site 3.
  EXPECT_EQ((Call<T>{task, {0}, 1, {0, 1}}.run()), FIT_LOOKUP_NO_VALUE);
  EXPECT_EQ((Call<T>{.task = task, .sites = {3, 1}, .dorder = {0, 1}, .i = echo<T>}.results()),
            (std::vector<T>{2003, 1001}));
  for (T site : {T(-1), std::nextafter(T(1), T(2)), T(4), kNotANumber<T>}) {
    // Two orders would be refused by themselves, but the bad site is reported first.
    EXPECT_EQ((Call<T>{task, {0, site}, 1, {1, 1}}.run()), FIT_LOOKUP_BAD_SITE);
    // A site outside the table is refused even when callbacks are there for it, and they must not
    // be called.
    EXPECT_EQ((Call<T>{.task = task, .sites = {site}, .le = never_called<T>, .re = never_called<T>}
                   .run()),
              FIT_LOOKUP_BAD_SITE);
  }
}

TYPED_TEST(Interpolate, LookUpTolerance) {
  using T = TypeParam;
  constexpr T kTolerance = by_precision<T>(0x1p-12, 0x1p-40), kRefused = -1;
  const Ruler<T> ruler(5, FIT_TYPE_LOOKUP), tenths(11, FIT_TYPE_LOOKUP, 0.1);
  // Site 0.5 is point 2 of the five. The tolerance is not symmetric: a whole kTolerance above the
  // point is accepted, while below it half is accepted and a whole one refused. Left of the first
  // point even half is refused.
  const std::pair<T, T> cases[] = {{0.5f + kTolerance, 2},
                                   {0.5f - kTolerance / 2, 2},
                                   {0.5f - kTolerance, kRefused},
                                   {0.5f + 2 * kTolerance, kRefused},
                                   {-kTolerance / 2, kRefused},
                                   {kNotANumber<T>, kRefused},
                                   {1 + kTolerance / 2, by_precision<T>(4, kRefused)}};
  for (i64 nsite : {2, 40}) {
    for (auto [site, value] : cases) {
      Call<T> call{ruler.task, std::vector<T>(nsite, site)};
      for (auto re : {typename Call<T>::Callback(), never_called<T>}) {
        call.re = re;
        // kRefused is -1, which no entry of the ruler equals, so one comparison covers both
        // statuses and values.
        EXPECT_EQ(call.run() == FIT_LOOKUP_BAD_SITE ? kRefused : call.r[0], value) << site;
      }
    }
    EXPECT_EQ((Call<T>{tenths.task, std::vector(nsite, std::nextafter(T(0.1), T(0)))}.results()[0]),
              10);
  }
}

TYPED_TEST(Interpolate, CallbacksGetTheirRegionsAndPieces) {
  using T = TypeParam;
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
      const RandomSpline<T> spline(shape, 12, xhint);
      for (i64 nsite : {1, 20, 700}) {
        Call<T> plain{spline.task, grid_sites<T>(nsite, -2, 3)};
        if (nsite == 700) plain.type = FIT_RETURN_CELLS, plain.thread_count = 2;
        for (i64 sitehint : {FIT_NO_HINT, FIT_SORTED}) {
          // plain remains sorted, which is why the unsorted hint has to come first in the list.
          if (sitehint == FIT_SORTED) std::sort(plain.sites.begin(), plain.sites.end());
          plain.sitehint = sitehint;
          for (int region : {-1, 0, 1}) {
            // Exactly one region gets the callback; the other two must keep the results of the
            // plain run.
            Call<T> call = plain;
            (region < 0 ? call.le : region > 0 ? call.re : call.i) = echo<T>;
            std::vector<T> expected = plain.results();
            for (i64 k = 0; k < nsite; ++k) {
              const T site = call.sites[k];
              // The difference is -1 left of the partition, 1 right of it and 0 within, with both
              // end points counted as within.
              if ((site > spline.x.back()) - (site < spline.x[0]) == region)
                expected[k] = 1000 * spline.piece(site) + site;
            }
            ASSERT_EQ(call.results(), expected) << shape.order << " " << shape.type;
            ASSERT_EQ(call.cells, plain.cells);
          }
        }
      }
    }
  }
}

// A search callback that guesses the cell *params for every site, to be corrected.
template <class T>
DFStatus guess_cell(i64* n, const T*, i64* cell, i32* flag, void* params, void*) {
  std::fill_n(cell, *n, *static_cast<i64*>(params));
  std::fill_n(flag, *n, 0);
  return FIT_OK;
}

// As fit.h says: a guess of either cell beside the point that a site lies on stands, so a guess of
// the cell left of it takes the left piece, at its right end, where every search gives the right
// one.
TYPED_TEST(Interpolate, AGuessOfTheCellLeftOfAPointTakesTheLeftPiece) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[3], 5, FIT_GENERAL);
  const T on_point = spline.x[2];
  // The slope at the right end of piece j, once for each of the two sites, grouped as the library
  // does for more than one site, since the comparison is exact.
  const auto piece_at = [&](i64 j) {
    const T t = on_point - spline.x[j];
    const T* c = &spline.c[4 * j];
    return std::vector<T>{((3 * c[3]) * t + 2 * c[2]) * t + c[1],
                          ((3 * c[3]) * t + 2 * c[2]) * t + c[1]};
  };
  // Pairs of the guess and the cell expected. Cells count from 1, so point x[2] lies between cells
  // 2 and 3: either guess stands, while 0 and 9 are corrected to 3.
  const std::pair<i64, i64> guesses[] = {{2, 2}, {3, 3}, {0, 3}, {9, 3}};
  for (auto [guess, cell] : guesses) {
    Call<T> call{spline.task, {on_point, on_point}, 1, {0, 1}, FIT_VALUES | FIT_RETURN_CELLS};
    call.search = guess_cell<T>, call.params = &guess;
    EXPECT_EQ(call.results(), piece_at(cell - 1)) << "guess " << guess;
    EXPECT_EQ(call.cells, (std::vector<i32>{i32(cell), i32(cell)})) << "guess " << guess;
  }
}

// As the guide says: outside the partition a periodic spline goes on with its end pieces, as every
// spline does, rather than repeat itself.
TYPED_TEST(Interpolate, PeriodicSplinesContinueTheirEndPieces) {
  using T = TypeParam;
  const std::vector<T> x = {0, 1, 2, 3, 4}, y = {0, 2, 1, 3, 0};
  std::vector<T> c(FIT_ORDER_CUBIC * (x.size() - 1));
  const OwnedTask<T> task(x.size(), x.data(), FIT_GENERAL, 1, y.data());
  ASSERT_EQ(FIT(EditPPSpline1D)(task, FIT_ORDER_CUBIC, FIT_TYPE_NATURAL, FIT_BC_PERIODIC, nullptr,
                                FIT_IC_NONE, nullptr, c.data(), FIT_NO_HINT),
            FIT_OK);
  ASSERT_EQ(FIT(DFNaturalCubicSpline1D)(task, 0, nullptr, threads(1)), FIT_OK);
  // Evaluates piece j in extended precision at distance t from its left end; t may be negative or
  // exceed the piece.
  const auto piece = [&](i64 j, Float80 t) {
    return ((c[4 * j + 3] * t + c[4 * j + 2]) * t + c[4 * j + 1]) * t + c[4 * j];
  };
  // The last two sites lie one period of 4 from the first two: 3.5 from -0.5 and 0.5 from 4.5. Had
  // the spline repeated itself, r[0] would equal r[2] and r[1] would equal r[3].
  const std::vector<T> sites = {-0.5, 4.5, 3.5, 0.5};
  const std::vector<T> r = Call<T>{task, sites}.results();
  EXPECT_NEAR(r[0], piece(0, -0.5), 8 * std::numeric_limits<T>::epsilon());
  EXPECT_NEAR(r[1], piece(3, 1.5), 8 * std::numeric_limits<T>::epsilon());
  EXPECT_GT(std::abs(r[0] - r[2]), 0.5) << "as at a site a period away";
  EXPECT_GT(std::abs(r[1] - r[3]), 0.5) << "as at a site a period away";
}

TYPED_TEST(Interpolate, CallbackStatuses) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[0], 5, FIT_UNIFORM, 20);
  DFStatus status = 7;
  Call<T> call{.task = spline.task, .sites = {-3, 3}, .ny = 20, .le = echo<T>, .params = &status};
  EXPECT_EQ(call.run(), FIT_OK) << "the right group comes last";
  EXPECT_EQ(call.at(1, 0, 0), 0) << "what a callback does not write is zero";
  // Now both sites lie on the left, so no later group replaces the status of the callback.
  call.sites = {-3, -4};
  EXPECT_EQ(call.run(), 7);
  status = -5;
  EXPECT_EQ(call.run(), -5);
  // The results were written in spite of the negative status: 1000 * 0 - 4 for the second site.
  EXPECT_EQ(call.r[1], -4);

  // A single site among 2000 reaches the callback, so its status must come through from whichever
  // thread met it. cells keeps its old size, which is enough only while type asks for no cells.
  call.sites.assign(call.nsite = 2000, 0), call.sites[700] = -3, call.thread_count = 3;
  EXPECT_EQ(call.run(), -5);
  call.le = nullptr, call.search = only_answer<T>;
  EXPECT_EQ(call.run(), -5);
  call.nsite = 0;
  // With no sites left the outcome depends on the precision: FIT_OK in single, and the -5 behind
  // params in double.
  EXPECT_EQ(call.run(), by_precision<T>(FIT_OK, -5));
}

TYPED_TEST(Interpolate, WildCellsAndSitesStayInBounds) {
  using T = TypeParam;
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_QUASI_UNIFORM, FIT_UNIFORM}) {
      const RandomSpline<T> spline(shape, 5, xhint, 1, FIT_INT64);
      // The last point too, where the steps continuous from the right have a piece of their own.
      const std::vector<T> sites{
          kNotANumber<T>, -kInfinity<T>, kInfinity<T>, T(1e30), -1, T(-0.9), 0, spline.x.back()};
      Call<T, i64> call{.task = spline.task, .sites = sites, .i = echo<T>};
      for (auto callback : {call.i, decltype(call.i)()}) {
        // The loop over cells leaves type at FIT_CELLS_GIVEN, so it is set back for the second
        // callback.
        call.i = callback, call.type = FIT_VALUES;
        for (T site : sites) EXPECT_EQ((Call<T, i64>{spline.task, {site}}.run()), FIT_OK);
        EXPECT_EQ(call.run(), FIT_OK);
        for (i64 cell : kWildCells) {
          Call<T, i64> searched = call;
          searched.search = claim_cell<T>, searched.params = &cell, searched.i = nullptr;
          EXPECT_EQ(searched.run(), FIT_OK);
          call.type = FIT_CELLS_GIVEN, call.cells.assign(sites.size(), cell);
          EXPECT_EQ(call.run(), FIT_OK);
          // r[5] belongs to site -0.9. With four pieces, piece 3 echoes 2999.1, below the bound of
          // 3000, while piece 4 would give 3999.1 and piece -1 would give -1000.9, so the check
          // holds just for pieces that exist.
          EXPECT_TRUE(!callback || (call.r[5] >= -1 && call.r[5] < 1000 * (spline.pieces() - 1)))
              << call.r[5];
        }
      }
    }
  }
}

TYPED_TEST(Interpolate, Refusals) {
  using T = TypeParam;
  T x[] = {0, 1}, c[8] = {};
  const T bad_hint[] = {0, 2, 0, 0, 0};
  const OwnedTask<T> task(2, x, FIT_GENERAL, 1, x), no_functions(2, x, FIT_GENERAL),
      one_row(2, x, FIT_GENERAL, 2, x, FIT_SEPARATE_ROWS);
  // Three things are wrong at once: the kind of spline, the data hint and the result hint. Mending
  // them one at a time shows the order in which they are reported.
  Call<T> call{.task = task,
               .sites = {0, 1},
               .rhint = 64,
               .datahint = bad_hint,
               .le = echo<T>,
               .re = echo<T>};
  for (Shape shape : {Shape{1, 0}, {3, 2}, {4, 1}, {4, 7}, {0, 5}}) {
    task.describe(shape.order, shape.type);
    EXPECT_EQ(call.run(), FIT_BAD_TYPE);
  }
  // With a callback for each region the kind of spline no longer matters, and the next refusal
  // comes to light.
  call.i = echo<T>;
  EXPECT_EQ(call.run(), FIT_BAD_DATA_HINT);
  call.datahint = nullptr;
  EXPECT_EQ(call.run(), FIT_BAD_RESULT_HINT);
  // Callbacks need no rows, and without functions there are no results to write.
  call.task = no_functions;
  for (i64 nsite : {2, 5, 700}) {
    call.sites = grid_sites<T>(call.nsite = nsite, -1, 2), call.cells.assign(nsite, -1);
    for (i64 rhint : {i64{FIT_NO_HINT}, i64{FIT_SITE_ORDER_FUNCTION}}) {
      call.rhint = rhint;
      // Still the 99 that run() put there, so nothing was written.
      EXPECT_EQ(call.results(), std::vector<T>(nsite, 99)) << nsite;
    }
  }

  no_functions.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT);
  // Without the interior callback the coefficients are needed again, and the missing ones are
  // reported.
  call.i = nullptr;
  EXPECT_EQ(call.run(), FIT_NO_COEFFICIENTS);
  EXPECT_EQ((Call<T>{no_functions, {0}}.run()), FIT_NO_COEFFICIENTS);
  one_row.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT, c, FIT_SEPARATE_ROWS);
  EXPECT_EQ((Call<T>{one_row, {0, 1}, 2}.run()), FIT_NO_COEFFICIENTS);
  one_row.describe(FIT_ORDER_NONE, FIT_TYPE_STEP_LEFT);
  EXPECT_EQ((Call<T>{one_row, {0, 1}, 2}.run()), FIT_NO_VALUES);
  // The short cut for one site reads no result hint; one site that returns its cell, and two
  // sites, do.
  task.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT, c);
  for (const i64 rhint : {7, 64}) {
    EXPECT_EQ((Call<T>{.task = task, .sites = {0.5}, .rhint = rhint}.run()), FIT_OK) << rhint;
    EXPECT_EQ(
        (Call<T>{
            .task = task, .sites = {0.5}, .type = FIT_VALUES | FIT_RETURN_CELLS, .rhint = rhint}
             .run()),
        FIT_BAD_RESULT_HINT)
        << rhint;
    EXPECT_EQ((Call<T>{.task = task, .sites = {0.5, 0.25}, .rhint = rhint}.run()),
              FIT_BAD_RESULT_HINT)
        << rhint;
  }
}

TYPED_TEST(Interpolate, ValueAndSlopeOfHighOrderNeedNoMemory) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[5], 5, FIT_GENERAL);
  Call<T> all{spline.task, RandomSpline<T>::random_numbers(20), 1, {1, 1, 1}}, two = all;
  two.dorder = {1, 1};
  // This has to run before allocations are made to fail, so that only the request for value and
  // slope is tried without memory.
  ASSERT_EQ(all.run(), FIT_OK);
  zeb_core_fail_allocation(1);
  EXPECT_EQ(two.run(), FIT_OK);
  zeb_core_fail_allocation(0);
  // two has two slots per site and all has three: k = 7 is site 3, slot 1, which all keeps in
  // entry 10.
  for (i64 k = 0; k < 40; ++k) EXPECT_EQ(two.r[k], all.at(0, k / 2, k % 2));
}

TYPED_TEST(Interpolate, AllocationFailures) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[5], 5, FIT_UNIFORM, 20);
  Call<T> call{.task = spline.task,
               .sites = grid_sites<T>(64, -1, 0),
               .ny = 20,
               .dorder = {1, 0, 1},
               .rhint = FIT_SITE_FUNCTION_ORDER};
  // The lambda repeats the same call; run() resets r each time, so an attempt that failed leaves
  // nothing behind in it.
  expect_clean_allocation_failures(FIT_NO_MEMORY, [&] { return call.run(); });
  call.i = echo<T>;
  expect_clean_allocation_failures(FIT_NO_MEMORY, [&] { return call.run(); });

  // The vector still holds 64 sites, of which the call now reads the first 20.
  call.nsite = 20;
  zeb_core_fail_allocation(1);
  EXPECT_EQ(call.run(), FIT_OK) << "a few sites need no memory";
  zeb_core_fail_allocation(0);
}

}  // namespace
}  // namespace zeb::test
