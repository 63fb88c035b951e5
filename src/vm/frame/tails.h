// The tails of the walk (walk.h): the elements after the last whole block, and the strided blocks
// shorter than a register.
//
// A unit tail goes as the kernel's kTail says, in padded groups where they are short of whole
// registers, padded with the filler or with copies of a real element. A strided tail goes one
// element at a time, each in a register of copies of itself and stored before the next is read, as
// far as anyone can see: where no one can see the order of stores, a register of them is made at
// once, and one with a special lane goes an element at a time. Short strided blocks go the same
// way, a register of them at once or a block at a time.
#pragma once

#include "vm/frame/walk.h"

namespace zeb::vm {

// The short strided blocks from element 0 on, a register of them at once where no one can see
// the order of stores: their elements are then stored in order, as the blocks would have left
// them, and so are the last blocks with the tail, in one register padded with copies of their
// first element. Returns the number of elements done.
template <class K, class C>
inline i64 Walk<K, C>::short_blocks_in_registers() const {
  const i64 first = registers_of_short_blocks();
  if (first == call_.n || tail_together(first, call_.n - first)) return call_.n;
  return short_blocks(first);
}

// The same a block at a time, from element `first` on.
template <class K, class C>
inline i64 Walk<K, C>::short_blocks(i64 first) const {
  for (; first + kStridedBlockOf<K> <= call_.n; first += kStridedBlockOf<K>) {
    padded_group(first, kStridedBlockOf<K>, false, first);
  }
  return first;
}

// The elements of a strided tail from `first` on, a register of them at once, or an element at
// a time where a register's lane is special. Such a register is made by compute() alone, and
// goes one element after the other where that has a special lane, unless every lane is: a
// second pass over the register would take every lane down the path of its special ones,
// raising flags that the others alone would not. On a register without a special lane
// compute_in_full() makes what compute() makes.
template <class K, class C>
void Walk<K, C>::elements_in_registers(i64 first) const {
  const K kernel = kernel_;
  const C call = call_;
  for (; first + kWidth <= call.n; first += kWidth) {
    const auto made = on_registers<Layout::kStrided, 1>(
        call, first, [&](auto argument) { return Pass<K, C, 1>::first_pass(kernel, argument); });
    if (made.special_lanes()) [[unlikely]] {
      special_tail_register(first, made.special_lanes());
    } else {
      store_element_by_element(call, first, made);
    }
  }
  if (first < call.n && tail_together(first, call.n - first)) return;
  elements(first);
}

// The elements of a strided tail from `first` on, one at a time.
template <class K, class C>
void Walk<K, C>::elements(i64 first) const {
  for (; first < call_.n; ++first) padded_group(first, 1, false, first);
}

// Elements `first` to the last, each in a register of copies of itself, made and stored before
// the next is read, so that no overlap of the arrays needs looking for; an element with a special
// lane goes through the buffer.
template <class K, class C>
void Walk<K, C>::elements_alone(i64 first) const {
  const K kernel = kernel_;
  const C call = call_;
  for (; first < call.n; ++first) {
    const auto made = Pass<K, C, 1>::in_full(
        kernel, [&](int, int k) { return copies(call.arguments[k].get(first)); });
    if (made.special_lanes() & 1) [[unlikely]] {
      padded_group(first, 1, false, first);
    } else {
      made.for_each_result([&](int k, int, auto r) { store_first(call.results[k], first, 1, r); });
    }
  }
}

// Pieces of kCount elements and of each smaller power of two, each where the elements left from
// `first` on fill it.
template <class K, class C>
template <int kCount>
inline void Walk<K, C>::halvings(i64 first) const {
  static_assert(std::has_single_bit(unsigned(K::kBlock)), "the block halves down to one element");
  if (call_.n - first >= kCount) {
    piece<kCount>(first);
    first += kCount;
  }
  if constexpr (kCount > 1) halvings<kCount / 2>(first);
}

// The unit form's tail a register at a time from `done` on. A whole register needs no padding,
// and one without a special lane goes straight to r from the register it was made in; one with a
// special lane is made again as a padded group, and the last, short one is a padded group
// straight. One function, in which everything is inlined: a call for each register, with its
// copies of the kernel and the call, would cost a short call as much as its blocks.
template <class K, class C>
void Walk<K, C>::masked_groups(i64 done) const {
  const K kernel = kernel_;
  const C call = call_;
  i64 first = done;
  for (; first + kWidth <= call.n; first += kWidth) {
    const auto group = on_registers<Layout::kUnit, 1>(
        call, first, [&](auto argument) { return Pass<K, C, 1>::in_full(kernel, argument); });
    if (group.special_lanes()) [[unlikely]] {
      padded_group(first, kWidth, false, first);
    } else {
      group.for_each_result([&](int k, int, auto r) { store(call.results[k].base + first, r); });
    }
  }
  if (first < call.n) padded_group_straight(kernel, call, first, int(call.n - first), done);
}

// A lone padded group: such a call has no block, and its tail is the same whoever can see the
// order of stores, so it takes no plan.
template <class K, class C>
void Walk<K, C>::lone_padded_group() const {
  padded_group_straight(kernel_, call_, 0, int(call_.n), 0);
}

// The unit form's tail one element at a time from `done` on, each a padded group straight, as the
// last register of masked groups is.
template <class K, class C>
void Walk<K, C>::singles(i64 done) const {
  const K kernel = kernel_;
  const C call = call_;
  for (i64 i = done; i < call.n; ++i) padded_group_straight(kernel, call, i, 1, done);
}

// The unit form's tail from `done` on in one padded group of a block's registers.
template <class K, class C>
inline void Walk<K, C>::padded_block(i64 done) const {
  padded_group<K::kBlock / kWidth>(done, call_.n - done, done);
}

// Elements `first` to `first + count` of a register made at once, in which the first pass has
// found `special_lanes`, with argument(0, k) as the register of argument k: where every
// lane is special, made again as an element alone is made, by compute_in_full(), and settled
// together. That gives what each element gives alone, since compute_in_full() makes every lane of a
// register whose lanes compute() has all marked as it makes the lane alone (kernel.h). Not by
// second_pass(), which counts on the first pass for the flags of its path: the compiler may leave
// out the first pass's work where its results go unused. False, with nothing done, where a lane
// is not special or the kernel has no compute_in_full().
template <class K, class C>
inline bool Walk<K, C>::settled_where_all_special(i64 first, int count, u32 special_lanes,
                                                  auto argument) const {
  if constexpr (Pass<K, C, 1>::kHasComputeInFull) {
    if (special_lanes == ~0u >> (32 - kWidth)) {
      const auto made = Pass<K, C, 1>::in_full(kernel_, argument);
      Buffer<kWidth> buffer = buffered<kWidth>(made);
      settle_and_store(first, count, made.special_lanes(), buffer);
      return true;
    }
  }
  return false;
}

// A whole register of a strided tail in which the first pass has found `special_lanes`.
template <class K, class C>
void Walk<K, C>::special_tail_register(i64 first, u32 special_lanes) const {
  const bool settled = on_registers<Layout::kStrided, 1>(call_, first, [&](auto argument) {
    return settled_where_all_special(first, kWidth, special_lanes, argument);
  });
  if (settled) return;
  for (int j = 0; j < kWidth; ++j) padded_group(first + j, 1, false, first + j);
}

// The whole registers of short blocks, each gathered and made at once, as a register of a
// strided tail is; a register with a special lane goes a block at a time. Returns the number of
// elements done.
template <class K, class C>
i64 Walk<K, C>::registers_of_short_blocks() const {
  const K kernel = kernel_;
  const C call = call_;
  const i64 end = call.n - call.n % kWidth;
  for (i64 first = 0; first < end; first += kWidth) {
    InRegisters<K, A> gathered[kArguments];
    unrolled<kArguments>(
        [&](int k) { gathered[k] = short_blocks_register(call.arguments[k], first); });
    const auto argument = [&](int, int k) { return gathered[k]; };
    const auto made = Pass<K, C, 1>::first_pass(kernel, argument);
    if (made.special_lanes() &&
        settled_where_all_special(first, kWidth, made.special_lanes(), argument)) {
      continue;
    }
    if (made.special_lanes()) [[unlikely]] {
      for (int j = 0; j < kWidth; j += kStridedBlockOf<K>) {
        padded_group(first + j, kStridedBlockOf<K>, false, first + j);
      }
    } else {
      store_element_by_element(call, first, made);
    }
  }
  return end;
}

// A register of short blocks from element `first` on, each element found by its own index, as
// its result is stored: the compiler then steps an address for each block of each array from one
// register to the next.
template <class K, class C>
inline auto Walk<K, C>::short_blocks_register(Array<const A> array, i64 first)
    -> InRegisters<K, A> {
  A lanes[kWidth];
  unrolled<kWidth>([&](int j) { lanes[j] = array.get(first + j); });
  Stepping<const A> elements(Array<const A>{lanes}, 0);
  return in_registers(load(elements));
}

// A register of copies of element x.
template <class K, class C>
inline auto Walk<K, C>::copies(A x) -> InRegisters<K, A> {
  if constexpr (std::same_as<A, ComplexFloat>) {
    const auto pair = std::bit_cast<f32x4>(splat<f64x2>(std::bit_cast<double>(x)));
    return in_registers(Interleaved<f32x4>{pair, pair});
  } else if constexpr (std::same_as<A, ComplexDouble>) {
    const auto z = std::bit_cast<f64x2>(x);
    return in_registers(Interleaved<f64x2>{z, z});
  } else {
    return splat<Vec<A>>(x);
  }
}

// The results of a register of elements from `first` on, one element after the other. Each
// element's address is found by its own index: in the tail's loop of one register a turn, the
// compiler steps them from one turn to the next in fewer instructions than it finds them from a
// hidden address.
template <class K, class C>
inline void Walk<K, C>::store_element_by_element(const C& call, i64 first, const auto& made) {
  const Buffer<kWidth> buffer = buffered<kWidth>(made);
  unrolled<kWidth>([&](int j) {
    unrolled<kResults>([&](int k) { call.results[k].set(first + j, buffer[k][j]); });
  });
}

// The results of `count` elements from `first` on, one element after the other.
template <class K, class C>
inline void Walk<K, C>::store_in_order(const C& call, i64 first, int count, const auto& made) {
  if constexpr (kResults == 1) {
    made.for_each_result([&](int, int, auto r) { store_first(call.results[0], first, count, r); });
  } else {
    const Buffer<kWidth> buffer = buffered<kWidth>(made);
    for (int j = 0; j < count; ++j) {
      for (int k = 0; k < kResults; ++k) call.results[k].set(first + j, buffer[k][j]);
    }
  }
}

// Elements `first` to `first + count` of a strided tail in one register, and stored one after the
// other; false, with nothing stored, if a lane is special and not every lane marked. The lanes
// beyond them hold copies of element `first`.
template <class K, class C>
inline bool Walk<K, C>::tail_together(i64 first, int count) const {
  const auto argument = [&](int, int k) { return padded(0, k, first, count, false, first); };
  const auto made = Pass<K, C, 1>::first_pass(kernel_, argument);
  if (made.special_lanes())
    return settled_where_all_special(first, count, made.special_lanes(), argument);
  store_in_order(call_, first, count, made);
  return true;
}

// kCount elements from `first` on, in whole registers where they fill them.
template <class K, class C>
template <int kCount>
void Walk<K, C>::piece(i64 first) const {
  if constexpr (kCount < kWidth) {
    padded_group(first, kCount, first);
  } else {
    const auto made = compute_block<Layout::kUnit, kCount / kWidth>(kernel_, call_, first);
    Buffer<kCount> buffer = buffered<kCount>(made);
    settle_and_store(first, kCount, made.special_lanes(), buffer);
  }
}

// A padded group straight: `count` elements of the unit form's tail from `first` on, fewer than a
// register holds, in one register padded as the kernel says; `done` is where the tail began.
// Without a special lane among its elements it goes straight to r from the register it was made
// in; otherwise it is made again as a padded group. Each count has code of its own, in which the
// lanes that hold elements are known.
template <class K, class C>
template <int kCount>
inline void Walk<K, C>::padded_group_straight(const K& kernel, const C& call, i64 first, int count,
                                              i64 done) const {
  if constexpr (kCount + 1 < kWidth) {
    if (count != kCount) return padded_group_straight<kCount + 1>(kernel, call, first, count, done);
  }
  const bool filler = K::kPadding == Padding::kFiller;
  const i64 copied = K::kPadding == Padding::kFirstOfTail ? done : first;
  // The arrays as the unit form has them, so that no increment is multiplied.
  const auto argument = [&](int j, int k) {
    return padded(Array<const A>{call.arguments[k].base}, j, first, kCount, filler, copied);
  };
  const auto made = Pass<K, C, 1>::in_full(kernel, argument);
  if (made.special_lanes() & ~(~0u << kCount)) [[unlikely]] {
    return padded_group(first, kCount, done);
  }
  made.for_each_result(
      [&](int k, int, auto r) { store_first(Array<R>{call.results[k].base}, first, kCount, r); });
}

// A padded group of the unit form's tail, padded as the kernel says; `done` is where the tail
// began.
template <class K, class C>
template <int kRegisters>
inline void Walk<K, C>::padded_group(i64 first, int count, i64 done) const {
  padded_group<kRegisters>(first, count, K::kPadding == Padding::kFiller,
                           K::kPadding == Padding::kFirstOfTail ? done : first);
}

// A padded group: `count` elements from `first` on in kRegisters registers, with the filler or
// copies of element `copied` in their other lanes, made by the full pass and settled through the
// lane buffers.
template <class K, class C>
template <int kRegisters>
void Walk<K, C>::padded_group(i64 first, int count, bool filler, i64 copied) const {
  constexpr int kCount = kRegisters * kWidth;
  const auto made = Pass<K, C, kRegisters>::in_full(
      kernel_, [&](int j, int k) { return padded(j, k, first, count, filler, copied); });
  Buffer<kCount> buffer = buffered<kCount>(made);
  settle_and_store(first, count, made.special_lanes(), buffer);
  if constexpr (!K::kHasVectorPath) {
    if (filler) compute_filler(kWidth - count);
  }
}

// A kernel without a vector path computes its filler lanes by its special routine, as a vector
// kernel computes them by compute(). Only their flags are kept.
template <class K, class C>
inline void Walk<K, C>::compute_filler(int lanes) const {
  for (int j = 0; j < lanes; ++j) {
    R results[kResults];
    const auto result = [&](int k) -> R& { return results[k]; };
    call_special([](int) { return opaque(A(filler_element())); }, result);
    for (const R& r : results) discard(r);
  }
}

// Register j of argument k of a padded group.
template <class K, class C>
inline auto Walk<K, C>::padded(int j, int k, i64 first, int count, bool filler, i64 copied) const
    -> InRegisters<K, A> {
  return padded(call_.arguments[k], j, first, count, filler, copied);
}

// The same from an array of the argument.
template <class K, class C>
inline auto Walk<K, C>::padded(Array<const A> array, int j, i64 first, int count, bool filler,
                               i64 copied) -> InRegisters<K, A> {
  const A padding = filler ? A(filler_element()) : array.get(copied);
  A lanes[kWidth];
  unrolled<kWidth>([&](int lane) {
    const int index = j * kWidth + lane;
    lanes[lane] = index < count ? array.get(first + index) : padding;
  });
  // Read lane by lane: a whole-register load of lanes just stored one by one would wait for the
  // stores to retire.
  Stepping<const A> elements(Array<const A>{lanes}, 0);
  return in_registers(load(elements));
}

template <class K, class C>
constexpr auto Walk<K, C>::filler_element() -> A {
  if constexpr (ComplexElement<A>) {
    return {K::kFiller, K::kFiller};
  } else {
    return K::kFiller;
  }
}

}  // namespace zeb::vm
