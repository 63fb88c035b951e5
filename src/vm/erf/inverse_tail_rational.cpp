// The far tail as erfcinv y = s N(s) / D(s) with s = √(-ln y). The logarithm and the root each take
// one table row and a short series: in double for a float result, in double-double for a double.
#include <iterator>

#include "simd/polynomial.h"
#include "vm/erf/inverse_tail.h"
#include "vm/explog/constants.h"
#include "vm/explog/normalized.h"
#include "vm/tables/ln_table16.h"
#include "vm/tables/ln_table256_21bit.h"
#include "vm/tables/sqrt_table32.h"
#include "vm/tables/sqrt_table512_21bit.h"

namespace zeb::vm {
namespace {

// A positive number is (m · 2^parity) · 4^half_exponent; `row` tells which of 2^kBits cells
// of [1, 2) or as many of [2, 4) holds the first factor.
struct RootCell {
  // half_exponent is k rounded down to an even number and halved, so it also fits a negative odd
  // k: 0.5 = 2 · 4^-1.
  int half_exponent, row;
};

template <int kBits>
RootCell root_cell(double x) {
  const Normalized<double> parts(x);
  return {parts.k >> 1, ((parts.k & 1) << kBits) + parts.cell<kBits>()};
}

// ---- For floats ----

double rough_minus_log(double y) {
  const Normalized parts(y);
  const auto [r, log] = sErfcInv_Log[parts.cell<4>()];
  const double u = r * parts.m - 1;
  // This is ln(1 + u) - u. The linear term stays out of the series, so that u enters the sum below
  // without the rounding of a product.
  const double series = horner(u, -0x1.55b1e471daaddp-3, 0x1.99f951aac2647p-3,
                               -0x1.fffff815eef03p-3, 0x1.555551dbfc1ddp-2, -0x1p-1) *
                        u * u;
  // With y = 2^k · m, the sum is k ln 2 + ln(1 + u) + log, where log stands for -ln r. The minus
  // sign makes the result positive for y < 1, as the root needs: y = 1/8 has k = -3 and gives 3 ln
  // 2 = 2.079.
  return -(((parts.k * kLn2<double> + series) + u) + log);
}

double rough_root(double x) {
  const auto [half_exponent, row] = root_cell<4>(x);
  const auto [r, root] = sErfcInv_Sqrt[row];
  // The power of two brings x back to [1, 4) exactly. As r is close to the reciprocal of that
  // factor, u is small and a short series for √(1 + u) - 1 is enough.
  const double u = r * (x * power_of_two<double>(-2 * half_exponent)) - 1;
  const double series = horner(u, 0x1.c07909e448b69p-6, -0x1.4036cad71ed67p-5, 0x1.fffff941190dp-5,
                               -0x1.fffffe05c4ffbp-4, 0x1p-1) *
                        u;
  return (power_of_two<double>(half_exponent) * root) * (1 + series);
}

// ---- For doubles. Pairs are not renormalized between steps. ----

using Sum = HiLo<double>;
using Coefficients = Sum[12];

// From s^11 down. The first set serves y >= 2^-53, the second the rest.
constexpr Coefficients dErfcInvDD_TailNum[2] = {{{0x1.85a88631245aap-14, 0x1.d343d095cb42p-68},
                                                 {0x1.a69d304a09743p-8, 0x1.f22cbce8b2e33p-64},
                                                 {0x1.fe96d9cc13f03p-4, -0x1.3cb9e99bb1704p-59},
                                                 {0x1.e58a70a020dp-1, 0x1.c3f5e3bfcdc64p-55},
                                                 {0x1.bedd7c9ebab85p+1, 0x1.27ae7f3091423p-53},
                                                 {0x1.db83abf2d81eap+2, -0x1.65f2a6aaea9f4p-53},
                                                 {0x1.3cad7d88b5ccep+3, -0x1.ab58cabd6363cp-56},
                                                 {0x1.2b982c827626dp+3, 0x1.7df94e551fc71p-51},
                                                 {0x1.9cb8f06e9a7a8p+2, 0x1.1bd5ffd094401p-54},
                                                 {0x1.77125d12de13fp+1, 0x1.021f0fccb250bp-54},
                                                 {0x1.c60b4f8979c4ap-1, -0x1.54c64e65b6f43p-55},
                                                 {-0x1.e9df727076458p-15, 0x1.075d772633765p-69}},
                                                {{0x1.b10c87a0a52e7p-32, 0x1.0204619908499p-86},
                                                 {0x1.635a431ac927ap-23, -0x1.2fe83290f0847p-77},
                                                 {0x1.5815169bda132p-16, 0x1.1bab488b03898p-71},
                                                 {0x1.0e46733ebf0dfp-10, 0x1.7adfbffc1af8dp-64},
                                                 {0x1.815c69f31e81cp-6, 0x1.ef5add81fa1e3p-61},
                                                 {0x1.ff7b19e659227p-3, 0x1.1b3c85315e2fcp-60},
                                                 {0x1.2eadf0b381c13p+0, 0x1.e7a2edfcd2f84p-54},
                                                 {0x1.1c5c5d81c7356p+1, 0x1.72efd3660cf88p-53},
                                                 {0x1.c3b308ff808e3p+0, -0x1.510c9db1a6a99p-55},
                                                 {0x1.0844cc42ad1eap+1, -0x1.d5e280eabadf3p-53},
                                                 {0x1.4efcb81460fc8p-1, -0x1.6540bce80373fp-56},
                                                 {0x1.6fec0deba867cp-5, 0x1.ac4cea0800167p-62}}};
// All leading parts are positive, so D(s) is above 1 for s > 0 and can be divided by. In each set
// the top coefficient nearly equals that of the numerator, which lets N / D approach 1 for large
// s. The two arrays must keep the same order of sets.
constexpr Coefficients dErfcInvDD_TailDen[2] = {{{0x1.85a779415902fp-14, -0x1.fe79364ee40afp-68},
                                                 {0x1.a6a2e5dbb77fcp-8, -0x1.78f6956954bd7p-62},
                                                 {0x1.ffacc1921528p-4, 0x1.a3e35d165b14fp-58},
                                                 {0x1.ec4a1af2183ccp-1, -0x1.17da7ad7ce606p-55},
                                                 {0x1.d7298975d1746p+1, 0x1.81630233b8be2p-53},
                                                 {0x1.1042667701152p+3, 0x1.1e132ca9916d6p-53},
                                                 {0x1.9f44d6cd0d55bp+3, 0x1.2b7be1fea94dp-51},
                                                 {0x1.d526947462f0dp+3, -0x1.5a673d4b8ce23p-51},
                                                 {0x1.86ea6761610a4p+3, 0x1.e32222d8432e4p-53},
                                                 {0x1.f165f88bba81dp+2, -0x1.d8fc2d428a0b6p-53},
                                                 {0x1.a790ee25a6e1fp+1, 0x1.57c7a81d17a9p-55},
                                                 {0x1p+0, 0x0p+0}},
                                                {{0x1.b10c7e0a055fcp-32, -0x1.75f53fc14dc3dp-88},
                                                 {0x1.635a669a66e3cp-23, -0x1.df99f2015b4b1p-80},
                                                 {0x1.581b6988036c9p-16, -0x1.a41394af420dbp-70},
                                                 {0x1.0e674e8ad644ap-10, -0x1.28697eb13b5ddp-65},
                                                 {0x1.822fb97924bfcp-6, -0x1.4c93cdb6551aep-60},
                                                 {0x1.01e60a4bcbe6fp-2, -0x1.a4e7bc5c5aa7ap-56},
                                                 {0x1.38b626fbeb1c4p+0, 0x1.cd63913cdce0ap-55},
                                                 {0x1.45b6a4c356b83p+1, 0x1.3d97e15dd5488p-55},
                                                 {0x1.6ba10b93e2d8dp+1, 0x1.652b0bc24da6bp-53},
                                                 {0x1.a4bcaa6403512p+1, 0x1.8b080e1734a57p-53},
                                                 {0x1.b7ce1abc5ea36p+0, -0x1.f60a112ebdccfp-55},
                                                 {0x1p+0, -0x1.4a8729fc3ddb7p-399}}};

// The leading 21 bits, whose product with a table entry is exact.
double head(double x) { return split_by_factor(x, 0x1p32 + 1).hi; }

// The product a.lo · b.lo is left out, as it lies below the precision of the pair. The result's
// low part takes in the exact rounding error of the leading product.
Sum multiply(Sum a, Sum b) {
  const auto [hi, error] = two_product(a.hi, b.hi);
  return {hi, (a.hi * b.lo + a.lo * b.hi) + error};
}

Sum polynomial(const Coefficients& c, Sum s) {
  Sum sum = c[0];
  for (size_t k = 1; k < std::size(c); ++k) {
    const Sum product = multiply(sum, s);
    // This must be two_sum and not fast_two_sum, since either term can be the larger. In the first
    // step the coefficient outweighs the product, but in the last step of the first numerator the
    // coefficient is only -5.8e-5.
    const auto [hi, error] = two_sum(c[k].hi, product.hi);
    sum = {hi, (product.lo + c[k].lo) + error};
  }
  return sum;
}

Sum minus_log(double y) {
  // An exponent k of a double has at most 11 bits, so k times this head needs at most 32 bits and
  // is exact.
  constexpr Sum kLogOfTwo = {0x1.62e43p-1, -0x1.05c610ca86c39p-29};  // with a head of 21 bits

  const Normalized parts(y);
  const auto [r, log_hi, log_lo] = dErfcInvDD_Log[parts.cell<8>()];
  const double m_hi = head(parts.m);
  // The product m_hi · r is exact and close to 1, so subtracting 1 is exact too. Only the small
  // product with the rest of m is rounded.
  const auto [u, u_error] = fast_two_sum(m_hi * r - 1, (parts.m - m_hi) * r);
  const double u_hi = head(u), u2 = u * u;
  const double series =
      horner(u, 0x1.55555555516c2p-2, -0.5) +
      horner(u, -0x1.5555b76ad7fa4p-3, 0x1.9999ff151cd6bp-3, -0x1.fffffffff71abp-3) * u2;
  const Sum coarse = parts.coarse_log(kLogOfTwo, {log_hi, log_lo});
  // fast_two_sum wants the larger term first. That holds because y <= 1/8 makes the logarithm at
  // least 2.07 in size, far above u_hi. What head() cut from u returns in `small`.
  const auto [hi, error] = fast_two_sum(coarse.hi, u_hi);
  const double small = (u_error + (u - u_hi)) + series * u2;
  return {-hi, -((coarse.lo + small) + error)};
}

// scale · √(1 + u) for u = u1 + u2 + u3, terms of falling size, and a power of two `scale`.
Sum root_near_one(double u1, double u2, double u3, double scale) {
  const auto [leading, leading_error] = fast_two_sum(u1, u2);
  const double u = u3 + leading, u_hi = head(leading);
  const double u_lo = (leading - u_hi) + (leading_error + u3);

  // The root is scale + (scale / 2 + q) u.
  const double q =
      ((horner(u, 0x1.fffffffffbc81p-5, -0x1p-3) +
        horner(u, -0x1.5000812c497d6p-6, 0x1.c00061eb82f5cp-6, -0x1.3ffffffff44cdp-5) * (u * u)) *
       u) *
      scale;
  // Both q_hi and u_hi are short, so their product below is exact, and halving a power of two is
  // exact as well. For scale = 4 and u = 1/256, q is about -0.00195 and the root 4 + (2 - 0.00195)
  // / 256 = 4.0078049.
  const double q_hi = head(q), half = scale / 2;
  const auto [linear, linear_error] = fast_two_sum(scale, u_hi * half);
  const auto [hi, error] = fast_two_sum(linear, u_hi * q_hi);
  // The low part gathers what the two exact products leave of (half + q) · u: the first factor's
  // head times u_lo, and the rest of q times the whole of u, besides both rounding errors.
  return {hi, error + ((half + q_hi) * u_lo + (linear_error + u * (q - q_hi)))};
}

Sum root(Sum x) {
  const auto [half_exponent, row] = root_cell<8>(x.hi);
  const auto [r, root_hi, root_lo] = dErfcInvDD_Sqrt[row];
  const double down = power_of_two<double>(-2 * half_exponent);
  // The low part of x joins in before the head is taken, because minus_log does not renormalize
  // its pair. The reduced x is then cut into two heads and a rest, so that the first two products
  // with r are exact.
  const double first = head(x.hi * down + x.lo * down);
  const double rest = (x.hi * down - first) + x.lo * down, second = head(rest);
  const Sum near = root_near_one(r * first - 1, second * r, (rest - second) * r,
                                 power_of_two<double>(half_exponent));
  const double near_hi = head(near.hi);
  // near_hi · root_hi is exact, and the remaining cross products go into the low part. The closing
  // fast_two_sum hands the polynomials a pair whose low part is only a rounding error.
  return fast_two_sum(near_hi * root_hi,
                      ((near.hi - near_hi) + near.lo) * root_hi + (near.lo + near.hi) * root_lo);
}

// erfcinv y = leading + correction + leading_error.
struct Quotient {
  double leading, correction, leading_error;
};

Quotient erfc_inv(double y) {
  // The comparison is the index of the coefficient set: y = 2^-53 itself, where s is about 6.06,
  // still uses set 0. Since dCdfNormInvScalarDD passes 2p, its switch falls at p = 2^-54.
  const int set = y < 0x1p-53;
  const Sum s = root(minus_log(y));
  const Sum numerator = multiply(polynomial(dErfcInvDD_TailNum[set], s), s);
  const Sum denominator = polynomial(dErfcInvDD_TailDen[set], s);

  const double r = 1 / denominator.hi;
  const Sum near_one = two_product(denominator.hi, r);
  // r is only a rounded reciprocal, and excess = D · r - 1 measures by how much, low part of D
  // included. The quotient is then N · r · (1 - excess). In short decimals, N = 2, D = 3 and r =
  // 0.33 give excess -0.01, leading 0.66 and correction 0.0066, together 0.6666.
  const double excess = (near_one.hi - 1) + (denominator.lo * r + near_one.lo);
  const auto [leading, leading_error] = two_product(numerator.hi, r);
  return {leading, numerator.hi * (-r * excess) + numerator.lo * r, leading_error};
}

}  // namespace

double scaled_erfc_inv_for_float(double y, double factor) {
  // One set of coefficients covers all floats: y is at least 2^-149, so s runs from about 1.44 to
  // 10.2.
  const double s = rough_root(rough_minus_log(y));
  const double numerator = horner(s, 0x1.00030858a3e1fp+0, 0x1.8e4d27c5ea7c2p+4,
                                  0x1.fc271651a35cdp+6, 0x1.48acb938984efp+7, 0x1.73b9fa8902aacp+6,
                                  0x1.6587c5f919f2cp+5, -0x1.4a4387d25dbbap-1);
  const double denominator =
      horner(s, 0x1p+0, 0x1.8e6f1de947e93p+4, 0x1.02df4ff643849p+7, 0x1.91bc57a32a049p+7,
             0x1.85a49e4b657d3p+7, 0x1.d1e6a5778b0d8p+6, 0x1.6f5a7fffc17fbp+5);
  return numerator * s * factor / denominator;
}

double dErfcInvScalarDD(double y) {
  const Quotient q = erfc_inv(y);
  // The order of these additions decides the last bit of the result, as each of the two rounds.
  return (q.correction + q.leading) + q.leading_error;
}

double dCdfNormInvScalarDD(double p) {
  constexpr double kRoot2Lo = -0x1.bdd3413b26456p-54;
  // The quantile is -√2 · erfcinv(2p). Doubling only moves the exponent, and p <= 1/16 keeps the
  // argument within the 1/8 that erfc_inv needs.
  const Quotient q = erfc_inv(p + p);
  // √2 is taken in two parts, because the error of kRoot2 alone would reach the last bit of the
  // result. The pair is rounded to one double only in the return.
  const auto [hi, lo] = multiply({q.leading, q.correction + q.leading_error}, {kRoot2, kRoot2Lo});
  return -(hi + lo);
}

}  // namespace zeb::vm
