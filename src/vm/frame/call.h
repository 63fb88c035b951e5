// The arrays of one call of a vector function.
#pragma once

#include <algorithm>

#include "vm/frame/elements.h"

namespace zeb::vm {

// Holds the name, length and strided arrays of one vector function call, in one type for every
// count of arguments and results.
enum class Layout { kUnit, kStrided };

template <class A, class R, int kArgumentCount, int kResultCount>
struct Call {
  static constexpr int kArguments = kArgumentCount, kResults = kResultCount;

  const char* name;
  i64 n;
  Array<const A> arguments[kArguments];
  Array<R> results[kResults];

  // One increment other than 1, even 0 or -1, among arguments or results makes this false and
  // keeps the call in the strided form.
  bool has_unit_increments() const {
    const auto is_unit = [](auto array) { return array.increment == 1; };
    return std::ranges::all_of(arguments, is_unit) && std::ranges::all_of(results, is_unit);
  }
};

template <class A, class R = A>
using UnaryCall = Call<A, R, 1, 1>;
template <class T>
using BinaryCall = Call<T, T, 2, 1>;
template <class T>
using TwoResultCall = Call<T, T, 1, 2>;

// f(argument(0)) or f(argument(0), argument(1)).
template <int kArguments>
auto with_arguments(auto argument, auto f) {
  // The branch not taken is discarded, so f need accept no other count.
  if constexpr (kArguments == 1) {
    return f(argument(0));
  } else {
    return f(argument(0), argument(1));
  }
}

}  // namespace zeb::vm
