// The default cubic spline. The caller gives the second derivatives at the inner points, one set
// for all functions, and each piece follows from them and from its two values. Nothing is solved,
// so the first derivative is continuous only if the given numbers happen to make it so.
#include "fit/construct/cells.h"
#include "fit/construct/checks.h"
#include "fit/construct/ends.h"
#include "platform/memory.h"

namespace zeb::fit {
namespace {

template <class T>
constexpr T kThird = T(1) / 3;
template <class T>
constexpr T kSixth = T(1) / 6;

// What fixes the piece of an end cell, apart from the condition at the end itself.
template <class T>
struct EndCell {
  T h, r, slope;
  T inner;      // the second derivative at the cell's inner point
  T given;      // the boundary value, if the condition has one
  T next_cube;  // the cubic coefficient of the neighbouring piece

  // The linear coefficient with which the piece reaches the cell's right-hand value.
  T closing(T c2, T c3) const { return slope - (c3 * h + c2) * h; }

  // The same from the second derivatives at the left and right points. Floats widen for it.
  T closing_between(double left, double right) const {
    return T(double{slope} - (2 * left + right) * double{h * kSixth<T>});
  }
};

template <class T>
void write_first_piece(T* c, const EndCell<T>& cell, DFBoundaryKind kind) {
  const T h = cell.h, r = cell.r, half_inner = cell.inner * T(0.5);
  switch (kind) {
    case DFBoundaryKind::kNotAKnot:
      c[3] = cell.next_cube;
      c[2] = half_inner - 3 * h * c[3];
      c[1] = cell.closing(c[2], c[3]);
      break;
    case DFBoundaryKind::kFree:
      c[3] = cell.inner * (kSixth<T> * r);
      c[2] = 0;
      c[1] = cell.slope - h * h * c[3];
      break;
    case DFBoundaryKind::kFirstDerivative:
      c[3] = (cell.given - cell.slope) * T(0.5) * r * r + cell.inner * T(0.25) * r;
      c[2] = half_inner - 3 * h * c[3];
      c[1] = cell.given;
      break;
    case DFBoundaryKind::kSecondDerivative:
      c[2] = cell.given * T(0.5);
      c[3] = (half_inner - c[2]) * (kThird<T> * r);
      c[1] = cell.closing(c[2], c[3]);
      break;
    default:
      c[2] = cell.given * T(0.5);
      c[3] = (cell.inner - cell.given) * (kSixth<T> * r);
      c[1] = cell.closing_between(cell.given, cell.inner);
  }
}

// Its quadratic coefficient is already in place.
template <class T>
void write_last_piece(T* c, const EndCell<T>& cell, DFBoundaryKind kind) {
  const T r = cell.r;
  switch (kind) {
    case DFBoundaryKind::kNotAKnot: c[3] = cell.next_cube; break;
    case DFBoundaryKind::kFree: c[3] = -cell.inner * (kSixth<T> * r); break;
    case DFBoundaryKind::kFirstDerivative:
      c[3] = ((cell.given - cell.slope) * r - c[2]) * (T(0.5) * r);
      break;
    default: c[3] = (cell.given - cell.inner) * (kSixth<T> * r);
  }
  c[1] = kind == DFBoundaryKind::kPeriodic ? cell.closing_between(cell.inner, cell.given)
                                           : cell.closing(c[2], c[3]);
}

// Periodic ends mean only that the first value is the second derivative at both.
template <class T>
T boundary_value(Task<T> task, End end) {
  if (task->bctype == FIT_BC_PERIODIC) return task.bcvals()[0];
  return gives_end_derivatives(task->bctype) ? task.bcvals()[end.side()] : 0;
}

template <class T, class Cells>
DFStatus build_function(Task<T> task, i64 function, const Cells& cells, Series<T> slope) {
  const i64 last = task->nx - 2;
  const Samples<T> y = {task.values(function)};
  const Series<const T> second = {.data = task.icvals(), .origin = 1};
  T* const row = task.coefficients(function);

  for_each_group<T>(0, last + 1, [=](auto i) { slope.set(i, chord_slope(cells, y, i)); });
  row[0] = y[0];
  row[4 * last] = y[last];
  row[4 * last + 2] = second[last] * T(0.5);
  for_each_group<T>(1, last, [=](auto i) {
    const auto left = second[i], right = second[i + 1];
    const auto h = cells.width(i), r = cells.reciprocal(i);
    const auto c1 = slope[i] - h * (right * kSixth<T> + left * kThird<T>);
    const auto jump = right - left;
    const auto c3 = Cells::kUniform ? jump * (kSixth<T> * r) : jump * kSixth<T> * r;
    store_piece(row, i, y[i], c1, left * T(0.5), c3);
  });

  if (task->bctype == FIT_BC_PERIODIC && !task.is_periodic(function)) return FIT_NOT_PERIODIC;
  for (const End end : ends_of(task)) {
    const i64 i = end.cell(0);
    // With three points there is no inner piece to continue, and not-a-knot ends give parabolas.
    const T next_cube = last > 1 ? row[4 * end.cell(1) + 3] : 0;
    const EndCell<T> cell = {cells.width(i),       cells.reciprocal(i),       slope[i],
                             second[end.point(1)], boundary_value(task, end), next_cube};
    (end.is_left() ? write_first_piece<T> : write_last_piece<T>)(row + 4 * i, cell, end.kind());
  }
  return FIT_OK;
}

template <class T, class Cells>
DFStatus build(Task<T> task, Cells cells) {
  const i64 cell_count = task->nx - 1;
  const Scratch<T> scratch((Cells::kArrays + 1) * cell_count);
  if (!scratch) return FIT_NO_MEMORY;
  Shelf<T> shelf = {scratch.get(), cell_count};
  cells.measure(shelf, 0, cell_count, []<class V>(V h) { return quick_quotient(splat<V>(1), h); });
  const Series<T> slope = shelf.take();
  for (i64 function = 0; function < task->ny; ++function) {
    if (const DFStatus status = build_function(task, function, cells, slope)) return status;
  }
  return FIT_OK;
}

template <class T>
DFStatus construct_default_cubic(const DFTask* record) {
  const Task<T> task(record);
  if (const DFStatus status = check_cubic(task, {.points = 3, .given_derivatives = true})) {
    return status;
  }
  return with_cells(task, [&](auto cells) { return build(task, cells); });
}

}  // namespace
}  // namespace zeb::fit

DFStatus zeb_df_kernel_dDFDefaultCubicSpline1D(const DFTask* task, int64_t, const void*,
                                               const ThreadingTable*) {
  return zeb::fit::construct_default_cubic<double>(task);
}

DFStatus zeb_df_kernel_sDFDefaultCubicSpline1D(const DFTask* task, int64_t, const void*,
                                               const ThreadingTable*) {
  return zeb::fit::construct_default_cubic<float>(task);
}
