// The far tail as -s · W(1/s) with s = √(-ln y), where W comes from a table of polynomials. The
// logarithm, the root and the leading terms are carried as heads of 17 bits and their rests.
#include "simd/polynomial.h"
#include "vm/erf/inverse_tail.h"
#include "vm/erf/short_log.h"
#include "vm/tables/cdf_norm_inv_tail.h"
#include "vm/tables/erfc_inv_tail.h"

namespace zeb::vm {
namespace {

using Sum = HiLo<double>;
using Row = double[15];

Sum minus_log(Normalized<double> y) {
  using namespace short_log;
  const auto [r, log_hi, log_lo] = ArqCdfNormInvTailLogTable[y.cell<8>()];
  const double m_hi = short_head(y.m);
  const double u_hi = m_hi * r - 1, u_lo = (y.m - m_hi) * r;
  const double u = u_hi + u_lo, u2 = u * u;
  const double series = (horner(u, kC6, kC5, kC4) * u2 + horner(u, kC3, kC2)) * u2;
  const Sum coarse = y.coarse_log(kLogOfTwo, {log_hi, log_lo});
  const double hi = coarse.hi + u_hi, lo = coarse.lo + (u_lo + series);
  return {-short_head(hi), -((hi - short_head(hi)) + lo)};
}

// One Newton step on the rounded value.
Sum inverse_root(Sum x) {
  const double whole = x.hi + x.lo;
  const double t = 1 / square_root(whole);
  const double hi = short_head(t), lo = t - hi;
  const double residual = (1 - hi * hi * x.hi) - (hi * hi * x.lo + (hi * lo + lo * t) * whole);
  return {hi, lo + residual * t * 0.5};
}

// The first row of a table belongs to 4/128 <= t < 5/128, since -ln y < 745.
Sum tabulated(const Row* table, Sum t) {
  const int k = static_cast<int>(t.hi * 128);
  const Row& c = table[k - 4];
  const double d_hi = t.hi + k * -0x1p-7;
  const double d = d_hi + t.lo, d2 = d * d, d4 = d2 * d2;
  const auto cubic = [&](int i) { return (c[i + 3] * d + c[i + 2]) * d2 + (c[i + 1] * d + c[i]); };
  const double higher = d * (cubic(9) * (d4 * d4) + (cubic(5) * d4 + cubic(1)));

  const double constant = c[13], slope = c[14];
  const double linear = slope * d_hi, small = slope * t.lo + c[0];
  const double hi = short_head(constant + (linear + small));
  return {hi, (((constant - hi) + linear) + small) + higher};
}

double tail(Normalized<double> y, const Row* table) {
  const Sum square = minus_log(y);
  const Sum t = inverse_root(square);
  const Sum minus_s = {-(t.hi * square.hi), -(t.hi * square.lo + t.lo * (square.hi + square.lo))};
  const Sum w = tabulated(table, t);
  return w.hi * minus_s.hi + (w.hi * minus_s.lo + w.lo * (minus_s.hi + minus_s.lo));
}

}  // namespace

double dErfcInvTail(double y) { return tail(Normalized(y), dErfcInv_TailCoeffs); }

double CdfNormInvTail(double p) {
  Normalized y(p);
  ++y.k;  // y = 2p, without arithmetic on a subnormal
  return tail(y, ArqCdfNormInvTailPolyTable);
}

}  // namespace zeb::vm
