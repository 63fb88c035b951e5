// Settling and reporting: the store-and-report contract of every path of the walk.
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
#include "vm/frame/errors.h"
#include "vm/frame/pass.h"

namespace zeb::vm {

template <class K, class... V>
concept MarksLanes = requires(K kernel, V... x) {
  kernel.compute(x...).special;
};

// A kernel whose special routine returns a status, which it may report.
template <class K, class A = typename K::Argument, class R = typename K::Result>
concept SpecialReports = requires(const K& kernel, A x, R& r) {
  requires(
      requires {
        { kernel.special(x, r) } -> std::convertible_to<ArqStatus>;
      } ||
      requires {
        { kernel.special(x, x, r) } -> std::convertible_to<ArqStatus>;
      } ||
      requires {
        { kernel.special(x, r, r) } -> std::convertible_to<ArqStatus>;
      });
};

template <class K, class C>
class Settling {
 protected:
  using A = typename K::Argument;
  using R = typename K::Result;
  static constexpr int kArguments = C::kArguments, kResults = C::kResults;
  static constexpr int kWidth = kLanes<Part<A>>;

  // The results of `kCount` elements, while their special lanes are settled.
  template <std::size_t kCount>
  using Buffer = std::array<std::array<R, kCount>, kResults>;

  // Whether the vector path may send a lane to the special routine, and whether any lane may go
  // there.
  static constexpr bool kMarksLanes =
      MarksLanes<K, InRegisters<K, A>> || MarksLanes<K, InRegisters<K, A>, InRegisters<K, A>>;
  static constexpr bool kHasSpecialLanes = kMarksLanes || !K::kHasVectorPath;
  // Whether a call may report an element, so that a callback may see r in the middle of it.
  static constexpr bool kReports =
      K::kInlineReport != ARQ_OK || (kHasSpecialLanes && SpecialReports<K>);

  Settling(const K& kernel, const C& call, Environment& environment)
      : kernel_(kernel), call_(call), environment_(environment) {}

  template <std::size_t kCount>
  static Buffer<kCount> buffered(const auto& block) {
    Buffer<kCount> buffer;
    block.for_each_result([&](int k, int offset, auto r) { store(&buffer[k][offset], r); });
    return buffer;
  }

  // Settles the special lanes among `count` buffered elements, and stores them all. A kernel that
  // reports inline stores them first.
  template <std::size_t kCount>
  [[gnu::noinline]] void finish(i64 first, int count, u32 special, Buffer<kCount>& buffer) const {
    if constexpr (kHasSpecialLanes) {
      special &= ~0u >> (32 - count);
      if constexpr (K::kSpecialByBlock) {
        if (special) return by_special_routine(first, first + count);
      }
      if constexpr (K::kInlineReport != ARQ_OK) {
        store_all(first, count, buffer);
        for (; special; special &= special - 1)
          report(K::kInlineReport, first + std::countr_zero(special));
        return;
      } else if (special) {
        settle(first, count, special, buffer);
      }
    }
    store_all(first, count, buffer);
  }

  // Elements `first` to `end`, each stored as soon as the special routine has made it. The loop
  // reads the arrays through a copy of the call, which no store can change, so that their
  // addresses stay in registers.
  [[gnu::noinline]] void by_special_routine(i64 first, i64 end) const {
    const C call = call_;
    for (i64 i = first; i < end; ++i) {
      R results[kResults] = {};
      const auto result = [&](int k) -> R& { return results[k]; };
      const auto argument = [&](int k) { return call.arguments[k].get(i); };
      store_and_report(call, call_special(argument, result), i, result);
    }
  }

  ArqStatus call_special(auto argument, auto result) const {
    const auto special = [&](auto... x) {
      if constexpr (kResults == 1) {
        return kernel_.special(x..., result(0));
      } else {
        return kernel_.special(x..., result(0), result(1));
      }
    };
    if constexpr (std::is_void_v<decltype(with_arguments<kArguments>(argument, special))>) {
      with_arguments<kArguments>(argument, special);
      return ARQ_OK;
    } else {
      static_assert(std::same_as<A, R>, "a report holds elements of one type");
      return with_arguments<kArguments>(argument, special);
    }
  }

  // Whether an error callback will be called for a report, and may read the results stored so
  // far. Only the callback itself could change that during the call; so the mode and callback
  // that the environment read at the start of the call still hold.
  bool callback_may_look() const {
    return (K::kVariant == Variant::kStandard ? environment_.thread() : thread_settings())
        .calls_back();
  }

  const K kernel_;
  const C& call_;
  Environment& environment_;

 private:
  template <std::size_t kCount>
  void store_all(i64 first, int count, const Buffer<kCount>& buffer) const {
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

  template <std::size_t kCount>
  void settle(i64 first, int count, u32 special, Buffer<kCount>& buffer) const {
    // A report stores its element at once, perhaps over an argument.
    A arguments[kArguments][kCount];
    for (int k = 0; k < kArguments; ++k) {
      for (int j = 0; j < count; ++j) arguments[k][j] = call_.arguments[k].get(first + j);
    }
    for (; special; special &= special - 1) {
      const int j = std::countr_zero(special);
      const auto result = [&](int k) -> R& { return buffer[k][j]; };
      const ArqStatus status = call_special([&](int k) { return arguments[k][j]; }, result);
      if (status == ARQ_OK) continue;
      store_and_report(call_, status, first + j, result);
      for (int k = 0; k < kResults; ++k) result(k) = call_.results[k].get(first + j);
    }
  }

  void store_and_report(const C& call, ArqStatus status, i64 i, auto result) const {
    for (int k = 0; k < kResults; ++k) call.results[k].set(i, result(k));
    if (status != ARQ_OK) report(status, i);
  }

  void report([[maybe_unused]] ArqStatus status, [[maybe_unused]] i64 i) const {
    if constexpr (std::same_as<A, R>) {
      const ReportedArrays<R> arrays{call_.arguments[0], call_.arguments[kArguments - 1],
                                     call_.results[0], call_.results[kResults - 1]};
      const char* name = K::kName ? K::kName : call_.name;
      environment_.keep_x87_flags(zeb_arq_kernel_ErrorHandler(status, i, arrays, name));
    }
  }
};

}  // namespace zeb::vm
