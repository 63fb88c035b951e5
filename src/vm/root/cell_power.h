// Fractional powers from a table. For p = ±1/3, 2/3 or 3/2 with denominator d,
//
//   |x| = 2^(d·q) · 2^k · c_j · (1 + z)   gives   |x|^p = 2^(p·d·q) · (2^k·c_j)^p · (1 + z·P(z)).
//
// c_j is the centre of one of 32 cells of [1, 2), so |z| <= 1/65; the table has (2^k·c_j)^p.
#pragma once

#include "simd/double_double.h"
#include "simd/integer.h"
#include "vm/frame/frame.h"
#include "vm/tables/cell_powers.h"

namespace zeb::vm {

// x, reduced for a power with the denominator kDivisor. Any bit pattern gives a row of the table.
template <class V, int kDivisor>
struct Cell {
  using T = Scalar<V>;
  using Format = Ieee<T>;
  // The exponent field is lowered by this, so that the bias becomes a multiple of the divisor.
  static constexpr int kOffset = Format::kBias % kDivisor;

  Bits<V> q, k, j;  // q is biased
  V from_centre;    // c_j - m, exact

  explicit Cell(V x) {
    const Bits<V> field =
        ((bits(x) >> Format::kFractionBits) - kOffset) & Format::kMaxExponentField;
    q = kDivisor == 2 ? field >> 1 : third_of_small(field);
    k = field - kDivisor * q;

    constexpr int kCellShift = Format::kFractionBits - 5;
    constexpr Bits<T> kHalfCell = Bits<T>{1} << (kCellShift - 1);
    j = bits(x) >> kCellShift & 31;
    const V m = significand(x);
    from_centre = from_bits((bits(m) & -kHalfCell) | kHalfCell) - m;
  }

  V z() const { return from_centre * gather(by_precision<V>(sInvCbrt_NegRcp, dInvCbrt_NegRcp), j); }

  // 2^(numerator·q).
  template <int kNumerator>
  V scale() const {
    constexpr Bits<T> kBase = Format::kBias - kNumerator * (Format::kBias / kDivisor);
    return from_bits((static_cast<Bits<T>>(kNumerator) * q + kBase) << Format::kFractionBits);
  }

  // The table's value times a power of two.
  HiLo<V> row(const auto& table, V factor) const {
    const auto [hi, lo] = gather(table, 32 * k + j);
    return {hi * factor, lo * factor};
  }
};

// t·(1 + z·p) from the head of t alone, or from both its parts.
template <class V>
V correct_head(HiLo<V> t, V z, V p) {
  return p * (z * t.hi) + t.hi;
}

template <class V>
V correct_both(HiLo<V> t, V z, V p) {
  return (p * (z * t.hi) + t.lo) + t.hi;
}

// The special routines multiply in another order.
template <class V>
V correct_special(HiLo<V> t, V z, V p) {
  return ((z * p) * t.hi + t.lo) + t.hi;
}

// The table's value for an odd power with the denominator 3, and z.
template <class V>
struct OddThird {
  HiLo<V> t;
  V z;
};

template <int kNumerator, class V>
OddThird<V> odd_third(V x, const auto& table) {
  const Cell<V, 3> cell(x);
  return {cell.row(table, or_sign(cell.template scale<kNumerator>(), x)), cell.z()};
}

}  // namespace zeb::vm
