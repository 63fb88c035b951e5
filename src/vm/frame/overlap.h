// Which results of a call lie on which of its arguments: where one does, storing it changes what
// a later read of that argument finds, and the order of stores can be seen.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>

#include "vm/frame/call.h"

namespace zeb::vm {

// The bytes that an array's elements from `first` to the last of `n` cover.
struct Span {
  std::uintptr_t low, high;

  bool meets(Span other) const { return (low < other.high) & (other.low < high); }
};

template <class T>
Span span(Array<T> array, i64 first, i64 n) {
  // In elements from the base, which the increment may make negative.
  const i64 one = first * array.increment, other = (n - 1) * array.increment;
  const auto base = reinterpret_cast<std::uintptr_t>(array.base);
  return {base + std::min(one, other) * sizeof(T),
          base + std::max(one, other) * sizeof(T) + sizeof(T)};
}

// Whether a result from element `first` on lies on an argument of another element, or with `own`
// on any argument. A result array that is an argument array, with the same nonzero increment,
// meets only its own elements; with increment 0 every element is the one element, read by all.
template <class C>
bool results_meet_arguments(const C& call, i64 first, bool own) {
  bool meet = false;
  unrolled<C::kResults>([&](int k) {
    const auto result = call.results[k];
    const Span results = span(result, first, call.n);
    unrolled<C::kArguments>([&](int a) {
      const auto argument = call.arguments[a];
      if constexpr (std::same_as<std::remove_cvref_t<decltype(*argument.base)>,
                                 std::remove_cvref_t<decltype(*result.base)>>) {
        if (result.base == argument.base && result.increment == argument.increment &&
            result.increment != 0) {
          meet |= own;
          return;
        }
      }
      meet |= results.meets(span(argument, first, call.n));
    });
  });
  return meet;
}

}  // namespace zeb::vm
