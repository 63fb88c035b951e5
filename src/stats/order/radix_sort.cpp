// A radix sort on the encodings, least significant digit first. Each 32 bits of a key are cut into
// digits of 11, 11 and 10 bits, and one pass counts them all.
#include "stats/order/radix_sort.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "numeric/sort.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"

namespace zeb::stats {
namespace {

constexpr int kDigitsPerWord = 3, kDigitBits = 11;

constexpr u32 bin_count(int digit) {
  return digit % kDigitsPerWord == 2 ? 1 << 10 : 1 << kDigitBits;
}

constexpr u32 digit_of(u64 key, int digit) {
  const u32 word = static_cast<u32>(key >> digit / kDigitsPerWord * 32);
  return word >> digit % kDigitsPerWord * kDigitBits & (bin_count(digit) - 1);
}

// All ones if the top bit is set.
template <class T>
Bits<T> spread_top_bit(Bits<T> word) {
  return static_cast<Mask<T>>(word) >> (8 * sizeof word - 1);
}

// Keys compare as unsigned integers the way their values do as numbers.
template <class T>
Bits<T> key_of(T value) {
  return bits(value) ^ (spread_top_bit<T>(bits(value)) | Ieee<T>::kSignBit);
}

template <class T>
T value_of(Bits<T> key) {
  return from_bits(key ^ (spread_top_bit<T>(~key) | Ieee<T>::kSignBit));
}

// Between passes the arrays hold keys in the guise of values.
template <class T>
void radix_sort(T* values, T* work, i32 n) {
  constexpr int kDigits = kDigitsPerWord * sizeof(T) / sizeof(u32);
  u32 counters[kDigits][1 << kDigitBits] = {};
  for (i32 i = 0; i < n; ++i) {
    const Bits<T> key = key_of(values[i]);
    values[i] = from_bits(key);
    unrolled<kDigits>([&](int digit) { ++counters[digit][digit_of(key, digit)]; });
  }

  T *from = values, *to = work;
  unrolled<kDigits>([&](int digit) __attribute__((always_inline)) {
    u32* next_place = counters[digit];
    std::exclusive_scan(next_place, next_place + bin_count(digit), next_place, 0u);
    for (i32 i = 0; i < n; ++i) {
      const Bits<T> key = bits(from[i]);
      to[next_place[digit_of(key, digit)]++] =
          digit == kDigits - 1 ? value_of<T>(key) : from_bits(key);
    }
    std::swap(from, to);
  });
  if (from != values) std::copy_n(from, n, values);
}

}  // namespace

template <class T>
void sort_ascending(T* values, T* work, i64 n) {
  if (n > std::numeric_limits<i32>::max()) return numeric::quicksort(n, values);
  radix_sort(values, work, static_cast<i32>(n));
}

template void sort_ascending(float*, float*, i64);
template void sort_ascending(double*, double*, i64);

}  // namespace zeb::stats
