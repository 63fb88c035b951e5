// What a distribution sets up for the length of a call. The constructors and destructors are not
// inlined, which keeps the compiler from moving arithmetic out of their scopes.
#pragma once

#include "vm/frame/mode.h"

namespace zeb::rng {

// Masks every floating-point exception. The caller gets back its control words and its SSE flags,
// and finds the x87 flags clear.
class MaskedExceptions : NonCopyable {
 public:
  MaskedExceptions();
  ~MaskedExceptions();

 private:
  u16 x87_control_;
  u32 mxcsr_;
};

// Sends the vector functions' reports to a callback and nowhere else.
class ScopedCallback : NonCopyable {
 public:
  explicit ScopedCallback(ArqErrorCallback callback);
  ~ScopedCallback();

 private:
  vm::ScopedMode mode_;
  ArqErrorCallback previous_;
};

class DistributionFrame {
 public:
  explicit DistributionFrame(ArqErrorCallback callback) : callback_(callback) {}

 private:
  MaskedExceptions masked_;
  ScopedCallback callback_;
};

// The callbacks keep a draw finite when a uniform number is an end of its interval.

// Any result in error becomes the logarithm of the smallest positive T.
template <class T>
i32 __qlxRngCallbackAny(ArqErrorRecord* record);

// The same for a singularity only.
template <class T>
i32 __qlxRngCallbackPole(ArqErrorRecord* record);

// The same for ln 0, and the inverse error function at or beyond ±1 takes its last finite value.
template <class T>
i32 __qlxRngCallbackGaussian(ArqErrorRecord* record);

}  // namespace zeb::rng
