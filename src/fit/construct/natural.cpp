// Natural cubic splines: twice continuously differentiable.
//
// The unknowns are the derivatives d at the points. With widths h and chord slopes m, the second
// derivative is continuous at point k if
//   h[k] d[k-1] + 2 (h[k-1] + h[k]) d[k] + h[k-1] d[k+1] = 3 (h[k] m[k-1] + h[k-1] m[k]),
// and each end adds a row. The matrix is the same for all functions and is factored once.
//
// Periodic ends make the system cyclic in d[0] ... d[n-2]. Its matrix is a tridiagonal one plus
// u vᵀ, where u holds the two corner entries and v is 1 at both ends; the Sherman-Morrison formula
// corrects the tridiagonal solutions for that.
#include <algorithm>

#include "fit/construct/cells.h"
#include "fit/construct/checks.h"
#include "fit/construct/ends.h"
#include "fit/construct/natural_few_points.h"
#include "fit/construct/tridiagonal.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace zeb::fit {
namespace {

template <class T, class Cells>
class NaturalCubic {
 public:
  // For the cells, the matrix, the right-hand sides and the periodic correction.
  static i64 scratch_size(i64 nx, i64 sides) { return (Cells::kArrays + 3 + sides + 1) * nx; }

  NaturalCubic(Task<T> task, Cells cells, T* scratch, i64 sides)
      : task_(task), cells_(cells), n_(task->nx), periodic_(task->bctype == FIT_BC_PERIODIC) {
    Shelf<T> shelf = {scratch, n_};
    cells_.measure(shelf, 0, n_ - 1);
    matrix_ = {n_, shelf.take().data, shelf.take().data, shelf.take().data};
    sides_ = shelf.memory;
    correction_ = side(sides);
  }

  // Periodic ends do not compare the first and last values here.
  DFStatus build_from_few_points() const {
    for (i64 function = 0; function < task_->ny; ++function) {
      auto derivatives = closed_form(task_.values(function));
      write_pieces(function, {derivatives.data()});
    }
    return FIT_OK;
  }

  // All functions go to the solver in one call, and a failure leaves every row unwritten.
  DFStatus build_serially() const {
    const i64 ny = task_->ny;
    const bool one_side = ny == 1 && !periodic_;
    fill_matrix();
    if (!one_side && !matrix_.factor()) return FIT_SOLVER_FAILED;
    if (periodic_ && !all_periodic(task_)) return FIT_NOT_PERIODIC;

    for (i64 function = 0; function < ny; ++function) fill_side<false>(function, side(function));
    if (periodic_) fill_correction();
    if (!(one_side ? matrix_.factor_and_solve(sides_) : matrix_.solve(sides_, ny + periodic_))) {
      return FIT_SOLVER_FAILED;
    }
    for (i64 function = 0; function < ny; ++function) finish(function, side(function));
    return FIT_OK;
  }

  // One function to an item. Those that succeed are written even if another fails.
  DFStatus build_in_parallel(Threads threads, i64 thread_count) const {
    const i64 ny = task_->ny;
    fill_matrix();
    if (!matrix_.factor()) return FIT_SOLVER_FAILED;
    const Scratch<DFStatus> statuses(ny);
    if (!statuses) return FIT_NO_MEMORY;
    if (periodic_) {
      fill_correction();
      if (!matrix_.solve(correction_.data, 1)) return FIT_SOLVER_FAILED;
    }
    threads.parallel_for(ny, thread_count, [&](i64 function, i64 thread) {
      statuses[function] = build_function(function, side(thread));
    });
    for (i64 function = 0; function < ny; ++function) {
      if (statuses[function]) return statuses[function];
    }
    return FIT_OK;
  }

 private:
  static constexpr bool kUniform = Cells::kUniform;

  Series<T> side(i64 index) const { return {sides_ + index * n_}; }

  // On a uniform partition the rows are divided by the width, and these two are constants.
  static auto row_width(const Cells& cells, auto i) {
    if constexpr (kUniform) {
      return T(1);
    } else {
      return cells.width(i);
    }
  }

  static auto row_span(const Cells& cells, auto k) {
    if constexpr (kUniform) {
      return T(2);
    } else {
      return cells.span(k);
    }
  }

  typename FewPoints<T>::Derivatives closed_form(Values<T> y) const {
    const FewPoints<T> forms(task_);
    const T m0 = chord_slope(cells_, y, 0), h0 = cells_.width(0);
    if (n_ == 2) return forms.two(m0, h0, kUniform);
    const T m1 = chord_slope(cells_, y, 1);
    if constexpr (kUniform) {
      return forms.three_uniform(m0, m1, h0);
    } else {
      return forms.three(m0, m1, h0, cells_.width(1), cells_.span(1));
    }
  }

  void fill_matrix() const {
    const Series<T> lower = {matrix_.lower}, diagonal = {matrix_.diagonal}, upper = {matrix_.upper};
    for_each_group<T>(1, n_ - 1, [=, cells = cells_](auto k) {
      lower.set(k - 1, row_width(cells, k));
      diagonal.set(k, 2 * row_span(cells, k));
      upper.set(k, row_width(cells, k - 1));
    });
    if (periodic_) return fill_periodic_rows();
    for (const End end : ends_of(task_)) {
      T& own = diagonal[end.point(0)];
      T& neighbour = (end.is_left() ? upper : lower)[end.cell(0)];
      switch (end.kind()) {
        case DFBoundaryKind::kNotAKnot:
          own = row_width(cells_, end.cell(1));
          neighbour = row_span(cells_, end.point(1));
          break;
        case DFBoundaryKind::kFirstDerivative: own = 1, neighbour = 0; break;
        default: own = 2, neighbour = 1;
      }
    }
  }

  // The last point is the first again, so its row is cut loose.
  void fill_periodic_rows() const {
    const T seam = row_width(cells_, n_ - 2);
    matrix_.diagonal[0] = row_width(cells_, 0) + 2 * seam;
    matrix_.upper[0] = seam;
    matrix_.diagonal[n_ - 2] = 2 * seam + row_width(cells_, n_ - 3);
    matrix_.upper[n_ - 2] = matrix_.lower[n_ - 2] = 0;
    matrix_.diagonal[n_ - 1] = 1;
  }

  void fill_correction() const {
    std::fill_n(correction_.data, n_, T(0));
    correction_[0] = row_width(cells_, 0);
    correction_[n_ - 2] = row_width(cells_, n_ - 3);
  }

  // The right-hand side at a point between two cells.
  static auto continuity(const Cells& cells, Samples<T> y, auto before, auto after) {
    if constexpr (kUniform) {
      return (y[after + 1] - y[before]) * (3 * cells.reciprocal(after));
    } else {
      return 3 * (cells.width(before) * chord_slope(cells, y, after) +
                  cells.width(after) * chord_slope(cells, y, before));
    }
  }

  // The threaded path groups two products in its own way, here and in not_a_knot_side.
  template <bool kThreaded>
  void fill_side(i64 function, Series<T> b) const {
    const Samples<T> y = {task_.values(function)};
    for_each_group<T>(1, n_ - 1,
                      [=, cells = cells_](auto k) { b.set(k, continuity(cells, y, k - 1, k)); });
    if (periodic_) {
      b[0] = kThreaded && kUniform && !task_.by_point()
                 ? (y[1] - y[n_ - 2]) * 3 * cells_.reciprocal(0)
                 : continuity(cells_, y, n_ - 2, 0);
      b[n_ - 1] = 0;
    } else {
      for (const End end : ends_of(task_)) b[end.point(0)] = end_side<kThreaded>(y, end);
    }
  }

  template <bool kThreaded>
  T end_side(Values<T> y, End end) const {
    const T m = chord_slope(cells_, y, end.cell(0)), h = cells_.width(end.cell(0));
    switch (end.kind()) {
      case DFBoundaryKind::kNotAKnot: return not_a_knot_side<kThreaded>(y, end);
      case DFBoundaryKind::kFirstDerivative: return task_.bcvals()[end.side()];
      case DFBoundaryKind::kSecondDerivative:
        return 3 * m - end.inward() * T(0.5) * task_.bcvals()[end.side()] * h;
      default: return 3 * m;
    }
  }

  // Equal third derivatives in the two end cells, with the next row added to keep the band narrow.
  template <bool kThreaded>
  T not_a_knot_side(Values<T> y, End end) const {
    const T m0 = chord_slope(cells_, y, end.cell(0)), m1 = chord_slope(cells_, y, end.cell(1));
    if constexpr (kUniform) {
      return (5 * m0 + m1) * T(0.5);
    } else {
      const T h0 = cells_.width(end.cell(0)), h1 = cells_.width(end.cell(1));
      const T span = cells_.span(end.point(1));
      return ((kThreaded ? m1 * h0 * h0 : m1 * (h0 * h0)) + m0 * h1 * (2 * span + h0)) / span;
    }
  }

  DFStatus build_function(i64 function, Series<T> d) const {
    if (periodic_ && !task_.is_periodic(function)) return FIT_NOT_PERIODIC;
    fill_side<true>(function, d);
    if (!matrix_.solve(d.data, 1)) return FIT_SOLVER_FAILED;
    finish(function, d);
    return FIT_OK;
  }

  void finish(i64 function, Series<T> d) const {
    if (periodic_) {
      const Series<T> z = correction_;
      const T share = (d[n_ - 2] + d[0]) * (1 / ((z[n_ - 2] + 1) + z[0]));
      for_each_group<T>(0, n_ - 1, [=](auto k) { d.set(k, d[k] - share * z[k]); });
      d[n_ - 1] = d[0];
    }
    write_pieces(function, d);
  }

  void write_pieces(i64 function, Series<T> d) const {
    const Samples<T> y = {task_.values(function)};
    T* const row = task_.coefficients(function);
    const T uniform_square = kUniform ? 1 / (cells_.width(0) * cells_.width(0)) : 0;
    for_each_group<T>(0, n_ - 1, [=, cells = cells_](auto i) {
      const auto m = chord_slope(cells, y, i), d0 = d[i], d1 = d[i + 1];
      const auto r = cells.reciprocal(i);
      const auto cube = (d0 + d1) - 2 * m;
      store_piece(row, i, y[i], d0, ((3 * m - 2 * d0) - d1) * r,
                  kUniform ? cube * uniform_square : cube * (r * r));
    });
  }

  Task<T> task_;
  Cells cells_;
  i64 n_;
  bool periodic_;
  Tridiagonal<T> matrix_;
  T* sides_;              // one for each function, or for each thread; the solutions replace them
  Series<T> correction_;  // u, then its solution; it follows the sides, to be solved with them
};

bool is_worth_threads(i64 nx, i64 threads) {
  return (threads >= 2 && nx >= 600) || (threads >= 8 && nx >= 300);
}

template <class T, class Cells>
DFStatus build(Task<T> task, Cells cells, Threads threads) {
  const i64 thread_count = std::min(threads.max_count(), task->ny);
  const bool parallel = is_worth_threads(task->nx, thread_count);
  const i64 sides = parallel ? thread_count : task->ny;
  const Scratch<T> scratch(NaturalCubic<T, Cells>::scratch_size(task->nx, sides));
  if (!scratch) return FIT_NO_MEMORY;

  const NaturalCubic<T, Cells> spline(task, cells, scratch.get(), sides);
  if (task->nx <= 3) return spline.build_from_few_points();
  return parallel ? spline.build_in_parallel(threads, thread_count) : spline.build_serially();
}

template <class T>
DFStatus construct_natural_cubic(const DFTask* record, const void* reserved,
                                 const ThreadingTable* threading) {
  if (reserved) return FIT_BAD_CONSTRUCTION;
  const Task<T> task(record);
  const CubicNeeds needs = {.points = task->bctype == FIT_BC_NOT_A_KNOT ? 3 : 2};
  if (const DFStatus status = check_cubic(task, needs)) return status;
  return with_cells(task, [&](auto cells) { return build(task, cells, Threads(threading)); });
}

}  // namespace
}  // namespace zeb::fit

DFStatus zeb_df_kernel_dDFNaturalCubicSpline1D(const DFTask* task, int64_t, const void* reserved,
                                               const ThreadingTable* threading) {
  return zeb::fit::construct_natural_cubic<double>(task, reserved, threading);
}

DFStatus zeb_df_kernel_sDFNaturalCubicSpline1D(const DFTask* task, int64_t, const void* reserved,
                                               const ThreadingTable* threading) {
  return zeb::fit::construct_natural_cubic<float>(task, reserved, threading);
}
