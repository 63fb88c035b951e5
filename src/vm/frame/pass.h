// A kernel's vector path on a few registers, whichever of its forms the kernel has chosen.
#pragma once

#include <array>

#include "simd/unrolled.h"
#include "vm/frame/call.h"
#include "vm/frame/kernel.h"

namespace zeb::vm {

// Elements of type T as kernel K wants them.
template <class K, class T>
using InRegisters = std::conditional_t<K::kInterleaved, Interleaved<Vec<Part<T>>>, Register<T>>;

// The lane width: the elements of kernel K in one register.
template <class K>
constexpr int kWidthOf = kLanes<Part<typename K::Argument>>;

// A kernel with a lane test: its compute() marks the lanes that go to the special routine.
template <class K, class... V>
concept HasLaneTest = requires(K kernel, V... x) {
  kernel.compute(x...).special_lanes;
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

// A kernel with a special routine, whatever it returns.
template <class K, class A = typename K::Argument, class R = typename K::Result>
concept HasSpecialRoutine = requires(const K& kernel, A x, R& r) {
  kernel.special(x, r);
}
|| requires(const K& kernel, A x, R& r) { kernel.special(x, x, r); }
|| requires(const K& kernel, A x, R& r) { kernel.special(x, r, r); };

// A kernel whose compute() returns its chain of steps unfinished, to be taken side by side.
template <class K, class... V>
concept Chained = requires(K kernel, V... x) {
  kernel.compute(x...).kSteps;
};

// The results of one pass of a kernel over kRegisters registers, and its special lanes. Below,
// argument(j, k) is register j of argument k.
template <class K, class C, int kRegisters>
class Pass {
  using Result = InRegisters<K, typename K::Result>;
  static constexpr bool kHasSecondPassMember = requires { &K::second_pass; };

 public:
  // A kernel with compute_in_full() computes again every block in which compute() has marked a
  // lane.
  static constexpr bool kHasComputeInFull = requires { &K::compute_in_full; };

  // The first pass, and the second where the first has found a special lane.
  static Pass both_passes(const K& kernel, auto argument) {
    const Pass first = first_pass(kernel, argument);
    if constexpr (kHasComputeInFull) {
      if (__builtin_expect(first.special_lanes_, 0)) return second_pass(kernel, argument);
    }
    return first;
  }

  // The two passes one at a time, for a walk that takes a block a few registers at a time: the
  // second pass then covers every register of the block again.
  static Pass first_pass(const K& kernel, auto argument) {
    if constexpr (!K::kHasVectorPath) {
      return for_the_special_routine();
    } else {
      return of(argument, [&](auto... x) { return kernel.compute(x...); });
    }
  }

  static Pass second_pass(const K& kernel, auto argument) {
    if constexpr (kHasSecondPassMember) {
      return of(argument, [&](auto... x) { return kernel.second_pass(x...); });
    } else {
      return in_full(kernel, argument);
    }
  }

  // Whether the kernel gives its second pass in line too, for a loop that takes it out of line.
  static constexpr bool kHasSecondPassInLine = requires { &K::second_pass_in_line; };

  static Pass second_pass_in_line(const K& kernel, auto argument) {
    return of(argument, [&](auto... x) { return kernel.second_pass_in_line(x...); });
  }

  // The full pass, which makes the results alone, without a first pass before it:
  // compute_in_full(), or compute() where the kernel has no compute_in_full().
  static Pass in_full(const K& kernel, auto argument) {
    if constexpr (!K::kHasVectorPath) {
      return for_the_special_routine();
    } else {
      return of(argument, [&](auto... x) {
        if constexpr (kHasComputeInFull) {
          return kernel.compute_in_full(x...);
        } else {
          return kernel.compute(x...);
        }
      });
    }
  }

  // One bit for each element.
  u32 special_lanes() const { return special_lanes_; }

  // f(k, offset of the register's first element, register of result k), first results first.
  void for_each_result(auto f) const {
    unrolled<C::kResults>([&](int k) {
      unrolled<kRegisters>([&](int j) { f(k, j * kWidthOf<K>, results_[k][j]); });
    });
  }

 private:
  // A kernel without a vector path sends every lane to its special routine, with zeros in the
  // results.
  static Pass for_the_special_routine() {
    Pass pass{};
    pass.special_lanes_ = ~0u >> (32 - kRegisters * kWidthOf<K>);
    return pass;
  }

  static Pass of(auto argument, auto compute) {
    Pass pass;
    const auto start = [&](int j) [[gnu::always_inline]] {
      return with_arguments<C::kArguments>([&](int k) { return argument(j, k); }, compute);
    };
    if constexpr (requires { start(0).kSteps; }) {
      pass.finish_side_by_side(std::make_integer_sequence<int, kRegisters>(), start);
    } else {
      unrolled<kRegisters>([&](int j) [[gnu::always_inline]] { pass.take(j, start(j)); });
    }
    return pass;
  }

  template <int... j>
  void finish_side_by_side(std::integer_sequence<int, j...>, auto start) {
    std::array chains{start(j)...};
    unrolled<decltype(start(0))::kSteps>([&](int i) { (chains[j].step(i), ...); });
    (take(j, chains[j].finish()), ...);
  }

  void take(int j, Result value) { results_[0][j] = value; }

  void take(int j, Pair<Result> pair) {
    results_[0][j] = pair.first;
    results_[1][j] = pair.second;
  }

  template <class V>
  void take(int j, const Lanes<V>& lanes) {
    take(j, lanes.value);
    special_lanes_ |= lane_bits(lanes.special_lanes) << j * kWidthOf<K>;
  }

  Result results_[C::kResults][kRegisters];
  u32 special_lanes_ = 0;
};

}  // namespace zeb::vm
