// The table step of the 80-bit logarithms: ln(2^k m) = k ln 2 - ln r + ln(1 + u), where r is an
// 11-bit reciprocal of m and u = m r - 1 is below about 2^-9.
#pragma once

#include "simd/polynomial.h"
#include "vm/extended/float80.h"
#include "vm/tables/extended_log.h"

namespace zeb::vm::extended {

inline constexpr Float80 kLn2 = 0x1.62e42fefa39ef358p-1L;

// -ln r of a row: hi joins the head of u and lo its tail.
using NodeLog = Sum(int row);

inline Sum node_log(int row) {
  const auto [hi, lo] = LnExt_LogTable[row];
  return {hi, lo};
}

// The eight bits after the integer bit.
inline int log_row(Float80 y) { return significand(y) >> 55 & 255; }

// u, for a mantissa m whose head times r is exact.
inline Sum reduce_log(const Sum& m, int row) {
  const Float80 r = LnExt_RcpTable[row];
  return {m.hi * r - 1, m.lo * r};
}

// ln(1 + u) - u.
inline Float80 log_series(Float80 u) {
  const Float80 z = u * u;
  return (horner(z, 0x1.2492fd977e254448p-3L, 0x1.9999999968f2c292p-3L, 0x1.55555555555557d4p-2L) *
              u +
          horner(z, -0x1.5555f7bcd787bdbap-3L, -0x1.ffffffffdfcdca5cp-3L,
                 -0x1.0000000000000082p-1L)) *
         z;
}

// ln(2^k m).
template <NodeLog kNode>
Float80 table_log(const Sum& m, int k, int row) {
  const Sum u = reduce_log(m, row), node = kNode(row);
  const Float80 leading = (u.lo + node.lo) + (u.hi + node.hi);
  return k * kLn2 + (leading + log_series(u.hi + u.lo));
}

// ln(2^shift y) for a normal y > 0, whose mantissa is cut after kBits.
template <int kBits, NodeLog kNode = node_log>
Float80 table_log(Float80 y, int shift = 0) {
  return table_log<kNode>(split_fraction<kBits>(mantissa(y)), exponent(y) + shift, log_row(y));
}

// ln(y.hi + y.lo).
template <NodeLog kNode = node_log>
Float80 table_log(const Sum& y) {
  const Float80 whole = y.lo + y.hi;
  const int k = exponent(whole);
  const Float80 scale = two_to_the(-k);
  return table_log<kNode>({y.hi * scale, y.lo * scale}, k, log_row(whole));
}

}  // namespace zeb::vm::extended
