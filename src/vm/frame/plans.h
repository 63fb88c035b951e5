// The plans of a function's forms as lines of text, for the test that pins them
// (tests/vm/frame/plans_test.cpp). The compiler keeps them in a section of the object files that
// the linker leaves out of the module.
#pragma once

#include <array>
#include <bit>
#include <string_view>

#include "vm/frame/walk.h"

namespace zeb::vm {

// The call of a slot's function type.
template <class Function>
struct CallOf;
template <class A, class R>
struct CallOf<void (*)(i32, const A*, R*)> {
  using Type = UnaryCall<A, R>;
};
template <class A>
struct CallOf<void (*)(i32, const A*, const A*, A*)> {
  using Type = BinaryCall<A>;
};
template <class A>
struct CallOf<void (*)(i32, const A*, A*, A*)> {
  using Type = TwoResultCall<A>;
};
template <class A>
struct CallOf<void (*)(i32, const A*, A, A*)> {
  using Type = UnaryCall<A>;
};

// Lines of text, each ended by a newline, in room for kRoom characters.
template <int kRoom = 4096>
struct PlanText {
  std::array<char, kRoom> chars = {};
  int length = 0;

  constexpr PlanText& operator<<(std::string_view text) {
    for (const char c : text) chars[length++] = c;
    return *this;
  }

  constexpr PlanText& operator<<(char c) {
    chars[length++] = c;
    return *this;
  }

  constexpr PlanText& operator<<(int number) {
    if (number < 0) *this << '-';
    unsigned magnitude = number < 0 ? 0u - unsigned(number) : unsigned(number);
    char digits[12];
    int count = 0;
    do {
      digits[count++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    while (count) chars[length++] = digits[--count];
    return *this;
  }

  // A number in its decimals where they are few, as a filler's are, else in hexadecimal.
  constexpr PlanText& operator<<(double number) {
    constexpr int kFewDigits = 8;
    const auto next = [](double fraction) { return fraction * 10 - int(fraction * 10); };
    if (std::bit_cast<u64>(number) >> 63) *this << '-';
    const double magnitude = number < 0 ? -number : number;
    int digits = 0;
    for (double rest = magnitude - u64(magnitude); rest > 0 && digits <= kFewDigits; ++digits) {
      rest = next(rest);
    }
    if (magnitude >= 0x1p31 || digits > kFewDigits) return hexadecimal(magnitude);
    *this << int(magnitude);
    if (digits) *this << '.';
    for (double rest = magnitude - u64(magnitude); rest > 0; rest = next(rest)) {
      *this << char('0' + int(rest * 10));
    }
    return *this;
  }

 private:
  // A positive normal number as 0x1.hhhp+e, without trailing zeros.
  constexpr PlanText& hexadecimal(double magnitude) {
    const u64 encoding = std::bit_cast<u64>(magnitude);
    u64 significand = encoding & ((u64{1} << 52) - 1);
    *this << "0x1";
    if (significand) *this << '.';
    for (int shift = 48; significand; shift -= 4) {
      *this << "0123456789abcdef"[significand >> shift & 15];
      significand &= (u64{1} << shift) - 1;
    }
    const int exponent = int(encoding >> 52) - 1023;
    return *this << 'p' << (exponent < 0 ? '-' : '+') << (exponent < 0 ? -exponent : exponent);
  }
};

constexpr std::string_view name_of(X87Setting x87) {
  const auto is = [&](X87Setting other) {
    return x87.field == other.field && x87.value == other.value;
  };
  if (is(kX87Masked)) return "x87 masked";
  if (is(kX87Double)) return "x87 masked, 53 bits";
  if (is(kX87Extended)) return "x87 masked, 64 bits";
  if (is(kX87LongSignificand)) return "x87 at 64 bits";
  return "x87 set otherwise";
}

// "standard, x87 masked; blocks of 16, slices of 4; padded with the filler 0.75": what of the
// kernel's settings a caller can see in this form, and its slices.
template <class K, Layout kLayout>
constexpr void describe_settings(auto& text) {
  const bool unit = kLayout == Layout::kUnit;
  text << name_of(K::kVariant) << ", " << name_of(K::kX87) << "; blocks of "
       << (unit ? K::kBlock : kStridedBlockOf<K>) << ", slices of " << K::kRegistersAtOnce;
  if (unit && K::kTail != TailLoop::kBySpecialRoutine) {
    if constexpr (K::kPadding == Padding::kFiller) {
      text << "; padded with the filler " << double(K::kFiller);
    } else if constexpr (K::kPadding == Padding::kFirstOfGroup) {
      text << "; padded with copies of each group's first element";
    } else {
      text << "; padded with copies of the tail's first element";
    }
  }
  if (K::kSpecialByBlock) text << "; a block with a special lane by the special routine";
  if (K::kInlineReport != ARQ_OK) text << "; reports status " << int(K::kInlineReport) << " inline";
  if constexpr (K::kName != nullptr) text << "; reports as " << std::string_view(K::kName);
  text << "; ";
}

constexpr void describe(auto& text, Plan plan) {
  text << "blocks " << name_of(plan.blocks) << ", tail " << name_of(plan.tail);
}

// The settings and the plans of kernel K in one form, after the form's name.
template <class K, class C, Layout kLayout>
constexpr void describe_plans(auto& text) {
  constexpr Plans plans = Walk<K, C>::template kPlans<kLayout>;
  constexpr int kLone = kLayout == Layout::kUnit ? Walk<K, C>::kLonePaddedGroupElements : 0;
  describe_settings<K, kLayout>(text);
  if (kLone > 0) {
    text << "a lone padded group up to " << kLone << (kLone == 1 ? " element; " : " elements; ");
  }
  if (plans.asks_whether_seen()) {
    text << "seen: ";
    describe(text, plans.seen);
    text << "; unseen: ";
    describe(text, plans.unseen);
  } else {
    describe(text, plans.seen);
  }
  text << "\n";
}

// "vdExp HA unit: standard, ...; seen: ...; unseen: ...", or one plan where the plans do not ask
// whether anyone can see the order of stores. `form` follows the name and accuracy, as " unit" or
// " strided, by a kernel of its own".
template <class K, class C, Layout kLayout>
constexpr void describe(auto& text, std::string_view name, std::string_view accuracy,
                        std::string_view form, bool hands_over = false) {
  text << name << ' ' << accuracy << form << ": ";
  if (hands_over) text << "increments of 1 to the unit form; ";
  describe_plans<K, C, kLayout>(text);
}

// The lines of a function's three kernels, each unit and strided.
template <class C, const char* kName, class La, class Ha, class Ep>
constexpr PlanText<> plans() {
  PlanText text;
  const auto both = [&]<class K>(K*, std::string_view accuracy) {
    describe<K, C, Layout::kUnit>(text, kName, accuracy, " unit");
    describe<StridedForm<K>, C, Layout::kStrided>(
        text, kName, accuracy,
        std::same_as<StridedForm<K>, K> ? " strided" : " strided, by a kernel of its own",
        K::kHandsOver);
  };
  both(static_cast<La*>(nullptr), "LA");
  both(static_cast<Ha*>(nullptr), "HA");
  both(static_cast<Ep*>(nullptr), "EP");
  return text;
}

}  // namespace zeb::vm

// Lines of plans, which the test finds in the object files.
#if defined(__ELF__)
#define ZEB_VM_PLAN_LINES(id, text) \
  [[gnu::used, gnu::section(".zeb_plans,\"e\"#")]] constexpr auto id##_plans = (text).chars;
#else
#define ZEB_VM_PLAN_LINES(id, text)
#endif

// The lines of function `name`, whose unit table is t##name, from its three kernels.
#define ZEB_VM_PLANS(t, name, la, ha, ep) \
  ZEB_VM_PLAN_LINES(                      \
      t##name,                            \
      (plans<CallOf<std::remove_cv_t<t##name##Slot>>::Type, t##name##_name, la, ha, ep>()))
