// The kernel of a complex function that goes element by element through an 80-bit core.
#pragma once

#include "vm/complex/extended_functions.h"
#include "vm/frame/kernel.h"

namespace zeb::vm {

// The environment that the cores need.
template <ComplexElement T>
struct ExtendedKernel : ScalarKernel<T> {
  static constexpr X87Setting kX87 = kX87Extended;
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr bool kHandsOver = false;
};

enum class Reports { kNothing, kOverflow };

template <ComplexElement T, ComplexDouble kCore(ComplexDouble),
          Reports kReports = Reports::kNothing>
struct CoreKernel : ExtendedKernel<T> {
  static ArqStatus special(T z, T& result) {
    result = apply_core(*kCore, z);
    return kReports == Reports::kOverflow ? overflow_status(z, result) : ARQ_OK;
  }
};

}  // namespace zeb::vm
