// A floor, a logarithm and a square root for scalar code, free of the vector functions' modes and
// error handling.
#include "numeric/ln_nodes.h"
#include "simd/polynomial.h"
#include "zeb/numeric.h"

using namespace zeb;

double __qlxdFloor(double x) {
  if (x != x) return x + x;
  const double magnitude = zeb::abs(x);
  if (magnitude < 1) return x < 0 ? -1.0 : sign_of(x);
  if (magnitude < 0x1p51) {
    const double shifted = x + kShifter<double>, neighbour = shifted - kShifter<double>;
    return x < neighbour ? neighbour - 1 : neighbour;
  }
  const bool ends_in_half = magnitude < 0x1p52 && (bits(x) & 1);
  return ends_in_half ? x - 0.5 : x;
}

// ln x = k ln 2 - ln r + ln(1 + u), where x = 2^k m and m r = 1 + u with |u| about 1/128 at most.
double __qlxdLn(double x) {
  using Format = Ieee<double>;
  constexpr double kLnOfSmallest = -744.4400719213812;  // ln 2^-1074
  constexpr double kLn2Hi = 0.6931471805598903, kLn2Lo = 5.497923018708371e-14;

  i32 k = -Format::kBias;
  if ((bits(x) & Format::kExponentMask) == 0) {
    if (bits(x) == 0) return kLnOfSmallest;
    x *= 0x1p52;
    k -= 52;
  }
  k += (bits(x) & Format::kExponentMask) >> Format::kFractionBits;
  const u64 fraction = bits(x) & Format::kFractionMask;
  const u64 j = (fraction + (u64{1} << 45)) >> 46;  // 1 + j/64 is the node nearest to m
  const auto [r, hi, lo] = numeric::kLnNodes[j];

  // The head of m has 32 bits, so its product with r is exact.
  const double m = from_bits(Format::kOne | fraction);
  const double m_head = keep_bits(m, ~u64{0} << 21);
  const double u_head = m_head * r - 1, u_tail = (m - m_head) * r;
  const double u = u_head + u_tail;

  const bool near_one = j == 0 && k == 0;
  const double high = hi + k * kLn2Hi + (near_one ? u : u_head);
  const double low = lo + k * kLn2Lo + (near_one ? 0 : u_tail);
  const double u2 = u * u;
  const double b = horner(u, -0.24999999959276006, 0.33333333333333787, -0.5000000000000031);
  const double a = horner(u, 0.1428709072311373, -0.1666800146149218, 0.1999999994995557);
  return ((a * (u2 * u2 * u) + b * u2) + low) + high;
}

float __qlxsLn(float x) { return static_cast<float>(__qlxdLn(x)); }

double __qlxdSqrt(double x) { return square_root(x); }
