// Two passes group the observations: one finds the pattern of each, and one puts each in its place.
#include "stats/covariance/missing/patterns.h"

namespace zeb::stats {
namespace {

// Bit v % 64 of word v / 64 is set if variable v is observed: variable 70 has bit 6 of word 1. The
// bits past the last variable stay 0, so whole words can be compared.
template <class T>
void read_mask(const Table<T>& data, i64 observation, std::span<u64> mask) {
  constexpr i64 kBits = SSMissingPattern::kWordBits;
  std::ranges::fill(mask, 0);
  for (i64 v = 0; v < data.p; ++v)
    mask[v / kBits] |= u64{!is_missing(data(observation, v))} << v % kBits;
}

}  // namespace

template <class T>
PatternList::PatternList(const Table<T>& data)
    : p_(data.p), observations_(data.n), variables_(data.p) {
  const Scratch<u64> mask(mask_words());
  const Scratch<SSMissingPattern*> pattern_of(data.n);
  if (!observations_ || !variables_ || !mask || !pattern_of) return;
  for (i64 i = 0; i < data.n; ++i) {
    read_mask(data, i, std::span(mask.get(), mask_words()));
    pattern_of[i] = find_or_append(mask.get());
    // The patterns linked so far are left to the destructor, and ready_ stays false.
    if (!pattern_of[i]) return;
    ++pattern_of[i]->count;
  }

  SSMissingObservation* place = observations_.get();
  // Counts of 3 and 2 give starts of 0 and 3. Each count returns to 0 because the next pass uses
  // it as the pattern's fill position.
  for (SSMissingPattern* pattern = first_; pattern; pattern = pattern->next) {
    pattern->first = place;
    place += std::exchange(pattern->count, 0);
  }
  // The offset runs in data order, across patterns: observations with 2, 0 and 1 values missing
  // get 0, 2 and 2.
  for (i64 i = 0, offset = 0; i < data.n; ++i) {
    SSMissingPattern& pattern = *pattern_of[i];
    pattern.first[pattern.count++] = {i, offset};
    for (i64 v = 0; v < p_; ++v) offset += !pattern.observes(v);
  }
  ready_ = true;
}

template PatternList::PatternList(const Table<float>&);
template PatternList::PatternList(const Table<double>&);

PatternList::~PatternList() {
  while (first_) {
    deallocate(first_->mask);
    deallocate(std::exchange(first_, first_->next));
  }
}

// Null if memory runs short.
SSMissingPattern* PatternList::find_or_append(const u64* mask) {
  // At the end, link is the null pointer to fill in, be it first_ or the last pattern's next.
  SSMissingPattern** link = &first_;
  for (; *link; link = &(*link)->next) {
    if (std::ranges::equal(std::span(mask, mask_words()), std::span((*link)->mask, mask_words())))
      return *link;
  }
  Scratch<u64> copy(mask_words());
  Scratch<SSMissingPattern> pattern(1);
  if (!copy || !pattern) return nullptr;
  std::copy_n(mask, mask_words(), copy.get());
  pattern[0] = {copy.release(), nullptr, 0, nullptr};
  return *link = pattern.release();
}

// With 1 and 3 of four variables observed, variables_ holds 0 2 1 3. Both spans point into it, so
// the next call overwrites them.
SplitPattern PatternList::__qlxSSMissingSplitVars(const SSMissingPattern& pattern) {
  i64* const missing = variables_.get();
  i64* end = missing;
  for (i64 v = 0; v < p_; ++v) {
    if (!pattern.observes(v)) *end++ = v;
  }
  i64* const observed = end;
  for (i64 v = 0; v < p_; ++v) {
    if (pattern.observes(v)) *end++ = v;
  }
  return {pattern, {missing, observed}, {observed, end}};
}

}  // namespace zeb::stats
