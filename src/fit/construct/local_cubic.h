// Cubic splines whose derivative at a point depends only on the data nearby. Each piece is the
// cubic with the values and the derivatives of its two points.
//
// A method supplies:
//   kNeeds                          what the task must hold
//   kMargin                         the cells on each side that a point's derivative reads
//   kChunk                          the number of cells that are computed together
//   derivative<kChunked>(run, k)    at an inner point, or at a group of them
//   periodic_derivative(run, end)   at an end, under periodic conditions
//
// A large task is cut into items of some cells by some functions. There, the cells that fill whole
// chunks, counted from cell kMargin, are computed in vectors and sum their terms in an order of
// their own. Results do not depend on the number of threads.
#pragma once

#include <algorithm>

#include "fit/construct/cells.h"
#include "fit/construct/checks.h"
#include "fit/construct/ends.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace zeb::fit {

// What is known of one function on a run of cells and on the margins around it.
template <class T, class Cells>
struct Run {
  static constexpr bool kUniform = Cells::kUniform;

  Task<T> task;
  i64 function;
  Cells cells;
  Series<const T> y;
  Series<T> slope;
  Series<T> derivative;

  // These two reach any cell, even one far from the run.
  T far_width(i64 cell) const { return task.x()[cell + 1] - task.x()[cell]; }
  T far_slope(i64 cell) const {
    const Values<T> all = task.values(function);
    if constexpr (kUniform) return chord_slope(cells, all, cell);
    return (all[cell + 1] - all[cell]) / far_width(cell);
  }
};

// The end piece, continued across the next cell, passes through the third point.
template <class T, class Cells>
T not_a_knot_derivative(const Run<T, Cells>& run, End end) {
  const T d1 = run.derivative[end.point(1)];
  if constexpr (Cells::kUniform) {
    const auto y = [&](i64 k) { return end.inward() * run.y[end.point(k)]; };
    return ((4 * y(1) + y(2)) - 5 * y(0)) * T(0.5) * run.cells.reciprocal(0) - 2 * d1;
  } else {
    const T h0 = run.cells.width(end.cell(0)), h1 = run.cells.width(end.cell(1));
    const T m0 = run.slope[end.cell(0)], m1 = run.slope[end.cell(1)];
    const T span = run.cells.span(end.point(1));
    return ((h0 * h0 * m1 + (h0 + 2 * span) * h1 * m0) / span - d1 * span) / h1;
  }
}

// The derivative at an end, once that at the next point is known.
template <class Method, class T, class Cells>
T end_derivative(const Run<T, Cells>& run, End end) {
  const T m0 = run.slope[end.cell(0)], d1 = run.derivative[end.point(1)];
  switch (end.kind()) {
    case DFBoundaryKind::kNotAKnot: return not_a_knot_derivative(run, end);
    case DFBoundaryKind::kFree: return T(1.5) * m0 - T(0.5) * d1;
    case DFBoundaryKind::kFirstDerivative: return run.task.bcvals()[end.side()];
    case DFBoundaryKind::kSecondDerivative: {
      const T given = run.task.bcvals()[end.side()];
      const T turn = Cells::kUniform ? given / run.cells.reciprocal(end.cell(0))
                                     : given * run.cells.width(end.cell(0));
      return (T(1.5) * m0 - end.inward() * T(0.25) * turn) - T(0.5) * d1;
    }
    case DFBoundaryKind::kPeriodic: return Method::periodic_derivative(run, end);
    case DFBoundaryKind::kNone: break;
  }
  return (3 * m0 - run.slope[end.cell(1)]) * T(0.5);
}

template <class Method, class T, class Cells>
class LocalCubic {
 public:
  LocalCubic(Task<T> task, Cells cells) : task_(task), cells_(cells), cell_count_(task->nx - 1) {}

  DFStatus build(Threads threads) const {
    const i64 blocks = std::max<i64>(ceil_ratio(cell_count_ - 2 * kMargin, kBlock), 1);
    const i64 items = blocks * ceil_ratio(task_->ny, kFunctionsPerItem);
    const i64 thread_count = std::min(threads.max_count(), items);
    // Windows for the cells that are built one at a time; values stored by point get a spare.
    const i64 per_thread = window_length(kChunk) * (kWindows + task_.by_point());
    const Scratch<T> scratch(thread_count * per_thread);
    if (!scratch) return FIT_NO_MEMORY;

    if (task_->nx * task_->ny < kFewValues) {
      build_cells<false>({0, cell_count_}, {0, task_->ny}, scratch.get());
      return FIT_OK;
    }
    threads.parallel_for(items, thread_count, [&](i64 item, i64 thread) {
      build_item(item % blocks, item / blocks, &scratch[thread * per_thread]);
    });
    return FIT_OK;
  }

 private:
  static constexpr i64 kMargin = Method::kMargin, kChunk = Method::kChunk;
  static constexpr i64 kFewValues = 512;
  static constexpr i64 kBlock = 2048, kFunctionsPerItem = 4;
  // Chunks are taken in strips of cells, which stay in the first-level cache. A strip holds about
  // this many pieces of all its functions together: a strip of one function is long enough to share
  // the widths of its cells well, and those of four are short enough to keep their stores even.
  static constexpr i64 kStripPieces = 128;
  // For the cells, the slopes, the derivatives and the values.
  static constexpr i64 kWindows = Cells::kArrays + 3;

  struct Range {
    i64 first, last;  // last is excluded
  };

  static constexpr i64 ceil_ratio(i64 a, i64 b) { return (a + b - 1) / b; }
  static constexpr i64 window_length(i64 cells) { return cells + 2 * kMargin + 1; }

  template <bool kChunked>
  static void for_each(i64 first, i64 last, auto body) {
    if constexpr (kChunked) {
      for_each_group<T>(first, last, body);
    } else {
      for (i64 i = first; i < last; ++i) body(i);
    }
  }

  // The first and the last block also take the cells at their end of the partition.
  void build_item(i64 block, i64 group, T* scratch) const {
    const Range functions = {group * kFunctionsPerItem,
                             std::min((group + 1) * kFunctionsPerItem, task_->ny)};
    const i64 first = kMargin + block * kBlock;
    const i64 last = std::min(first + kBlock, cell_count_ - kMargin);
    const i64 after_chunks = last - (last - first) % kChunk;

    alignas(16) T strip[kWindows * window_length(kStripPieces)];
    if (block == 0) build_cells<false>({0, first}, functions, scratch);
    build_cells<true>({first, after_chunks}, functions, strip);
    if (last == cell_count_ - kMargin) {
      build_cells<false>({after_chunks, cell_count_}, functions, scratch);
    }
  }

  // Builds short runs of cells, whose widths serve all the functions.
  template <bool kChunked>
  void build_cells(Range range, Range functions, T* memory) const {
    const i64 run_length = kChunked ? strip_length(functions) : kChunk;
    for (i64 first = range.first; first < range.last; first += run_length) {
      const Range own = {first, std::min(first + run_length, range.last)};
      const Range read = {std::max<i64>(own.first - kMargin, 0),
                          std::min(own.last + kMargin, cell_count_)};
      Shelf<T> shelf = {memory, window_length(run_length)};
      Cells cells = cells_;
      cells.measure(shelf, read.first, read.last);
      const Series<T> slope = shelf.take(read.first), derivative = shelf.take(read.first);
      const Series<T> gathered = shelf.take(read.first);
      for (i64 function = functions.first; function < functions.last; ++function) {
        const Series<const T> y = contiguous_values(function, read, gathered);
        build_run<kChunked>({task_, function, cells, y, slope, derivative}, own, read);
      }
    }
  }

  static i64 strip_length(Range functions) {
    const i64 cells = kStripPieces / (functions.last - functions.first);
    return std::max(kChunk, cells - cells % kChunk);
  }

  Series<const T> contiguous_values(i64 function, Range cells, Series<T> buffer) const {
    const Values<T> y = task_.values(function);
    if (y.stride == 1) return {y.data};
    for (i64 k = cells.first; k <= cells.last; ++k) buffer[k] = y[k];
    return {buffer.data, buffer.origin};
  }

  template <bool kChunked>
  void build_run(const Run<T, Cells>& run, Range own, Range read) const {
    for_each<kChunked>(read.first, read.last,
                       [run](auto i) { run.slope.set(i, chord_slope(run.cells, run.y, i)); });
    T* const row = task_.coefficients(run.function);
    const Range inner = {std::max<i64>(own.first, 1), std::min(own.last + 1, cell_count_)};
    for_each<kChunked>(inner.first, inner.last, [run, row]<class Index>(Index k) {
      // A group's pieces fill one cache line, which can be on its way during the divisions.
      if constexpr (std::same_as<Index, Group>) __builtin_prefetch(row + 4 * k.first);
      run.derivative.set(k, Method::template derivative<kChunked>(run, k));
    });
    if constexpr (!kChunked) {
      for (const End end : ends_of(task_)) {
        if (own.first <= end.cell(0) && end.cell(0) < own.last) {
          run.derivative[end.point(0)] = end_derivative<Method>(run, end);
        }
      }
    }
    for_each<kChunked>(own.first, own.last, [run, row](auto i) {
      const auto m = run.slope[i], d0 = run.derivative[i], d1 = run.derivative[i + 1];
      const auto r = run.cells.reciprocal(i);
      const auto square = kChunked ? (3 * m - d1) - 2 * d0 : (3 * m - 2 * d0) - d1;
      const auto cube = kChunked ? (d1 - 2 * m) + d0 : (d0 + d1) - 2 * m;
      store_piece(row, i, run.y[i], d0, square * r, cube * r * r);
    });
  }

  Task<T> task_;
  Cells cells_;
  i64 cell_count_;
};

template <template <class> class Method, class T>
DFStatus construct_local_cubic(const DFTask* record, const ThreadingTable* threading) {
  const Task<T> task(record);
  if (const DFStatus status = check_cubic(task, Method<T>::kNeeds)) return status;
  if (task->bctype == FIT_BC_PERIODIC && !all_periodic(task)) return FIT_NOT_PERIODIC;
  return with_cells(task, [&]<class Cells>(Cells cells) {
    return LocalCubic<Method<T>, T, Cells>(task, cells).build(Threads(threading));
  });
}

}  // namespace zeb::fit
