// One site of one function: a search and Horner's rule, straight into the caller's array.
#include <array>

#include "fit/interpolate/request.h"
#include "simd/polynomial.h"

namespace zeb::fit {
namespace {

template <class T>
i64 cell_of(const InterpolationArguments<T>& call, DFSearchMethod method, T site) {
  using enum DFSearchMethod;
  if (method == None) return call.cells()[0];
  // A walk pays off only over many sites.
  if (method == Sorted || method == Peak) method = Hybrid;
  i64 cell;
  make_search(call.task, method, call.datahint).find(1, &site, &cell);
  return cell;
}

// Orders 0 to 3. The constant factors meet t first, where the other paths give them to the
// coefficients, so the derivatives of a cubic round otherwise than theirs: by a few units in the
// last place of the sum of the terms' magnitudes, as docs/fitting.md says.
template <class T>
std::array<T, 4> derivatives(DFInterpolantKind kind, const T* c, T t) {
  if (kind == DFInterpolantKind::Linear) return {horner(t, c[1], c[0]), c[1], 0, 0};
  if (kind == DFInterpolantKind::Quadratic) {
    return {horner(t, c[2], c[1], c[0]), (2 * t) * c[2] + c[1], 2 * c[2], 0};
  }
  return {horner(t, c[3], c[2], c[1], c[0]), ((3 * t) * c[3] + 2 * c[2]) * t + c[1],
          (6 * t) * c[3] + 2 * c[2], 6 * c[3]};
}

}  // namespace

template <class T>
DFStatus interpolate_single_site(const InterpolationArguments<T>& call, DFInterpolantKind kind,
                                 DFSearchMethod method) {
  const Partition x(call.task);
  const T site = call.site[0];
  i64 piece = site > x.b ? x.nx - 2 : site >= x.a ? x.piece(cell_of(call, method, site)) : 0;

  const auto& callback = site < x.a   ? call.callbacks.le
                         : site > x.b ? call.callbacks.re
                                      : call.callbacks.i;
  if (callback) {
    i64 n = 1;
    return callback.function(&n, &piece, &site, call.r, callback.params, nullptr);
  }

  if (!call.task.has_coefficients()) return FIT_NO_COEFFICIENTS;
  const T* c = call.task.coefficients(0) + piece * call.task->order;
  const std::array<T, 4> results = derivatives(kind, c, site - x.point(piece));
  T* slot = call.r;
  for (i64 d = 0; d < call.ndorder; ++d) {
    if (call.order_entries()[d] == 1) *slot++ = results[d];
  }
  if (slot == call.r) *slot = results[0];
  return FIT_OK;
}

template DFStatus interpolate_single_site(const InterpolationArguments<float>&, DFInterpolantKind,
                                          DFSearchMethod);
template DFStatus interpolate_single_site(const InterpolationArguments<double>&, DFInterpolantKind,
                                          DFSearchMethod);

}  // namespace zeb::fit
