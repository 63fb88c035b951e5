// A summary of a stream of values that answers any quantile to a bounded error of rank, after Zhang
// and Wang.
//
// The stream is cut into sub-streams whose lengths about double, and a sub-stream into blocks. A
// full block is sorted and every second value of it kept. Two summaries of equally many blocks are
// merged and halved again, so the levels fill and empty like the bits of a counter of the blocks.
#pragma once

#include <span>

#include "stats/observations.h"

namespace zeb::stats {

// A value, and bounds on its rank, from 1, among the observations that its summary stands for.
template <class T>
struct RankedValue {
  T value;
  i64 rmin, rmax;
};

// One sub-stream of all the summarised variables. They advance together, so they share its counts.
struct SSStreamQuantilesSubstream {
  i64 size;        // the observations that it takes
  i64 absorbed;    // those that it has
  i64 block_size;  // at least 2
  i64 levels;
  // For each variable: the block being filled, in order, and as much room again to sort it in.
  void* values;
  // For each variable: half a block of RankedValue for each level, and two more to merge into.
  void* summaries;

  i64 room() const { return size - absorbed; }
  i64 half() const { return block_size / 2; }
  i64 fill() const { return absorbed % block_size; }
  // Bit l is set while level l holds a summary, which stands for 2^l blocks.
  u64 full_blocks() const { return absorbed / block_size; }
};

// Sets up sub-stream `index`, counted from 0. Returns false, holding nothing, if memory is short.
template <class T>
bool open_substream(SSStreamQuantilesSubstream& substream, int index, T eps, i64 variables);

void release_substream(SSStreamQuantilesSubstream& substream);

// Adds a range of one variable's observations, which must fit, to the summaries of slot `slot`. The
// caller raises `absorbed` once every slot has had its own.
template <class T>
void absorb(const SSStreamQuantilesSubstream& substream, i64 slot, const Observations<T>& data,
            i64 variable, Range range);

// Writes the estimates of the orders for one slot after another; nothing if nothing was absorbed.
template <class T>
QlxStatus answer(std::span<const SSStreamQuantilesSubstream> substreams, i64 slots,
                 std::span<const T> orders, T* estimates);

}  // namespace zeb::stats
