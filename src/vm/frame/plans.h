// The routes of a function's forms as lines of text, for the test that pins them
// (tests/vm/frame/plans_test.cpp). The compiler keeps them in a section of the object files that
// the linker leaves out of the module.
#pragma once

#include <array>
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
struct PlanText {
  static constexpr int kRoom = 1536;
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
    char digits[12];
    int count = 0;
    do {
      digits[count++] = char('0' + number % 10);
      number /= 10;
    } while (number);
    while (count) chars[length++] = digits[--count];
    return *this;
  }
};

constexpr void describe(PlanText& text, Plan plan) {
  text << "blocks " << name_of(plan.blocks) << ", tail " << name_of(plan.tail);
}

// "vdExp HA unit: blocks of 16, slices of 4; seen: ...; unseen: ...", or one plan where the route
// does not ask whether anyone can see the order of stores.
template <class K, class C, Layout kLayout>
constexpr void describe(PlanText& text, std::string_view name, std::string_view accuracy,
                        bool hands_over = false) {
  using W = Walk<K, C>;
  constexpr Route route = W::template kRoute<kLayout>;
  const bool unit = kLayout == Layout::kUnit;
  text << name << ' ' << accuracy << (unit ? " unit: " : " strided: ");
  if (hands_over) text << "increments of 1 to the unit form; ";
  text << "blocks of " << (unit ? K::kBlock : kStridedBlockOf<K>) << ", slices of "
       << K::kRegistersAtOnce << "; ";
  if (route.asks_whether_seen()) {
    text << "seen: ";
    describe(text, route.seen);
    text << "; unseen: ";
    describe(text, route.unseen);
  } else {
    describe(text, route.seen);
  }
  text << "\n";
}

// The kernel that serves the strided form of K.
template <class K>
using StridedForm = std::conditional_t<std::is_void_v<typename K::Strided>, K, typename K::Strided>;

// The lines of a function's three kernels, each unit and strided.
template <class C, const char* kName, class La, class Ha, class Ep>
constexpr PlanText plans() {
  PlanText text;
  const auto both = [&]<class K>(K*, std::string_view accuracy) {
    describe<K, C, Layout::kUnit>(text, kName, accuracy);
    describe<StridedForm<K>, C, Layout::kStrided>(text, kName, accuracy, K::kHandsOver);
  };
  both(static_cast<La*>(nullptr), "LA");
  both(static_cast<Ha*>(nullptr), "HA");
  both(static_cast<Ep*>(nullptr), "EP");
  return text;
}

}  // namespace zeb::vm

// The lines of function `name`, whose unit table is t##name, from its three kernels.
#if defined(__ELF__)
#define ZEB_VM_PLANS(t, name, la, ha, ep)                                           \
  [[gnu::used, gnu::section(".zeb_plans,\"e\"#")]] constexpr auto t##name##_plans = \
      plans<CallOf<std::remove_cv_t<t##name##Slot>>::Type, t##name##_name, la, ha, ep>().chars;
#else
#define ZEB_VM_PLANS(t, name, la, ha, ep)
#endif
