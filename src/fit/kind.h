// What a task's order and type mean to interpolation and integration.
#pragma once

#include <optional>

#include "fit/task.h"

namespace zeb::fit {

enum class DFInterpolantKind {
  Linear,
  Quadratic,
  Cubic,
  QuadraticKnots,
  General,  // any order above 4, or order 0 with every site left to a callback
  StepwiseLeft,
  StepwiseRight,
  Lookup
};

inline std::optional<DFInterpolantKind> choose_kind(i64 order, i64 type, bool all_callbacks) {
  using enum DFInterpolantKind;
  switch (order) {
    case FIT_ORDER_NONE:
      if (type == FIT_TYPE_STEP_LEFT) return StepwiseLeft;
      if (type == FIT_TYPE_STEP_RIGHT) return StepwiseRight;
      if (type == FIT_TYPE_LOOKUP) return Lookup;
      if (all_callbacks) return General;
      break;
    case FIT_ORDER_LINEAR: return Linear;
    case FIT_ORDER_QUADRATIC:
      if (type == FIT_TYPE_DEFAULT) return Quadratic;
      if (type == FIT_TYPE_KNOTS) return QuadraticKnots;
      break;
    case FIT_ORDER_CUBIC:
      if (is_polynomial_type(type) && type != FIT_TYPE_KNOTS) return Cubic;
      break;
    default:
      if (order > FIT_ORDER_CUBIC) return General;
  }
  return std::nullopt;
}

// These kinds read the function values; the others read coefficients.
inline bool reads_values(DFInterpolantKind kind) {
  using enum DFInterpolantKind;
  return kind == StepwiseLeft || kind == StepwiseRight || kind == Lookup;
}

template <class T>
DFStatus check_rows_of_kind(Task<T> task, DFInterpolantKind kind) {
  if (reads_values(kind)) return task.has_values() ? FIT_OK : FIT_NO_VALUES;
  return task.has_coefficients() ? FIT_OK : FIT_NO_COEFFICIENTS;
}

}  // namespace zeb::fit
