// Values and derivatives of the pieces, by Horner's rule in the offset t from their origins.
#include "fit/buffer.h"
#include "fit/interpolate/group.h"
#include "simd/polynomial.h"

namespace zeb::fit {
namespace {

// One function at the sites of a group.
template <class T>
struct Evaluation {
  const SiteGroup<T>& group;
  const Pieces<T>& pieces;
  const Orders& orders;
  T* out;

  // Sets one slot of every site to formula(index, offset).
  void fill_slot(i64 slot, auto formula) const {
    const i64 n = group.n, nder = orders.nder();
    for (i64 k = 0; k < n; ++k) {
      out[group.position[k] * nder + slot] = formula(pieces.index[k], pieces.offset[k]);
    }
  }

  // The formulas take a piece's coefficients and t, and give its derivatives from order 0 up. There
  // are as many of them as the piece has coefficients.
  void fill_derivatives(const T* row, auto... formulas) const {
    constexpr i64 kOrder = sizeof...(formulas);
    i64 d = 0, slot = 0;
    const auto fill_next = [&](auto formula) {
      if (!orders.wants(d++)) return;
      fill_slot(slot++, [&](i64 j, T t) { return formula(row + j * kOrder, t); });
    };
    (fill_next(formulas), ...);
  }
};

template <class T>
void evaluate_linear(const Evaluation<T>& evaluation, const T* row) {
  evaluation.fill_derivatives(
      row, [](const T* c, T t) { return horner(t, c[1], c[0]); },
      [](const T* c, T) { return c[1]; });
}

template <class T>
void evaluate_quadratic(const Evaluation<T>& evaluation, const T* row) {
  evaluation.fill_derivatives(
      row, [](const T* c, T t) { return horner(t, c[2], c[1], c[0]); },
      [](const T* c, T t) { return horner(t, 2 * c[2], c[1]); },
      [](const T* c, T) { return 2 * c[2]; });
}

template <class T>
void evaluate_cubic(const Evaluation<T>& evaluation, const T* row) {
  evaluation.fill_derivatives(
      row, [](const T* c, T t) { return horner(t, c[3], c[2], c[1], c[0]); },
      [](const T* c, T t) { return horner(t, 3 * c[3], 2 * c[2], c[1]); },
      [](const T* c, T t) { return horner(t, 6 * c[3], 2 * c[2]); },
      [](const T* c, T) { return 6 * c[3]; });
}

// c[lowest] + c[lowest + 1]·t + ..., up to c[order - 1].
template <class T>
T sum_powers(const T* c, i64 lowest, i64 order, T t) {
  T sum = c[order - 1];
  for (i64 m = order - 2; m >= lowest; --m) sum = sum * t + c[m];
  return sum;
}

// The first derivative, rounded as the routine below would, but without its copy.
template <class T>
T slope(const T* c, i64 order, T t) {
  T sum = T(order - 1) * c[order - 1];
  for (i64 m = order - 2; m >= 1; --m) sum = sum * t + T(m) * c[m];
  return sum;
}

// Differentiates a copy of the piece again and again. After d rounds, c[m] multiplies t^(m - d).
template <class T>
void write_derivatives(T* c, i64 order, T t, const Orders& orders, T* slot) {
  for (i64 d = 0; d < std::min(order, orders.end()); ++d) {
    if (orders.wants(d)) *slot++ = sum_powers(c, d, order, t);
    for (i64 m = d + 1; m < order; ++m) c[m] *= T(m - d);
  }
}

template <class T>
DFStatus evaluate_general(const Evaluation<T>& evaluation, const T* row, i64 order) {
  const auto& [group, pieces, orders, out] = evaluation;
  // The two usual requests: the value, alone or with the slope.
  if (orders.wants(0) && orders.nder() == 1 + orders.wants(1)) {
    evaluation.fill_slot(0, [&](i64 j, T t) { return sum_powers(row + j * order, 0, order, t); });
    if (orders.wants(1))
      evaluation.fill_slot(1, [&](i64 j, T t) { return slope(row + j * order, order, t); });
    return FIT_OK;
  }
  constexpr i64 kLocalOrder = 10;
  const Buffer<T, kLocalOrder> copy(order);
  if (!copy) return FIT_NO_MEMORY;
  for (i64 k = 0; k < group.n; ++k) {
    std::copy_n(row + pieces.index[k] * order, order, copy.get());
    write_derivatives(copy.get(), order, pieces.offset[k], orders,
                      out + group.position[k] * orders.nder());
  }
  return FIT_OK;
}

template <class T>
void copy_values(const Evaluation<T>& evaluation, Values<T> y) {
  if (!evaluation.orders.wants(0)) return;
  const auto& [group, pieces, orders, out] = evaluation;
  for (i64 k = 0; k < group.n; ++k) out[group.position[k] * orders.nder()] = y[pieces.index[k]];
}

}  // namespace

template <class T>
DFStatus evaluate(const DFInterpContext<T>& call, const SiteGroup<T>& group,
                  const Pieces<T>& pieces, i64 function, T* out) {
  using enum DFInterpolantKind;
  if (call.row_status != FIT_OK) return call.row_status;
  const Task<T> task = call.task;
  const Evaluation<T> evaluation{group, pieces, call.orders, out};
  switch (call.kind) {
    case Linear: evaluate_linear(evaluation, task.coefficients(function)); break;
    case Quadratic:
    case QuadraticKnots: evaluate_quadratic(evaluation, task.coefficients(function)); break;
    case Cubic: evaluate_cubic(evaluation, task.coefficients(function)); break;
    case General: return evaluate_general(evaluation, task.coefficients(function), task->order);
    case Lookup:
      if (call.orders.nder() != 1) return FIT_LOOKUP_MANY_ORDERS;
      if (!call.orders.wants(0)) return FIT_LOOKUP_NO_VALUE;
      [[fallthrough]];
    case StepwiseLeft:
    case StepwiseRight: copy_values(evaluation, task.values(function));
  }
  return FIT_OK;
}

template DFStatus evaluate(const DFInterpContext<float>&, const SiteGroup<float>&,
                           const Pieces<float>&, i64, float*);
template DFStatus evaluate(const DFInterpContext<double>&, const SiteGroup<double>&,
                           const Pieces<double>&, i64, double*);

}  // namespace zeb::fit
