// ln |Γ(x)|, one element at a time and the same in every accuracy.
#include "vm/frame/frame.h"
#include "vm/special/log_gamma.h"

namespace zeb::vm {
namespace {

template <class T>
struct LGamma : BlockedScalarKernel<T> {
  static constexpr int kBlock = by_precision<T>(16, 8), kStridedBlock = 8;

  static ArqStatus special(T x, T& result) {
    const X87Precision guard(kX87Extended);
    return log_gamma(x, result);
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, LGamma, LGamma<float>, 86.955f)
ZEB_VM_ONE_KERNEL(d, LGamma, LGamma<double>, 193.637f)

}  // namespace zeb::vm
