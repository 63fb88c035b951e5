// Settling and reporting: the store-and-report contract of every path of the walk (walk.h).
//
// The results of a group of elements are made in a buffer. Its special lanes are settled by the
// special routine in ascending order; a lane that reports stores its element and reports it at
// once, so that an error callback finds it in r, and the buffer then holds what r holds. Only
// then are the other results stored. An element made by the special routine alone is stored as
// soon as it is made.
#pragma once

#include <bit>
#include <cstring>

#include "simd/flags.h"
#include "vm/frame/walk.h"

namespace zeb::vm {

template <class K, class C>
template <std::size_t kCount>
inline auto Walk<K, C>::buffered(const auto& block) -> Buffer<kCount> {
  Buffer<kCount> buffer;
  block.for_each_result([&](int k, int offset, auto r) { store(&buffer[k][offset], r); });
  return buffer;
}

// Settles the special lanes among `count` buffered elements, and stores them all. A kernel that
// reports inline stores them first.
template <class K, class C>
template <std::size_t kCount>
void Walk<K, C>::settle_and_store(i64 first, int count, u32 special_lanes,
                                  Buffer<kCount>& buffer) const {
  if constexpr (kHasSpecialLanes) {
    special_lanes &= ~0u >> (32 - count);
    if constexpr (K::kSpecialByBlock) {
      if (special_lanes) return by_special_routine(first, first + count);
    }
    if constexpr (K::kInlineReport != ARQ_OK) {
      store_all(first, count, buffer);
      for (; special_lanes; special_lanes &= special_lanes - 1)
        report(K::kInlineReport, first + std::countr_zero(special_lanes));
      return;
    } else if (special_lanes) {
      settle(first, count, special_lanes, buffer);
    }
  }
  store_all(first, count, buffer);
}

// Elements `first` to `end`, each stored as soon as the special routine has made it. The loop
// reads the arrays through a copy of the call, which no store can change, so that their
// addresses stay in registers.
template <class K, class C>
void Walk<K, C>::by_special_routine(i64 first, i64 end) const {
  const C call = call_;
  for (i64 i = first; i < end; ++i) {
    R results[kResults] = {};
    const auto result = [&](int k) -> R& { return results[k]; };
    const auto argument = [&](int k) { return call.arguments[k].get(i); };
    store_and_report(call, call_special(argument, result), i, result);
  }
}

template <class K, class C>
inline ArqStatus Walk<K, C>::call_special(auto argument, auto result) const {
  const auto special_routine = [&](auto... x) {
    if constexpr (kResults == 1) {
      return kernel_.special(x..., result(0));
    } else {
      return kernel_.special(x..., result(0), result(1));
    }
  };
  if constexpr (std::is_void_v<decltype(with_arguments<kArguments>(argument, special_routine))>) {
    with_arguments<kArguments>(argument, special_routine);
    return ARQ_OK;
  } else {
    static_assert(std::same_as<A, R>, "a report holds elements of one type");
    return with_arguments<kArguments>(argument, special_routine);
  }
}

// Whether an error callback will be called for a report, and may read the results stored so
// far. Only the callback itself could change that during the call; so the mode and callback
// that the environment read at the start of the call still hold.
template <class K, class C>
inline bool Walk<K, C>::callback_may_look() const {
  return (K::kVariant == Variant::kStandard ? environment_.thread() : thread_settings())
      .calls_back();
}

template <class K, class C>
template <std::size_t kCount>
inline void Walk<K, C>::store_all(i64 first, int count, const Buffer<kCount>& buffer) const {
  for (int k = 0; k < kResults; ++k) {
    const Array<R> results = call_.results[k];
    // A whole buffer for adjacent elements goes out in a few wide moves.
    if (count == int(kCount) && results.increment == 1) {
      std::memcpy(results.base + first, buffer[k].data(), sizeof buffer[k]);
      continue;
    }
    for (int j = 0; j < count; ++j) results.set(first + j, buffer[k][j]);
  }
}

template <class K, class C>
template <std::size_t kCount>
inline void Walk<K, C>::settle(i64 first, int count, u32 special_lanes,
                               Buffer<kCount>& buffer) const {
  // A report stores its element at once, perhaps over an argument.
  A arguments[kArguments][kCount];
  for (int k = 0; k < kArguments; ++k) {
    for (int j = 0; j < count; ++j) arguments[k][j] = call_.arguments[k].get(first + j);
  }
  for (; special_lanes; special_lanes &= special_lanes - 1) {
    const int j = std::countr_zero(special_lanes);
    const auto result = [&](int k) -> R& { return buffer[k][j]; };
    const ArqStatus status = call_special([&](int k) { return arguments[k][j]; }, result);
    if (status == ARQ_OK) continue;
    store_and_report(call_, status, first + j, result);
    for (int k = 0; k < kResults; ++k) result(k) = call_.results[k].get(first + j);
  }
}

template <class K, class C>
inline void Walk<K, C>::store_and_report(const C& call, ArqStatus status, i64 i,
                                         auto result) const {
  for (int k = 0; k < kResults; ++k) call.results[k].set(i, result(k));
  if (status != ARQ_OK) report(status, i);
}

template <class K, class C>
inline void Walk<K, C>::report([[maybe_unused]] ArqStatus status, [[maybe_unused]] i64 i) const {
  if constexpr (std::same_as<A, R>) {
    const ReportedArrays<R> arrays{call_.arguments[0], call_.arguments[kArguments - 1],
                                   call_.results[0], call_.results[kResults - 1]};
    const char* name = K::kName ? K::kName : call_.name;
    environment_.keep_x87_flags(zeb_arq_kernel_ErrorHandler(status, i, arrays, name));
  }
}

}  // namespace zeb::vm
