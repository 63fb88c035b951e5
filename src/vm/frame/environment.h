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
      : x87_(x87),
        thread_(sse == Sse::kByMode ? thread_settings() : ThreadSettings{}),
        sse_(setting(sse, thread_.mode)) {}

  // Zero unless the environment follows the mode.
  Mode mode() const { return thread_.mode; }

  // The thread's mode and callback at the start of the call; empty unless the environment follows
  // the mode.
  ThreadSettings thread() const { return thread_; }

  void keep_x87_flags(u16 flags) { x87_.keep_flags(flags); }

 private:
  static SseSetting setting(Sse sse, Mode mode) {
    if (sse == Sse::kUntouched) return {};
    if (sse == Sse::kMaskOnly) return kSseMasked;
    return mode.flushes() ? kSseFlushing : kSseNearest;
  }

  X87Guard x87_;
  ThreadSettings thread_;
  SseGuard sse_;
};

}  // namespace zeb::vm
