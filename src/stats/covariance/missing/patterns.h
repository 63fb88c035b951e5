// The observations of incomplete data, grouped by which of their variables are observed. All of one
// pattern share one regression of the missing variables on the observed ones.
#pragma once

#include <cstdlib>
#include <span>

#include "simd/lanes.h"
#include "stats/covariance/missing/bordered.h"
#include "stats/observations.h"

namespace zeb::stats {

// A quiet NaN with its sign set. Any other NaN counts as observed.
template <class T>
bool is_missing(T value) {
  constexpr Bits<T> kMark = Ieee<T>::kSignBit | Ieee<T>::kExponentMask | Ieee<T>::kHiddenBit / 2;
  return (bits(value) & kMark) == kMark;
}

struct SSMissingObservation {
  i64 index;
  i64 offset;  // the number of missing values in all earlier observations
};

using Members = std::span<const SSMissingObservation>;

struct SSMissingPattern {
  static constexpr i64 kWordBits = 64;

  bool observes(i64 variable) const {
    return mask[variable / kWordBits] >> variable % kWordBits & 1;
  }

  u64* mask;
  SSMissingObservation* first;
  i64 count;
  SSMissingPattern* next;
};

// A pattern with its variables listed, each list in increasing order.
struct SplitPattern {
  const SSMissingPattern& pattern;
  std::span<const i64> missing, observed;

  // body(members) for consecutive blocks of at most `length` observations.
  void for_each_block(i64 length, auto body) const {
    Range{0, pattern.count}.for_each_piece(
        length, [&](Range block) { body(Members(pattern.first + block.first, block.size())); });
  }

  // Leaves parameters swept on just the observed variables. A swept pivot is negative, so only the
  // variables in which this pattern differs from the last one cost anything.
  template <class T>
  void align(Bordered<T>& theta) const {
    for (i64 v = 0; v < theta.p(); ++v) {
      if (pattern.observes(v)) {
        if (theta(v, v) > 0) theta.sweep(v);
      } else if (theta(v, v) < 0) {
        theta.reverse_sweep(v);
      }
    }
  }
};

// The patterns in the order in which they first occur.
class PatternList : NonCopyable {
 public:
  template <class T>
  explicit PatternList(const Table<T>& data);
  ~PatternList();

  // False if memory ran short.
  bool ready() const { return ready_; }

  // body(split pattern) for each one.
  void for_each(auto body) {
    for (const SSMissingPattern* pattern = first_; pattern; pattern = pattern->next)
      body(__qlxSSMissingSplitVars(*pattern));
  }

 private:
  i64 mask_words() const { return (p_ - 1) / SSMissingPattern::kWordBits + 1; }
  SSMissingPattern* find_or_append(const u64* mask);
  SplitPattern __qlxSSMissingSplitVars(const SSMissingPattern& pattern);

  i64 p_;
  Scratch<SSMissingObservation> observations_;  // those of each pattern together
  Scratch<i64> variables_;                      // the lists of the pattern last split
  SSMissingPattern* first_ = nullptr;
  bool ready_ = false;
};

// A block of observations, with a contiguous column for each variable that is worked on.
template <class T>
struct Columns {
  T* cells;
  Members members;

  i64 length() const { return std::ssize(members); }
  T* operator[](i64 column) const { return cells + column * length(); }

  // The values of one variable about its origin, from IncompleteData.
  void gather(i64 column, const auto& data, i64 variable) const {
    const T origin = data.origin[variable];
    for (i64 t = 0; t < length(); ++t)
      (*this)[column][t] = data.values(members[t].index, variable) - origin;
  }

  void fill(i64 column, T value) const { std::fill_n((*this)[column], length(), value); }
};

// The observations in a block of about `room` values, `width` to each.
inline i64 block_length(i64 room, i64 width, i64 n) { return std::clamp<i64>(room / width, 1, n); }

// Whether so near half of the variables are missing that a general matrix product wastes little on
// the cross-products of the missing and the observed ones.
inline bool is_about_half(i64 missing, i64 p) { return std::abs(missing - p / 2) < p / 4; }

}  // namespace zeb::stats
