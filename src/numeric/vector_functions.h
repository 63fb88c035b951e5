// The vector functions as scalar code and the families above them call them: for either
// precision, through a slot of the dispatch table, and with flushing to zero off.
#pragma once

#include "simd/lanes.h"
#include "vm/frame/mode.h"

namespace zeb::numeric {

// The accuracy for work that is done for each element: 21 bits in float, 26 in double.
template <class T>
inline constexpr int kLoopSlot = by_precision<T>(ARQ_SLOT_LA, ARQ_SLOT_EP);

template <auto& kFloatTable, auto& kDoubleTable>
struct VectorFunction {
  // The arguments after the slot are the kernel's own.
  template <class T>
  void in_slot(int slot, i32 n, const T* a, auto... rest) const {
    const vm::ScopedMode mode(ARQ_FLUSH_OFF);
    by_precision<T>(kFloatTable, kDoubleTable)[slot](n, a, rest...);
  }

  template <class T>
  void operator()(i32 n, const T* a, auto... rest) const {
    in_slot(kLoopSlot<T>, n, a, rest...);
  }

  // One value, by default with the high accuracy that a set-up deserves.
  template <class T>
  T of(T x, int slot = ARQ_SLOT_HA) const {
    in_slot(slot, 1, &x, &x);
    return x;
  }
};

namespace kernel {

#define ZEB_VECTOR_FUNCTION(Name) \
  VectorFunction<zeb_arq_kernel_s##Name##_ttab, zeb_arq_kernel_d##Name##_ttab>

inline constexpr ZEB_VECTOR_FUNCTION(Cos) cos;
inline constexpr ZEB_VECTOR_FUNCTION(Erf) erf;
inline constexpr ZEB_VECTOR_FUNCTION(ErfInv) erf_inv;
inline constexpr ZEB_VECTOR_FUNCTION(Exp) exp;
inline constexpr ZEB_VECTOR_FUNCTION(Expm1) expm1;
inline constexpr ZEB_VECTOR_FUNCTION(Inv) inv;
inline constexpr ZEB_VECTOR_FUNCTION(InvSqrt) inv_sqrt;
inline constexpr ZEB_VECTOR_FUNCTION(Ln) ln;
inline constexpr ZEB_VECTOR_FUNCTION(Log1p) log1p;
inline constexpr ZEB_VECTOR_FUNCTION(Pow) pow;
inline constexpr ZEB_VECTOR_FUNCTION(Powx) powx;
inline constexpr ZEB_VECTOR_FUNCTION(Sin) sin;
inline constexpr ZEB_VECTOR_FUNCTION(SinCos) sin_cos;
inline constexpr ZEB_VECTOR_FUNCTION(Sqrt) sqrt;
inline constexpr ZEB_VECTOR_FUNCTION(Tan) tan;

#undef ZEB_VECTOR_FUNCTION

}  // namespace kernel
}  // namespace zeb::numeric
