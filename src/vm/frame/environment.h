// The floating-point environment of one call of a kernel.
#pragma once

#include <string_view>

#include "simd/environment.h"
#include "vm/frame/mode.h"

namespace zeb::vm {

// How a kernel's call sets MXCSR. The x87 control word is set as the kernel's kX87 says in each.
// Pack and Unpack, which only move bits, take no environment and no part of the frame.
enum class Variant {
  kStandard,     // exceptions masked, rounding to nearest, flushing as the thread's mode says
  kMaskOnly,     // exceptions masked; the caller's rounding and flushing stay; the mode is not read
  kFixedTarget,  // exceptions masked, rounding to nearest, never flushing; the mode is not read
};

constexpr std::string_view name_of(Variant variant) {
  switch (variant) {
    case Variant::kStandard: return "standard";
    case Variant::kMaskOnly: return "mask-only";
    case Variant::kFixedTarget: return "fixed target";
  }
  return {};
}

class Environment {
 public:
  Environment(X87Setting x87, Variant variant)
      : x87_(x87),
        thread_(variant == Variant::kStandard ? thread_settings() : ThreadSettings{}),
        sse_(setting(variant, thread_.mode)) {}

  // Zero unless the environment follows the mode.
  Mode mode() const { return thread_.mode; }

  // The thread's mode and callback at the start of the call; empty unless the environment follows
  // the mode.
  ThreadSettings thread() const { return thread_; }

  void keep_x87_flags(u16 flags) { x87_.keep_flags(flags); }

 private:
  static SseSetting setting(Variant variant, Mode mode) {
    if (variant == Variant::kMaskOnly) return kSseMasked;
    return mode.flushes() ? kSseFlushing : kSseNearest;
  }

  X87Guard x87_;
  ThreadSettings thread_;
  SseGuard sse_;
};

}  // namespace zeb::vm
