// The fitting interface by element type, a task that deletes itself, and random piecewise
// polynomials with reference values in extended precision.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "simd/lanes.h"
#include "support/allocations.h"
#include "support/threads.h"
#include "zeb/fit.h"

// The export of that name for the element type T in scope.
#define FIT(name) zeb::by_precision<T>(zeb_df_kernel_s##name, zeb_df_kernel_d##name)

namespace zeb::test {

using Precisions = testing::Types<float, double>;

template <class T>
constexpr T kNotANumber = std::numeric_limits<T>::quiet_NaN();

template <class T>
class OwnedTask : NonCopyable {
 public:
  OwnedTask(i64 nx, const T* x, i64 xhint, i64 ny = 0, const T* y = nullptr,
            i64 yhint = FIT_NO_HINT, u32 flags = FIT_INT32) {
    EXPECT_EQ(FIT(NewTask1D)(&task_, nx, x, xhint, ny, y, yhint, flags), FIT_OK);
  }
  ~OwnedTask() { zeb_df_kernel_DeleteTask(&task_); }

  operator DFTask*() const { return task_; }

  void describe(i64 order, i64 type, T* coefficients = nullptr, i64 hint = FIT_NO_HINT) const {
    EXPECT_EQ(FIT(EditPPSpline1D)(task_, order, type, FIT_BC_NONE, nullptr, FIT_IC_NONE, nullptr,
                                  coefficients, hint),
              FIT_OK);
  }

 private:
  DFTask* task_ = nullptr;
};

template <class T>
i64 reference_cell(const std::vector<T>& x, T site) {
  if (site == x.back()) return x.size() - 1;
  return std::upper_bound(x.begin(), x.end(), site) - x.begin();
}

// Multiples of 1/64, on which the partitions below lie too: sites often hit points, and offsets
// are exact.
template <class T>
std::vector<T> grid_sites(i64 count, T from, T to, u32 seed = 1) {
  std::mt19937 random(seed);
  std::vector<T> sites(count);
  for (T& site : sites) site = from + T(random() % u32((to - from) * 64 + 1)) / 64;
  return sites;
}

// Starts at -1. The step of a uniform one is 1/4.
template <class T>
std::vector<T> make_points(i64 nx, bool uniform) {
  std::mt19937 random(nx);
  std::vector<T> x{-1};
  while (i64(x.size()) < nx) x.push_back(x.back() + (uniform ? 4 : 1 + random() % 7) / T(16));
  return x;
}

struct Shape {
  i64 order, type;
};

inline constexpr Shape kShapes[] = {{FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT},
                                    {FIT_ORDER_QUADRATIC, FIT_TYPE_DEFAULT},
                                    {FIT_ORDER_QUADRATIC, FIT_TYPE_KNOTS},
                                    {FIT_ORDER_CUBIC, FIT_TYPE_AKIMA},
                                    {6, FIT_TYPE_DEFAULT},
                                    {11, FIT_TYPE_DEFAULT},
                                    {FIT_ORDER_NONE, FIT_TYPE_STEP_LEFT},
                                    {FIT_ORDER_NONE, FIT_TYPE_STEP_RIGHT}};

// A result, and the sum of the magnitudes of its terms, to which its rounding error is
// proportional.
struct Reference {
  Float80 value = 0, scale = 0;

  void add(Float80 term) {
    value += term;
    scale += std::abs(term);
  }

  template <class T>
  bool matches(T result, int roundings) const {
    return std::abs(result - value) <= roundings * std::numeric_limits<T>::epsilon() * scale;
  }
};

// The pieces do not join, so taking a wrong one shows.
template <class T>
struct RandomSpline {
  RandomSpline(Shape shape, i64 nx, i64 xhint, i64 ny = 1, u32 flags = FIT_INT32,
               i64 yhint = FIT_BY_FUNCTION)
      : shape(shape),
        nx(nx),
        ny(ny),
        yhint(yhint),
        x(make_points<T>(nx, xhint == FIT_UNIFORM)),
        ends{x.front(), x.back()},
        y(random_numbers(nx * ny)),
        c(random_numbers(ny * pieces() * shape.order)),
        task(nx, xhint == FIT_UNIFORM ? ends.data() : x.data(), xhint, ny, y.data(), yhint, flags) {
    task.describe(shape.order, shape.type, shape.order > 0 ? c.data() : nullptr);
    for (i64 j = 1; j < pieces(); ++j) {
      breaks.push_back(shape.type == FIT_TYPE_KNOTS       ? (x[j - 1] + x[j]) / 2
                       : shape.type == FIT_TYPE_STEP_LEFT ? x[j - 1]
                                                          : x[j]);
    }
  }

  // Moves the knots off the midpoints; on a uniform partition they are given as a run.
  void give_knots(bool as_run) {
    for (i64 j = 1; j < nx; ++j) breaks[j - 1] = x[j - 1] + (x[j] - x[j - 1]) / 4;
    knots = {breaks.front(), breaks.back()};
    if (!as_run) {
      knots = breaks;
      knots.insert(knots.begin(), x.front());
      knots.push_back(x.back());
    }
    zeb_df_kernel_iEditVal(task, FIT_ATTR_IC_TYPE, FIT_IC_KNOTS | (as_run ? FIT_IC_EVEN_KNOTS : 0));
    FIT(EditPtr)(task, FIT_ATTR_IC_VALUES, knots.data());
  }

  // Derivatives at the inner points, as many as that condition takes: they are no knots, and the
  // pieces stay between the midpoints.
  void give_derivatives() {
    knots.assign(nx - 2, x.front());
    zeb_df_kernel_iEditVal(task, FIT_ATTR_IC_TYPE, FIT_IC_FIRST_DERIVATIVES);
    FIT(EditPtr)(task, FIT_ATTR_IC_VALUES, knots.data());
  }

  i64 pieces() const { return shape.order == 0 || shape.type == FIT_TYPE_KNOTS ? nx : nx - 1; }

  i64 piece(T site) const {
    const auto past = [&](T end) {
      return shape.type == FIT_TYPE_STEP_LEFT ? site > end : site >= end;
    };
    return std::partition_point(breaks.begin(), breaks.end(), past) - breaks.begin();
  }

  T value(i64 f, i64 j) const { return y[yhint == FIT_BY_POINT ? j * ny + f : f * nx + j]; }

  Float80 coefficient(i64 f, i64 j, i64 m) const {
    return shape.order > 0 ? c[(f * pieces() + j) * shape.order + m] : value(f, j);
  }

  Reference derivative(i64 f, T site, i64 d) const {
    const i64 j = piece(site);
    Reference sum;
    Float80 power = 1;
    for (i64 m = d; m < std::max<i64>(shape.order, 1); ++m, power *= Float80(site) - x[j]) {
      Float80 factor = 1;
      for (i64 k = 0; k < d; ++k) factor *= m - k;
      sum.add(coefficient(f, j, m) * factor * power);
    }
    return sum;
  }

  Reference integral(i64 f, T from, T to) const {
    const T lo = std::min(from, to), hi = std::max(from, to);
    const i64 first = piece(lo), last = piece(hi);
    Reference sum;
    for (i64 j = first; j <= last; ++j) {
      const Float80 u = (j == first ? lo : breaks[j - 1]) - x[j],
                    v = (j == last ? hi : breaks[j]) - x[j];
      Float80 u_power = u, v_power = v;
      for (i64 m = 0; m < std::max<i64>(shape.order, 1); ++m, u_power *= u, v_power *= v) {
        sum.add(coefficient(f, j, m) * v_power / (m + 1));
        sum.add(-coefficient(f, j, m) * u_power / (m + 1));
      }
    }
    return {to < from ? -sum.value : sum.value, sum.scale};
  }

  static std::vector<T> random_numbers(i64 count) {
    std::mt19937_64 random(count);
    std::vector<T> numbers(count);
    for (T& number : numbers) number = T(random() / 0x1p63 - 1);
    return numbers;
  }

  Shape shape;
  i64 nx, ny, yhint;
  std::vector<T> x, ends, y, c, knots;
  std::vector<T> breaks;  // where one piece gives way to the next
  OwnedTask<T> task;
};

// body(spline) for quadratic splines on knots that the caller gives: as an array on a general and
// on a uniform partition, and as a run on a uniform one; each with the fewest points and with more.
// Last come values of another internal condition, which leave the knots at the midpoints.
template <class T>
void for_each_spline_on_given_knots(auto body) {
  for (auto [xhint, as_run] :
       {std::pair{FIT_GENERAL, false}, {FIT_UNIFORM, false}, {FIT_UNIFORM, true}}) {
    for (i64 nx : {2, 17}) {
      RandomSpline<T> spline(kShapes[2], nx, xhint);
      spline.give_knots(as_run);
      body(spline);
    }
  }
  for (i64 nx : {3, 17}) {
    RandomSpline<T> spline(kShapes[2], nx, FIT_GENERAL);
    spline.give_derivatives();
    body(spline);
  }
}

// A search callback that gives every site the cell *params and calls it final.
template <class T>
DFStatus claim_cell(i64* n, const T*, i64* cell, i32*, void* params, void*) {
  std::fill_n(cell, *n, *static_cast<i64*>(params));
  return FIT_CELLS_FINAL;
}

// A search callback that writes nothing and returns the status *params.
template <class T>
DFStatus only_answer(i64*, const T*, i64*, i32*, void* params, void*) {
  return *static_cast<DFStatus*>(params);
}

inline constexpr i64 kWildCells[] = {INT64_MIN, -7, 0, 1, 5, 6, 1 << 20, INT64_MAX};

}  // namespace zeb::test
