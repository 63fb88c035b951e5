// The widths of a partition's cells and their reciprocals. Cell i lies between points i and i + 1.
// A construction is a template over one of these two types.
#pragma once

#include "fit/construct/series.h"
#include "fit/task.h"

namespace zeb::fit {

template <class T>
class UniformCells {
 public:
  static constexpr bool kUniform = true;
  static constexpr int kArrays = 0;

  explicit UniformCells(Task<T> task) : width_(task.cell_width()), reciprocal_(1 / width_) {}

  void measure(Shelf<T>&, i64, i64, auto...) {}

  T width(auto) const { return width_; }
  T reciprocal(auto) const { return reciprocal_; }

 private:
  T width_;
  T reciprocal_;
};

template <class T>
class GeneralCells {
 public:
  static constexpr bool kUniform = false;
  static constexpr int kArrays = 2;

  explicit GeneralCells(Task<T> task) : x_{task.x()} {}

  // Tabulates the cells [first, last) in kArrays arrays from the shelf.
  void measure(Shelf<T>& shelf, i64 first, i64 last, auto invert) {
    width_ = shelf.take(first);
    reciprocal_ = shelf.take(first);
    for_each_group<T>(first, last, [*this, invert](auto i) {
      const auto h = x_[i + 1] - x_[i];
      width_.set(i, h);
      reciprocal_.set(i, invert(h));
    });
  }

  void measure(Shelf<T>& shelf, i64 first, i64 last) {
    measure(shelf, first, last, [](auto h) { return 1 / h; });
  }

  auto width(auto i) const { return width_[i]; }
  auto reciprocal(auto i) const { return reciprocal_[i]; }

  // The width of the two cells around a point, rounded only once.
  auto span(auto point) const { return x_[point + 1] - x_[point - 1]; }

 private:
  Series<const T> x_;
  Series<T> width_;
  Series<T> reciprocal_;
};

// build(cells), with the type of cells that suits the task.
template <class T>
DFStatus with_cells(Task<T> task, auto build) {
  return task.uniform() ? build(UniformCells<T>(task)) : build(GeneralCells<T>(task));
}

// The slope of the chord across cell i.
auto chord_slope(const auto& cells, const auto& y, auto i) {
  return (y[i + 1] - y[i]) * cells.reciprocal(i);
}

}  // namespace zeb::fit
