// Large arguments: a · 4/pi modulo 8, from the exact products of the two halves of a with the
// 31-bit pieces of 4/pi. Products of like weight form a column; seven or eight columns matter.
#include "vm/extended/trig_reduce.h"

#include "vm/tables/extended_four_over_pi.h"

namespace zeb::vm::extended {
namespace {

constexpr Float80 kQuarterPiHi = 0x1.921fb544p-1, kQuarterPiLo = 0x1.0b4611a626331p-35;

class Columns {
 public:
  explicit Columns(Float80 a) {
    const Float80 scaled = a * 0x1p-217L;  // undoes the scale of the table
    hi_ = clear_low_bits(scaled, 32);
    lo_ = scaled - hi_;

    // Earlier pieces only contribute multiples of 8.
    const int weight = exponent(a) - 34;
    pieces_ = TrigReduceExt_FourOverPi + weight / 31;
    if (weight % 31 >= 17) absorb_first_column();
  }

  Float80 low_product(int column) const { return pieces_[column] * lo_; }
  Float80 high_product(int column) const { return hi_ * pieces_[column + 1]; }
  Float80 sum(int column) const { return low_product(column) + high_product(column); }

  // What is left of the column before column 0.
  Sum carry() const { return carry_; }

 private:
  // The first column is so heavy that its leading 40 bits are a multiple of 8 too.
  void absorb_first_column() {
    const Float80 s = sum(0);
    const Float80 error = (low_product(0) - s) + high_product(0);
    carry_ = {s - clear_low_bits(s + error, 24), error};
    ++pieces_;
  }

  const Float80* pieces_;
  Float80 hi_, lo_;
  Sum carry_{};
};

// The result from a fraction of pi/4 that has been multiplied out into `leading` + `rest`.
Reduced in_two_doubles(u64 octant, Float80 leading, Float80 rest) {
  const double hi = static_cast<double>(head<51>(rest + leading));
  const double lo = static_cast<double>((leading - hi) + rest);
  return {static_cast<u32>(octant + 1) / 2, {hi, lo}};
}

// Adds a term and keeps the rounding error of the addition.
void accumulate(Sum& total, Float80 term) {
  const auto [sum, error] = two_sum(total.hi, term);
  total = {sum, total.lo + error};
}

}  // namespace

Reduced TrigReduceExt(Float80 a) {
  const Columns columns(a);
  const Float80 partial = columns.carry().hi + columns.low_product(0);
  const Float80 first = partial + columns.high_product(0);
  const Float80 first_error = ((partial + columns.carry().lo) - first) + columns.high_product(0);
  const u64 octant =
      integer_part(((first_error + first) + columns.low_product(1)) + columns.high_product(1));

  Sum f = {first_error + (first - static_cast<Float80>(octant)), 0};
  if (octant & 1) f.hi -= 1;
  const auto add = [&f](Float80 term) {
    const Float80 hi = f.hi + term;
    f = {hi, ((f.lo + term) + f.hi) - hi};
  };
  for (int column = 1; column <= 3; ++column) {
    add(columns.low_product(column));
    add(columns.high_product(column));
  }
  add(columns.sum(4));
  add(columns.sum(5));
  const Float80 hi = f.hi + columns.sum(6);
  const Float80 lo = ((f.lo + f.hi) - hi) + columns.sum(6);

  return in_two_doubles(octant, hi * kQuarterPiHi, kQuarterPiHi * lo + (lo + hi) * kQuarterPiLo);
}

Reduced TrigReduceExt2(Float80 a) {
  const Columns columns(a);
  Sum f = columns.carry();
  const auto add_column = [&](int column) {
    accumulate(f, columns.low_product(column));
    accumulate(f, columns.high_product(column));
  };
  add_column(0);
  add_column(1);

  const u64 octant = integer_part(f.hi + f.lo);
  const Float80 error = f.lo;
  f = {f.hi - static_cast<Float80>(octant + (octant & 1)), 0};
  accumulate(f, error);
  for (int column = 2; column <= 6; ++column) add_column(column);

  const Float80 whole = f.hi + f.lo;
  const Float80 hi = head<31>(whole);
  const Float80 lo = (f.hi - hi) + f.lo;
  return in_two_doubles(octant, hi * kQuarterPiHi, lo * kQuarterPiHi + whole * kQuarterPiLo);
}

}  // namespace zeb::vm::extended
