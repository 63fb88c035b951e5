// The walk of a kernel over the arrays of a call: blocks, tail, special lanes and reports.
#pragma once

#include <algorithm>
#include <array>

#include "simd/unrolled.h"
#include "vm/frame/errors.h"
#include "vm/frame/kernel.h"

namespace zeb::vm {

enum class Layout { kUnit, kStrided };

template <class A, class R, int kArgumentCount, int kResultCount>
struct Call {
  static constexpr int kArguments = kArgumentCount, kResults = kResultCount;

  const char* name;
  i64 n;
  Array<const A> arguments[kArguments];
  Array<R> results[kResults];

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

template <class K, class V>
concept HasSpecialLanes = requires(K kernel, V x) {
  kernel.compute(x).special;
}
|| requires(K kernel, V x) { kernel.compute(x, x).special; };

template <class K, class C>
class Walk {
  using A = typename K::Argument;
  using R = typename K::Result;
  static constexpr int kArguments = C::kArguments, kResults = C::kResults;
  static constexpr int kWidth = kLanes<Part<A>>;
  static_assert(K::kBlock % kWidth == 0 && K::kBlock <= 32);

  template <class T>
  using InRegisters = std::conditional_t<K::kInterleaved, Interleaved<Vec<Part<T>>>, Register<T>>;

  // The results of a block, while its special lanes are settled.
  using Buffer = std::array<std::array<R, K::kBlock>, kResults>;

  struct Computed {
    std::array<InRegisters<R>, kResults> results;
    u32 special = 0;
  };

 public:
  Walk(const K& kernel, const C& call, Environment& environment)
      : kernel_(kernel), call_(call), environment_(environment) {}

  template <Layout kLayout>
  void run() const {
    if constexpr (!K::kHasVectorPath) {
      one_by_one(0);
    } else if constexpr (K::kTail == Tail::kSpecial) {
      one_by_one(blocks<kLayout>());
    } else {
      const bool filler = K::kTail == Tail::kFiller && kLayout == Layout::kUnit;
      for (i64 i = blocks<kLayout>(); i < call_.n; i += kWidth) tail_group(i, filler);
    }
  }

 private:
  static Computed unpack(InRegisters<R> value) { return {{value}}; }
  static Computed unpack(Pair<InRegisters<R>> pair) { return {{pair.first, pair.second}}; }
  template <class V>
  static Computed unpack(const Lanes<V>& lanes) {
    return {unpack(lanes.value).results, lane_bits(lanes.special)};
  }

  template <class Chain>
  requires requires { Chain::kSteps; }
  static Computed unpack(Chain chain) {
    unrolled<Chain::kSteps>([&](int i) { chain.step(i); });
    return unpack(chain.finish());
  }

  // f(argument(0)) or f(argument(0), argument(1)).
  static auto with_arguments(auto argument, auto f) {
    if constexpr (kArguments == 1) {
      return f(argument(0));
    } else {
      return f(argument(0), argument(1));
    }
  }

  static Computed compute(const K& kernel, auto argument) {
    return unpack(with_arguments(argument, [&](auto... x) { return kernel.compute(x...); }));
  }

  static constexpr bool kHasSecondPass = requires { &K::compute_in_full; };

  static Computed compute_in_full(const K& kernel, auto argument) {
    if constexpr (kHasSecondPass) {
      return unpack(
          with_arguments(argument, [&](auto... x) { return kernel.compute_in_full(x...); }));
    } else {
      return compute(kernel, argument);
    }
  }

  static constexpr bool kReturnsChain = requires(K kernel) {
    kernel.compute(InRegisters<A>{}).kSteps;
  }
  || requires(K kernel, InRegisters<A> x) { kernel.compute(x, x).kSteps; };

  template <int... kRegisters>
  static auto finish_side_by_side(std::integer_sequence<int, kRegisters...>, auto start) {
    std::array chains{start(kRegisters)...};
    unrolled<decltype(start(0))::kSteps>([&](int i) { (chains[kRegisters].step(i), ...); });
    return std::array{unpack(chains[kRegisters].finish())...};
  }

  // The hot loop. Returns the number of elements done. It works on copies of the kernel and the
  // call, which no store can change, so that they stay in registers.
  template <Layout kLayout>
  [[gnu::flatten]] i64 blocks() const {
    constexpr int kRegisters = kLayout == Layout::kUnit ? K::kBlock / kWidth : 1;
    constexpr int kCount = kRegisters * kWidth;
    const K kernel = kernel_;
    const C call = call_;

    i64 first = 0;
    for (; first + kCount <= call.n; first += kCount) {
      std::array<Computed, kRegisters> block;
      const auto pass = [&]([[maybe_unused]] bool in_full) {
        const auto read_register = [&](int j, int k) {
          return read<kLayout>(call.arguments[k], first + j * kWidth);
        };
        if constexpr (kReturnsChain) {
          block = finish_side_by_side(std::make_integer_sequence<int, kRegisters>(), [&](int j) {
            return with_arguments([&](int k) { return read_register(j, k); },
                                  [&](auto... x) { return kernel.compute(x...); });
          });
        }
        u32 marked = 0;
        unrolled<kRegisters>([&](int j) {
          if constexpr (!kReturnsChain) {
            const auto argument = [&](int k) { return read_register(j, k); };
            block[j] = in_full ? compute_in_full(kernel, argument) : compute(kernel, argument);
          }
          marked |= block[j].special << j * kWidth;
        });
        return marked;
      };
      u32 special = pass(false);
      if (kHasSecondPass && special) [[unlikely]]
        special = pass(true);

      if (special) [[unlikely]] {
        Buffer buffer;
        for_each_register(block, [&](int k, int offset, auto r) { store(&buffer[k][offset], r); });
        finish(first, kCount, K::kSpecialByBlock ? ~0u : special, buffer);
      } else {
        for_each_register(block, [&](int k, int offset, auto r) {
          write<kLayout>(call.results[k], first + offset, r);
        });
      }
    }
    return first;
  }

  // All first results come before the second ones.
  template <size_t kRegisters>
  static void for_each_register(const std::array<Computed, kRegisters>& block, auto f) {
    unrolled<kResults>([&](int k) {
      unrolled<kRegisters>([&](int j) { f(k, j * kWidth, block[j].results[k]); });
    });
  }

  template <Layout kLayout>
  static InRegisters<A> read(Array<const A> array, i64 i) {
    const auto loaded = kLayout == Layout::kUnit ? load(array.base + i) : load(array, i);
    if constexpr (ComplexElement<A> && !K::kInterleaved) {
      return split_parts(loaded);
    } else {
      return loaded;
    }
  }

  template <Layout kLayout>
  static void write(Array<R> array, i64 i, InRegisters<R> value) {
    kLayout == Layout::kUnit ? store(array.base + i, value) : store(array, i, value);
  }

  [[gnu::noinline, gnu::flatten]] void tail_group(i64 first, bool filler) const {
    const int count = std::min<i64>(call_.n - first, kWidth);
    const auto padded = [&](int k) {
      const Array<const A> array = call_.arguments[k];
      const A padding = filler ? A(filler_element()) : array.get(first);
      A lanes[kWidth];
      unrolled<kWidth>([&](int j) { lanes[j] = j < count ? array.get(first + j) : padding; });
      return read<Layout::kStrided>({lanes}, 0);
    };
    const Computed computed = compute_tail(padded, count);
    Buffer buffer;
    unrolled<kResults>([&](int k) { store(buffer[k].data(), computed.results[k]); });
    finish(first, count, computed.special, buffer);
  }

  static constexpr A filler_element() {
    if constexpr (ComplexElement<A>) {
      return {K::kFiller, K::kFiller};
    } else {
      return K::kFiller;
    }
  }

  Computed compute_tail(auto argument, [[maybe_unused]] int count) const {
    if constexpr (requires { &K::compute_partial; }) {
      const auto partial = [&](auto... x) { return kernel_.compute_partial(x...); };
      if (count < kWidth) return unpack(with_arguments(argument, partial));
    }
    return compute_in_full(kernel_, argument);
  }

  // Settles the special lanes among `count` buffered elements, and stores them all.
  [[gnu::noinline]] void finish(i64 first, int count, u32 special, Buffer& buffer) const {
    if constexpr (HasSpecialLanes<K, InRegisters<A>>) {
      special &= ~0u >> (32 - count);
      if (special) settle(first, count, special, buffer);
    }
    for (int k = 0; k < kResults; ++k) {
      for (int j = 0; j < count; ++j) call_.results[k].set(first + j, buffer[k][j]);
    }
  }

  void settle(i64 first, int count, u32 special, Buffer& buffer) const {
    // A report stores its element at once, perhaps over an argument.
    A arguments[kArguments][K::kBlock];
    for (int k = 0; k < kArguments; ++k) {
      for (int j = 0; j < count; ++j) arguments[k][j] = call_.arguments[k].get(first + j);
    }
    for (; special; special &= special - 1) {
      const int j = std::countr_zero(special);
      const auto result = [&](int k) -> R& { return buffer[k][j]; };
      const ArqStatus status = call_special([&](int k) { return arguments[k][j]; }, result);
      if (status == ARQ_OK) continue;
      store_and_report(status, first + j, result);
      for (int k = 0; k < kResults; ++k) result(k) = call_.results[k].get(first + j);
    }
  }

  [[gnu::noinline]] void one_by_one(i64 first) const {
    for (i64 i = first; i < call_.n; ++i) {
      R results[kResults] = {};
      const auto result = [&](int k) -> R& { return results[k]; };
      const auto argument = [&](int k) { return call_.arguments[k].get(i); };
      store_and_report(call_special(argument, result), i, result);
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
    if constexpr (std::is_void_v<decltype(with_arguments(argument, special))>) {
      with_arguments(argument, special);
      return ARQ_OK;
    } else {
      static_assert(std::same_as<A, R>, "a report holds elements of one type");
      return with_arguments(argument, special);
    }
  }

  void store_and_report([[maybe_unused]] ArqStatus status, i64 i, auto result) const {
    for (int k = 0; k < kResults; ++k) call_.results[k].set(i, result(k));
    if constexpr (std::same_as<A, R>) {
      if (status == ARQ_OK) return;
      const ReportedArrays<R> arrays{call_.arguments[0], call_.arguments[kArguments - 1],
                                     call_.results[0], call_.results[kResults - 1]};
      const char* name = K::kName ? K::kName : call_.name;
      environment_.keep_x87_flags(zeb_arq_kernel_ErrorHandler(status, i, arrays, name));
    }
  }

  const K kernel_;
  const C& call_;
  Environment& environment_;
};

}  // namespace zeb::vm
