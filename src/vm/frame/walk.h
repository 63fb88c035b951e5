// The walk of a kernel over the arrays of a call: blocks, tail, special lanes and reports.
//
// The order of stores and reports is part of the contract, since an error callback sees r: while a
// block has special lanes, only a reported element is stored before its report, and the rest of the
// block after its last special lane. Unit calls finish in the tail groups that the kernel names.
// Strided calls take their own block size, gather each block whole and scatter it after its
// reports, and finish one element at a time, as far as anyone can see. A strided block shorter than
// a register is computed in one, with copies of its first element in the spare lanes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "simd/flags.h"
#include "vm/frame/block.h"
#include "vm/frame/errors.h"

namespace zeb::vm {

template <class K, class... V>
concept MarksLanes = requires(K kernel, V... x) {
  kernel.compute(x...).special;
};

// A kernel whose compute() returns its chain of steps unfinished, to be taken side by side.
template <class K, class... V>
concept Chained = requires(K kernel, V... x) {
  kernel.compute(x...).kSteps;
};

template <class K, class C>
class Walk {
  using A = typename K::Argument;
  using R = typename K::Result;
  static constexpr int kArguments = C::kArguments, kResults = C::kResults;
  static constexpr int kWidth = kLanes<Part<A>>;
  static_assert(K::kBlock % kWidth == 0 && K::kBlock <= 32);
  static constexpr int kStridedBlock = K::kStridedBlock ? K::kStridedBlock : K::kBlock;
  static_assert((kStridedBlock % kWidth == 0 || kWidth % kStridedBlock == 0) &&
                kStridedBlock <= 32);

  // The results of `kCount` elements, while their special lanes are settled.
  template <std::size_t kCount>
  using Buffer = std::array<std::array<R, kCount>, kResults>;

  // Whether the vector path may send a lane to the special routine, and whether a callback may
  // then see r in the middle of the call.
  static constexpr bool kMarksLanes =
      MarksLanes<K, InRegisters<K, A>> || MarksLanes<K, InRegisters<K, A>, InRegisters<K, A>>;
  static constexpr bool kMayReport = kMarksLanes || !K::kHasVectorPath;

  // A block of more registers goes through the buffer, these at a time, unless the kernel has
  // asked for its steps to be taken side by side, all its chains at once.
  static constexpr int kRegistersAtOnce = K::kRegistersAtOnce;
  static_assert(std::has_single_bit(unsigned(kRegistersAtOnce)));
  static constexpr bool kReturnsChains =
      Chained<K, InRegisters<K, A>> || Chained<K, InRegisters<K, A>, InRegisters<K, A>>;
  static constexpr bool kChained = kReturnsChains && !K::kChainsInSlices;
  using Slice = Block<K, C, kRegistersAtOnce>;
  static constexpr int kSliceCount = kRegistersAtOnce * kWidth;
  // Whether the slices of a block are taken in a loop, kept so by an offset hidden from the
  // compiler, which would otherwise copy them one after the other: where the kernel asks, and in
  // the buffer where a slice is one register of complex elements, gathered from strided arrays,
  // whose copies only crowd the loop.
  template <Layout kLayout, bool kBuffered = false>
  static constexpr bool kSlicesInALoop = K::kSlicesInALoop ||
                                         (kBuffered && kLayout == Layout::kStrided &&
                                          ComplexElement<A> && kRegistersAtOnce == 1);

 public:
  Walk(const K& kernel, const C& call, Environment& environment)
      : kernel_(kernel), call_(call), environment_(environment) {}

  template <Layout kLayout>
  void run() const {
    i64 done;
    if constexpr (kLayout == Layout::kStrided && kStridedBlock < kWidth) {
      done = short_blocks();
    } else {
      done = blocks<kLayout>();
    }
    if constexpr (K::kTail == Tail::kSpecial) {
      one_by_one(done, call_.n);
    } else if constexpr (kLayout == Layout::kStrided) {
      // Without a tail there are no elements to look at, and the arrays may be null.
      if (done < call_.n) strided_tail(done);
    } else if constexpr (K::kTailGroups == TailGroups::kHalvings) {
      halvings<K::kBlock / 2>(done);
    } else if constexpr (K::kTailGroups == TailGroups::kWhole) {
      if (done < call_.n) padded_group<K::kBlock / kWidth>(done, call_.n - done, done);
    } else if constexpr (K::kTailGroups == TailGroups::kRegisters && K::kHasVectorPath) {
      if (done < call_.n) unit_tail(done);
    } else {
      const int width = K::kTailGroups == TailGroups::kSingles ? 1 : kWidth;
      for (i64 i = done; i < call_.n; i += width) {
        padded_group(i, std::min<i64>(call_.n - i, width), done);
      }
    }
  }

 private:
  // Strided blocks of part of a register. Returns the number of elements done. Where no result
  // lies on an argument of another element, a register of blocks without a special lane is
  // computed at once, and its elements are stored in order, as the blocks would have left them;
  // so are the last blocks with the tail, in one register padded with copies of their first
  // element.
  i64 short_blocks() const {
    // With two results, the blocks store the first of each of their elements before the second.
    constexpr bool kLanesApart =
        K::kHasVectorPath && K::kTail != Tail::kCopiesOfFirst && kResults == 1;
    i64 first = 0;
    if (kLanesApart && call_.n > 0 && !results_meet_arguments()) {
      first = registers_of_short_blocks();
      if (first == call_.n || tail_together(first, call_.n - first)) return call_.n;
    }
    for (; first + kStridedBlock <= call_.n; first += kStridedBlock) {
      tail_group(first, kStridedBlock, false, first);
    }
    return first;
  }

  // The whole registers of short blocks, each gathered and computed at once as a block of part of
  // a register is; a register with a special lane goes a block at a time. Returns the number of
  // elements done.
  [[gnu::noinline, gnu::flatten]] i64 registers_of_short_blocks() const {
    const K kernel = kernel_;
    const C call = call_;
    const i64 end = call.n - call.n % kWidth;
    for (i64 first = 0; first < end; first += kWidth) {
      InRegisters<K, A> gathered[kArguments];
      unrolled<kArguments>(
          [&](int k) { gathered[k] = short_blocks_register(call.arguments[k], first); });
      const auto block = Block<K, C, 1>::tail(
          kernel, [&](int, int k) { return gathered[k]; }, true);
      if (block.special()) [[unlikely]] {
        for (int j = 0; j < kWidth; j += kStridedBlock) {
          tail_group(first + j, kStridedBlock, false, first + j);
        }
      } else {
        store_element_by_element(call, first, block);
      }
    }
    return end;
  }

  // A register of short blocks from element `first` on, each element found by its own index, as
  // its result is stored: the compiler then steps an address for each block of each array from one
  // register to the next. From an address of each block hidden from it, it copied every address
  // before it took it, and the loop of float complex Add and Sub in EP, five instructions longer,
  // took a twentieth longer; the loops of a longer kernel keep a few addresses in the stack
  // instead.
  static InRegisters<K, A> short_blocks_register(Array<const A> array, i64 first) {
    A lanes[kWidth];
    unrolled<kWidth>([&](int j) { lanes[j] = array.get(first + j); });
    Stepping<const A> elements(Array<const A>{lanes}, 0);
    return in_registers(load(elements));
  }

  // The hot loop. Returns the number of elements done.
  //
  // Where no callback can look at r, and no result lies on an argument of another element, the
  // order of stores within a block, and from one block to the next, is not seen: a kernel without a
  // vector path then stores each element as it is made, as the blocks would have left it, a long
  // block goes out a slice at a time, and short blocks a slice of them at a time. Each loop is a
  // function of its own, in which everything is inlined.
  template <Layout kLayout>
  i64 blocks() const {
    constexpr int kCount = kLayout == Layout::kUnit ? K::kBlock : kStridedBlock;
    static_assert(kCount % kSliceCount == 0 || kCount < kSliceCount);
    const i64 end = call_.n - call_.n % kCount;
    if (end == 0) return 0;
    if constexpr (!K::kHasVectorPath) {
      if (!callback_may_look() && !results_meet_arguments()) {
        one_by_one(0, end);
        return end;
      }
    }
    // Which loop takes the blocks, where "unseen" means that no one can tell the order of stores:
    // - a chained kernel, or a block that a slice does not divide: side by side;
    // - a block shorter than a slice: in unit calls of a kernel with a lane test, unseen, a
    //   slice of blocks at once; otherwise side by side;
    // - a unit block of one slice or more, or a strided one of more, unseen: a slice at a time,
    //   stored as it is made, unless the kernel keeps its unit blocks of one slice side by side
    //   (kStoresAsMade); a unit block of one slice without a lane test needs no looking, since
    //   side by side it is stored as it is made too;
    // - otherwise a block of one slice side by side, and a longer one a slice at a time through
    //   its buffer.
    const auto unseen = [&] {
      return K::kHasVectorPath && !results_meet_arguments(kMarksLanes) &&
             !(kMayReport && callback_may_look());
    };
    if constexpr (kChained || (kCount < kSliceCount && kSliceCount % kCount != 0)) {
      side_by_side<kLayout, kCount>(end);
    } else if constexpr (kCount < kSliceCount) {
      if constexpr (kLayout == Layout::kUnit && kMarksLanes) {
        if (unseen()) {
          grouped_blocks<kCount>(end);
          return end;
        }
      }
      side_by_side<kLayout, kCount>(end);
    } else if (((kLayout == Layout::kUnit && K::kStoresAsMade && kMarksLanes) ||
                kCount > kSliceCount) &&
               unseen()) {
      // A unit block of one slice too: side by side, most loops would keep the block's results
      // in general registers, through the stack, to have them ready for the buffer.
      unseen_blocks<kLayout, kCount>(end);
    } else if constexpr (kCount == kSliceCount) {
      side_by_side<kLayout, kCount>(end);
    } else {
      buffered_blocks<kLayout, kCount>(end);
    }
    return end;
  }

  // Each loop works on copies of the kernel and the call, which no store can change, so that they
  // stay in registers.
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void side_by_side(i64 end) const {
    const K kernel = kernel_;
    const C call = call_;
    for (i64 first = 0; first < end; first += kCount) {
      short_block<kLayout, kCount>(kernel, call, first);
    }
  }

  // Each slice is tested as soon as it is stored, and one with a special lane leaves the loop for
  // the block to be made again. The branch also keeps the compiler from mixing the instructions of
  // two slices, which costs a long kernel a tenth of its time. For a kernel that gives its second
  // pass in line, a slice with a special lane leaves the loop to be made again alone; a strided
  // slice is tested before it is stored, since its first pass, scattered element by element, would
  // only be stored over.
  //
  // Slices in a loop go one a turn of a loop over the whole call, as blocks of one slice would: in
  // a loop over the slices of each block, double Pow3o2 in HA took a twentieth longer.
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void unseen_blocks(i64 end) const {
    const K kernel = kernel_;
    const C call = call_;
    if constexpr (kSlicesInALoop<kLayout>) {
      // In strided calls the slices of a block made again are passed over rather than stepped
      // past: a counter that only ever grows by a slice lets the compiler step the addresses
      // itself, where it would otherwise multiply the increments afresh for every register. Unit
      // calls step past them, which their loop takes a twelfth faster.
      constexpr bool kPassOver = kLayout == Layout::kStrided;
      i64 remade = 0;
      for (i64 made = 0; made < end; made += kSliceCount) {
        if (kPassOver && made < remade) [[unlikely]]
          continue;
        const Slice slice = first_pass_of_slice<kLayout>(kernel, call, made);
        store_slice<kLayout>(call, made, slice);
        if (slice.special()) [[unlikely]] {
          const i64 first = made - made % kCount;
          if constexpr (Slice::kHasSecondPass) {
            second_pass_after<kLayout, kCount>(first, int(made - first) + kSliceCount);
          } else {
            buffered_blocks<kLayout, kCount>(first + kCount, first);
          }
          if constexpr (kPassOver) {
            remade = first + kCount;
          } else {
            made = first + kCount - kSliceCount;
          }
        }
      }
      return;
    }
    for (i64 first = 0; first < end; first += kCount) {
      // Whether the slice from `made` on had a special lane, and the block has been made again.
      const auto remade = [&](int made) [[gnu::always_inline]] {
        const Slice slice = first_pass_of_slice<kLayout>(kernel, call, first + made);
        if constexpr (Slice::kRepeatsInLine && kLayout == Layout::kStrided) {
          if (slice.special()) [[unlikely]]
            return slice_made_again<kLayout, kCount>(first, made);
          store_slice<kLayout>(call, first + made, slice);
          return false;
        } else {
          // Tested before it was stored, a unit slice of float Sin in EP took a fortieth longer.
          store_slice<kLayout>(call, first + made, slice);
          if (!slice.special()) [[likely]]
            return false;
          if constexpr (Slice::kRepeatsInLine) {
            return slice_made_again<kLayout, kCount>(first, made);
          } else if constexpr (Slice::kHasSecondPass) {
            second_pass_after<kLayout, kCount>(first, made + kSliceCount);
          } else {
            buffered_blocks<kLayout, kCount>(first + kCount, first);
          }
          return true;
        }
      };
#pragma GCC unroll 8
      for (int made = 0; made < kCount; made += kSliceCount) {
        if (remade(made)) break;
      }
    }
  }

  // Makes the slice at `made` of the block from `first` on again, with the kernel's second pass in
  // line, after its first pass marked a lane. If that leaves no lane special, the slice is stored
  // and the loop goes on: the block's other slices need no second pass, which would only make what
  // their first pass made. Otherwise the whole block is made again through the buffer, and this
  // returns true. It stays out of the loop, so the loop carries nothing for the rare case; in a
  // call where every block holds a huge argument, no block then goes through the buffer.
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] bool slice_made_again(i64 first, int made) const {
    const Slice slice = on_registers<kLayout, kRegistersAtOnce>(
        call_, first + made,
        [&](auto argument) { return Slice::second_pass_in_line(kernel_, argument); });
    if (!slice.special()) [[likely]] {
      store_slice<kLayout>(call_, first + made, slice);
      return false;
    }
    second_pass_after<kLayout, kCount>(first, made + kSliceCount);
    return true;
  }

  // A block whose slices before `made` have gone to r, the last of them with a special lane,
  // made again by the second pass, through the buffer: that counts on the first pass having run on
  // every lane, which it does on the rest of the block first. Other kernels make the whole block
  // again through the buffer, as the block alone would have been.
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void second_pass_after(i64 first, int made) const {
    for (; made < kCount; made += kSliceCount) {
      store_slice<kLayout>(call_, first + made,
                           first_pass_of_slice<kLayout>(kernel_, call_, first + made));
    }
    second_pass_only<kLayout, kCount>(first);
  }

  // Unit blocks shorter than a slice, a slice of them at a time and stored as they are made, where
  // no one can tell when. The slice tests its lanes once, and the chains of a long kernel overlap;
  // a kernel without a lane test gains nothing, and its loop only grows. Each block with a special
  // lane is then made again by the second pass, through the buffer, as the block alone would have
  // been; the last blocks, too few for a slice, go one by one.
  template <int kCount>
  [[gnu::noinline, gnu::flatten]] void grouped_blocks(i64 end) const {
    const K kernel = kernel_;
    const C call = call_;
    const i64 grouped = end - end % kSliceCount;
    i64 first = 0;
    for (; first < grouped; first += kSliceCount) {
      const Slice slice = first_pass_of_slice<Layout::kUnit>(kernel, call, first);
      store_slice<Layout::kUnit>(call, first, slice);
      const u32 special = slice.special();
      if (special) [[unlikely]] {
        for (int j = 0; j < kSliceCount; j += kCount) {
          if (special >> j & ~(~0u << kCount)) second_pass_of<kCount>(first + j);
        }
      }
    }
    for (; first < end; first += kCount) short_block<Layout::kUnit, kCount>(kernel, call, first);
  }

  template <int kCount>
  void second_pass_of(i64 first) const {
    using Short = Block<K, C, kCount / kWidth>;
    const auto block =
        on_registers<Layout::kUnit, kCount / kWidth>(call_, first, [&](auto argument) {
          if constexpr (Short::kHasSecondPass) {
            return Short::second_pass(kernel_, argument);
          } else {
            return Short::whole(kernel_, argument);
          }
        });
    Buffer<kCount> buffer = buffered<kCount>(block);
    finish(first, kCount, block.special(), buffer);
  }

  // A block whose first pass has marked a lane, and gone to r, made again by the second pass
  // alone, through the buffer.
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void second_pass_only(i64 first) const {
    const K kernel = kernel_;
    const C call = call_;
    alignas(16) Buffer<kCount> buffer;
    const u32 special = in_slices<kLayout, kCount>(
        call, first, [&](auto argument) { return Slice::second_pass(kernel, argument); },
        [&](int k, int offset, auto r) { store(&buffer[k][offset], r); });
    finish(first, kCount, special, buffer);
  }

  // Blocks from `first` to `end`.
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void buffered_blocks(i64 end, i64 first = 0) const {
    const K kernel = kernel_;
    const C call = call_;
    for (; first < end; first += kCount) long_block<kLayout, kCount>(kernel, call, first);
  }

  // The first pass over a slice of registers from element `first` on.
  template <Layout kLayout>
  static Slice first_pass_of_slice(const K& kernel, const C& call, i64 first) {
    return on_registers<kLayout, kRegistersAtOnce>(
        call, first, [&](auto argument) { return Slice::first_pass(kernel, argument); });
  }

  // A slice stored as it is made, where no one can tell when: no callback can look at r during the
  // call, and no result lies on an argument of another element. A block with a special lane is
  // then made again from its arguments through the buffer, stored results and all, so that it ends
  // as the buffer would have left it; a kernel that can mark lanes therefore comes here only when
  // its results lie on no argument at all.
  template <Layout kLayout>
  static void store_slice(const C& call, i64 first, const Slice& slice) {
    slice.for_each_result([&](int k, int offset, auto r) {
      if constexpr (kLayout == Layout::kUnit) {
        store(call.results[k].base + first + offset, r);
      } else {
        store(call.results[k], first + offset, r);
      }
    });
  }

  // Whether an error callback will be called for a report, and may read the results stored so
  // far. Only the callback itself could change that during the call; so the mode and callback
  // that the environment read at the start of the call still hold.
  bool callback_may_look() const {
    return (K::kSse == Sse::kByMode ? environment_.thread() : thread_settings()).calls_back();
  }

  // A block that the processor computes side by side in its registers.
  template <Layout kLayout, int kCount>
  void short_block(const K& kernel, const C& call, i64 first) const {
    const auto block = compute_block<kLayout, kCount / kWidth>(kernel, call, first);
    if (block.special()) [[unlikely]] {
      if constexpr (Block<K, C, kCount / kWidth>::kHasSecondPass) {
        Buffer<kCount> buffer = buffered<kCount>(block);
        finish(first, kCount, block.special(), buffer);
      } else {
        remade_block<kLayout, kCount>(first);
      }
    } else if constexpr (kLayout == Layout::kUnit) {
      block.for_each_result(
          [&](int k, int offset, auto r) { store(call.results[k].base + first + offset, r); });
    } else {
      block.for_each_result(
          [&](int k, int offset, auto r) { store(call.results[k], first + offset, r); });
    }
  }

  // A block with a special lane, made again out of the loop through the buffer, which otherwise
  // takes the results of every block on their way to r. A block that has taken a second pass keeps
  // what it made, since both passes would be taken again.
  template <Layout kLayout, int kCount>
  [[gnu::noinline]] void remade_block(i64 first) const {
    const auto block = compute_block<kLayout, kCount / kWidth>(kernel_, call_, first);
    Buffer<kCount> buffer = buffered<kCount>(block);
    finish(first, kCount, block.special(), buffer);
  }

  // A block of more registers than the processor can compute side by side without moving them
  // through the stack goes a few registers at a time into a buffer, which is stored once the block
  // is known to have no special lane. Nothing is stored before, so a second pass reads the
  // arguments as the call gave them.
  template <Layout kLayout, int kCount>
  void long_block(const K& kernel, const C& call, i64 first) const {
    alignas(16) Buffer<kCount> buffer;
    const auto keep = [&](int k, int offset, auto r) { store(&buffer[k][offset], r); };
    u32 special = in_slices<kLayout, kCount>(
        call, first, [&](auto argument) { return Slice::first_pass(kernel, argument); }, keep);
    if (special) [[unlikely]] {
      if constexpr (Slice::kHasSecondPass) {
        special = in_slices<kLayout, kCount>(
            call, first, [&](auto argument) { return Slice::second_pass(kernel, argument); }, keep);
      }
      finish(first, kCount, special, buffer);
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
  template <Layout kLayout, int kCount>
  static u32 in_slices(const C& call, i64 first, auto pass, auto keep) {
    u32 special = 0;
    // A loop, not unrolled: the kernel's code once in it leaves the compiler room to inline it
    // wherever else it is needed. The compiler still unrolls a loop of two slices, unless it is
    // kept a loop.
#pragma GCC unroll 1
    for (int offset = 0; offset < kCount; offset += kSliceCount) {
      if constexpr (kSlicesInALoop<kLayout, true>) asm("" : "+r"(offset));
      const Slice slice = on_registers<kLayout, kRegistersAtOnce>(call, first + offset, pass);
      special |= slice.special() << offset;
      slice.for_each_result([&](int k, int j, auto r) { keep(k, offset + j, r); });
    }
    return special;
  }

  template <Layout kLayout, int kRegisters>
  static auto compute_block(const K& kernel, const C& call, i64 first) {
    return on_registers<kLayout, kRegisters>(call, first, [&](auto argument) {
      return Block<K, C, kRegisters>::whole(kernel, argument);
    });
  }

  // pass(argument) on `kRegisters` registers from element `first` on, with argument(j, k) as
  // register j of argument k. Strided registers are all gathered before they are computed.
  template <Layout kLayout, int kRegisters>
  static auto on_registers(const C& call, i64 first, auto pass) {
    if constexpr (kLayout == Layout::kUnit) {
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

  template <std::size_t kCount>
  static Buffer<kCount> buffered(const auto& block) {
    Buffer<kCount> buffer;
    block.for_each_result([&](int k, int offset, auto r) { store(&buffer[k][offset], r); });
    return buffer;
  }

  static InRegisters<K, A> in_registers(auto loaded) {
    if constexpr (ComplexElement<A> && !K::kInterleaved) {
      return split_parts(loaded);
    } else {
      return loaded;
    }
  }

  // Pieces of kCount elements and of each smaller power of two, each where the elements left from
  // `first` on fill it.
  template <int kCount>
  void halvings(i64 first) const {
    static_assert(std::has_single_bit(unsigned(K::kBlock)), "the block halves down to one element");
    if (call_.n - first >= kCount) {
      piece<kCount>(first);
      first += kCount;
    }
    if constexpr (kCount > 1) halvings<kCount / 2>(first);
  }

  // kCount elements from `first` on, in whole registers where they fill them.
  template <int kCount>
  [[gnu::noinline, gnu::flatten]] void piece(i64 first) const {
    if constexpr (kCount < kWidth) {
      padded_group(first, kCount, first);
    } else {
      const auto block = compute_block<Layout::kUnit, kCount / kWidth>(kernel_, call_, first);
      Buffer<kCount> buffer = buffered<kCount>(block);
      finish(first, kCount, block.special(), buffer);
    }
  }

  // The unit form's tail a register at a time from `done` on. A whole register needs no padding,
  // and one without a special lane goes straight to r from the register it was made in; one with a
  // special lane is made again through the buffer, and the last, short register is padded. One
  // function, in which everything is inlined: a call for each register, with its copies of the
  // kernel and the call, would cost a short call as much as its blocks.
  [[gnu::noinline, gnu::flatten]] void unit_tail(i64 done) const {
    const K kernel = kernel_;
    const C call = call_;
    i64 first = done;
    for (; first + kWidth <= call.n; first += kWidth) {
      const auto group = on_registers<Layout::kUnit, 1>(call, first, [&](auto argument) {
        return Block<K, C, 1>::tail(kernel, argument, false);
      });
      if (group.special()) [[unlikely]] {
        tail_group(first, kWidth, false, first);
      } else {
        group.for_each_result([&](int k, int, auto r) { store(call.results[k].base + first, r); });
      }
    }
    if (first < call.n) padded_group(first, call.n - first, done);
  }

  // Registers of the unit form's tail, padded as the kernel says; `done` is where the tail began.
  template <int kRegisters = 1>
  void padded_group(i64 first, int count, i64 done) const {
    tail_group<kRegisters>(first, count, K::kTail == Tail::kFiller,
                           K::kTail == Tail::kCopiesOfFirst ? done : first);
  }

  // The elements after the last strided block, each computed as if alone in a register of copies
  // of itself, and stored before the next is computed. Where no one could tell, a register of them
  // is computed at once: when no result lies on an argument of another element, and none of the
  // register's lanes is special. A register with a special lane goes one element after the other.
  // One function, in which everything is inlined: in a short call the tail's calls and their
  // copies of the kernel and the call would cost as much as its registers.
  //
  // Such a register is made by compute() alone, and goes one element after the other where that
  // has marked a lane: a second pass over the register would take every lane down the path of its
  // marked ones, raising flags that the others alone would not. On a register without a marked lane
  // compute_in_full() makes what compute() makes. Only a kernel with compute_partial() makes its
  // registers as the last one is made.
  static constexpr bool kRepeatsWhereMarked = !requires { &K::compute_partial; };

  // A register of a strided tail, made at once.
  static auto tail_register(const K& kernel, auto argument) {
    if constexpr (kRepeatsWhereMarked) {
      return Block<K, C, 1>::first_pass(kernel, argument);
    } else {
      return Block<K, C, 1>::tail(kernel, argument, true);
    }
  }

  [[gnu::noinline, gnu::flatten]] void strided_tail(i64 done) const {
    // Without a vector path, an element alone is made and stored by its special routine.
    if constexpr (!K::kHasVectorPath) return one_by_one(done, call_.n);
    if constexpr (K::kTailAlone) return elements_alone(done);
    constexpr bool kLanesApart = K::kHasVectorPath && K::kTail != Tail::kCopiesOfFirst;
    i64 first = done;
    if (kLanesApart && (apart_ || !results_meet_arguments_from(done))) {
      const K kernel = kernel_;
      const C call = call_;
      for (; first + kWidth <= call.n; first += kWidth) {
        const auto block = on_registers<Layout::kStrided, 1>(
            call, first, [&](auto argument) { return tail_register(kernel, argument); });
        if (block.special()) [[unlikely]] {
          for (int j = 0; j < kWidth; ++j) tail_group(first + j, 1, false, first + j);
        } else {
          store_element_by_element(call, first, block);
        }
      }
      if (first < call.n && tail_together(first, call.n - first)) return;
    }
    for (; first < call_.n; ++first) tail_group(first, 1, false, first);
  }

  // Elements `first` to the last, each in a register of copies of itself, made and stored before
  // the next is read, so that no overlap of the arrays needs looking for; an element with a special
  // lane goes through the buffer.
  void elements_alone(i64 first) const {
    const K kernel = kernel_;
    const C call = call_;
    for (; first < call.n; ++first) {
      const auto block = Block<K, C, 1>::tail(
          kernel, [&](int, int k) { return copies(call.arguments[k].get(first)); }, true);
      if (block.special() & 1) [[unlikely]] {
        tail_group(first, 1, false, first);
      } else {
        block.for_each_result(
            [&](int k, int, auto r) { store_first(call.results[k], first, 1, r); });
      }
    }
  }

  // A register of copies of element x.
  static InRegisters<K, A> copies(A x) {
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
  // hidden address, and the processor runs the loop sooner.
  static void store_element_by_element(const C& call, i64 first, const auto& block) {
    const Buffer<kWidth> buffer = buffered<kWidth>(block);
    unrolled<kWidth>([&](int j) {
      unrolled<kResults>([&](int k) { call.results[k].set(first + j, buffer[k][j]); });
    });
  }

  // The results of `count` elements from `first` on, one element after the other.
  static void store_in_order(const C& call, i64 first, int count, const auto& block) {
    if constexpr (kResults == 1) {
      block.for_each_result(
          [&](int, int, auto r) { store_first(call.results[0], first, count, r); });
    } else {
      const Buffer<kWidth> buffer = buffered<kWidth>(block);
      for (int j = 0; j < count; ++j) {
        for (int k = 0; k < kResults; ++k) call.results[k].set(first + j, buffer[k][j]);
      }
    }
  }

  // Whether a result lies on an argument of another element, or with `own` on any argument. Found
  // apart from the arguments, the results are so from any element on, and the tail need not look
  // again (apart_).
  bool results_meet_arguments(bool own = false) const {
    apart_ = !results_meet_arguments_from(0, own);
    return !apart_;
  }

  // The same for the results from element `first` on. A result array that is an argument array,
  // with its increment, meets only its own elements, unless the increment is 0 and every element
  // lies on the one place.
  bool results_meet_arguments_from(i64 first, bool own = false) const {
    bool meet = false;
    unrolled<kResults>([&](int k) {
      const Array<R> result = call_.results[k];
      const Span results = span(result, first);
      unrolled<kArguments>([&](int a) {
        const Array<const A> argument = call_.arguments[a];
        if constexpr (std::same_as<A, R>) {
          if (result.base == argument.base && result.increment == argument.increment &&
              result.increment != 0) {
            meet |= own;
            return;
          }
        }
        meet |= results.meets(span(argument, first));
      });
    });
    return meet;
  }

  // The bytes from element `first` to the last.
  struct Span {
    std::uintptr_t low, high;

    bool meets(Span other) const { return (low < other.high) & (other.low < high); }
  };

  template <class T>
  Span span(Array<T> array, i64 first) const {
    // In elements from the base, which the increment may make negative.
    const i64 one = first * array.increment, other = (call_.n - 1) * array.increment;
    const auto base = reinterpret_cast<std::uintptr_t>(array.base);
    return {base + std::min(one, other) * sizeof(T),
            base + std::max(one, other) * sizeof(T) + sizeof(T)};
  }

  // Elements `first` to `first + count` of a strided tail in one register, and stored one after the
  // other; false, with nothing stored, if a lane is special. A short register is padded with copies
  // of its first element.
  bool tail_together(i64 first, int count) const {
    const auto block = tail_register(
        kernel_, [&](int, int k) { return padded(0, k, first, count, false, first); });
    if (block.special()) return false;
    store_in_order(call_, first, count, block);
    return true;
  }

  // `count` elements from `first` on in kRegisters registers, with the filler or copies of element
  // `copied` in their other lanes.
  template <int kRegisters = 1>
  [[gnu::noinline, gnu::flatten]] void tail_group(i64 first, int count, bool filler,
                                                  i64 copied) const {
    constexpr int kCount = kRegisters * kWidth;
    const auto block = Block<K, C, kRegisters>::tail(
        kernel_, [&](int j, int k) { return padded(j, k, first, count, filler, copied); },
        count < kCount);
    Buffer<kCount> buffer = buffered<kCount>(block);
    finish(first, count, block.special(), buffer);
    if constexpr (!K::kHasVectorPath) {
      if (filler) compute_filler(kWidth - count);
    }
  }

  // A kernel without a vector path computes its filler lanes by its special routine, as a vector
  // kernel computes them by compute(). Only their flags are kept.
  void compute_filler(int lanes) const {
    for (int j = 0; j < lanes; ++j) {
      R results[kResults];
      const auto result = [&](int k) -> R& { return results[k]; };
      call_special([](int) { return opaque(A(filler_element())); }, result);
      for (const R& r : results) discard(r);
    }
  }

  // Register j of argument k of a tail group.
  [[gnu::always_inline]] InRegisters<K, A> padded(int j, int k, i64 first, int count, bool filler,
                                                  i64 copied) const {
    const Array<const A> array = call_.arguments[k];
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

  static constexpr A filler_element() {
    if constexpr (ComplexElement<A>) {
      return {K::kFiller, K::kFiller};
    } else {
      return K::kFiller;
    }
  }

  // Settles the special lanes among `count` buffered elements, and stores them all. A kernel that
  // reports inline stores them first.
  template <std::size_t kCount>
  [[gnu::noinline]] void finish(i64 first, int count, u32 special, Buffer<kCount>& buffer) const {
    using V = InRegisters<K, A>;
    if constexpr (MarksLanes<K, V> || MarksLanes<K, V, V> || !K::kHasVectorPath) {
      special &= ~0u >> (32 - count);
      if constexpr (K::kSpecialByBlock) {
        if (special) return one_by_one(first, first + count);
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

  // Elements `first` to `end`, each stored as soon as the special routine has made it. The loop
  // reads the arrays through a copy of the call, which no store can change, so that their
  // addresses stay in registers.
  [[gnu::noinline]] void one_by_one(i64 first, i64 end) const {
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

  const K kernel_;
  const C& call_;
  Environment& environment_;
  // Whether the results are known to lie on no argument of another element.
  mutable bool apart_ = false;
};

}  // namespace zeb::vm
