// Integrals of every kind, on every route, against sums in extended precision.
#include <array>
#include <numeric>
#include <tuple>

#include "fit/fixture.h"

namespace zeb::test {
namespace {

// Holds no state; it serves to run each typed test once for float and once for double.
template <class T>
class Integrate : public testing::Test {};
TYPED_TEST_SUITE(Integrate, Precisions);

// The arguments of a call, and its results.
template <class T>
struct Call {
  using Callback = DFStatus (*)(i64*, i64*, T*, i64*, T*, T*, void*, void*);

  const DFTask* task;
  std::vector<T> llim, rlim;
  // The count is taken from the left limits when the call is made, which needs llim to be declared
  // first. It does not follow later changes, so llim can be cut down to the two ends of a uniform
  // run while nlim still gives the number of pairs.
  i64 ny = 1, rhint = FIT_NO_HINT, llimhint = FIT_NO_HINT, rlimhint = FIT_NO_HINT,
      nlim = llim.size();
  const T *ldatahint = nullptr, *rdatahint = nullptr;
  Callback le = nullptr, re = nullptr, i = nullptr;
  DFStatus (*search)(i64*, const T*, i64*, i32*, void*, void*) = nullptr;
  // Shared by the three integral callbacks and the search, so those that are set together must
  // agree on what it points to.
  void* params = nullptr;
  int thread_count = 1;
  std::vector<T> r = {};

  DFStatus run() {
    // Results that the call leaves alone stay at 99, which tests can look for.
    r.assign(ny * nlim, 99);
    return FIT(DFIntegrate1D)(task, 0, nlim, llim.data(), llimhint, rlim.data(), rlimhint,
                              ldatahint, rdatahint, r.data(), rhint, le, params, re, params, i,
                              params, search, params, threads(thread_count));
  }

  std::vector<T> results() {
    EXPECT_EQ(run(), FIT_OK);
    return r;
  }

  // With 3 functions and 2049 pairs, function 1 of pair 2 is element 2051 by function and element
  // 7 by point.
  T at(i64 f, i64 p) const {
    return r[rhint == FIT_BY_FUNCTION || rhint == FIT_SEPARATE_ROWS ? f * nlim + p : p * ny + f];
  }
};

template <class T>
Call<T> random_pairs(const RandomSpline<T>& spline, i64 nlim, T from = -2) {
  // The partition starts at -1, so limits from -2 to one past its last point also reach outside on
  // both sides. The two seeds differ, which puts the left limit above the right one in some pairs.
  const T to = spline.x.back() + 1;
  return {spline.task, grid_sites<T>(nlim, from, to, 1), grid_sites<T>(nlim, from, to, 2),
          spline.ny};
}

// `spanned` adds the terms of a cached integral, which a result may have been taken from.
template <class T>
void expect_reference(Call<T> call, const RandomSpline<T>& spline, Float80 spanned = 0) {
  // The call was taken by value, so running it here leaves the caller's results as they were.
  ASSERT_EQ(call.run(), FIT_OK);
  for (i64 p = 0; p < call.nlim; ++p) {
    for (i64 f = 0; f < call.ny; ++f) {
      Reference reference = spline.integral(f, call.llim[p], call.rlim[p]);
      reference.scale += spanned;
      ASSERT_TRUE(reference.matches(call.at(f, p), 8))
          << "order " << spline.shape.order << ", type " << spline.shape.type << " from "
          << call.llim[p] << " to " << call.rlim[p] << ": " << call.at(f, p) << " for "
          << reference.value;
    }
  }
}

// A callback that has a spline answer for itself.
template <class T>
DFStatus ask_spline(i64*, i64*, T* llim, i64*, T* rlim, T* r, void* params, void*) {
  // Needs params to point to a RandomSpline of the same element type. It answers for a single pair
  // of limits, with one result per function.
  const auto& spline = *static_cast<RandomSpline<T>*>(params);
  for (i64 f = 0; f < spline.ny; ++f) r[f] = spline.integral(f, *llim, *rlim).value;
  return FIT_OK;
}

TYPED_TEST(Integrate, EveryKindWithAndWithoutCallbacks) {
  using T = TypeParam;
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
      for (i64 nx : {2, 30}) {
        RandomSpline<T> spline(shape, nx, xhint, 2, FIT_INT32,
                               nx == 2 ? FIT_BY_POINT : FIT_BY_FUNCTION);
        Call<T> call = random_pairs(spline, 300);
        call.params = &spline;
        expect_reference(call, spline);
        // One callback is set at a time, so its part of an integral has to fit together with the
        // parts that the library still computes by itself.
        for (auto callback : {&Call<T>::le, &Call<T>::re, &Call<T>::i}) {
          Call<T> with_callback = call;
          with_callback.*callback = ask_spline<T>;
          expect_reference(with_callback, spline);
        }
        // Equal limits must give exactly 0, not merely something within rounding: 300 pairs for 2
        // functions make the 600 zeros.
        call.rlim = call.llim;
        EXPECT_EQ(call.results(), std::vector<T>(600, 0));
      }
    }
  }
}

// To the bit, in both rows and on both kinds of partition.
TYPED_TEST(Integrate, ReversedLimitsGiveTheNegative) {
  using T = TypeParam;
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
      // The empty callback leaves the integral to the library; the other one makes it split the
      // integral into parts.
      for (auto le : {typename Call<T>::Callback(), ask_spline<T>}) {
        RandomSpline<T> spline(shape, 30, xhint);
        Call<T> call = random_pairs(spline, 300);
        call.le = le, call.params = &spline;
        const std::vector<T> forward = call.results();
        std::swap(call.llim, call.rlim);
        const std::vector<T> backward = call.results();
        for (i64 p = 0; p < call.nlim; ++p) {
          ASSERT_EQ(backward[p], -forward[p]) << "order " << shape.order << ", type " << shape.type;
        }
      }
    }
  }
}

// The spline (s / w)^(order - 1) on four cells of width w, in powers of the offset in each. The
// widths are such that w^order leaves the normal numbers, while the coefficients and the integrals
// stay well inside them.
TYPED_TEST(Integrate, UniformCellsOfAnyWidth) {
  using T = TypeParam;
  constexpr i64 kCells = 4;
  for (i64 order : {FIT_ORDER_LINEAR, FIT_ORDER_QUADRATIC, FIT_ORDER_CUBIC}) {
    // For order 2 in float the width is 1e20 or 1e-20, whose square, 1e40 or 1e-40, lies outside
    // the normal floats. In double, 1e160 squared is 1e320, again out of range. The index is order
    // - 2.
    const int exponent =
        by_precision<T>(std::array{20, 13, 10}, std::array{160, 110, 80})[order - 2];
    for (const int sign : {1, -1}) {
      const Float80 w = std::pow(Float80(10), sign * exponent);
      std::vector<T> x(kCells + 1), c(order * kCells);
      for (i64 j = 0; j < kCells; ++j) {
        x[j] = T(j * w);
        Float80 binomial = 1;
        for (i64 k = 0; k < order; ++k) {
          // Coefficient k of cell j is the binomial term of (j + u / w)^(order - 1) that goes with
          // u^k. In cell 0 the last one relies on pow(0, 0) being 1.
          c[order * j + k] = T(binomial * std::pow(Float80(j), order - 1 - k) / std::pow(w, k));
          // Steps along a row of Pascal's triangle; for order 4 it runs 1, 3, 3, 1.
          binomial = binomial * (order - 1 - k) / (k + 1);
        }
      }
      x[kCells] = T(kCells * w);
      const T ends[] = {x.front(), x.back()};
      for (const i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
        const OwnedTask<T> task(kCells + 1, xhint == FIT_UNIFORM ? ends : x.data(), xhint, 1,
                                x.data());
        task.describe(order, FIT_TYPE_DEFAULT, c.data());
        // The first pair covers the whole partition, the second starts and ends inside cells, and
        // the third runs backwards.
        Call<T> call{task, {0, T(0.5 * w), T(3 * w)}, {T(kCells * w), T(2.5 * w), T(1.25 * w)}};
        const std::vector<T> found = call.results();
        for (i64 p = 0; p < call.nlim; ++p) {
          const Float80 lo = call.llim[p] / w, hi = call.rlim[p] / w;
          // The limits are measured in widths, which keeps their powers small. For order 2 from 0
          // to 4w this is w * 16 / 2 = 8w.
          const Float80 expected = w * (std::pow(hi, order) - std::pow(lo, order)) / order;
          EXPECT_NEAR(found[p] / expected, 1, 64 * std::numeric_limits<T>::epsilon())
              << "order " << order << ", width " << double(w) << ", hint " << xhint << ": "
              << found[p] << " for " << double(expected);
        }
      }
    }
  }
}

TYPED_TEST(Integrate, GivenKnots) {
  for_each_spline_on_given_knots<TypeParam>(
      [](const auto& spline) { expect_reference(random_pairs(spline, 200), spline); });
}

TYPED_TEST(Integrate, ThreadsLayoutsAndHintsChangeNoResult) {
  using T = TypeParam;
  RandomSpline<T> spline(kShapes[3], 30, FIT_GENERAL, 3);
  for (auto le : {typename Call<T>::Callback(), ask_spline<T>}) {
    Call<T> plain = random_pairs(spline, 2049);
    plain.le = le, plain.params = &spline;
    // The left limits run from -2 in steps of 1/256 to 2048 / 256 - 2 = 6, so that the calls below
    // can give them as a uniform run by its two ends. The right limits are sorted for the same
    // reason, to make FIT_SORTED true of them.
    for (i64 p = 0; p < plain.nlim; ++p) plain.llim[p] = T(p) / 256 - 2;
    std::sort(plain.rlim.begin(), plain.rlim.end());
    ASSERT_EQ(plain.run(), FIT_OK);
    for (int thread_count : {-3, 0, 1, 2, 8}) {
      for (i64 rhint : {16, 32, 128}) {
        Call<T> call = plain;
        call.thread_count = thread_count, call.rhint = rhint, call.rlimhint = FIT_SORTED;
        call.llimhint = FIT_UNIFORM, call.llim = {-2, 6};
        ASSERT_EQ(call.run(), FIT_OK);
        // Without a hint plain.r lies by point, so element k belongs to function k % 3 and pair k
        // / 3; element 7 is function 1 of pair 2. The comparison allows no rounding difference
        // between thread counts or layouts.
        for (i64 k = 0; k < 3 * call.nlim; ++k) ASSERT_EQ(call.at(k % 3, k / 3), plain.r[k]);
      }
    }
  }
}

TYPED_TEST(Integrate, CachedIntegralBetweenPeaks) {
  using T = TypeParam;
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
      const RandomSpline<T> spline(shape, 40, xhint, 2);
      for (auto [left, right] : {std::pair<T, T>{9.5, 28.2}, {40, 0}, {4.9, 7.95}}) {
        const T ldatahint[] = {0, 1, 0, 0, left}, rdatahint[] = {0, 1, 0, 0, right};
        Call<T> call = random_pairs(spline, 300);
        // Has to be taken before the hints are set, as it is the yardstick for whether they had
        // any effect.
        const std::vector<T> direct = call.results();
        call.ldatahint = ldatahint, call.rdatahint = rdatahint;
        expect_reference(call, spline, spline.integral(0, spline.x[0], spline.x.back()).scale);
        // No cache is expected for step functions, for quadratics on knots, or for the pair 4.9
        // and 7.95. In those cases the results must equal the direct ones to the bit.
        const bool cached = shape.order > 0 && shape.type != FIT_TYPE_KNOTS && left != T(4.9);
        EXPECT_EQ(call.results() != direct, cached) << "only the cache changes the last bits";
      }
    }
  }
}

TYPED_TEST(Integrate, UncheckedPeaksAreNotCached) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[3], 40, FIT_QUASI_UNIFORM);
  // Both peaks lie far beyond a partition of 40 points. The hints must then change nothing, so the
  // results are compared exactly.
  const T ldatahint[] = {0, 1, 0, 0, 100}, rdatahint[] = {0, 1, 0, 0, 1e30};
  Call<T> call = random_pairs(spline, 50);
  const std::vector<T> direct = call.results();
  call.ldatahint = ldatahint, call.rdatahint = rdatahint;
  EXPECT_EQ(call.results(), direct);
}

// Constant pieces of width 1, so that an integral is a sum of the constants, in a definite order.
TYPED_TEST(Integrate, OrderOfLongSums) {
  using T = TypeParam;
  using Sum = T (*)(const T*);
  // w[0] is the first piece, and eleven whole ones follow.
  const Sum one_by_one = [](const T* w) { return std::accumulate(w + 1, w + 12, w[0]); };
  // Two running sums, over the odd and the even pieces up to w[10]; the first piece joins the odd
  // one, and the last is added after the two are merged.
  const Sum pairs = [](const T* w) {
    return (w[0] + w[1] + w[3] + w[5] + w[7] + w[9]) + (w[2] + w[4] + w[6] + w[8] + w[10]) + w[11];
  };
  // Four running sums take w[1] to w[8], so that w[1] meets w[5] first. Sums 1 and 3 are joined,
  // then 2 and 4, then both halves, and the pieces left over follow singly.
  const Sum eight_then_pairs = [](const T* w) {
    return (((w[0] + w[1] + w[5]) + (w[3] + w[7])) + ((w[2] + w[6]) + (w[4] + w[8])) + w[9]) +
           w[10] + w[11];
  };
  // Eight pieces again, but w[1] meets w[3] and w[5] meets w[7] before the odd and the even halves
  // are joined.
  const Sum neighbours = [](const T* w) {
    return ((w[0] + w[1] + w[3]) + (w[5] + w[7])) + ((w[2] + w[4]) + (w[6] + w[8])) + w[9] + w[10] +
           w[11];
  };
  // The same four running sums as in eight_then_pairs, but joined from left to right.
  const Sum fours = [](const T* w) {
    return (w[0] + w[1] + w[5]) + (w[2] + w[6]) + (w[3] + w[7]) + (w[4] + w[8]) + w[9] + w[10] +
           w[11];
  };
  // Where two orders are named, the first is for float and the second for double.
  const std::tuple<i64, i64, Sum> cases[] = {
      {2, FIT_GENERAL, eight_then_pairs},
      {2, FIT_UNIFORM, by_precision<T>(eight_then_pairs, neighbours)},
      {3, FIT_GENERAL, pairs},
      {3, FIT_UNIFORM, by_precision<T>(fours, eight_then_pairs)},
      {4, FIT_GENERAL, by_precision<T>(one_by_one, pairs)},
      {4, FIT_UNIFORM, by_precision<T>(one_by_one, eight_then_pairs)},
      {5, FIT_UNIFORM, one_by_one}};
  std::vector<T> x(14), ends{0, 13}, w(13);
  std::iota(x.begin(), x.end(), T(0));
  std::mt19937_64 random;
  for (auto [order, xhint, sum] : cases) {
    std::vector<T> c(13 * order);
    const OwnedTask<T> task(14, xhint == FIT_UNIFORM ? ends.data() : x.data(), xhint, 1, x.data());
    task.describe(order, FIT_TYPE_DEFAULT, c.data());
    for (int trial = 0; trial < 30; ++trial) {
      // Just the constant term is set, and the others stay 0. The values spread over the whole
      // 64-bit range, so sums taken in another order tend to round differently, and thirty trials
      // make a match by chance unlikely.
      for (i64 j = 0; j < 13; ++j) c[j * order] = w[j] = T(i64(random()));
      ASSERT_EQ((Call<T>{task, {0}, {12}}.results()[0]), sum(w.data())) << order << " " << xhint;
    }
  }
}

TEST(Integrate, FloatStepsAddWholeCellsInDouble) {
  // Rounding the product to float first would lose the last term of (1 + 2^-12)².
  const float x[] = {-1, 0, 1 + 0x1p-12f, 2}, y[] = {-1, 1 + 0x1p-12f, 0, 0};
  const OwnedTask<float> task(4, x, FIT_GENERAL, 1, y);
  task.describe(FIT_ORDER_NONE, FIT_TYPE_STEP_RIGHT);
  // The cells add -1, then (1 + 2^-12)² = 1 + 2^-11 + 2^-24, then 0. What remains, 2^-11 + 2^-24,
  // fits a float exactly.
  EXPECT_EQ((Call<float>{task, {-1}, {2}}.results()[0]), 0x1p-11f + 0x1p-24f);
}

// Notes the cells and limits of each part it is asked for, and answers as if the integrand were 1,
// so that the parts of an integral add up to its length.
template <class T>
struct Recorder {
  using Part = std::tuple<i64, T, i64, T>;
  std::vector<Part> parts;
  DFStatus status = FIT_OK;

  static DFStatus call(i64* n, i64* lcell, T* llim, i64* rcell, T* rlim, T* r, void* params,
                       void*) {
    Recorder& self = *static_cast<Recorder*>(params);
    self.parts.emplace_back(*lcell, *llim, *rcell, *rlim);
    r[0] = *n * (*rlim - *llim);
    return self.status;
  }
};

TYPED_TEST(Integrate, CallbacksAlone) {
  using T = TypeParam;
  const T x[] = {0, 1, 2};
  const OwnedTask<T> task(3, x, FIT_GENERAL, 1, x);
  Recorder<T> recorder;
  Call<T> call{task, {5, 0.5, 3}, {-1, 2, 4}};
  call.le = call.re = call.i = Recorder<T>::call, call.params = &recorder;
  // The task has no spline described, so the callbacks supply everything. From 5 to -1 the parts
  // have lengths 1, 3 and 2, taken with ascending limits, and the sum 6 is negated afterwards.
  EXPECT_EQ(call.results(), (std::vector<T>{-6, 1.5, 1}));
  // Cell 0 lies before the first point and cell 3 from the last one on. The first pair takes three
  // parts: left of the partition, right of it, then what lies between. The other two pairs need
  // one each.
  const std::vector<typename Recorder<T>::Part> expected{
      {0, -1, 0, 0}, {3, 2, 3, 5}, {0, 0, 3, 2}, {1, 0.5, 2, 2}, {3, 3, 3, 4}};
  EXPECT_EQ(recorder.parts, expected);
  for (DFStatus status : {7, -5}) {
    recorder = {{}, status};
    EXPECT_EQ(call.run(), status);
    // A positive status is passed on but lets the remaining parts go ahead, so all 5 are recorded;
    // a negative one stops the call after the first.
    EXPECT_EQ(recorder.parts.size(), status < 0 ? 1 : 5);
  }
}

// Calls the cell params[side] final.
template <class T>
DFStatus cell_by_side(i64* n, const T* site, i64* cell, i32* flag, void* params, void* side) {
  // The side is 0 for the left limits and 1 for the right ones, so params must point to two cells.
  return claim_cell(n, site, cell, flag, static_cast<i64*>(params) + *static_cast<i32*>(side),
                    nullptr);
}

TYPED_TEST(Integrate, CellsFromTheCaller) {
  using T = TypeParam;
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
      const RandomSpline<T> spline(shape, 6, xhint);
      for (auto le : {typename Call<T>::Callback(),
                      +[](i64*, i64*, T*, i64*, T*, T*, void*, void*) { return 0; }}) {
        Call<T> wild{spline.task,
                     {kNotANumber<T>, -kInfinity<T>, 0, T(1e30), -1},
                     {0, kInfinity<T>, kNotANumber<T>, -1, 0}};
        wild.le = le;
        // A limit that is not a number must show in the result, whether it is the left one, as in
        // pair 0, or the right one, as in pair 2.
        EXPECT_TRUE(std::isnan(wild.results()[0]) && std::isnan(wild.r[2]));
        for (i64 left : kWildCells) {
          for (i64 right : kWildCells) {
            i64 cells[] = {left, right};
            wild.search = cell_by_side<T>, wild.params = cells;
            // With cells that have nothing to do with the limits, no particular result is
            // expected, just a call that returns normally.
            EXPECT_EQ(wild.run(), FIT_OK);
          }
        }
        // Equal limits on a point, put in the cells on either side of it, or in any other.
        for (i64 left : {0, 2, 3, 6}) {
          // Point x[2] ends cell 2 and begins cell 3, so 2 with 3 and 3 with 2 are its neighbours,
          // while 0 with 5 and 6 with -1 are far off or outside.
          i64 cells[] = {left, 5 - left};
          Call<T> call{spline.task, {spline.x[2]}, {spline.x[2]}};
          call.le = le, call.search = cell_by_side<T>, call.params = cells;
          EXPECT_EQ(call.results()[0], 0) << shape.order << " " << shape.type;
        }
      }
    }
  }
}

// A step that no float or double holds: a point's offset from the left end of the cell before it
// then rounds to other than the width, and its offset in its own cell to other than 0.
TYPED_TEST(Integrate, EqualLimitsOnARoundedPointGiveZero) {
  using T = TypeParam;
  const auto no_answer = +[](i64*, i64*, T*, i64*, T*, T*, void*, void*) { return 0; };
  for (Shape shape : kShapes) {
    RandomSpline<T> spline(shape, 8, FIT_UNIFORM);
    spline.ends = {0, 1};
    ASSERT_EQ(FIT(EditPtr)(spline.task, FIT_ATTR_X, spline.ends.data()), FIT_OK);
    const T h = T(1) / 7, ldatahint[] = {0, 1, 0, 0, 2}, rdatahint[] = {0, 1, 0, 0, 6};
    for (i64 k = 1; k <= 6; ++k) {
      for (i64 left : {k, k + 1}) {
        // Puts the two limits in the cells on either side of the point, in both orders: for k = 2
        // the pairs are 2 with 3 and 3 with 2.
        i64 cells[] = {left, 2 * k + 1 - left};
        Call<T> call{spline.task, {T(k) * h}, {T(k) * h}};
        call.search = cell_by_side<T>, call.params = cells;
        EXPECT_EQ(call.results()[0], 0) << shape.order << " " << shape.type << " at " << k;
        // The settings pile up on one call: first none, then the hints, then the hints together
        // with a callback.
        call.ldatahint = ldatahint, call.rdatahint = rdatahint;
        EXPECT_EQ(call.results()[0], 0) << "cached, " << shape.order << " at " << k;
        call.le = no_answer;
        EXPECT_EQ(call.results()[0], 0) << "by parts, " << shape.order << " at " << k;
      }
    }
  }
}

// Far out, the powers of the offsets overflow, and at an infinite limit so do the steps.
TYPED_TEST(Integrate, EqualLimitsFarOutGiveZero) {
  using T = TypeParam;
  const auto no_answer = +[](i64*, i64*, T*, i64*, T*, T*, void*, void*) { return 0; };
  constexpr T kFar = std::numeric_limits<T>::max();
  const std::vector<T> limits = {kFar, -kFar, kInfinity<T>, -kInfinity<T>};
  for (Shape shape : kShapes) {
    for (i64 xhint : {FIT_GENERAL, FIT_UNIFORM}) {
      const RandomSpline<T> spline(shape, 8, xhint);
      for (auto i : {typename Call<T>::Callback(), no_answer}) {
        Call<T> call{spline.task, limits, limits};
        call.i = i;
        // A NaN equals nothing, itself included, so this comparison also rules out results such as
        // infinity minus infinity.
        EXPECT_EQ(call.results(), std::vector<T>(limits.size(), 0))
            << shape.order << " " << shape.type << " " << xhint;
      }
    }
  }
}

TYPED_TEST(Integrate, Refusals) {
  using T = TypeParam;
  T x[] = {0, 1}, c[8] = {};
  const T bad_hint[] = {0, 2, 0, 0, 0};
  const OwnedTask<T> task(2, x, FIT_GENERAL, 2, x, FIT_SEPARATE_ROWS),
      no_functions(2, x, FIT_GENERAL);
  // Starts with several things wrong at once. They are put right one after another below, so the
  // test also pins the order in which the call checks them: type, data hint, integral hint, and
  // then values or coefficients.
  Call<T> call{task, {0}, {1}, 2, 64};
  call.rdatahint = bad_hint;
  for (Shape shape : {Shape{1, 0}, {3, 2}, {4, 1}, {0, FIT_TYPE_LOOKUP}, {0, 9}}) {
    task.describe(shape.order, shape.type);
    EXPECT_EQ(call.run(), FIT_BAD_TYPE);
  }
  task.describe(FIT_ORDER_NONE, FIT_TYPE_STEP_LEFT);
  EXPECT_EQ(call.run(), FIT_BAD_DATA_HINT);
  call.rdatahint = nullptr;
  EXPECT_EQ(call.run(), FIT_BAD_INTEGRAL_HINT);
  call.rhint = FIT_NO_HINT;
  EXPECT_EQ(call.run(), FIT_NO_VALUES);
  task.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT, c, FIT_SEPARATE_ROWS);
  EXPECT_EQ(call.run(), FIT_NO_COEFFICIENTS);
  call.le = Recorder<T>::call;
  // A callback for the left part does not excuse the missing coefficients.
  EXPECT_EQ(call.run(), FIT_NO_COEFFICIENTS);

  no_functions.describe(FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT);
  // Without functions the call succeeds and writes nothing, so the filler from run() is still
  // there.
  EXPECT_EQ((Call<T>{no_functions, {0}, {1}}.results()[0]), 99);
}

TYPED_TEST(Integrate, FailuresOfSearchAndMemory) {
  using T = TypeParam;
  const RandomSpline<T> spline(kShapes[0], 20, FIT_GENERAL, 17);
  const T ldatahint[] = {0, 1, 0, 0, 3}, rdatahint[] = {0, 1, 0, 0, 15};
  Call<T> call = random_pairs(spline, 1280);
  call.ldatahint = ldatahint, call.rdatahint = rdatahint;
  expect_clean_allocation_failures(FIT_NO_MEMORY, [&] { return call.run(); });
  DFStatus status = -7;
  // The search returns -7 without writing any cells, and that status must come back unchanged with
  // one thread as with two.
  call.search = only_answer<T>, call.params = &status;
  for (int thread_count : {1, 2}) {
    call.thread_count = thread_count;
    EXPECT_EQ(call.run(), -7);
  }
}

}  // namespace
}  // namespace zeb::test
