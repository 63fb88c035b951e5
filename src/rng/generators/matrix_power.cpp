// The powers of one matrix commute, so each bit of a count can act on the vector by itself.
#include "rng/generators/matrix_power.h"

namespace zeb::rng {
namespace {

// Every row reads all three old components, so they are copied before v is overwritten.
void apply(const u32* matrix, u32* v, u32 modulus) {
  const u32 old[] = {v[0], v[1], v[2]};
  for (int i = 0; i < 3; ++i) v[i] = dot(matrix + 3 * i, old, 1, modulus);
}

}  // namespace

void advance_by_squaring(u32* v, LongCount count, Matrix step, u32 modulus) {
  // At bit k, step has been squared k times. A count of 5 has bits 0 and 2 set, so v is multiplied
  // by the first and the fourth power.
  for (i64 k = 0, width = count.bit_width(); k < width; ++k, step = square(step, modulus)) {
    if (count.bit(k)) apply(step.data(), v, modulus);
  }
}

void advance_by_table(u32* v, LongCount count, const u32* powers, u32 modulus) {
  for (i64 k = 0, width = count.bit_width(); k < width; ++k) {
    if (count.bit(k)) apply(powers + 9 * k, v, modulus);
  }
}

}  // namespace zeb::rng

using namespace zeb;
using namespace zeb::rng;

QlxStatus __qlxiVect3PowArrayMod(u32* v, const u32* row, u32 modulus, i32 nwords,
                                 const u64* count) {
  // The row starts with the coefficient of the newest value, whereas v starts with the oldest
  // value.
  advance_by_squaring(v, {count, nwords}, companion_matrix(row[0], row[1], row[2]), modulus);
  return QLX_OK;
}

void __qlxiVect3PowMod(u32* v, const u32* row, u32 modulus, u64 count) {
  __qlxiVect3PowArrayMod(v, row, modulus, 1, &count);
}

// The table needs nine words for each bit up to the highest one set: a count of 5 reads as far as
// word 26.
void __qlxiVect3PowArrayMod_M1(u32* v, i32 nwords, const u32* count, const u32* table) {
  advance_by_table(v, {count, nwords}, table, kMrgModulus1);
}

void __qlxiVect3PowArrayMod_M2(u32* v, i32 nwords, const u32* count, const u32* table) {
  advance_by_table(v, {count, nwords}, table, kMrgModulus2);
}
