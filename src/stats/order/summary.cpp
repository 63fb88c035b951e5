// Opening sub-streams, absorbing observations into them, and answering from all of them merged.
#include "stats/order/summary.h"

#include <bit>

#include "platform/memory.h"
#include "simd/lanes.h"
#include "stats/order/radix_sort.h"

namespace zeb::stats {
namespace {

using Substream = SSStreamQuantilesSubstream;

template <class T>
using Summary = std::span<const RankedValue<T>>;

// Sorted observations, read as a summary: their ranks are their positions.
template <class T>
struct ExactSummary {
  const T* values;
  i64 count;

  i64 size() const { return count; }
  RankedValue<T> operator[](i64 i) const { return {values[i], i + 1, i + 1}; }
};

// One variable's part of a sub-stream.
template <class T>
struct Rows {
  static i64 value_count(const Substream& s) { return 2 * s.block_size; }
  static i64 summary_count(const Substream& s) { return (s.levels + 2) * s.half(); }

  Rows(const Substream& s, i64 slot)
      : half(s.half()),
        block(reals<T>(s.values) + slot * value_count(s)),
        sort_work(block + s.block_size),
        merged(static_cast<RankedValue<T>*>(s.summaries) + slot * summary_count(s)) {}

  std::span<RankedValue<T>> level(int l) const { return std::span(merged + (2 + l) * half, half); }

  i64 half;
  T *block, *sort_work;
  RankedValue<T>* merged;
};

// A value's rank grows by at least the lower bound of the last value taken from the other side, and
// by less than the upper bound of the next. `a` goes first on ties.
template <class T>
Summary<T> merge(const auto& a, Summary<T> b, RankedValue<T>* out) {
  const i64 a_size = std::ssize(a), b_size = std::ssize(b);
  const auto shifted = [](RankedValue<T> own, const auto& other, i64 taken) {
    const RankedValue<T> last = taken > 0 ? other[taken - 1] : RankedValue<T>{};
    const i64 most_below = taken < std::ssize(other) ? other[taken].rmax - 1 : last.rmax;
    return RankedValue<T>{own.value, own.rmin + last.rmin, own.rmax + most_below};
  };
  for (i64 i = 0, j = 0; i + j < a_size + b_size;) {
    const bool take_a = j == b_size || (i < a_size && a[i].value <= b[j].value);
    out[i + j] = take_a ? shifted(a[i], b, j) : shifted(b[j], a, i);
    ++(take_a ? i : j);
  }
  return Summary<T>(out, a_size + b_size);
}

// Keeps the first, third, fifth value and so on, hence never the largest.
template <class T>
void compress(const auto& summary, std::span<RankedValue<T>> out) {
  for (i64 i = 0; i < std::ssize(out); ++i) out[i] = summary[2 * i];
}

// The block's summary is carried through the full levels and ends in the first empty one.
template <class T>
void retire_block(const Rows<T>& rows, u64 earlier_blocks) {
  const int first_empty = std::countr_one(earlier_blocks);
  const std::span<RankedValue<T>> carry = rows.level(first_empty);
  compress(ExactSummary<T>{rows.block, 2 * rows.half}, carry);
  for (int l = 0; l < first_empty; ++l) {
    compress(merge<T>(rows.level(l), carry, rows.merged), carry);
  }
}

// Everything known of one variable as one summary, built by turns in two areas that can hold it.
template <class T>
Summary<T> merge_all(std::span<const Substream> substreams, i64 slot, RankedValue<T>* area,
                     RankedValue<T>* other_area) {
  Summary<T> all;
  const auto add = [&](const auto& part) {
    all = merge(part, all, area);
    std::swap(area, other_area);
  };
  for (const Substream& s : substreams) {
    const Rows<T> rows(s, slot);
    add(ExactSummary<T>{rows.block, s.fill()});
    for (int l = 0; l < s.levels; ++l) {
      if (s.full_blocks() >> l & 1) add(rows.level(l));
    }
  }
  return all;
}

// The first value whose middle rank is nearest the target, in whole ranks.
template <class T>
T value_near_rank(Summary<T> summary, T target) {
  const auto distance = [&](const RankedValue<T>& v) {
    return static_cast<i64>(abs(T(v.rmin + v.rmax) * T{0.5} - target));
  };
  return std::ranges::min_element(summary, {}, distance)->value;
}

template <class Element>
void* allocate_each(i64 variables, i64 count) {
  i64 total;
  return __builtin_mul_overflow(variables, count, &total) ? nullptr : allocate<Element>(total);
}

}  // namespace

// Sub-stream j ends where the stream has about (2^(j+2) - 2) / eps observations. With m of its own,
// its blocks hold log2(m eps) / eps.
template <class T>
bool open_substream(Substream& substream, int index, T eps, i64 variables) {
  constexpr double kLog2E = 0x1.71547652b82fep+0;
  constexpr T kLongestStream = 0x1p56;  // sums of ranks and sizes of blocks must not overflow
  const T reciprocal = 1 / eps;
  const auto boundary = [&](int j) { return T((i64{2} << j) - 1) * reciprocal; };
  if (!(boundary(index + 1) < kLongestStream)) return false;

  Substream s = {};
  s.size = static_cast<i64>(boundary(index + 1)) - static_cast<i64>(boundary(index));
  const T doublings = T(__qlxdLn(double(s.size) * eps) * kLog2E);
  s.block_size = std::max<i64>(static_cast<i64>(reciprocal * doublings), 2);
  s.levels = static_cast<i64>(doublings + 2);
  s.values = allocate_each<T>(variables, Rows<T>::value_count(s));
  s.summaries = allocate_each<RankedValue<T>>(variables, Rows<T>::summary_count(s));
  if (!s.values || !s.summaries) {
    release_substream(s);
    return false;
  }
  substream = s;
  return true;
}

void release_substream(Substream& substream) {
  deallocate(substream.values);
  deallocate(substream.summaries);
}

template <class T>
void absorb(const Substream& substream, i64 slot, const Observations<T>& data, i64 variable,
            Range range) {
  const Rows<T> rows(substream, slot);
  u64 blocks = substream.full_blocks();
  for (i64 fill = substream.fill(); range.size() > 0; fill = 0) {
    const i64 count = std::min(range.size(), substream.block_size - fill);
    data.copy_variable(variable, range.first, count, rows.block + fill);
    range.first += count;
    sort_ascending(rows.block, rows.sort_work, fill + count);
    if (fill + count == substream.block_size) retire_block(rows, blocks++);
  }
}

template <class T>
QlxStatus answer(std::span<const Substream> substreams, i64 slots, std::span<const T> orders,
                 T* estimates) {
  i64 kept = 0, absorbed = 0;
  for (const Substream& s : substreams) {
    kept += s.fill() + s.half() * std::popcount(s.full_blocks());
    absorbed += s.absorbed;
  }
  if (kept == 0) return QLX_SS_OK;
  const Scratch<RankedValue<T>> areas(2 * kept);
  if (!areas) return QLX_SS_NO_MEMORY;

  for (i64 slot = 0; slot < slots; ++slot) {
    const Summary<T> all = merge_all(substreams, slot, &areas[0], &areas[kept]);
    for (const T order : orders) *estimates++ = value_near_rank(all, T(absorbed) * order);
  }
  return QLX_SS_OK;
}

template bool open_substream(Substream&, int, float, i64);
template bool open_substream(Substream&, int, double, i64);
template void absorb(const Substream&, i64, const Observations<float>&, i64, Range);
template void absorb(const Substream&, i64, const Observations<double>&, i64, Range);
template QlxStatus answer(std::span<const Substream>, i64, std::span<const float>, float*);
template QlxStatus answer(std::span<const Substream>, i64, std::span<const double>, double*);

}  // namespace zeb::stats
