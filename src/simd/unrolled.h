// A loop without a counter, so that arrays indexed by it can live in registers.
#pragma once

#include <utility>

namespace zeb {

template <int... kIndices>
[[gnu::always_inline]] inline void unrolled(std::integer_sequence<int, kIndices...>, auto& body) {
  (body(kIndices), ...);
}

// body(0), body(1), ... body(kCount - 1).
template <int kCount>
[[gnu::always_inline]] inline void unrolled(auto body) {
  unrolled(std::make_integer_sequence<int, kCount>(), body);
}

}  // namespace zeb
