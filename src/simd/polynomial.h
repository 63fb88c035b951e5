// Polynomials by Horner's rule. Coefficients come highest degree first.
#pragma once

#include <utility>

#include "simd/lanes.h"

namespace zeb {

// horner(x, a, b, c) is (a·x + b)·x + c. A coefficient is a constant or has the type of x.
template <class V>
constexpr V horner(V x, auto leading, auto next, auto... rest) {
  V sum = leading * x + next;
  ((sum = sum * x + rest), ...);
  return sum;
}

// The same with the coefficients in an array.
template <class V, class Coefficients>
constexpr V horner(V x, const Coefficients& coefficients) {
  return [&]<size_t... i>(std::index_sequence<i...>) { return horner(x, coefficients[i]...); }
  (std::make_index_sequence<sizeof coefficients / sizeof coefficients[0]>());
}

// c[0] + c[1]·x + ... to kTerms terms, for tables that are stored constant first.
template <int kTerms, class V>
[[gnu::always_inline]] constexpr V horner_ascending(V x, const auto& c) {
  V sum = splat<V>(c[kTerms - 1]);
#pragma GCC unroll 32
  for (int k = kTerms - 2; k >= 0; --k) sum = sum * x + c[k];
  return sum;
}

// c[kFirst] + c[kFirst + kStep]·x + ...: one of kStep chains that can run side by side.
template <size_t kFirst, size_t kStep, class V, class T, size_t kCount>
constexpr V horner_chain(V x, const T (&c)[kCount]) {
  if constexpr (kFirst + kStep < kCount) {
    return horner_chain<kFirst + kStep, kStep>(x, c) * x + c[kFirst];
  } else {
    return splat<V>(c[kFirst]);
  }
}

// c[0] + c[1]·x + ... as even(x²) + x·odd(x²).
template <class V>
constexpr V even_and_odd(V x, const auto& c) {
  return horner_chain<0, 2>(x * x, c) + x * horner_chain<1, 2>(x * x, c);
}

template <class V, class T>
constexpr V horner(V, const T (&constant)[1]) {
  return splat<V>(constant[0]);
}

// Two terms at a time, which halves the chain of dependent operations: for {a, b, c, d} this is
// (a·x + b)·x² + (c·x + d).
template <class V, class T, size_t kCount>
requires(kCount % 2 == 0) constexpr V in_pairs(V x, const T (&c)[kCount]) {
  return [&]<size_t... i>(std::index_sequence<i...>) {
    return horner(x * x, (c[2 * i] * x + c[2 * i + 1])...);
  }
  (std::make_index_sequence<kCount / 2>());
}

}  // namespace zeb
