// Skipping along a linear recurrence of order 3 by powers of its matrix, modulo a 32-bit number
// (0 for 2^32).
#pragma once

#include <array>

#include "rng/generators/generator.h"
#include "rng/generators/modular.h"

namespace zeb::rng {

inline constexpr u32 kMrgModulus1 = 4294967087, kMrgModulus2 = 4294944443;

using Matrix = std::array<u32, 9>;  // by rows

// The step of x[n] = a1 x[n-1] + a2 x[n-2] + a3 x[n-3], acting on (x[n-3], x[n-2], x[n-1]).
constexpr Matrix companion_matrix(u32 a1, u32 a2, u32 a3) { return {0, 1, 0, 0, 0, 1, a3, a2, a1}; }

constexpr u32 dot(const u32* row, const u32* column, int column_stride, u32 modulus) {
  u64 sum = 0;
  for (int j = 0; j < 3; ++j) sum += residue(u64{row[j]} * column[j * column_stride], modulus);
  return residue(sum, modulus);
}

constexpr Matrix square(const Matrix& m, u32 modulus) {
  Matrix product;
  for (int i = 0; i < 9; ++i) product[i] = dot(&m[i - i % 3], &m[i % 3], 3, modulus);
  return product;
}

// v = step^count v.
void advance_by_squaring(u32* v, LongCount count, Matrix step, u32 modulus);

// The same with step^(2^k) at powers + 9 k, for every bit k of the count.
void advance_by_table(u32* v, LongCount count, const u32* powers, u32 modulus);

}  // namespace zeb::rng
