// Table lookups, one row for each lane.
#pragma once

#include <array>

#include "simd/lanes.h"
#include "simd/unrolled.h"

namespace zeb {

namespace detail {

// Reads kBytes of a row, starting at a column, into the low lanes of V.
template <class V, int kBytes>
V read_columns(const void* row, int column) {
  const auto* source = static_cast<const char*>(row) + column * sizeof(Scalar<V>);
  if constexpr (kBytes == 16) return V(_mm_loadu_si128(reinterpret_cast<const __m128i_u*>(source)));
  if constexpr (kBytes == 8) return V(_mm_loadu_si64(source));
  if constexpr (kBytes == 4) return V(_mm_loadu_si32(source));
}

template <int kColumns>
std::array<f64x2, kColumns> transpose(const void* row0, const void* row1) {
  std::array<f64x2, kColumns> columns;
  unrolled<kColumns>([&](int c) {
    const auto* second = reinterpret_cast<const __m64*>(static_cast<const double*>(row1) + c);
    columns[c] = f64x2(_mm_loadh_pi(__m128(read_columns<f64x2, 8>(row0, c)), second));
  });
  return columns;
}

// Takes four columns at a time while it can, then two, then one.
template <int kColumns, int kFirst = 0>
void transpose(const void* const (&rows)[4], std::array<f32x4, kColumns>& columns) {
  constexpr int kLeft = kColumns - kFirst, kCount = kLeft >= 4 ? 4 : kLeft >= 2 ? 2 : 1;
  const auto part = [&](int row) { return read_columns<f32x4, 4 * kCount>(rows[row], kFirst); };
  const f32x4 a = part(0), b = part(1), c = part(2), d = part(3);
  const auto unzip = [&](int column, f32x4 ab, f32x4 cd) {
    columns[column] = _mm_movelh_ps(ab, cd);
    if constexpr (kCount > 1) columns[column + 1] = _mm_movehl_ps(cd, ab);
  };
  unzip(kFirst, _mm_unpacklo_ps(a, b), _mm_unpacklo_ps(c, d));
  if constexpr (kCount == 4) unzip(kFirst + 2, _mm_unpackhi_ps(a, b), _mm_unpackhi_ps(c, d));
  if constexpr (kLeft > kCount) transpose<kColumns, kFirst + kCount>(rows, columns);
}

// For lanes[1] the compiler picks an instruction that merges into its destination, and so waits for
// whatever wrote that register last.
inline u64 upper_half(u64x2 lanes) { return _mm_cvtsi128_si64(_mm_srli_si128(__m128i(lanes), 8)); }

template <class V, size_t kColumns>
auto unwrap_single(const std::array<V, kColumns>& columns) {
  if constexpr (kColumns == 1) {
    return columns[0];
  } else {
    return columns;
  }
}

}  // namespace detail

// The rows table[index] of a table of doubles, as one register for each column:
//   const auto [hi, lo] = gather(table, index);
// A row is an array or a struct; a row of one number gives a plain register.
auto gather(const auto& table, u64x2 index) {
  constexpr int kColumns = sizeof table[0] / sizeof(double);
  return detail::unwrap_single(
      detail::transpose<kColumns>(&table[index[0]], &table[detail::upper_half(index)]));
}

// The same for a table of floats.
auto gather(const auto& table, u32x4 index) {
  constexpr int kColumns = sizeof table[0] / sizeof(float);
  // Two moves to integer registers cost less than four.
  const u64 low = u64x2(index)[0], high = detail::upper_half(u64x2(index));
  const void* const rows[] = {&table[u32(low)], &table[low >> 32], &table[u32(high)],
                              &table[high >> 32]};
  std::array<f32x4, kColumns> columns;
  detail::transpose<kColumns>(rows, columns);
  return detail::unwrap_single(columns);
}

// Columns first to first + 3 of four rows of floats, one register for each column: lane l of
// columns[c] is rows[l][first + c]. The rows need no alignment.
inline std::array<f32x4, 4> columns_of(const float* const (&rows)[4], i64 first) {
  const void* const from[] = {rows[0] + first, rows[1] + first, rows[2] + first, rows[3] + first};
  std::array<f32x4, 4> columns;
  detail::transpose<4>(from, columns);
  return columns;
}

// Row i of this view is row 2i of the table, so that a table of 2^(k/2N) also serves as one of
// 2^(j/N). Its index costs nothing more: the doubling goes into the address.
template <class Row, size_t kRows>
struct EvenRows {
  const Row (&table)[kRows];

  const Row& operator[](u64 i) const { return table[2 * i]; }
};

// From a table of four floats in a register: table[index], or zero for an index of -1.
inline f32x4 pick_or_zero(f32x4 table, i32x4 index) {
  const __m128i lowest_bytes = _mm_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C);
  const u32x4 offsets = u32x4(_mm_shuffle_epi8(__m128i(u32x4(index) << 2), lowest_bytes));
  return f32x4(_mm_shuffle_epi8(__m128i(table), __m128i(offsets | 0x03020100)));
}

// Rows of doubles for indices in lanes 0 and 1.
auto gather_pair(const auto& table, u32x4 index) {
  constexpr int kColumns = sizeof table[0] / sizeof(double);
  const u64 pair = u64x2(index)[0];
  return detail::unwrap_single(detail::transpose<kColumns>(&table[u32(pair)], &table[pair >> 32]));
}

// Rows of doubles whose columns are read only where they are used. A row that is too long for the
// registers then makes no trip over the stack.
struct RowPair {
  const double *first, *second;

  f64x2 operator[](int column) const { return f64x2{first[column], second[column]}; }
};

template <size_t kRows, size_t kColumns>
RowPair gather_lazily(const double (&table)[kRows][kColumns], u64x2 index) {
  return {table[index[0]], table[detail::upper_half(index)]};
}

}  // namespace zeb
