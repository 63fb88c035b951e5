// Reduction of one large double by a multiple of π/2, in double arithmetic alone. Every method
// counts eighths of a turn and makes the count even. Its leading products are exact, and the
// rounding errors of its sums are collected in a low part.
#include "vm/trig/reduce_scalar.h"

#include "simd/classify.h"
#include "vm/tables/trig_reduction.h"
#include "vm/trig/reduce.h"

namespace zeb::vm {
namespace {

constexpr double kFourOverPi = 0x1.45f306dc9c883p+0;
constexpr int kHugeExponent = 30;  // from here on the count has too many bits for parts of π/4

void accumulate(HiLo<double>& sum, double term) {
  const auto [hi, error] = fast_two_sum(sum.hi, term);
  sum = {hi, sum.lo + error};
}

// x - count·π/4, for x < 2^23.
HiLo<double> subtract_four_parts(double x, double count) {
  constexpr double kQuarterPi[] = {0x1.921fb54p-1, 0x1.10b4612p-31, -0x1.676733cp-61,
                                   0x1.1701b839a252p-89};
  HiLo<double> r = fast_two_sum(x - count * kQuarterPi[0], -count * kQuarterPi[1]);
  accumulate(r, -count * kQuarterPi[2]);
  return {r.hi, r.lo - count * kQuarterPi[3]};
}

// The same for x < 2^30.
HiLo<double> subtract_five_parts(double x, double count) {
  constexpr double kQuarterPi[] = {0x1.921fap-1, 0x1.54443p-21, -0x1.73dcap-44, -0x1.3b39ap-64,
                                   0x1.45c06e0e68948p-87};
  HiLo<double> r = fast_two_sum(x - count * kQuarterPi[0], -count * kQuarterPi[1]);
  accumulate(r, -count * kQuarterPi[2]);
  r = fast_two_sum(r.hi, r.lo);
  accumulate(r, -count * kQuarterPi[3]);
  return {r.hi, r.lo - count * kQuarterPi[4]};
}

QuadrantAngle reduce_by_parts(double x) {
  const u32 quadrants = (static_cast<u32>(x * kFourOverPi) + 1) / 2;
  const double count = 2 * quadrants;
  const auto [hi, lo] = x < 0x1p23 ? subtract_four_parts(x, count) : subtract_five_parts(x, count);
  return {quadrants, fast_two_sum(hi, lo)};
}

// x·4/π as exact products of the two halves of x with nine 25-bit pieces of 4/π. Earlier pieces
// would add only whole turns, later ones nothing that shows.
class PartialProducts {
 public:
  explicit PartialProducts(double x) : x_(split_by_mask(x * 0x1p-200, kHeadMask<double>)) {
    constexpr int kPieceBits = 25;
    const int excess = exponent_field(x) - Ieee<double>::kBias - kHugeExponent;
    pieces_ = &zeb_arq_kernel_dTrigReduceLarge_Table[excess / kPieceBits];
    partial_turn_bits_ = 37 - excess % kPieceBits;
  }

  // tail(i) and head(i + 1) are of a size. head(0) is whole turns.
  double head(int i) const { return x_.hi * pieces_[i]; }
  double tail(int i) const { return x_.lo * pieces_[i]; }

  // The top of tail(0) + head(1), cut at a bit that weighs at least 2^11.
  double whole_turns(double leading_sum) const {
    return keep_bits(leading_sum, ~u64{0} << partial_turn_bits_);
  }

 private:
  HiLo<double> x_;  // scaled down as the pieces are scaled up
  const double* pieces_;
  int partial_turn_bits_;
};

// (y + last)·π/4, for a term `last` that is still to be added to y.hi.
HiLo<double> eighths_to_radians(HiLo<double> y, double last) {
  constexpr double kQuarterPiHi = 0x1.921fb4p-1, kQuarterPiLo = 0x1.4442d18469899p-25;
  const double sum = y.hi + last;
  const double splitter = sum * 0x1.8p26;
  const double head = (sum + splitter) - splitter;
  const double tail = y.lo + ((y.hi - head) + last);
  return fast_two_sum(head * kQuarterPiHi, kQuarterPiHi * tail + (tail + head) * kQuarterPiLo);
}

// Payne and Hanek's method.
QuadrantAngle reduce_by_pieces(double x) {
  const PartialProducts p(x);
  HiLo<double> y = fast_two_sum(p.tail(0), p.head(1));
  y.hi -= p.whole_turns(y.hi + y.lo);
  accumulate(y, p.tail(1));
  accumulate(y, p.head(2));

  const u32 eighths = static_cast<u32>(((y.hi + y.lo) + p.tail(2)) + p.head(3));
  y = fast_two_sum(y.hi - eighths, y.lo);
  y.hi -= eighths % 2;
  for (const double term : {p.tail(2), p.head(3), p.tail(3), p.head(4), p.tail(4), p.head(5),
                            p.tail(5) + p.head(6), p.tail(6) + p.head(7)}) {
    accumulate(y, term);
  }
  return {(eighths + 1) / 2, eighths_to_radians(y, p.tail(7) + p.head(8))};
}

}  // namespace

QuadrantAngle zeb_arq_kernel_dTrigReduceLarge(double x) {
  const double ax = abs(x);
  const auto [quadrants, r] =
      ax < power_of_two<double>(kHugeExponent) ? reduce_by_parts(ax) : reduce_by_pieces(ax);
  return {(sign_bit(x) ? -quadrants : quadrants) % 4, {xor_sign(r.hi, x), xor_sign(r.lo, x)}};
}

}  // namespace zeb::vm
