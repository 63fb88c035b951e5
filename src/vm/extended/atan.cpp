// Arctangents in 80 bits: atan t = atan b + atan((t - b) / (1 + t b)) at the nearest node
// b = j/128, with the table holding the node's angle in each of four octants.
#include "vm/extended/extended.h"
#include "vm/extended/odd_series.h"
#include "vm/tables/extended_atan.h"

namespace zeb::vm {
namespace {

using namespace extended;

constexpr SmallOddSeries kSmall = {-0x1.5555555545555556p-2L,
                                   {-0x1.555555555554b956p-2L, 0x1.999997750752b25cp-3L},
                                   {-0x1.555555555555552p-2L, 0x1.99999999993751c6p-3L,
                                    -0x1.249248f92b0dd0e6p-3L, 0x1.c70a43b3b2644758p-4L}};

constexpr int kHalfPiRow = 256, kPiRow = 512;
constexpr Float80 kThreeQuarterPi = 0x1.2d97c7f3321d235p+1L;

Sum table_angle(int row) {
  const auto [hi, lo] = AtanExt_AtanTable[row];
  return {hi, lo};
}

// The node j/128 nearest to `scaled`/128.
Integer nearest_node(Float80 scaled) {
  const auto [value, j] = nearest_integer(scaled);
  return {value * 0x1p-7L, j};
}

// 1/d as a head of kBits and the rest, corrected once by the residual.
template <int kBits>
Sum reciprocal(const Sum& d) {
  const Float80 r = 1 / (d.hi + d.lo);
  const Sum parts = split<kBits>(r);
  const Float80 residual = d.hi * r + (d.lo * r - 1);
  return {parts.hi, parts.lo - r * residual};
}

// atan q for |q| <= 1/256.
Sum small_atan(const Sum& q) {
  const Float80 whole = q.lo + q.hi;
  return {q.hi, q.lo + kSmall.nonic_excess(whole) * whole};
}

// The angle of `row` plus atan(n/d).
Float80 angle_from_node(int row, const Sum& n, const Sum& d) {
  const Sum r = reciprocal<15>(d);
  const Sum rest = small_atan({n.hi * r.hi, n.lo * (1 / (d.hi + d.lo)) + r.lo * n.hi});
  const Sum node = table_angle(row);
  const Sum leading = split<31>(node.hi + rest.hi);
  return leading.hi + ((rest.lo + node.lo) + leading.lo);
}

Float80 atan_below_one(Float80 a) {
  const auto [b, j] = nearest_node(128 * a);
  const auto [hi, lo] = split<15>(a);
  return angle_from_node(j, split<15>(a - b), {hi * b + 1, lo * b});
}

// atan a = pi/2 - atan c + atan((a c - 1) / (a + c)) at the node c nearest to 1/a.
Float80 atan_above_one(Float80 a) {
  const auto [c, j] = nearest_node(128 * (1 / a));
  const auto [hi, lo] = split<15>(a);
  const Float80 d_hi = head<15>(hi + c);
  return angle_from_node(kHalfPiRow - j, {hi * c - 1, lo * c}, {d_hi, lo + (c + (hi - d_hi))});
}

// The angle of the row `axis`, plus or minus (by `turn`) atan(num/den), for num <= den.
Float80 angle_from_axis(int axis, int turn, Float80 num, Float80 den) {
  const auto [b, j] = nearest_node((128 * num) / den);
  const Sum n = split<15>(num), d = split<15>(den);
  const Sum top = {n.hi - b * d.hi, n.lo - d.lo * b};
  const Sum r = reciprocal<15>({n.hi * b + d.hi, n.lo * b + d.lo});
  const Sum rest = small_atan({top.hi * r.hi, r.lo * (top.lo + top.hi) + r.hi * top.lo});
  const Sum node = table_angle(axis + turn * j);
  return (node.lo + turn * rest.lo) + (node.hi + turn * rest.hi);
}

// The same for a quotient below 2^-12, which needs no node.
Float80 angle_near_axis(int axis, int turn, Float80 num, Float80 den) {
  const Float80 q = num / den;
  const Float80 excess = kSmall.nonic_excess(q) * q;
  if (axis == 0) {
    const Sum r = reciprocal<31>(split<31>(den));
    return excess + (r.hi + r.lo) * num;
  }
  const Sum base = table_angle(axis);
  return (base.hi + turn * (q + excess)) + base.lo;
}

// atan2(a, ±b) for finite a, b > 0.
Float80 upper_angle(Float80 a, Float80 b, bool left) {
  const bool steep = b <= a;
  const Float80 num = steep ? b : a, den = steep ? a : b;
  const int axis = steep ? kHalfPiRow : left ? kPiRow : 0;
  const int turn = steep == left ? 1 : -1;

  const int gap = exponent(den) - exponent(num);
  if (gap <= 12) return angle_from_axis(axis, turn, num, den);
  if (gap <= 75) return angle_near_axis(axis, turn, num, den);
  if (axis != 0) return inexact(steep ? kPi / 2 : kPi);
  const Float80 q = a / b;
  discard(exponent(q) == kSubnormalExponent ? underflowed() : inexact(1));
  return q;
}

// atan2(a, ±b) for a, b >= 0 of which one is zero or infinite.
Float80 limiting_angle(Float80 a, Float80 b, bool left) {
  if (a == kInfinity<Float80> && b == kInfinity<Float80>)
    return inexact(left ? kThreeQuarterPi : kPi / 4);
  if (a == 0 || b == kInfinity<Float80>) return left ? inexact(kPi) : 0;
  return inexact(kPi / 2);
}

}  // namespace

Float80 AtanExt(Float80 x) {
  const int e = exponent(x);
  if (e < kSmall.kExponentLimit) return kSmall(x);

  const Float80 a = AbsExt(x);
  if (e < 0) return atan_below_one(a) * unit_sign(x);
  if (e < 11) return atan_above_one(a) * unit_sign(x);
  if (e < 65) return (kSmall.by_quintic(-1 / a) + kPi / 2) * unit_sign(x);
  return is_nan(x) ? x : inexact(kPi / 2) * unit_sign(x);
}

Float80 Atan2Ext(Float80 y, Float80 x) {
  const int ex = exponent(x), ey = exponent(y);
  const Float80 a = AbsExt(y), b = AbsExt(x);
  if (ex == kNonFiniteExponent || ey == kNonFiniteExponent || significand(x) == 0 ||
      significand(y) == 0) {
    return is_nan(x) || is_nan(y) ? x * y : limiting_angle(a, b, sign_bit(x)) * unit_sign(y);
  }

  // Keeps the splits and the reciprocal in range.
  const int shift = ex <= -8192 && ey <= -8192 ? 8192 : ex >= 8192 && ey >= 8192 ? -8192 : 0;
  const Float80 scale = two_to_the(shift);
  return upper_angle(a * scale, b * scale, sign_bit(x)) * unit_sign(y);
}

}  // namespace zeb::vm
