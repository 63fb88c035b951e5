// The scope guards and error callbacks of the distributions.
#include "rng/dist/frame.h"

#include "simd/environment.h"

namespace zeb::rng {
namespace {

// ln 2^-149 and ln 2^-1074.
template <class T>
constexpr T kLnOfSmallest = by_precision<T>(-0x1.9d1dap+6f, -0x1.74385446d71c3p+9);

// The inverse error function of the largest number below 1.
template <class T>
constexpr T kLargestErfInv = by_precision<T>(0x1.ea8f96p+1f, 0x1.7744f8f74e94ap+2);

// A callback's answer for the record's results to become the element's.
constexpr i32 kWriteBack = 0;

i32 replace_result(ArqErrorRecord* record, double value) {
  record->res1 = record->res2 = value;
  return kWriteBack;
}

}  // namespace

// Both control words are saved before anything changes. Each is then written only if it leaves
// some exception unmasked, so under the usual all-masked state the constructor writes neither.
MaskedExceptions::MaskedExceptions() : x87_control_(read_x87_control()), mxcsr_(read_mxcsr()) {
  clear_x87_flags();
  if (~x87_control_ & kX87Masked.value) write_x87_control(x87_control_ | kX87Masked.value);
  if (~mxcsr_ & kSseMasked.value) write_mxcsr(mxcsr_ | kSseMasked.value);
}

MaskedExceptions::~MaskedExceptions() {
  // The flags must go before the caller's control word returns: a flag raised while masked would
  // trap at a later x87 instruction once its exception is unmasked.
  clear_x87_flags();
  write_x87_control(x87_control_);
  write_mxcsr(mxcsr_);
}

ScopedCallback::ScopedCallback(ArqErrorCallback callback)
    : mode_(ARQ_ERRMODE_CALLBACK), previous_(_arqSetErrorCallBack(callback)) {}

// The callback goes back first. mode_ is destroyed after this body, and so restored last.
ScopedCallback::~ScopedCallback() { _arqSetErrorCallBack(previous_); }

template <class T>
i32 __qlxRngCallbackAny(ArqErrorRecord* record) {
  return replace_result(record, kLnOfSmallest<T>);
}

template <class T>
i32 __qlxRngCallbackPole(ArqErrorRecord* record) {
  // For any other code the record stays as it came, and the function's own result stands.
  return record->code == ARQ_SINGULARITY ? replace_result(record, kLnOfSmallest<T>) : kWriteBack;
}

template <class T>
i32 __qlxRngCallbackGaussian(ArqErrorRecord* record) {
  const bool is_pole = record->code == ARQ_SINGULARITY;
  // An argument of 0 tells the pole of ln from those of the inverse error function at ±1.
  if (is_pole && record->arg1 == 0) return replace_result(record, kLnOfSmallest<T>);
  if (!is_pole && record->code != ARQ_DOMAIN_ERROR) return kWriteBack;
  // The sign of arg1 is enough here. ±1 and its infinite result share it, so erf_inv may work in
  // place.
  return replace_result(record, record->arg1 < 0 ? -kLargestErfInv<T> : kLargestErfInv<T>);
}

// The templates are defined in this source file, so other files can link only to the
// instantiations listed here.
template i32 __qlxRngCallbackAny<float>(ArqErrorRecord*);
template i32 __qlxRngCallbackAny<double>(ArqErrorRecord*);
template i32 __qlxRngCallbackPole<float>(ArqErrorRecord*);
template i32 __qlxRngCallbackPole<double>(ArqErrorRecord*);
template i32 __qlxRngCallbackGaussian<float>(ArqErrorRecord*);
template i32 __qlxRngCallbackGaussian<double>(ArqErrorRecord*);

}  // namespace zeb::rng
