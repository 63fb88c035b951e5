// The walk of a kernel over the arrays of a call: one class, whose plan is made here and whose
// parts each have a file of their own. docs/writing-a-kernel.md gives the frame's words.
//
// A call takes its whole blocks by one block loop (block_loops.h) and the elements after them by
// one tail (tails.h); every path settles and reports its special lanes as settle.h says, before it
// stores a group's other results. The plan names the block loop and the tail of one form and
// call. Each depends on the kernel's settings and the layout, and some on one answer found at run
// time: whether anyone can see the order of stores, where an error callback may read r during the
// call, or a result lies on an argument of another element (increment 0 included) or, for a
// kernel with a lane test, on its own argument, which a block made again would read. Where no one
// can, paths that store in another order are taken, which end as the others do. A unit call of
// fewer elements than a register under masked groups, or of one under singles, is a lone padded
// group, made as one padded group straight without a plan.
#pragma once

#include <string_view>

#include "vm/frame/errors.h"
#include "vm/frame/overlap.h"
#include "vm/frame/pass.h"

namespace zeb::vm {

// How the whole blocks of a call are taken.
enum class BlockLoop {
  kBySpecialRoutine,        // element by element, by the special routine
  kSideBySide,              // each block in registers at once, stored after its lane test
  kThroughTheBuffer,        // each long block a slice at a time into the buffer
  kStoredAsMade,            // a slice at a time, each stored as it is made
  kSlicesOfBlocks,          // blocks shorter than a slice, a slice of them at once
  kShortBlocks,             // strided blocks shorter than a register, one at a time
  kShortBlocksInRegisters,  // the same, a register of them at once
};

constexpr std::string_view name_of(BlockLoop loop) {
  switch (loop) {
    case BlockLoop::kBySpecialRoutine: return "by the special routine";
    case BlockLoop::kSideBySide: return "side by side";
    case BlockLoop::kThroughTheBuffer: return "through the buffer";
    case BlockLoop::kStoredAsMade: return "stored as made";
    case BlockLoop::kSlicesOfBlocks: return "slices of blocks";
    case BlockLoop::kShortBlocks: return "short blocks";
    case BlockLoop::kShortBlocksInRegisters: return "short blocks in registers";
  }
  return {};
}

constexpr std::string_view name_of(TailLoop loop) {
  switch (loop) {
    case TailLoop::kBySpecialRoutine: return "by the special routine";
    case TailLoop::kMaskedGroups: return "masked groups";
    case TailLoop::kHalvings: return "halvings";
    case TailLoop::kSingles: return "singles";
    case TailLoop::kPaddedBlock: return "padded block";
    case TailLoop::kElements: return "elements";
    case TailLoop::kElementsAlone: return "elements alone";
    case TailLoop::kElementsInRegisters: return "elements in registers";
  }
  return {};
}

// The loops of one form, as its call will take them.
struct Plan {
  BlockLoop blocks;
  TailLoop tail;
};

// The same for both answers to whether anyone can see the order of stores.
struct Plans {
  Plan seen, unseen;

  constexpr bool asks_whether_seen() const {
    return seen.blocks != unseen.blocks || seen.tail != unseen.tail;
  }
};

template <class K, class C>
class Walk {
  using A = typename K::Argument;
  using R = typename K::Result;
  static constexpr int kArguments = C::kArguments, kResults = C::kResults;
  static constexpr int kWidth = kWidthOf<K>;

  static_assert(K::kBlock % kWidth == 0 && K::kBlock <= 32);
  static_assert((kStridedBlockOf<K> % kWidth == 0 || kWidth % kStridedBlockOf<K> == 0) &&
                kStridedBlockOf<K> <= 32);

  // The lane buffers: the results of `kCount` elements, while their special lanes are settled.
  template <std::size_t kCount>
  using Buffer = std::array<std::array<R, kCount>, kResults>;

  // Whether the kernel has a lane test, and whether any lane may go to the special routine.
  static constexpr bool kHasLaneTest =
      HasLaneTest<K, InRegisters<K, A>> || HasLaneTest<K, InRegisters<K, A>, InRegisters<K, A>>;
  static constexpr bool kHasSpecialLanes = kHasLaneTest || !K::kHasVectorPath;
  // A lane reaches the special routine of a kernel with a vector path only through the lane test,
  // so a kernel whose compute() names its mask otherwise would never call its special routine.
  static_assert(!K::kHasVectorPath || kHasLaneTest || !HasSpecialRoutine<K>,
                "a kernel with a special routine marks its special lanes in compute()");
  // Whether a call may report an element, so that a callback may see r in the middle of it.
  static constexpr bool kReports =
      K::kInlineReport != ARQ_OK || (kHasSpecialLanes && SpecialReports<K>);

  // A slice: the registers computed side by side where a block is longer, or blocks are shorter
  // and no one can see the order of stores.
  static constexpr int kRegistersAtOnce = K::kRegistersAtOnce;
  static_assert(std::has_single_bit(unsigned(kRegistersAtOnce)));
  using Slice = Pass<K, C, kRegistersAtOnce>;
  static constexpr int kSliceCount = kRegistersAtOnce * kWidth;

  // Whether a block's registers take each step of their chains in turn, all of them at once,
  // rather than a slice at a time.
  static constexpr bool kChained =
      (Chained<K, InRegisters<K, A>> ||
       Chained<K, InRegisters<K, A>, InRegisters<K, A>>)&&!K::kChainsInSlices;

  // Whether the slices of a block are taken in a loop, kept so by an offset hidden from the
  // compiler, which would otherwise copy them one after the other: where the kernel asks, and in
  // the buffer where a slice is one register of complex elements gathered from strided arrays.
  template <Layout kLayout, bool kBuffered = false>
  static constexpr bool kSliceLoop = K::kSlicesInALoop ||
                                     (kBuffered && kLayout == Layout::kStrided &&
                                      ComplexElement<A> && kRegistersAtOnce == 1);

  // ---- The plan ----

  static constexpr Plan plan_of(Layout layout, bool seen) {
    return {block_loop(layout, seen), tail_loop(layout, seen)};
  }

  static constexpr BlockLoop block_loop(Layout layout, bool seen) {
    const bool unit = layout == Layout::kUnit;
    const int count = unit ? K::kBlock : kStridedBlockOf<K>;
    if (!unit && count < kWidth) {
      // With two results, the blocks store the first of each of their elements before the second.
      return K::kHasVectorPath && K::kPadding != Padding::kFirstOfTail && kResults == 1 && !seen
                 ? BlockLoop::kShortBlocksInRegisters
                 : BlockLoop::kShortBlocks;
    }
    if (!K::kHasVectorPath && !seen) return BlockLoop::kBySpecialRoutine;
    if (kChained || (count < kSliceCount && kSliceCount % count != 0)) {
      return BlockLoop::kSideBySide;
    }
    if (count < kSliceCount) {
      // Unit blocks with a lane test then test it once a slice; without one they gain nothing, and
      // their loop only grows. Strided blocks of real elements without one go as a block of a
      // slice would.
      const bool by_slice =
          unit ? kHasLaneTest : !kHasLaneTest && K::kHasVectorPath && !ComplexElement<A>;
      return by_slice && !seen ? BlockLoop::kSlicesOfBlocks : BlockLoop::kSideBySide;
    }
    // A unit block of one slice is stored as it is made only where the kernel asks and has a lane
    // test: without one, side by side stores it as it is made too.
    if (((unit && K::kStoresAsMade && kHasLaneTest) || count > kSliceCount) && K::kHasVectorPath &&
        !seen) {
      return BlockLoop::kStoredAsMade;
    }
    return count == kSliceCount ? BlockLoop::kSideBySide : BlockLoop::kThroughTheBuffer;
  }

  static constexpr TailLoop tail_loop(Layout layout, bool seen) {
    if (K::kTail == TailLoop::kBySpecialRoutine) return TailLoop::kBySpecialRoutine;
    if (layout == Layout::kUnit) {
      static_assert(K::kTail < TailLoop::kElements, "kTail names a tail of the unit form");
      return K::kTail;
    }
    // Without a vector path, an element alone is made and stored by its special routine.
    if (!K::kHasVectorPath) return TailLoop::kBySpecialRoutine;
    if (K::kTailAlone) return TailLoop::kElementsAlone;
    return K::kPadding != Padding::kFirstOfTail && !seen ? TailLoop::kElementsInRegisters
                                                         : TailLoop::kElements;
  }

 public:
  Walk(const K& kernel, const C& call, Environment& environment)
      : kernel_(kernel), call_(call), environment_(environment) {}

  // The most elements of a unit call that is a lone padded group: fewer than a register holds
  // under masked groups, or one under singles, whose last groups are made alike; none under another
  // tail.
  static constexpr int kLonePaddedGroupElements = K::kTail == TailLoop::kMaskedGroups ? kWidth - 1
                                                  : K::kTail == TailLoop::kSingles    ? 1
                                                                                      : 0;

  // The plans of the form of this kernel and call with the given layout.
  template <Layout kLayout>
  static constexpr Plans kPlans = {plan_of(kLayout, true), plan_of(kLayout, false)};

  // The plan of this call. Whether anyone can see the order of stores is asked only where the
  // answer changes a loop that the call takes: a call shorter than a block takes only the tail.
  template <Layout kLayout>
  Plan plan() const {
    constexpr Plans plans = kPlans<kLayout>;
    if constexpr (plans.asks_whether_seen()) {
      return answer_matters(plans, kLayout) && order_seen() ? plans.seen : plans.unseen;
    }
    return plans.seen;
  }

  template <Layout kLayout>
  void run() const {
    if (call_.n <= 0) return;  // a call of n below 1 has no element to read or store
    if constexpr (kLayout == Layout::kUnit) {
      if (call_.n <= kLonePaddedGroupElements) return lone_padded_group();
    }
    const Plan plan = this->plan<kLayout>();
    const i64 done = blocks<kLayout>(plan.blocks);
    if (done < call_.n) tail<kLayout>(plan.tail, done);
  }

 private:
  // Whether the call takes a loop that differs between its two plans. The loops of short
  // strided blocks take the whole call.
  bool answer_matters(Plans plans, Layout layout) const {
    const int count = layout == Layout::kUnit ? K::kBlock : kStridedBlockOf<K>;
    const bool has_blocks = call_.n >= count || (layout == Layout::kStrided && count < kWidth);
    const bool has_tail = call_.n % count != 0;
    return (plans.seen.blocks != plans.unseen.blocks && has_blocks) ||
           (plans.seen.tail != plans.unseen.tail && has_tail);
  }

  // Whether anyone can see the order of stores in this call.
  bool order_seen() const {
    return results_meet_arguments(call_, 0, kHasLaneTest) || (kReports && callback_may_look());
  }

  // Runs the block loop of the plan, which is one of the form's two. Returns the number of
  // elements done.
  template <Layout kLayout>
  i64 blocks(BlockLoop loop) const {
    constexpr Plans plans = kPlans<kLayout>;
    if (plans.seen.blocks == plans.unseen.blocks || loop == plans.seen.blocks) {
      return blocks<kLayout, plans.seen.blocks>();
    }
    return blocks<kLayout, plans.unseen.blocks>();
  }

  template <Layout kLayout, BlockLoop kLoop>
  i64 blocks() const {
    if constexpr (kLoop == BlockLoop::kShortBlocksInRegisters) {
      return short_blocks_in_registers();
    } else if constexpr (kLoop == BlockLoop::kShortBlocks) {
      return short_blocks();
    } else {
      constexpr int kCount = kLayout == Layout::kUnit ? K::kBlock : kStridedBlockOf<K>;
      static_assert(kCount % kSliceCount == 0 || kCount < kSliceCount);
      const i64 end = call_.n - call_.n % kCount;
      if (end == 0) return 0;
      if constexpr (kLoop == BlockLoop::kBySpecialRoutine) {
        by_special_routine(0, end);
      } else if constexpr (kLoop == BlockLoop::kSideBySide) {
        side_by_side<kLayout, kCount>(end);
      } else if constexpr (kLoop == BlockLoop::kThroughTheBuffer) {
        through_the_buffer<kLayout, kCount>(end);
      } else if constexpr (kLoop == BlockLoop::kStoredAsMade) {
        stored_as_made<kLayout, kCount>(end);
      } else {
        slices_of_blocks<kLayout, kCount>(end);
      }
      return end;
    }
  }

  // Runs the tail of the plan from element `done` on.
  template <Layout kLayout>
  void tail(TailLoop loop, i64 done) const {
    constexpr Plans plans = kPlans<kLayout>;
    if (plans.seen.tail == plans.unseen.tail || loop == plans.seen.tail) {
      return tail<plans.seen.tail>(done);
    }
    tail<plans.unseen.tail>(done);
  }

  template <TailLoop kLoop>
  void tail(i64 done) const {
    if constexpr (kLoop == TailLoop::kBySpecialRoutine) {
      by_special_routine(done, call_.n);
    } else if constexpr (kLoop == TailLoop::kMaskedGroups) {
      masked_groups(done);
    } else if constexpr (kLoop == TailLoop::kHalvings) {
      halvings(done);
    } else if constexpr (kLoop == TailLoop::kSingles) {
      singles(done);
    } else if constexpr (kLoop == TailLoop::kPaddedBlock) {
      padded_block(done);
    } else if constexpr (kLoop == TailLoop::kElements) {
      elements(done);
    } else if constexpr (kLoop == TailLoop::kElementsAlone) {
      elements_alone(done);
    } else {
      elements_in_registers(done);
    }
  }

  // ---- The block loops, in block_loops.h ----

  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void side_by_side(i64 end) const;
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void through_the_buffer(i64 end, i64 first = 0) const;
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void stored_as_made(i64 end) const;
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void slices_of_blocks(i64 end) const;

  template <Layout kLayout, int kCount>
  void block_side_by_side(const K& kernel, const C& call, i64 first) const;
  template <Layout kLayout, int kCount>
  void long_block(const K& kernel, const C& call, i64 first) const;
  template <Layout kLayout, int kCount>
  [[gnu::noinline]] void block_made_again(i64 first) const;
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] bool second_pass_of_slice(i64 first, int made) const;
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void second_pass_after_slices(i64 first, int made) const;
  template <Layout kLayout, int kCount>
  [[gnu::noinline, gnu::flatten]] void second_pass_of_block(i64 first) const;

  template <Layout kLayout, int kRegisters>
  static auto compute_block(const K& kernel, const C& call, i64 first);
  template <Layout kLayout>
  static Slice first_pass_of_slice(const K& kernel, const C& call, i64 first);
  template <Layout kLayout, int kCount>
  static u32 in_slices(const C& call, i64 first, auto pass, auto keep);
  template <Layout kLayout, int kRegisters>
  static auto on_registers(const C& call, i64 first, auto pass);
  static InRegisters<K, A> in_registers(auto loaded);
  template <Layout kLayout>
  static void store_slice(const C& call, i64 first, const Slice& slice);

  // ---- The tails and the short strided blocks, in tails.h ----

  i64 short_blocks_in_registers() const;
  i64 short_blocks(i64 first = 0) const;
  [[gnu::noinline, gnu::flatten]] i64 registers_of_short_blocks() const;
  static InRegisters<K, A> short_blocks_register(Array<const A> array, i64 first);

  [[gnu::noinline, gnu::flatten]] void masked_groups(i64 done) const;
  template <int kCount = K::kBlock / 2>
  void halvings(i64 first) const;
  template <int kCount>
  [[gnu::noinline, gnu::flatten]] void piece(i64 first) const;
  [[gnu::noinline, gnu::flatten]] void lone_padded_group() const;
  [[gnu::noinline, gnu::flatten]] void singles(i64 done) const;
  void padded_block(i64 done) const;
  template <int kCount = 1>
  void padded_group_straight(const K& kernel, const C& call, i64 first, int count, i64 done) const;
  template <int kRegisters = 1>
  void padded_group(i64 first, int count, i64 done) const;

  [[gnu::noinline, gnu::flatten]] void elements_in_registers(i64 first) const;
  [[gnu::noinline, gnu::flatten]] void elements(i64 first) const;
  [[gnu::noinline, gnu::flatten]] void elements_alone(i64 first) const;
  [[gnu::noinline]] void special_tail_register(i64 first, u32 special_lanes) const;
  bool tail_together(i64 first, int count) const;
  bool settled_where_all_special(i64 first, int count, u32 special_lanes, auto argument) const;
  static InRegisters<K, A> copies(A x);
  static void store_element_by_element(const C& call, i64 first, const auto& block);
  static void store_in_order(const C& call, i64 first, int count, const auto& block);

  template <int kRegisters = 1>
  [[gnu::noinline, gnu::flatten]] void padded_group(i64 first, int count, bool filler,
                                                    i64 copied) const;
  [[gnu::always_inline]] InRegisters<K, A> padded(int j, int k, i64 first, int count, bool filler,
                                                  i64 copied) const;
  [[gnu::always_inline]] static InRegisters<K, A> padded(Array<const A> array, int j, i64 first,
                                                         int count, bool filler, i64 copied);
  void compute_filler(int lanes) const;
  static constexpr A filler_element();

  // ---- Settling and reporting, in settle.h ----

  template <std::size_t kCount>
  static Buffer<kCount> buffered(const auto& pass);
  template <std::size_t kCount>
  [[gnu::noinline]] void settle_and_store(i64 first, int count, u32 special_lanes,
                                          Buffer<kCount>& buffer) const;
  template <std::size_t kCount>
  void settle(i64 first, int count, u32 special_lanes, Buffer<kCount>& buffer) const;
  template <std::size_t kCount>
  void store_all(i64 first, int count, const Buffer<kCount>& buffer) const;
  [[gnu::noinline]] void by_special_routine(i64 first, i64 end) const;
  ArqStatus call_special(auto argument, auto result) const;
  void store_and_report(const C& call, ArqStatus status, i64 i, auto result) const;
  void report(ArqStatus status, i64 i) const;
  bool callback_may_look() const;

  const K kernel_;
  const C& call_;
  Environment& environment_;
};

}  // namespace zeb::vm
