// The block loops of the walk (walk.h): each takes the whole blocks of a call, from element 0 to
// `end`, one way.
//
// - side by side: each block computed at once in registers, stored after its lane test;
// - through the buffer: a long block made a slice at a time into a buffer, stored after its test;
// - stored as made: a slice at a time, each stored as soon as it is made, where no one can see the
//   order of stores; a block with a special lane is then made again;
// - slices of blocks: blocks shorter than a slice, a slice of them at once, stored as
//   made, where no one can see the order of stores.
//
// Each loop is a function of its own, in which everything is inlined, and works on copies of the
// kernel and the call, which no store can change, so that they stay in registers.
#pragma once

#include "vm/frame/walk.h"

namespace zeb::vm {

template <class K, class C>
template <Layout kLayout, int kCount>
void Walk<K, C>::side_by_side(i64 end) const {
  const K kernel = kernel_;
  const C call = call_;
  for (i64 first = 0; first < end; first += kCount) {
    block_side_by_side<kLayout, kCount>(kernel, call, first);
  }
}

// Blocks from `first` to `end`.
template <class K, class C>
template <Layout kLayout, int kCount>
void Walk<K, C>::through_the_buffer(i64 end, i64 first) const {
  const K kernel = kernel_;
  const C call = call_;
  for (; first < end; first += kCount) long_block<kLayout, kCount>(kernel, call, first);
}

// Each slice is tested as soon as it is stored, and one with a special lane leaves the loop for
// its block to be made again. The branch also keeps the compiler from mixing the instructions of
// two slices. Where the kernel gives its second pass in line, a slice with a special lane first
// leaves the loop to be made again alone; a strided slice is then tested before it is stored,
// since its first pass, scattered element by element, would only be stored over.
//
// With kSliceLoop, the slices go one a turn of a loop over the whole call, as blocks of one
// slice would.
template <class K, class C>
template <Layout kLayout, int kCount>
void Walk<K, C>::stored_as_made(i64 end) const {
  const K kernel = kernel_;
  const C call = call_;
  if constexpr (kSliceLoop<kLayout>) {
    // In strided calls the slices of a block made again are passed over rather than stepped
    // past: a counter that only ever grows by a slice lets the compiler step the addresses
    // itself, where it would otherwise multiply the increments afresh for every register.
    constexpr bool kPassOver = kLayout == Layout::kStrided;
    i64 made_again_up_to = 0;
    for (i64 made = 0; made < end; made += kSliceCount) {
      if (kPassOver && made < made_again_up_to) [[unlikely]]
        continue;
      const Slice slice = first_pass_of_slice<kLayout>(kernel, call, made);
      store_slice<kLayout>(call, made, slice);
      if (slice.special_lanes()) [[unlikely]] {
        const i64 first = made - made % kCount;
        if constexpr (Slice::kHasComputeInFull) {
          second_pass_after_slices<kLayout, kCount>(first, int(made - first) + kSliceCount);
        } else {
          through_the_buffer<kLayout, kCount>(first + kCount, first);
        }
        if constexpr (kPassOver) {
          made_again_up_to = first + kCount;
        } else {
          made = first + kCount - kSliceCount;
        }
      }
    }
    return;
  }
  for (i64 first = 0; first < end; first += kCount) {
    // Whether the slice from `made` on had a special lane, and the block has been made again.
    const auto made_again = [&](int made) [[gnu::always_inline]] {
      const Slice slice = first_pass_of_slice<kLayout>(kernel, call, first + made);
      if constexpr (Slice::kHasSecondPassInLine && kLayout == Layout::kStrided) {
        if (slice.special_lanes()) [[unlikely]]
          return second_pass_of_slice<kLayout, kCount>(first, made);
        store_slice<kLayout>(call, first + made, slice);
        return false;
      } else {
        store_slice<kLayout>(call, first + made, slice);
        if (!slice.special_lanes()) [[likely]]
          return false;
        if constexpr (Slice::kHasSecondPassInLine) {
          return second_pass_of_slice<kLayout, kCount>(first, made);
        } else if constexpr (Slice::kHasComputeInFull) {
          second_pass_after_slices<kLayout, kCount>(first, made + kSliceCount);
        } else {
          through_the_buffer<kLayout, kCount>(first + kCount, first);
        }
        return true;
      }
    };
#pragma GCC unroll 8
    for (int made = 0; made < kCount; made += kSliceCount) {
      if (made_again(made)) break;
    }
  }
}

// Blocks shorter than a slice, a slice of them at a time and stored as they are made. The slice
// tests its lanes once, and the chains of a long kernel overlap. Each block with a special lane
// is then settled as the block alone would have been;
// the last blocks, too few for a slice, go side by side.
template <class K, class C>
template <Layout kLayout, int kCount>
void Walk<K, C>::slices_of_blocks(i64 end) const {
  const K kernel = kernel_;
  const C call = call_;
  const i64 grouped = end - end % kSliceCount;
  i64 first = 0;
  for (; first < grouped; first += kSliceCount) {
    const Slice slice = first_pass_of_slice<kLayout>(kernel, call, first);
    store_slice<kLayout>(call, first, slice);
    const u32 special_lanes = slice.special_lanes();
    if (special_lanes) [[unlikely]] {
      for (int j = 0; j < kSliceCount; j += kCount) {
        if (special_lanes >> j & ~(~0u << kCount)) {
          block_made_again<kLayout, kCount>(first + j);
        }
      }
    }
  }
  for (; first < end; first += kCount) block_side_by_side<kLayout, kCount>(kernel, call, first);
}

// Both passes over `kRegisters` registers from element `first` on: a block, or a piece of a unit
// tail.
template <class K, class C>
template <Layout kLayout, int kRegisters>
inline auto Walk<K, C>::compute_block(const K& kernel, const C& call, i64 first) {
  return on_registers<kLayout, kRegisters>(call, first, [&](auto argument) {
    return Pass<K, C, kRegisters>::both_passes(kernel, argument);
  });
}

// pass(argument) on `kRegisters` registers from element `first` on, with argument(j, k) as
// register j of argument k. Strided registers are all gathered before they are computed, and so
// are unit ones where the kernel says so: the empty volatile statement after their loads is one
// that the compiler moves nothing across.
template <class K, class C>
template <Layout kLayout, int kRegisters>
inline auto Walk<K, C>::on_registers(const C& call, i64 first, auto pass) {
  if constexpr (kLayout == Layout::kUnit && K::kUnitLoadsFirst) {
    InRegisters<K, A> loaded[kArguments][kRegisters];
    unrolled<kArguments>([&](int k) {
      unrolled<kRegisters>([&](int j) {
        loaded[k][j] = in_registers(load(call.arguments[k].base + first + j * kWidth));
      });
    });
    asm volatile("" ::: "memory");
    return pass([&](int j, int k) { return loaded[k][j]; });
  } else if constexpr (kLayout == Layout::kUnit) {
    return pass([&](int j, int k) {
      return in_registers(load(call.arguments[k].base + first + j * kWidth));
    });
  } else {
    InRegisters<K, A> gathered[kArguments][kRegisters];
    unrolled<kArguments>([&](int k) {
      Stepping<const A> elements(call.arguments[k], first);
      unrolled<kRegisters>([&](int j) { gathered[k][j] = in_registers(load(elements)); });
    });
    return pass([&](int j, int k) { return gathered[k][j]; });
  }
}

template <class K, class C>
inline auto Walk<K, C>::in_registers(auto loaded) -> InRegisters<K, A> {
  if constexpr (ComplexElement<A> && !K::kInterleaved) {
    return split_parts(loaded);
  } else {
    return loaded;
  }
}

// The second pass of the slice at `made` of the block from `first` on, in line, after its first
// pass marked a lane. If that leaves no lane special, the slice is stored and the loop goes on:
// the block's other slices need no second pass, which would only make what their first pass
// made. Otherwise the whole block is made again through the buffer, and this returns true. It
// stays out of the loop, so the loop carries nothing for the rare case.
template <class K, class C>
template <Layout kLayout, int kCount>
bool Walk<K, C>::second_pass_of_slice(i64 first, int made) const {
  const Slice slice = on_registers<kLayout, kRegistersAtOnce>(
      call_, first + made,
      [&](auto argument) { return Slice::second_pass_in_line(kernel_, argument); });
  if (!slice.special_lanes()) [[likely]] {
    store_slice<kLayout>(call_, first + made, slice);
    return false;
  }
  second_pass_after_slices<kLayout, kCount>(first, made + kSliceCount);
  return true;
}

// A block whose slices before `made` have gone to r, the last of them with a special lane,
// made again by the second pass, through the buffer: that counts on the first pass having run on
// every lane, which it does on the rest of the block first.
template <class K, class C>
template <Layout kLayout, int kCount>
void Walk<K, C>::second_pass_after_slices(i64 first, int made) const {
  for (; made < kCount; made += kSliceCount) {
    store_slice<kLayout>(call_, first + made,
                         first_pass_of_slice<kLayout>(kernel_, call_, first + made));
  }
  second_pass_of_block<kLayout, kCount>(first);
}

// A block whose first pass has marked a lane, and gone to r, made again by the second pass
// alone, through the buffer.
template <class K, class C>
template <Layout kLayout, int kCount>
void Walk<K, C>::second_pass_of_block(i64 first) const {
  const K kernel = kernel_;
  const C call = call_;
  alignas(16) Buffer<kCount> buffer;
  const u32 special_lanes = in_slices<kLayout, kCount>(
      call, first, [&](auto argument) { return Slice::second_pass(kernel, argument); },
      [&](int k, int offset, auto r) { store(&buffer[k][offset], r); });
  settle_and_store(first, kCount, special_lanes, buffer);
}

// The first pass over a slice of registers from element `first` on.
template <class K, class C>
template <Layout kLayout>
inline auto Walk<K, C>::first_pass_of_slice(const K& kernel, const C& call, i64 first) -> Slice {
  return on_registers<kLayout, kRegistersAtOnce>(
      call, first, [&](auto argument) { return Slice::first_pass(kernel, argument); });
}

// A slice stored as it is made. A block with a special lane is then made again from its
// arguments through the buffer, stored results and all, so that it ends as the buffer would
// have left it; a kernel that can mark lanes therefore comes here only when its results lie on
// no argument at all.
template <class K, class C>
template <Layout kLayout>
inline void Walk<K, C>::store_slice(const C& call, i64 first, const Slice& slice) {
  slice.for_each_result([&](int k, int offset, auto r) {
    if constexpr (kLayout == Layout::kUnit) {
      store(call.results[k].base + first + offset, r);
    } else {
      store(call.results[k], first + offset, r);
    }
  });
}

// A block that the processor computes side by side in its registers.
template <class K, class C>
template <Layout kLayout, int kCount>
inline void Walk<K, C>::block_side_by_side(const K& kernel, const C& call, i64 first) const {
  const auto block = compute_block<kLayout, kCount / kWidth>(kernel, call, first);
  if (block.special_lanes()) [[unlikely]] {
    // A block that has taken a second pass keeps what it made, since both passes would be taken
    // again.
    if constexpr (Pass<K, C, kCount / kWidth>::kHasComputeInFull) {
      Buffer<kCount> buffer = buffered<kCount>(block);
      settle_and_store(first, kCount, block.special_lanes(), buffer);
    } else {
      block_made_again<kLayout, kCount>(first);
    }
  } else if constexpr (kLayout == Layout::kUnit) {
    block.for_each_result(
        [&](int k, int offset, auto r) { store(call.results[k].base + first + offset, r); });
  } else {
    block.for_each_result(
        [&](int k, int offset, auto r) { store(call.results[k], first + offset, r); });
  }
}

// A block whose first pass has marked a lane, made out of the loop by its last pass and settled
// through the buffer, which otherwise takes the results of every block on their way to r. The
// last pass is the second where the kernel has one, and the first again where it has none.
template <class K, class C>
template <Layout kLayout, int kCount>
void Walk<K, C>::block_made_again(i64 first) const {
  using Block = Pass<K, C, kCount / kWidth>;
  const auto block = on_registers<kLayout, kCount / kWidth>(call_, first, [&](auto argument) {
    if constexpr (Block::kHasComputeInFull) {
      return Block::second_pass(kernel_, argument);
    } else {
      return Block::first_pass(kernel_, argument);
    }
  });
  Buffer<kCount> buffer = buffered<kCount>(block);
  settle_and_store(first, kCount, block.special_lanes(), buffer);
}

// A block of more registers than the processor can compute side by side without moving them
// through the stack goes a slice at a time into a buffer, which is stored once the block is
// known to have no special lane. Nothing is stored before, so a second pass reads the arguments
// as the call gave them.
template <class K, class C>
template <Layout kLayout, int kCount>
inline void Walk<K, C>::long_block(const K& kernel, const C& call, i64 first) const {
  alignas(16) Buffer<kCount> buffer;
  const auto keep = [&](int k, int offset, auto r) { store(&buffer[k][offset], r); };
  u32 special_lanes = in_slices<kLayout, kCount>(
      call, first, [&](auto argument) { return Slice::first_pass(kernel, argument); }, keep);
  if (special_lanes) [[unlikely]] {
    if constexpr (Slice::kHasComputeInFull) {
      special_lanes = in_slices<kLayout, kCount>(
          call, first, [&](auto argument) { return Slice::second_pass(kernel, argument); }, keep);
    }
    settle_and_store(first, kCount, special_lanes, buffer);
  } else if constexpr (kLayout == Layout::kUnit) {
    for (int k = 0; k < kResults; ++k) {
      std::memcpy(call.results[k].base + first, buffer[k].data(), sizeof buffer[k]);
    }
  } else {
    for (int k = 0; k < kResults; ++k) {
#pragma GCC unroll 32
      for (int j = 0; j < kCount; ++j) call.results[k].set(first + j, buffer[k][j]);
    }
  }
}

// One pass over a long block, a slice at a time: keep(k, offset in the block, register of result
// k) takes the results. Returns the special lanes.
template <class K, class C>
template <Layout kLayout, int kCount>
inline u32 Walk<K, C>::in_slices(const C& call, i64 first, auto pass, auto keep) {
  u32 special_lanes = 0;
  // A loop, not unrolled: the kernel's code once in it leaves the compiler room to inline it
  // wherever else it is needed. The compiler still unrolls a loop of two slices, unless it is
  // kept a loop.
#pragma GCC unroll 1
  for (int offset = 0; offset < kCount; offset += kSliceCount) {
    if constexpr (kSliceLoop<kLayout, true>) asm("" : "+r"(offset));
    const Slice slice = on_registers<kLayout, kRegistersAtOnce>(call, first + offset, pass);
    special_lanes |= slice.special_lanes() << offset;
    slice.for_each_result([&](int k, int j, auto r) { keep(k, offset + j, r); });
  }
  return special_lanes;
}

}  // namespace zeb::vm
