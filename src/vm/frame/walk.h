// The walk of a kernel over the arrays of a call: a plan, made in one place, and its run.
//
// The words of the frame:
// - block: the elements between two lane tests; kBlock of them in unit calls, kStridedBlock in
//   strided ones. While a block has special lanes, only a reported element is stored before its
//   report, and the rest of the block after its last special lane.
// - short block: a strided block shorter than a register.
// - slice: kRegistersAtOnce registers computed side by side, the part of a long block made at
//   once, or blocks shorter than a slice made at once where no one can see the order of stores.
// - tail: the elements after the last whole block.
// - lone register: a unit call of fewer elements than a register, or of one under singles, made as
//   the last register of masked groups, without a plan.
// - first pass: compute(), which may mark lanes as special.
// - second pass: a block with a marked lane made again, by second_pass() after compute(), or by
//   compute_in_full() alone; only the lanes that it marks go to the special routine.
// - special routine: special(), which settles one element and may report it.
// - settle: make a special lane by the special routine, storing and reporting it if it reports
//   (settle.h).
// - the order of stores is seen where an error callback may read r during the call, or a result
//   lies on an argument of another element (increment 0 included) or, for a kernel that marks
//   lanes, on its own argument, which a block made again would read.
//
// The plan names the block loop (block_loops.h) and the tail (tails.h) of one form and call.
// Each depends on the kernel's settings and the layout, and some on one answer found at run time:
// whether anyone can see the order of stores. Where no one can, paths that store in another order
// are taken, which end as the others do.
#pragma once

#include <string_view>

#include "vm/frame/overlap.h"
#include "vm/frame/tails.h"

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
struct Route {
  Plan seen, unseen;

  constexpr bool asks_whether_seen() const {
    return seen.blocks != unseen.blocks || seen.tail != unseen.tail;
  }
};

template <class K, class C>
class Walk : Tails<K, C> {
  using Base = Tails<K, C>;
  using Base::call_;
  using Base::kMarksLanes;
  using Base::kReports;
  using Base::kResults;
  using Base::kSliceCount;
  using Base::kWidth;
  using typename Base::A;

  static constexpr Plan plan_of(Layout layout, bool seen) {
    return {block_loop(layout, seen), tail_loop(layout, seen)};
  }

  static constexpr BlockLoop block_loop(Layout layout, bool seen) {
    const bool unit = layout == Layout::kUnit;
    const int count = unit ? K::kBlock : kStridedBlockOf<K>;
    if (!unit && count < kWidth) {
      // With two results, the blocks store the first of each of their elements before the second.
      return K::kHasVectorPath && K::kPadding != Padding::kCopiesOfFirst && kResults == 1 && !seen
                 ? BlockLoop::kShortBlocksInRegisters
                 : BlockLoop::kShortBlocks;
    }
    if (!K::kHasVectorPath && !seen) return BlockLoop::kBySpecialRoutine;
    if (Base::kChained || (count < kSliceCount && kSliceCount % count != 0)) {
      return BlockLoop::kSideBySide;
    }
    if (count < kSliceCount) {
      // Unit blocks with a lane test then test it once a slice; without one they gain nothing, and
      // their loop only grows. Strided blocks of real elements without one go as a block of a
      // slice would.
      const bool by_slice =
          unit ? kMarksLanes : !kMarksLanes && K::kHasVectorPath && !ComplexElement<A>;
      return by_slice && !seen ? BlockLoop::kSlicesOfBlocks : BlockLoop::kSideBySide;
    }
    // A unit block of one slice is stored as it is made only where the kernel asks and has a lane
    // test: without one, side by side stores it as it is made too.
    if (((unit && K::kStoresAsMade && kMarksLanes) || count > kSliceCount) && K::kHasVectorPath &&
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
    return K::kPadding != Padding::kCopiesOfFirst && !seen ? TailLoop::kElementsInRegisters
                                                           : TailLoop::kElements;
  }

 public:
  Walk(const K& kernel, const C& call, Environment& environment)
      : Base(kernel, call, environment) {}

  // The route of the form of this kernel and call with the given layout.
  template <Layout kLayout>
  static constexpr Route kRoute = {plan_of(kLayout, true), plan_of(kLayout, false)};

  // The plan of this call. Whether anyone can see the order of stores is asked only where the
  // answer changes a loop that the call takes: a call shorter than a block takes only the tail.
  template <Layout kLayout>
  Plan plan() const {
    constexpr Route route = kRoute<kLayout>;
    if constexpr (route.asks_whether_seen()) {
      return answer_matters(route, kLayout) && order_seen() ? route.seen : route.unseen;
    }
    return route.seen;
  }

  template <Layout kLayout>
  void run() const {
    if constexpr (kLayout == Layout::kUnit) {
      if (Base::is_lone_register(call_.n)) return this->lone_register();
    }
    const Plan plan = this->plan<kLayout>();
    const i64 done = blocks<kLayout>(plan.blocks);
    if (done < call_.n) tail<kLayout>(plan.tail, done);
  }

 private:
  // Whether the call takes a loop that differs between the route's two plans. The loops of short
  // strided blocks take the whole call.
  bool answer_matters(Route route, Layout layout) const {
    const int count = layout == Layout::kUnit ? K::kBlock : kStridedBlockOf<K>;
    const bool has_blocks = call_.n >= count || (layout == Layout::kStrided && count < kWidth);
    const bool has_tail = call_.n % count != 0;
    return call_.n > 0 && ((route.seen.blocks != route.unseen.blocks && has_blocks) ||
                           (route.seen.tail != route.unseen.tail && has_tail));
  }

  // Whether anyone can see the order of stores in this call.
  bool order_seen() const {
    return results_meet_arguments(call_, 0, kMarksLanes) || (kReports && this->callback_may_look());
  }

  // Runs the block loop of the plan, which is one of the two of the route. Returns the number of
  // elements done.
  template <Layout kLayout>
  i64 blocks(BlockLoop loop) const {
    constexpr Route route = kRoute<kLayout>;
    if (route.seen.blocks == route.unseen.blocks || loop == route.seen.blocks) {
      return blocks<kLayout, route.seen.blocks>();
    }
    return blocks<kLayout, route.unseen.blocks>();
  }

  template <Layout kLayout, BlockLoop kLoop>
  i64 blocks() const {
    if constexpr (kLoop == BlockLoop::kShortBlocksInRegisters) {
      return this->short_blocks_in_registers();
    } else if constexpr (kLoop == BlockLoop::kShortBlocks) {
      return this->short_blocks();
    } else {
      constexpr int kCount = kLayout == Layout::kUnit ? K::kBlock : kStridedBlockOf<K>;
      static_assert(kCount % kSliceCount == 0 || kCount < kSliceCount);
      const i64 end = call_.n - call_.n % kCount;
      if (end == 0) return 0;
      if constexpr (kLoop == BlockLoop::kBySpecialRoutine) {
        this->by_special_routine(0, end);
      } else if constexpr (kLoop == BlockLoop::kSideBySide) {
        this->template side_by_side<kLayout, kCount>(end);
      } else if constexpr (kLoop == BlockLoop::kThroughTheBuffer) {
        this->template through_the_buffer<kLayout, kCount>(end);
      } else if constexpr (kLoop == BlockLoop::kStoredAsMade) {
        this->template stored_as_made<kLayout, kCount>(end);
      } else {
        this->template slices_of_blocks<kLayout, kCount>(end);
      }
      return end;
    }
  }

  // Runs the tail of the plan from element `done` on.
  template <Layout kLayout>
  void tail(TailLoop loop, i64 done) const {
    constexpr Route route = kRoute<kLayout>;
    if (route.seen.tail == route.unseen.tail || loop == route.seen.tail) {
      return tail<route.seen.tail>(done);
    }
    tail<route.unseen.tail>(done);
  }

  template <TailLoop kLoop>
  void tail(i64 done) const {
    if constexpr (kLoop == TailLoop::kBySpecialRoutine) {
      this->by_special_routine(done, call_.n);
    } else if constexpr (kLoop == TailLoop::kMaskedGroups) {
      this->masked_groups(done);
    } else if constexpr (kLoop == TailLoop::kHalvings) {
      this->halvings(done);
    } else if constexpr (kLoop == TailLoop::kSingles) {
      this->singles(done);
    } else if constexpr (kLoop == TailLoop::kPaddedBlock) {
      this->padded_block(done);
    } else if constexpr (kLoop == TailLoop::kElements) {
      this->elements(done);
    } else if constexpr (kLoop == TailLoop::kElementsAlone) {
      this->elements_alone(done);
    } else {
      this->elements_in_registers(done);
    }
  }
};

}  // namespace zeb::vm
