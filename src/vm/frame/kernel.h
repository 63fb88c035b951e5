// What a kernel says about itself. docs/writing-a-kernel.md shows how one is written.
#pragma once

#include "vm/frame/elements.h"
#include "vm/frame/environment.h"

namespace zeb::vm {

// The results of a function that has two.
template <class V>
struct Pair {
  V first, second;
};

namespace detail {

template <RealVector V>
Mask<V> mask_for(V);
template <template <class> class Several, RealVector V>
Mask<V> mask_for(Several<V>);

}  // namespace detail

// Results, and the lanes that must go to the special routine. Only a lane's top bit is read.
template <class V>
struct Lanes {
  V value;
  decltype(detail::mask_for(V{})) special_lanes;
};

// What the spare lanes of a padded group hold.
enum class Padding {
  kFiller,        // the kernel's kFiller
  kFirstOfGroup,  // copies of the group's first element, so that no further flag is raised
  kFirstOfTail,   // copies of the tail's first element, for a kernel whose test looks at all lanes
                  // of a register
};

// How the elements after the last whole block are taken. A kernel names the unit form's, and the
// walk chooses the strided form's. A group settles its special lanes before it stores its other
// results, as a block does.
enum class TailLoop {
  kBySpecialRoutine,  // element by element, by the special routine, in both forms
  kMaskedGroups,      // unit: a register at a time, whole ones straight to r, the last padded
  kHalvings,          // unit: in pieces of half a block, a quarter, and so on down to one element,
                      // each where the number of elements left has its bit
  kSingles,           // unit: one padded element at a time
  kPaddedBlock,       // unit: all in one padded group of a block's registers
  kElements,          // strided: an element at a time, each in a register of copies of itself
  kElementsAlone,     // strided: the same, without the buffer unless an element is special
  kElementsInRegisters,  // strided: a register of elements at once
};

// The base of every kernel, with the defaults that it may hide. A kernel adds
//
//   compute(x) or compute(x, y) on registers, which returns a register or a Pair of them, or that
//   inside Lanes if there is a special routine;
//
//   special(x, [y,] result [, second_result]) on one element, which finds the vector results in its
//   references and returns an ArqStatus, or nothing if it never reports.
//
// It may also add compute_in_full(), which then serves the tail and every block in which compute()
// has marked a lane, and which makes what compute() makes on a register where that has marked
// none. On a register whose every lane compute() has marked, it must make each lane as it makes a
// register of copies of that lane, flags included, so that no "any lane" test of its own sends one
// lane down a path that the lane alone would not take: a register of strided tail elements made at
// once takes compute() alone, goes by compute_in_full() where that has marked every lane, and one
// element after the other where it has marked some. Only the lanes that compute_in_full() marks
// are special. For such a block it may add second_pass() in its place, which can count on
// compute() having run on every lane already; the two together then make what compute_in_full()
// makes.
// A kernel that keeps second_pass() out of line, so that the loops hold only a call to it, may
// give the same in line as second_pass_in_line(). Where no one can tell the order of stores, the
// frame then makes a slice of a block with a marked lane again in a function of its own, out of
// the loop, with second_pass_in_line(), and tests a strided slice before it stores it.
//
// Where compute() is one long chain of dependent operations, it may return the chain unfinished:
// an object with kSteps, step(i), finish(), which gives the Lanes, and their member
// `special_lanes`. The frame then takes each step for all registers of a block in turn, and the
// processor overlaps them; or, with kChainsInSlices, for the registers of one slice of the block at
// a time.
//
// All are static, unless the kernel has a constructor. That is called in the kernel's environment
// with the function's scalar parameters, after the Mode if it asks for one.
template <class A, class R = A>
struct Kernel {
  using Argument = A;
  using Result = R;

  // ---- What a caller can see: results, flags, reports and what a callback finds in r ----

  // The environment of a call: the x87 control word, and which variant of the MXCSR steps.
  static constexpr X87Setting kX87 = kX87Masked;
  static constexpr Variant kVariant = Variant::kStandard;

  // Elements between two tests for special lanes, when all increments are 1. Whole registers. The
  // block is part of the order of effects: while a block has special lanes, its other results are
  // stored only after its last report.
  static constexpr int kBlock = 2 * kLanes<Part<A>>;
  // The same for the strided form, which gathers that many elements before it computes them, and
  // scatters them after their reports; 0 for the kernel's kBlock, whatever a derived kernel makes
  // it (kStridedBlockOf). Whole registers, or a part of one.
  static constexpr int kStridedBlock = 0;

  // The unit form's tail. With other increments the elements after the last whole block are made
  // one at a time, each in a register of copies of itself.
  static constexpr TailLoop kTail = TailLoop::kMaskedGroups;
  static constexpr Padding kPadding =
      ComplexElement<A> || ComplexElement<R> ? Padding::kFirstOfGroup : Padding::kFiller;
  // A kernel without a vector path sends the filler to its special routine too, for the flags.
  static constexpr Part<A> kFiller = 0.75;

  // Whether one special lane sends its whole block to the special routine, which then makes and
  // stores one element after the other.
  static constexpr bool kSpecialByBlock = false;
  // A kernel that reports inline has no special routine: it stores a block with marked lanes as it
  // is, and then reports each marked lane with this status, leaving its result as it was stored.
  static constexpr ArqStatus kInlineReport = ARQ_OK;

  // The kernel that serves the strided form, if it is another one.
  using Strided = void;
  // Whether the strided form hands calls whose increments are all 1 to this kernel.
  static constexpr bool kHandsOver = true;

  // The name in reports, if it is not "v", the type letter and the function's name.
  static constexpr const char* kName = nullptr;

  static constexpr bool kHasVectorPath = true;

  // ---- Speed only: docs/writing-a-kernel.md has a table of them ----

  // Whether compute() takes and gives complex elements as Interleaved, which spares the shuffles.
  static constexpr bool kInterleaved = false;
  // Registers computed side by side, a slice at a time, where nothing can tell the slices apart: a
  // long block in slices, and blocks shorter than a slice a slice of them at once.
  static constexpr int kRegistersAtOnce = 4;
  // Whether the slices of a long block are taken in a loop, the kernel's code once in it, rather
  // than copied one after the other, as the compiler otherwise does.
  static constexpr bool kSlicesInALoop = false;
  // Whether a kernel whose compute() returns its chain unfinished takes a long block a slice at a
  // time, with the chains of a slice side by side, rather than all the chains of a block at once.
  static constexpr bool kChainsInSlices = false;
  // Whether a unit block of one slice, where no one could tell the order of its stores, is stored
  // register by register as it is made. Otherwise it is computed side by side and stored after its
  // lane test, as a strided block of one slice is.
  static constexpr bool kStoresAsMade = true;
  // Whether a unit block's registers are all loaded before any of them is computed, with nothing of
  // the loop moved in among the loads, where the compiler may otherwise step the source pointer.
  static constexpr bool kUnitLoadsFirst = false;
  // Whether the strided form makes the elements after its last block one at a time, each alone in
  // a register, even where a register of them made at once would look the same, and so looks for
  // no overlap of the arrays.
  static constexpr bool kTailAlone = false;
};

// The elements between two lane tests in the strided form of kernel K.
template <class K>
constexpr int kStridedBlockOf = K::kStridedBlock ? K::kStridedBlock : K::kBlock;

// The kernel that serves the strided form of kernel K.
template <class K>
using StridedForm = std::conditional_t<std::is_void_v<typename K::Strided>, K, typename K::Strided>;

// A kernel without compute(): every element goes to special(), and is stored as soon as it is made.
template <class A, class R = A>
struct ScalarKernel : Kernel<A, R> {
  static constexpr bool kHasVectorPath = false;
  static constexpr bool kSpecialByBlock = true;
  static constexpr TailLoop kTail = TailLoop::kBySpecialRoutine;
};

// The same in the blocks and padded groups of a vector kernel, whose results are stored after the
// block's last report.
template <class A, class R = A>
struct BlockedScalarKernel : Kernel<A, R> {
  static constexpr bool kHasVectorPath = false;
};

// Kernel K with blocks of its own size, where one computation serves kernels of several sizes.
template <class K, int kUnit, int kStrided = kUnit>
struct WithBlocks : K {
  using K::K;
  static constexpr int kBlock = kUnit, kStridedBlock = kStrided;
};

// Kernel K whose unit blocks of one slice are computed side by side and stored after their lane
// test.
template <class K>
struct StoredAfterTest : K {
  using K::K;
  static constexpr bool kStoresAsMade = false;
};

// Kernel K with slices of its own number of registers.
template <class K, int kRegisters>
struct WithRegistersAtOnce : K {
  using K::K;
  static constexpr int kRegistersAtOnce = kRegisters;
};

// The strided form of an operation of two arguments with little arithmetic: kernel K gathering,
// computing and storing its blocks a register at a time.
template <class K>
using GatheredRegisterByRegister = WithRegistersAtOnce<K, 1>;

}  // namespace zeb::vm
