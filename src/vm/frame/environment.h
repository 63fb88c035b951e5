// The floating-point environment of one call of a kernel.
#pragma once

#include "simd/environment.h"
#include "vm/frame/mode.h"

namespace zeb::vm {

// What a kernel asks of MXCSR.
enum class Sse {
  kByMode,    // exceptions masked, rounding to nearest, flushing as the thread's mode says
  kFixed,     // the same without flushing; the mode is not read
  kMaskOnly,  // exceptions masked; the caller's rounding and flushing stay
  kUntouched,
};

class Environment {
 public:
  Environment(X87Setting x87, Sse sse)
      : x87_(x87), mode_{sse == Sse::kByMode ? _arqGetMode() : 0}, sse_(setting(sse, mode_)) {}

  // Zero unless the environment follows the mode.
  Mode mode() const { return mode_; }

  void keep_x87_flags(u16 flags) { x87_.keep_flags(flags); }

 private:
  static SseSetting setting(Sse sse, Mode mode) {
    if (sse == Sse::kUntouched) return {};
    if (sse == Sse::kMaskOnly) return kSseMasked;
    return mode.flushes() ? kSseFlushing : kSseNearest;
  }

  X87Guard x87_;
  Mode mode_;
  SseGuard sse_;
};

}  // namespace zeb::vm
