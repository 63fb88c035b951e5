// ln |Γ(x)|, one element at a time and the same in every accuracy.
// Largest errors in ulp, and where the sweep found them:
//   sLGamma HA, LA, EP 0.51 at (-0x1.6007fp+1)
//   dLGamma HA, LA, EP 0.52 at (-0x1.3f77a51071826p+2)
#include <concepts>

#include "vm/frame/frame.h"
#include "vm/special_functions/log_gamma.h"

namespace zeb::vm {
namespace {

template <class T>
ArqStatus log_gamma_in_extended_precision(T x, T& result) {
  const X87Precision guard(kX87Extended);
  return log_gamma(x, result);
}

// The float loop calls this and nothing else for each element, which keeps the precision's guard
// and its two calls of log_gamma out of the loop's own code. The double loop keeps them in line.
[[gnu::noinline]] ArqStatus log_gamma_out_of_line(float x, float& result) {
  return log_gamma_in_extended_precision(x, result);
}

template <class T>
struct LGamma : BlockedScalarKernel<T> {
  static constexpr int kBlock = by_precision<T>(16, 8), kStridedBlock = 8;

  static ArqStatus special(T x, T& result) {
    if constexpr (std::same_as<T, float>) {
      return log_gamma_out_of_line(x, result);
    } else {
      return log_gamma_in_extended_precision(x, result);
    }
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, LGamma, LGamma<float>, 86.955f)
ZEB_VM_ONE_KERNEL(d, LGamma, LGamma<double>, 193.637f)

}  // namespace zeb::vm
