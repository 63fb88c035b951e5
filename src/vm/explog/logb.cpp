// The binary exponent floor(log2 |x|), exactly. One kernel serves every accuracy.

#include "vm/explog/log_reduction.h"
#include "vm/explog/normalized.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

template <class T>
struct Logb : Kernel<T> {
  static constexpr int kBlock = by_precision<T>(32, 16), kStridedBlock = by_precision<T>(4, 8);
  // A register at a time, the faster count for the strided loop of the doubles.
  static constexpr int kRegistersAtOnce = 1;

  static Lanes<Vec<T>> compute(Vec<T> x) {
    return {exponent_of(abs(x), Ieee<T>::kBias), not_normal(x)};
  }

  static ArqStatus special(T x, T& result) {
    const T magnitude = abs(times_one(x));
    if (is_zero(magnitude)) {
      result = raise_divide_by_zero<T>(-1);
      return ARQ_DOMAIN_ERROR;  // although the other logarithms call it a singularity
    }
    result = is_finite(magnitude) ? Normalized<T>(magnitude).k : magnitude;
    return ARQ_OK;
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Logb, Logb<float>, 1.943f)
ZEB_VM_ONE_KERNEL(d, Logb, Logb<double>, 3.717f)

}  // namespace zeb::vm
