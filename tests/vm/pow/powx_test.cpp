// What is peculiar to Powx: its shortcuts, its own vector paths and its reports.
#include <cfloat>
#include <cmath>

#include "simd/classify.h"
#include "simd/environment.h"
#include "support/vm_accuracy.h"

namespace zeb::test {
namespace {

// Ordinary bases and special ones, each of which is a float.
Numbers bases() {
  // In float, 0x1p-140 is subnormal and the square of 0x1p100 overflows; -8 tells real cube roots
  // from the NaN of a general power.
  Numbers numbers = {0, -0.0, kInf, -kInf, kNan, -8, 1, 0x1p-140, 0x1p100};
  // Tests call bases() separately for the two sides of a comparison, so each call has to return
  // the same numbers. The generator is therefore local and starts anew.
  Random random;
  while (numbers.size() < 70) numbers.push_back(static_cast<float>(linear(0.1, 9)(random)));
  return numbers;
}

// Base and exponent alternate, as observe and evaluate take them for functions of two arguments: 4
// and 9 with 2.5 become 4, 2.5, 9, 2.5.
Numbers with_exponent(const Numbers& bases, double b) {
  Numbers arguments;
  for (const double a : bases) arguments.insert(arguments.end(), {a, b});
  return arguments;
}

Numbers products(const Numbers& bases, int factors, bool is_float) {
  Numbers results;
  for (const double a : bases) {
    double product = a;
    // The float case rounds after every factor, so 0x1p100 squared is infinite there and 0x1p200
    // in double. The order ((a * a) * a) matters too, since another grouping can round
    // differently.
    for (int k = 1; k < factors; ++k) product = is_float ? float(product) * float(a) : product * a;
    results.push_back(product);
  }
  return results;
}

// A plain == on the vectors would fail at the NaN that bases() holds.
bool same_numbers(const Numbers& x, const Numbers& y) {
  return std::ranges::equal(x, y, same_number);
}

// Flags and the arguments stored in the reports are not compared, so the two sides may differ in
// them.
bool same_outcome(const Outcome& x, const Outcome& y) {
  const auto same_report = [](const ArqErrorRecord& a, const ArqErrorRecord& b) {
    // The names are compared as text, since two equal names may lie at different addresses.
    return a.code == b.code && a.index == b.index && std::string(a.name) == b.name;
  };
  return same_numbers(x.results, y.results) &&
         std::ranges::equal(x.reports, y.reports, same_report);
}

TEST(Powx, RoutedExponentsActAsTheOtherFunction) {
  struct Route {
    double b;
    Function for_float, for_double;
    // Set for the thirds, which only EP hands to the other function.
    bool only_ep = false;
  };
  const Route routes[] = {
      {-1, VM(sInv), VM(dInv)},
      {0.5, VM(sSqrt), VM(dSqrt)},
      {-0.5, VM(sInvSqrt), VM(dInvSqrt)},
      {1.5, VM(sPow3o2), VM(dPow3o2)},
      {1.0 / 3, VM(sCbrt), VM(dCbrt), true},
      {-1.0 / 3, VM(sInvCbrt), VM(dInvCbrt), true},
      {2.0 / 3, VM(sPow2o3), VM(dPow2o3), true},
  };
  for (const Function& f : {VM(sPowx), VM(dPowx)}) {
    for (const auto& [b, for_float, for_double, only_ep] : routes) {
      for (const Form form : kAllForms) {
        const Outcome other = observe(f.is_float ? for_float : for_double, bases(), form);
        // For the thirds, LA and HA must differ from the root function, not merely be allowed to.
        // The base -8 ensures it: with 1/3 they give NaN and a domain error where a cube root is
        // -2.
        EXPECT_EQ(same_outcome(observe(f, with_exponent(bases(), b), form), other),
                  !only_ep || form.slot == ARQ_SLOT_EP)
            << f.name << form.text() << " with b = " << b;
      }
    }
  }
  // The route needs the exact exponent: one double above 1/3, even EP treats -8 as a domain error.
  expect_cases(VM(dPowx), {{{-8, std::nextafter(1.0 / 3, 1)}, kNan, ARQ_DOMAIN_ERROR}});
}

// The routed exponents keep the special values of the function that takes them, where the
// general path has those of pow: a negative zero or infinity is a negative argument of a root.
TEST(Powx, RoutedExponentsKeepTheOtherFunctionsSpecialValues) {
  for (const Function& f : {VM(sPowx), VM(dPowx)}) {
    const std::string v = f.is_float ? "vs" : "vd";
    // The step is taken in the function's own precision, because the double next to 0.5 would
    // round back to 0.5 as a float and take the route again.
    const double nearest_above_half =
        f.is_float ? std::nextafter(0.5f, 1.0f) : std::nextafter(0.5, 1);
    // The report names the function that took the call, such as vsSqrt, and not Powx.
    expect_cases(f, {{{-kInf, 0.5}, kNan, ARQ_DOMAIN_ERROR}},
                 {.reported_name = (v + "Sqrt").c_str()});
    expect_cases(f, {{{-0.0, 0.5}, -0.0},
                     {{-kInf, nearest_above_half}, kInf},
                     {{-0.0, nearest_above_half}, 0}});
    expect_cases(f, {{{-kInf, -0.5}, kNan, ARQ_DOMAIN_ERROR}},
                 {.reported_name = (v + "InvSqrt").c_str()});
    expect_cases(f, {{{-0.0, -0.5}, -kInf, ARQ_SINGULARITY}},
                 {.reported_name = (v + "InvSqrt").c_str()});
    expect_cases(f, {{{-kInf, 1.5}, kNan, ARQ_DOMAIN_ERROR}},
                 {.reported_name = (v + "Pow3o2").c_str()});
    expect_cases(f, {{{-0.0, -1}, -kInf, ARQ_SINGULARITY}},
                 {.strided = false, .reported_name = (v + "Inv").c_str()});
    // EP takes the thirds as the true fractions, whose powers of a negative base are real.
    for (const auto& [b, root] : {std::pair{1.0 / 3, -2.0}, {2.0 / 3, 4.0}, {-1.0 / 3, -0.5}}) {
      const Outcome ep = observe(f, {-8, b}, {ARQ_SLOT_EP, false});
      // The tolerance is relative, 0.002 for the root -2, because EP is only approximate.
      EXPECT_NEAR(ep.results[0], root, std::abs(root) * 1e-3) << f.name << " with b = " << b;
      expect_cases(f, {{{-8, b}, kNan, ARQ_DOMAIN_ERROR}}, {.ep = false});
    }
  }
  expect_cases(VM(dPowx), {{{-2.6677791933330067e-309, -1.0 / 3}, -7.2102452921760724e+102}},
               kOnlyEP);
}

TEST(Powx, SmallIntegersMultiplyFromLeftToRight) {
  for (const Function& f : {VM(sPowx), VM(dPowx)}) {
    for (const Form form : kAllForms) {
      // HA multiplies only for the exponents 1 and 2, the others up to 9.
      for (int k = 1; k <= (form.slot == ARQ_SLOT_HA ? 2 : 9); ++k) {
        SCOPED_TRACE(f.name + form.text() + " with |b| = " + std::to_string(k));
        const Numbers powers = products(bases(), k, f.is_float);
        // The empty report list is part of the check: products that overflow or turn into NaN must
        // not be reported.
        EXPECT_TRUE(same_outcome(observe(f, with_exponent(bases(), k), form), {powers, {}, 0, 0}));
        if (k > 4 || form.slot == ARQ_SLOT_HA) continue;
        // A negative exponent inverts the finished product, errors and reports included. In float,
        // 0x1p70 to the -2 thus becomes 1 / kInf, or 0, where HA keeps 0x1p-140.
        EXPECT_TRUE(same_outcome(observe(f, with_exponent(bases(), -k), form),
                                 observe(f.is_float ? VM(sInv) : VM(dInv), powers, form)));
      }
    }
  }
  // HA takes its general path instead.
  expect_cases(VM(sPowx), {{{0x1p70, -2}, 0x1p-140}, {{0, -2}, kInf, ARQ_DOMAIN_ERROR}}, kOnlyHA);
  for (int k = 3; k <= 9; ++k) {
    const Numbers arguments = with_exponent(bases(), k);
    EXPECT_TRUE(same_numbers(evaluate(VM(sPowx), arguments), evaluate(VM(sPow), arguments))) << k;
  }
}

TEST(Powx, ExponentOneCopiesEncodings) {
  const double signalling = float_from_bits(0x7F800123);
  // Exponent 1 has to move the value without arithmetic, which would quiet the signalling NaN and,
  // in this mode, flush 1e-40 to zero.
  expect_cases(VM(sPowx), {{{signalling, 1}, signalling}, {{1e-40, 1}, 1e-40}},
               {.mode = ARQ_FLUSH_ON});
  expect_cases(VM(dPowx), {{{signalling, 1}, signalling}, {{1e-320, 1}, 1e-320}},
               {.mode = ARQ_FLUSH_ON});
}

TEST(Powx, ExponentZeroReadsNoBase) {
  std::vector<double> r(21);
  // The null base would fault on the first read. The exponent is -0.0, so the shortcut has to
  // accept either zero.
  _arqdPowx(r.size(), nullptr, -0.0, r.data());
  EXPECT_EQ(r, std::vector<double>(21, 1));
}

TEST(Powx, ResultIncrementZeroInvertsOnce) {
  const std::vector<double> a(40, 2);
  for (int n = 1; n <= 40; ++n) {
    double r = 0;
    // With an increment of 0 all n results land in r. If the product 8 were kept there and
    // inverted once per element, it would swing between 0.125 and 8 and be wrong for each even n.
    _arqdPowxI_50(n, a.data(), 1, -3, &r, 0);
    EXPECT_EQ(r, 0.125) << n;
  }
}

TEST(Powx, NoPathTouchesAnEmptyArray) {
  // Negative lengths count as empty. The kernels are called directly through their tables, so each
  // must check n before it touches the null pointers.
  for (const int n : {0, -1, -64}) {
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      zeb_arq_kernel_sPow_ttab[slot](n, nullptr, nullptr, nullptr);
      zeb_arq_kernel_sPowr_ttab[slot](n, nullptr, nullptr, nullptr);
      zeb_arq_kernel_dPow_ttab[slot](n, nullptr, nullptr, nullptr);
      zeb_arq_kernel_dPowr_ttab[slot](n, nullptr, nullptr, nullptr);
      zeb_arq_kernel_dPowrI_ttab[slot](n, nullptr, 2, nullptr, 2, nullptr, 0);
      // The exponents lead to the different paths: the constant 1, the copy, products,
      // reciprocals, roots and, with 0.3, the general power.
      for (const double b : {0.0, 1.0, 2.0, -1.0, -2.0, 0.5, -0.5, 1.5, 1.0 / 3, 0.3}) {
        zeb_arq_kernel_sPowx_ttab[slot](n, nullptr, b, nullptr);
        zeb_arq_kernel_dPowx_ttab[slot](n, nullptr, b, nullptr);
        zeb_arq_kernel_dPowxI_ttab[slot](n, nullptr, 2, b, nullptr, 0);
      }
    }
  }
}

// The filler of a short tail, 0.75^-3000, would overflow; it must not reach the special routine.
TEST(Powx, FillerLanesRaiseNoFlag) {
  for (const Form form : kAllForms) {
    // A single base of 1 leaves the rest of a vector to the filler, whose power would be about
    // 2^1245, past the double limit of 2^1024.
    const Outcome outcome = observe(VM(dPowx), with_exponent({1}, -3000), form);
    EXPECT_EQ(outcome.results, Numbers{1}) << form.text();
    EXPECT_FALSE(outcome.flags & kOverflowFlag) << form.text();
  }
}

TEST(Powx, OverflowIsSilent) {
  // Pow reports ARQ_OVERFLOW for 1e20^2.1, whereas Powx raises the flag but keeps ARQ_OK. The last
  // case overflows in the product for exponent 2, the others elsewhere.
  expect_cases(VM(sPowx), {{{1e20, 2.1}, kInf, ARQ_OK, kOverflowFlag},
                           {{10, 50}, kInf},
                           {{-2, 129}, -kInf},
                           {{3e19, 2}, kInf}});
  expect_cases(VM(dPowx),
               {{{2, 1024}, kInf, ARQ_OK, kOverflowFlag}, {{-2, 1025}, -kInf}, {{2, 1e308}, kInf}});
}

TEST(Powx, ExactBitsOfTheVectorPaths) {
  // Subnormal results are rounded to a multiple of FLT_TRUE_MIN: 1e-42 is 713.6 of them and
  // becomes 714, or 1.0005271e-42, and 1e-45 is 0.71 and becomes one.
  expect_cases(VM(sPowx),
               {{{2, 2.5}, 5.65685415},
                {{0.5, -1.75}, 3.36358571},
                {{123.456, 1.7}, 3593.94019},
                {{7, -0.25}, 0.614788175},
                {{1e-20, 2.1}, 1.0005271e-42},
                {{1e-20, 2.25}, FLT_TRUE_MIN}},
               kOnlyHA);
  // LA ends two floats below HA for 2^2.5. The last two bases are neighbouring floats, 0x3F81FFFF
  // and 1.015625.
  expect_cases(VM(sPowx),
               {{{2, 2.5}, 5.65685320},
                {{0.5, -1.75}, 3.36358547},
                {{10, 0.3}, 1.99526238},
                {{1.01, 7.1}, 1.07320261},
                {{3, -2.5}, 0.0641500279},
                {{100, 9.5}, 9.99999998e18},
                {{0.75, 225}, 7.74077226e-29},
                {{FLT_MIN, 0.25}, 3.29272193e-10},
                {{2, 93.5}, 1.40056901e28},
                {{2, -93.5}, 7.13995314e-29},
                {{float_from_bits(0x3F7E0001), 3.3}, 0.974449813},
                {{float_from_bits(0x3F81FFFF), 3.3}, 1.05249488},
                {{1.015625, 3.3}, 1.05249524}},
               kOnlyLA);
  // EP is good to about four digits: 2^0.7 is 1.62450 and comes out as 1.62465.
  expect_cases(VM(sPowx),
               {{{2, 0.7}, 1.62464905},
                {{10, 2.5}, 316.251404},
                {{0.5, -3.3}, 9.84989357},
                {{3, -0.25}, 0.759884000},
                {{0.75, 200}, 1.02860917e-25},
                {{123.456, 0.1}, 1.61878872},
                {{3.40282326e38, 0.3}, 3.6271299e11},
                {{2, 125.9}, 7.93745762e37},
                {{2, -125.9}, 1.25989049e-38},
                {{FLT_MIN, 0.99}, 2.81545524e-38},
                {{2, 126}, 0x1p126}},
               kOnlyEP);

  expect_cases(VM(dPowx), {{{4, 0.25}, M_SQRT2}, {{4, 10.5}, 0x1p21}}, {.ep = false});
  // The exponents lie just inside 1022 - 2^-11 in size, so the second result is still a normal
  // number, slightly above DBL_MIN.
  expect_cases(VM(dPowx),
               {{{2, 1021.9995117187499}, 4.4927120179589737e307},
                {{2, -1021.9995117187499}, 2.2258270639262944e-308}},
               kOnlyLA);
}

TEST(Powx, ReportHoldsTheBaseTwice) {
  const Outcome outcome = observe(VM(dPowx), with_exponent({4, 9, -3}, 2.5));
  // The exponent 2.5 appears nowhere in the report, since arg2 repeats the base. The index counts
  // bases, not the alternating arguments, so -3 is at 2.
  ASSERT_EQ(outcome.reports.size(), 1u);
  EXPECT_EQ(outcome.reports[0].index, 2);
  EXPECT_EQ(outcome.reports[0].arg1, -3);
  EXPECT_EQ(outcome.reports[0].arg2, -3);
}

}  // namespace
}  // namespace zeb::test
