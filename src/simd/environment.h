// Scope guards for the two floating-point units.
//
// The compiler does not know that arithmetic depends on a control register, and may move it across
// a guard. So do the guarded work in a function that is not inlined, or through with_guard().
#pragma once

#include "simd/flags.h"

namespace zeb {

// The six exceptions: flags in both status registers, and masks in the x87 control word.
inline constexpr u16 kInvalidFlag = 0x01, kDivideByZeroFlag = 0x04, kOverflowFlag = 0x08,
                     kUnderflowFlag = 0x10, kInexactFlag = 0x20, kAllFlags = 0x3F;

// ---- SSE ----

inline u32 read_mxcsr() {
  u32 word;
  asm volatile("stmxcsr %0" : "=m"(word) : : "memory");
  return word;
}

inline void write_mxcsr(u32 word) { asm volatile("ldmxcsr %0" : : "m"(word) : "memory"); }

// Which control bits of MXCSR to replace, and with what.
struct SseSetting {
  u32 field, value;
};

inline constexpr SseSetting kSseMasked{0x1F80, 0x1F80};    // every exception masked
inline constexpr SseSetting kSseNearest{0xFFC0, 0x1F80};   // and to nearest, with subnormals
inline constexpr SseSetting kSseFlushing{0xFFC0, 0x9FC0};  // and to nearest, subnormals as zeros
inline constexpr SseSetting kSseKeepSubnormals{0x8040, 0};

// Gives back the caller's control bits, with the flags raised meanwhile added to the caller's.
class SseGuard : NonCopyable {
 public:
  explicit SseGuard(SseSetting setting)
      : saved_(read_mxcsr()), changed_((saved_ & setting.field) != setting.value) {
    if (changed_) write_mxcsr((saved_ & ~setting.field) | setting.value);
  }
  ~SseGuard() {
    if (changed_) write_mxcsr(saved_ | (read_mxcsr() & kAllFlags));
  }

 private:
  u32 saved_;
  bool changed_;
};

// ---- x87 ----

inline u16 read_x87_control() {
  u16 word;
  asm volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

inline void write_x87_control(u16 word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

inline u16 read_x87_flags() {
  u16 status;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  return status & kAllFlags;
}

inline void clear_x87_flags() { asm volatile("fnclex" : : : "memory"); }

// The only way to set a flag without arithmetic.
struct X87Environment {
  u32 control, status, rest[5];

  // Leaves every exception masked.
  static X87Environment store() {
    X87Environment environment;
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    return environment;
  }

  // First delivers any pending exception.
  void load() const { asm volatile("fldenv %0" : : "m"(*this) : "memory"); }
};

// Which bits of the control word to replace, and with what.
struct X87Setting {
  u16 field, value;
};

inline constexpr X87Setting kX87Masked{0x03F, 0x03F};           // every exception masked
inline constexpr X87Setting kX87Double{0xF3F, 0x23F};           // and 53 bits, to nearest
inline constexpr X87Setting kX87Extended{0xF3F, 0x33F};         // and 64 bits, to nearest
inline constexpr X87Setting kX87LongSignificand{0x300, 0x300};  // 64 bits, and nothing else

// Takes the unit over from a caller. If that needs a change, the caller's flags are cleared.
class X87Guard : NonCopyable {
 public:
  explicit X87Guard(X87Setting setting)
      : saved_(read_x87_control()), changed_((saved_ & setting.field) != setting.value) {
    if (!changed_) return;
    clear_x87_flags();
    write_x87_control((saved_ & ~setting.field) | setting.value);
  }
  ~X87Guard() {
    if (changed_) restore();
  }

  // Marks flags that were raised for the caller to see.
  void keep_flags(u16 flags) { kept_ |= flags; }

 private:
  // A flag of our own arithmetic that the caller has unmasked would trap at its next x87
  // instruction, far from its cause, so it is cleared; the caller sees the others.
  [[gnu::noinline]] void restore() const {
    if (const u16 trapping = read_x87_flags() & ~kept_ & ~saved_) {
      X87Environment environment = X87Environment::store();
      environment.status &= ~trapping;
      environment.load();
    }
    write_x87_control(saved_);
  }

  u16 saved_;
  bool changed_;
  u16 kept_ = 0;
};

// Changes precision and rounding within a kernel, where exceptions are masked; flags stay.
class X87Precision : NonCopyable {
 public:
  explicit X87Precision(X87Setting setting)
      : saved_(read_x87_control()), changed_((saved_ & setting.field) != setting.value) {
    if (changed_) write_x87_control((saved_ & ~setting.field) | setting.value);
  }
  ~X87Precision() {
    if (changed_) write_x87_control(saved_);
  }

 private:
  u16 saved_;
  bool changed_;
};

// f(arguments...) computed wholly under a guard:
//   with_guard<X87Precision>(kX87Extended, log_core, x)
template <class Guard>
auto with_guard(auto setting, auto f, auto... arguments) {
  const Guard guard(setting);
  return opaque(f(opaque(arguments)...));
}

}  // namespace zeb
