// Complex Add, Sub, Mul, MulByConj and Div against MPC.
#include <cfloat>

#include "platform/types.h"
#include "support/stated_figures.h"
#include "support/vm_accuracy.h"
#include "support/vm_errors.h"
#include "vm/complex/arith/exact_products.h"
#include "vm/complex/result_cuts.h"

namespace zeb::test {
namespace {

// Two parts that are each rounded once are at most sqrt(1/2) ulp from the truth.
constexpr double kPartsRounded = 0.71;

int exact_by_conj(mpc_ptr r, mpc_srcptr a, mpc_srcptr b, mpc_rnd_t rounding) {
  mpc_conj(r, b, rounding);
  return mpc_mul(r, a, r, rounding);
}

// The rough forms of products and quotients: the products of two doubles' parts are exact at 128
// bits, so that each part of a product is rounded once there, and of a quotient three times, then
// once more to the result's own precision: within 2^-12 units in the last place of the double of
// the modulus for each part, and 2^-10.5 for both in the binade below, where the judge takes that
// near a power of two. The margin is eleven times that.
constexpr double kRoughMargin = 0x1p-7;

struct Products : NonCopyable {
  Products() {
    mpfr_inits2(128, first, second, norm, nullptr);
    mpc_init2(numerator, 128);
  }
  ~Products() {
    mpfr_clears(first, second, norm, nullptr);
    mpc_clear(numerator);
  }

  // a b + sign c d, rounded once to the precision of r.
  void sum(mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b, int sign, mpfr_srcptr c, mpfr_srcptr d) {
    mpfr_mul(first, a, b, MPFR_RNDN);
    mpfr_mul(second, c, d, MPFR_RNDN);
    if (sign < 0) mpfr_neg(second, second, MPFR_RNDN);
    mpfr_add(r, first, second, MPFR_RNDN);
  }

  mpfr_t first, second, norm;
  mpc_t numerator;
};

thread_local Products products;

// (a + ib)(c + sign i d)
void rough_product(mpc_ptr r, mpc_srcptr x, mpc_srcptr y, int sign) {
  const mpfr_srcptr a = mpc_realref(x), b = mpc_imagref(x), c = mpc_realref(y), d = mpc_imagref(y);
  products.sum(mpc_realref(r), a, c, -sign, b, d);
  products.sum(mpc_imagref(r), b, c, sign, a, d);
}

int rough_mul(mpc_ptr r, mpc_srcptr x, mpc_srcptr y, mpc_rnd_t) {
  rough_product(r, x, y, 1);
  return 0;
}

int rough_by_conj(mpc_ptr r, mpc_srcptr x, mpc_srcptr y, mpc_rnd_t) {
  rough_product(r, x, y, -1);
  return 0;
}

// ((ac + bd) + i (bc - ad)) / (c^2 + d^2). A zero divisor gives parts that are no numbers, which
// the judge leaves to MPC.
int rough_div(mpc_ptr r, mpc_srcptr x, mpc_srcptr y, mpc_rnd_t) {
  const mpfr_srcptr c = mpc_realref(y), d = mpc_imagref(y);
  rough_product(products.numerator, x, y, -1);
  products.sum(products.norm, c, c, 1, d, d);
  mpfr_div(mpc_realref(r), mpc_realref(products.numerator), products.norm, MPFR_RNDN);
  mpfr_div(mpc_imagref(r), mpc_imagref(products.numerator), products.norm, MPFR_RNDN);
  return 0;
}

Range magnitudes(double low, double high) { return either_sign(logarithmic(low, high)); }

const Range kModerate = linear(-4, 4), kAnyFloat = any_finite_float(),
            kAnyDouble = any_finite_double();
const Range kWideFloat = magnitudes(0x1p-30, 0x1p30), kWideDouble = magnitudes(0x1p-500, 0x1p500);

// Parts whose products stay finite, and parts near the square root of the largest number, where a
// product may overflow while the other product of its part is finite.
const Range kBelowOverflowRootFloat = magnitudes(FLT_TRUE_MIN, 0x1p63),
            kBelowOverflowRootDouble = magnitudes(DBL_TRUE_MIN, 0x1p511);
const Range kNearOverflowRootFloat = magnitudes(0x1p63, 0x1p65),
            kNearOverflowRootDouble = magnitudes(0x1p511, 0x1p513);

// A quarter of |a| |b|, the modulus of a product, which a double holds beyond the largest number.
double quarter_of_product_modulus(const Numbers& e) {
  return static_cast<double>(modulus_of(e) * modulus_of(e, 2) / 4);
}

// The modulus of a product cut at the powers of two and at √2 times them, over moduli from
// 2^lowest to 2^highest: where the largest part of a product at 45 degrees meets a power of two,
// and where the greater part of one on an axis does. Near the top of the range a product of parts
// overflows there while the parts of the result stay finite, and near the bottom one underflows
// while they stay normal, on either side of each edge. An element given a modulus scales each
// factor to the square root of it, keeping their angles.
SweepCut product_modulus_cut(int lowest, int highest) {
  const auto give = [](Numbers& e, double quarter) {
    const long double root = std::sqrt(4.0L * quarter);
    for (const int k : {0, 2}) {
      const long double modulus = modulus_of(e, k);
      if (!(modulus > 0) || !std::isfinite(modulus)) return;
      for (const int part : {k, k + 1}) e[part] = static_cast<double>(e[part] / modulus * root);
    }
  };
  SweepCut cut = modulus_cut(quarter_of_product_modulus, give);
  cut.least = std::ldexp(1, lowest - 2), cut.most = std::ldexp(1, highest - 2);
  cut.edges = [=] {
    std::vector<double> edges;
    for (int e = lowest - 2; e < highest - 2; ++e) {
      edges.push_back(std::ldexp(1, e));
      edges.push_back(std::ldexp(std::sqrt(2.0), e));
    }
    edges.push_back(std::ldexp(1, highest - 2));
    return edges;
  };
  return cut;
}

// The rows of Mul or MulByConj, no table of which cuts the binades of the parts. Where no product
// of parts overflows, EP is within `ep_bound`. Where one does, EP leaves that part infinite
// whatever the other product is. The judge takes an infinity for 2^1024 (2^128 in float), and the
// modulus of such an element is at least that power, so over every element EP stays within
// `ep_bound_anywhere`, 2^52 ulp (2^23 in float); Mul.DoubleEPOverflowsInAProductThatTheOtherCancels
// is one such element. Both rows aim at `switches`, the magnitudes of the parts at which the
// kernels take another path, and each judges what its regions draw the more densely.
void add_rows(std::vector<AccuracyRow>& rows, Function f, Reference reference, double ep_bound,
              double ep_bound_anywhere, const std::vector<PathSwitch>& switches = {}) {
  const std::vector<Region> in_range = {
      kModerate, f.is_float ? kWideFloat : kWideDouble,
      f.is_float ? kBelowOverflowRootFloat : kBelowOverflowRootDouble};
  const std::vector<Region> anywhere = {
      f.is_float ? kAnyFloat : kAnyDouble,
      f.is_float ? kNearOverflowRootFloat : kNearOverflowRootDouble};
  // The exponents of the least normal number and of the first power of two beyond the largest.
  const int least_normal = f.is_float ? FLT_MIN_EXP - 1 : DBL_MIN_EXP - 1;
  const int overflow = f.is_float ? FLT_MAX_EXP : DBL_MAX_EXP;
  rows.push_back({.function = f,
                  .reference = reference,
                  .regions = in_range,
                  .bounds = {kPartsRounded, kPartsRounded, ep_bound},
                  .sweep_sixteenths = false,
                  .sweep_cuts = {product_modulus_cut(least_normal - 4, least_normal + 4)},
                  .path_switches = switches});
  rows.push_back({.function = f,
                  .reference = reference,
                  .regions = anywhere,
                  .bounds = {kPartsRounded, kPartsRounded, ep_bound_anywhere},
                  .sweep_sixteenths = false,
                  .sweep_cuts = {product_modulus_cut(overflow - 4, overflow + 2)},
                  .path_switches = switches});
}

// Div's rows are cut by the modulus of the quotient beside each power of two, and by the ratio of
// the divisor's parts, whose norm the kernels divide by, both within `reach` of 1 in size: a row
// whose regions reach no farther leaves the elements beyond to a wider row.
AccuracyRow with_quotient_cuts(AccuracyRow row, double reach = kInf) {
  const auto modulus = [](const Numbers& e) {
    return static_cast<double>(modulus_of(e) / modulus_of(e, 2));
  };
  row.sweep_cuts = {result_cut(0, modulus), ratio_cut(3, 2)};
  for (SweepCut& cut : row.sweep_cuts) cut.least = 1 / reach, cut.most = reach;
  return row;
}

std::vector<AccuracyRow> all_rows() {
  const auto in_binades = [](Function f, Reference reference, std::vector<Region> regions) {
    return AccuracyRow{.function = f,
                       .reference = reference,
                       .regions = regions,
                       .bounds = all_slots(kPartsRounded),
                       .sweep_sixteenths = false};
  };
  AccuracyRow double_div = with_quotient_cuts(in_binades(
      VM(zDiv), {mpc_div, rough_div, kRoughMargin}, {kModerate, kWideDouble, kAnyDouble}));
  // High accuracy's vector path.
  double_div.path_switches =
      switches_on({0, 1, 2, 3}, {vm::kSmallestExactFactor, vm::kQuotientPartLimit});
  std::vector<AccuracyRow> rows = {
      {VM(cAdd), mpc_add, {kModerate, kAnyFloat}, all_slots(kPartsRounded)},
      in_binades(VM(zAdd), mpc_add, {kModerate, kAnyDouble}),
      {VM(cSub), mpc_sub, {kModerate, kAnyFloat}, all_slots(kPartsRounded)},
      in_binades(VM(zSub), mpc_sub, {kModerate, kAnyDouble}),
      double_div,
  };
  // Half of 2^24 and 2^53 ulps.
  constexpr double kFloatOverflow = 0x1p23, kDoubleOverflow = relative(0.5);
  add_rows(rows, VM(cMul), mpc_mul, 2.3, kFloatOverflow);
  // Double high accuracy's vector path, and the parts that enhanced performance makes again.
  const std::vector<PathSwitch> product_switches =
      switches_on({0, 1, 2, 3},
                  {vm::kSmallestExactFactor, vm::kProductPartLimit, vm::kCarefulProductPartLimit});
  add_rows(rows, VM(zMul), {mpc_mul, rough_mul, kRoughMargin}, 2.3, kDoubleOverflow,
           product_switches);
  add_rows(rows, VM(cMulByConj), exact_by_conj, 2.3, kFloatOverflow);
  // The strided form of high accuracy is Mul's; the unit form tests pairs, then elements.
  std::vector<PathSwitch> conjugate_switches = switches_on(
      {0, 1, 2, 3},
      {vm::kConjugateProductSmallest, vm::kConjugateProductPairLimit, vm::kConjugateProductLimit});
  conjugate_switches.insert(conjugate_switches.end(), product_switches.begin(),
                            product_switches.end());
  add_rows(rows, VM(zMulByConj), {exact_by_conj, rough_by_conj, kRoughMargin}, 2.3, kDoubleOverflow,
           conjugate_switches);
  rows.push_back(with_quotient_cuts({.function = VM(cDiv),
                                     .reference = mpc_div,
                                     .regions = {kModerate, kWideFloat},
                                     .bounds = {kPartsRounded, kPartsRounded, 6200},
                                     .sweep_sixteenths = false},
                                    0x1p50));
  rows.push_back(with_quotient_cuts({.function = VM(cDiv),
                                     .reference = mpc_div,
                                     .regions = {kAnyFloat},
                                     .bounds = {kPartsRounded, kPartsRounded, kInf},
                                     .sweep_sixteenths = false}));
  return rows;
}

const bool registered = register_accuracy(all_rows());

// The rough forms at 64 bits lie within their margin of MPC's results at 93 over a few thousand
// arguments of each region. ZEB_ROUGH_SAMPLES in the environment sets their number, and prints the
// farthest distances.
TEST(ComplexArithmetic, TheRoughFormsAreWithinTheirMargin) {
  expect_rough_forms_within_margins(all_rows());
}

using Exact = int (*)(mpc_ptr, mpc_srcptr, mpc_srcptr, mpc_rnd_t);

Numbers correctly_rounded(Exact exact, const Numbers& arguments, bool is_float) {
  mpc_t a, b, r;
  for (const mpc_ptr z : {+a, +b, +r}) mpc_init2(z, 200);
  mpc_set_d_d(a, arguments[0], arguments[1], MPC_RNDNN);
  mpc_set_d_d(b, arguments[2], arguments[3], MPC_RNDNN);
  exact(r, a, b, MPC_RNDNN);
  Numbers parts;
  for (const mpfr_srcptr part : {+mpc_realref(r), +mpc_imagref(r)}) {
    parts.push_back(is_float ? mpfr_get_flt(part, MPFR_RNDN) : mpfr_get_d(part, MPFR_RNDN));
  }
  for (const mpc_ptr z : {+a, +b, +r}) mpc_clear(z);
  return parts;
}

// Arguments for which the two products of one part of the result nearly cancel.
Numbers cancelling(Random& random, double scale, bool is_float) {
  const auto fit = [&](double x) { return is_float ? static_cast<float>(x) : x; };
  const double ar = fit(scale * kModerate(random)), ai = fit(scale * kModerate(random));
  const double br = fit(kModerate(random)), sign = random() % 2 ? 1 : -1;
  return {ar, ai, br, fit(sign * br * (random() % 2 ? ar / ai : ai / ar))};
}

// A bound relative to the modulus says nothing about the part that cancels.
TEST(ComplexArithmetic, CancellationCostsNoAccuracy) {
  const struct {
    Function function;
    Exact exact;
    std::vector<Form> forms;
  } rows[] = {
      {VM(cMul), mpc_mul, {{ARQ_SLOT_HA}}},
      {VM(cMulByConj), exact_by_conj, {{ARQ_SLOT_HA}}},
      {VM(cDiv), mpc_div, {{ARQ_SLOT_HA}}},
      {VM(zMul), mpc_mul, {{ARQ_SLOT_HA}}},
      {VM(zMulByConj), exact_by_conj, {{ARQ_SLOT_HA, true}}},
      {VM(zDiv), mpc_div, {{ARQ_SLOT_HA}, {ARQ_SLOT_EP}}},
  };
  Random random;
  for (const auto& [f, exact, forms] : rows) {
    // The last two are scaled in the special routine, and one leaves a subnormal part.
    for (const double scale :
         {1.0, f.is_float ? 0x1p100 : 0x1p900, f.is_float ? 0x1p-110 : 0x1p-980}) {
      for (int i = 0; i < 300; ++i) {
        const Numbers arguments = cancelling(random, scale, f.is_float);
        const Numbers expected = correctly_rounded(exact, arguments, f.is_float);
        for (const Form form : forms) {
          ASSERT_EQ(evaluate(f, arguments, form), expected) << f.name << to_text(arguments);
        }
      }
    }
  }
}

// EP multiplies plainly unless a part falls to 2^-10 (float) or 2^-20 (double) of its second
// product. A part just above that keeps the roundings of its two products, each up to half an ulp
// of a product about 2^10 or 2^20 times its size: the bits that vm.h states. The draws aim at parts
// from just above that depth, where those roundings weigh the most, and judge against the exact
// part.
TEST(ComplexArithmetic, EPKeepsTheBitsOfThePartsThatItMultipliesPlainly) {
  const std::vector<double> stated =
      stated_in_header("vm.h", "In EP a part keeps about {} (float) or {} (double) bits at worst");
  mpfr_t first, exact;
  mpfr_inits2(200, first, exact, nullptr);
  Random random;
  for (const bool is_float : {true, false}) {
    const double depth = is_float ? 0x1p-10 : 0x1p-20, bits = stated[is_float ? 0 : 1];
    const auto fit = [&](double x) { return is_float ? static_cast<float>(x) : x; };
    double worst = 0;
    Numbers worst_at;
    for (int i = 0; i < 100000; ++i) {
      const double above = depth * (1 + std::ldexp(1, -static_cast<int>(random() % 24)));
      const double ar = fit(kModerate(random)), ai = fit(kModerate(random));
      const double br = fit(kModerate(random)), bi = fit(-ai * br * (1 - above) / ar);
      const Numbers z = {ar, ai, br, bi};
      const double im = evaluate(is_float ? VM(cMul) : VM(zMul), z, {ARQ_SLOT_EP})[1];
      mpfr_set_d(first, ar, MPFR_RNDN), mpfr_mul_d(first, first, bi, MPFR_RNDN);
      mpfr_set_d(exact, ai, MPFR_RNDN), mpfr_mul_d(exact, exact, br, MPFR_RNDN);
      mpfr_add(exact, exact, first, MPFR_RNDN);
      const double part = mpfr_get_d(exact, MPFR_RNDN);
      mpfr_sub_d(exact, exact, im, MPFR_RNDN);
      const double error = std::abs(mpfr_get_d(exact, MPFR_RNDN) / part);
      if (error > worst) worst = error, worst_at = z;
    }
    EXPECT_LT(worst, std::ldexp(1, -bits)) << -std::log2(worst) << " bits at " << to_text(worst_at);
  }
  mpfr_clears(first, exact, nullptr);
}

// Float EP divides by the processor's estimate of 1 / |b|^2, whose relative error reaches
// 1.5 2^-12, unrefined: so the bits that vm.h states are those of the quotient beside its modulus,
// which a part much smaller than the modulus need not keep. Drawn where the header says that EP
// serves, |b|^2 and |a| |b| normal floats below 2^126, in calls of blocks and a tail, unit and
// strided.
TEST(ComplexArithmetic, FloatDivEPKeepsItsBitsBesideTheModulus) {
  const double bits = stated_in_header("vm.h", "_arqcDiv_11 has about {} correct bits")[0];
  Random random;
  const auto part = [&] {
    const float x = std::ldexp(1 + static_cast<float>(random() % (1 << 23)) * 0x1p-23f,
                               static_cast<int>(random() % 120) - 60);
    return random() % 2 ? x : -x;
  };
  constexpr int kElements = 1000;
  Numbers arguments;
  for (int i = 0; i < 4 * kElements; ++i) arguments.push_back(part());
  mpc_t a, b, exact;
  mpfr_t distance, modulus;
  for (const mpc_ptr z : {+a, +b, +exact}) mpc_init2(z, 100);
  mpfr_inits2(100, distance, modulus, nullptr);
  for (const bool strided : {false, true}) {
    const Numbers r = evaluate(VM(cDiv), arguments, {ARQ_SLOT_EP, strided});
    double worst = 0;
    for (int i = 0; i < kElements; ++i) {
      const double* z = &arguments[4 * i];
      mpc_set_d_d(a, z[0], z[1], MPC_RNDNN);
      mpc_set_d_d(b, z[2], z[3], MPC_RNDNN);
      mpc_div(exact, a, b, MPC_RNDNN);
      mpc_abs(modulus, exact, MPFR_RNDN);
      mpfr_sub_d(mpc_realref(exact), mpc_realref(exact), r[2 * i], MPFR_RNDN);
      mpfr_sub_d(mpc_imagref(exact), mpc_imagref(exact), r[2 * i + 1], MPFR_RNDN);
      mpc_abs(distance, exact, MPFR_RNDN);
      worst = std::max(worst, mpfr_get_d(distance, MPFR_RNDN) / mpfr_get_d(modulus, MPFR_RNDN));
    }
    EXPECT_LT(worst, std::ldexp(1, -bits))
        << (strided ? "strided: " : "") << -std::log2(worst) << " bits";
  }
  for (const mpc_ptr z : {+a, +b, +exact}) mpc_clear(z);
  mpfr_clears(distance, modulus, nullptr);
}

// With unit increments LA and HA add the products' rounding errors with roundings of their own, so
// that a part is within half an ulp and a little of its larger product.
TEST(ComplexArithmetic, UnitMulByConjIsCloseToTheLargerProductOfAPart) {
  mpfr_t first, second, exact;
  for (const mpfr_ptr x : {+first, +second, +exact}) mpfr_init2(x, 200);
  Random random;
  for (int i = 0; i < 2000; ++i) {
    const Numbers z = cancelling(random, 1, false);
    const double ar = z[0], ai = z[1], br = z[2], bi = z[3];
    // Each part as the sum of two products.
    const double terms[2][4] = {{ar, br, ai, bi}, {ai, br, -ar, bi}};
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA}) {
      const Numbers r = evaluate(VM(zMulByConj), z, {slot});
      for (int part = 0; part < 2; ++part) {
        const double* t = terms[part];
        mpfr_set_d(first, t[0], MPFR_RNDN), mpfr_mul_d(first, first, t[1], MPFR_RNDN);
        mpfr_set_d(second, t[2], MPFR_RNDN), mpfr_mul_d(second, second, t[3], MPFR_RNDN);
        mpfr_add(exact, first, second, MPFR_RNDN);
        mpfr_sub_d(exact, exact, r[part], MPFR_RNDN);
        const double larger = std::max(std::abs(t[0] * t[1]), std::abs(t[2] * t[3]));
        const double rounding = 0x1p-53 * std::abs(r[part]);
        ASSERT_LE(std::abs(mpfr_get_d(exact, MPFR_RNDN)), rounding + 0x1p-77 * larger)
            << to_text(z);
      }
    }
  }
  for (const mpfr_ptr x : {+first, +second, +exact}) mpfr_clear(x);
}

}  // namespace
}  // namespace zeb::test
