// Cbrt, InvCbrt, Pow2o3 and Pow3o2.
#include <cfloat>
#include <cmath>

#include "simd/classify.h"
#include "simd/environment.h"
#include "support/vm_accuracy.h"
#include "vm/root/pow3o2.h"
#include "vm/root/references.h"

namespace zeb::test {
namespace {

void pow2o3(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t mode) {
  mpfr_cbrt(r, x, mode);
  mpfr_sqr(r, r, mode);
}

void pow3o2(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t mode) {
  mpfr_sqrt(r, x, mode);
  mpfr_mul(r, r, x, mode);
}

const std::vector<Region> kFloats = {linear(1, 8), any_finite_float(), linear(-FLT_MIN, FLT_MIN)};
const std::vector<Region> kDoubles = {linear(1, 8), any_finite_double(), linear(-DBL_MIN, DBL_MIN)};

// The table holds a value for each of 32 cells of the significand, picked by the fraction's leading
// five bits, and each remainder of the exponent; the sweep cuts the significand at the cells in
// every binade.
const SweepCut kCells =
    significand_cut(0, [] { return significands_where_leading_bits_change(5); });

// Pow3o2 leaves to its special routine the arguments beyond its vector paths, which overflow or
// vanish beyond its largest and smallest, and are scaled below its smallest unscaled.
const std::vector<PathSwitch> kPow3o2Switches = {
    vm::kPow3o2VectorFrom<double>, past_top_word(top_word(vm::kPow3o2VectorUpTo<double>)),
    vm::kDoublePow3o2HABelow, vm::kPow3o2Largest<double>, vm::kPow3o2SmallestUnscaled<double>};

// Pow3o2 rounds a subnormal result twice, and drops those just under the least one.
const bool registered = register_accuracy({
    {VM(sCbrt), mpfr_cbrt, kFloats, {4, 0.53, 450}},
    {.function = VM(dCbrt),
     .reference = mpfr_cbrt,
     .regions = kDoubles,
     .bounds = {1.8, 0.53, 1.8},
     .sweep_cuts = {kCells}},
    {VM(sInvCbrt), inverse_cube_root, kFloats, {1.62, 0.516, 890}},
    // HA's polynomial is off by up to 0.04·2^-53 at the ends of its pieces, which with the last
    // sums gives 0.547 ulp at 0x1.0ffffffffaec9p+18.
    {.function = VM(dInvCbrt),
     .reference = inverse_cube_root,
     .regions = {kDoubles[0], logarithmic(DBL_MIN, DBL_MAX)},
     .bounds = {4, 0.55, 4},
     .sweep_cuts = {kCells}},
    // Subnormals go to the special-case routine, whose result may be the other neighbour of the
    // exact one in every slot, or just beyond it: the sweep's search finds 1.00002 ulp at
    // 0x0.f94000c9af21dp-1022.
    {VM(dInvCbrt),
     inverse_cube_root,
     {either_sign(logarithmic(DBL_TRUE_MIN, DBL_MIN))},
     all_slots(1.001)},
    {VM(sPow2o3), pow2o3, kFloats, {2.5, 0.54, 880}},
    {.function = VM(dPow2o3),
     .reference = pow2o3,
     .regions = kDoubles,
     .bounds = {1.6, 0.54, 1.7e-9 * 0x1p53},
     .sweep_cuts = {kCells}},
    {VM(sPow3o2), pow3o2, {linear(1, 4), logarithmic(0x1p-84, FLT_MAX)}, {5, 0.57, 6147}},
    {.function = VM(dPow3o2),
     .reference = pow3o2,
     .regions = {linear(1, 4), logarithmic(0x1p-681, DBL_MAX)},
     .bounds = {3, 0.58, 1.3e-10 * 0x1p53},
     .sweep_cuts = {kCells},
     .path_switches = kPow3o2Switches},
    {VM(sPow3o2), pow3o2, {logarithmic(FLT_TRUE_MIN, 0x1p-84)}, all_slots(0.8)},
    {.function = VM(dPow3o2),
     .reference = pow3o2,
     .regions = {logarithmic(0x1p-720, 0x1p-681)},
     .bounds = all_slots(1),
     .path_switches = {vm::kPow3o2Smallest<double>}},
});

// These kernels use no estimate, so their bits are the same on every processor.
TEST(FractionalPowers, KnownBits) {
  const struct {
    Function function;
    double x;
    uint64_t by_slot[3];
  } known[] = {
      {VM(sCbrt), 2, {0x3FA14517, 0x3FA14518, 0x3FA14631}},
      {VM(sCbrt), 27, {0x403FFFFE, 0x40400000, 0x40400076}},
      {VM(sCbrt), FLT_MAX, {0x54CB2FF6, 0x54CB2FF5, 0x54CB3050}},
      {VM(sCbrt), -FLT_TRUE_MIN, {0xA6A14518, 0xA6A14518, 0xA6A14518}},
      {VM(sInvCbrt), -8, {0xBEFFFFFF, 0xBF000000, 0xBEFFFC87}},
      {VM(sInvCbrt), FLT_TRUE_MIN, {0x584B2FF5, 0x584B2FF5, 0x584B2FF5}},
      {VM(sPow2o3), -0.1, {0x3E5C9D36, 0x3E5C9D37, 0x3E5C9E32}},
      {VM(sPow2o3), FLT_MIN - FLT_TRUE_MIN, {0x157FFFFF, 0x157FFFFF, 0x157FFFFF}},
      {VM(dCbrt), 0.1, {0x3FDDB4C7760BCFF2, 0x3FDDB4C7760BCFF3, 0x3FDDB4C7760BCFF2}},
      {VM(dInvCbrt), DBL_MIN, {0x553965FEA53D6E3A, 0x553965FEA53D6E3C, 0x553965FEA53D6E3A}},
      {VM(dPow2o3), DBL_MAX, {0x6A9965FEA53D6E3B, 0x6A9965FEA53D6E3C, 0x6A9965FEA549625D}},
      {VM(dPow2o3), 1e-310, {0x1506224F43EE3CF5, 0x1506224F43EE3CF5, 0x1506224F43EE3CF5}},
  };
  for (const auto& [f, x, by_slot] : known) {
    for (const Form form : kAllForms) {
      const uint64_t bits = by_slot[form.slot];
      EXPECT_EQ(evaluate(f, {x}, form)[0],
                f.is_float ? float_from_bits(bits) : double_from_bits(bits))
          << f.name << form.text() << " of " << x;
    }
  }
}

const double kQuiet = float_from_bits(0xFFC00001), kSignalling = float_from_bits(0xFF800001);

TEST(FractionalPowers, SpecialValues) {
  const auto check = [](std::array<Function, 2> twins, std::vector<Case> cases, Case flushed) {
    for (const Function& f : twins) {
      expect_cases(f, cases);
      flushed.arguments = f.is_float ? -FLT_TRUE_MIN : -DBL_TRUE_MIN;
      expect_cases(f, {flushed}, {.mode = ARQ_FLUSH_ON});
    }
  };
  check({VM(sCbrt), VM(dCbrt)}, {{-0.0, -0.0}, {-kInf, -kInf}, {kSignalling, kQuiet}}, {0.0, -0.0});
  check({VM(sInvCbrt), VM(dInvCbrt)},
        {{-0.0, -kInf, ARQ_SINGULARITY, kDivideByZeroFlag}, {-kInf, -0.0}, {kSignalling, kQuiet}},
        {0.0, -kInf, ARQ_SINGULARITY});
  check({VM(sPow2o3), VM(dPow2o3)}, {{-0.0, 0.0}, {-kInf, kInf}, {kSignalling, kQuiet}},
        {0.0, 0.0});
  check({VM(sPow3o2), VM(dPow3o2)},
        {{-0.0, 0.0},
         {kInf, kInf},
         {kSignalling, kSignalling},
         {-kInf, kNan, ARQ_DOMAIN_ERROR, kInvalidFlag}},
        {0.0, kNan, ARQ_DOMAIN_ERROR});
}

TEST(Pow3o2, ReportsNeitherOverflowNorUnderflow) {
  expect_cases(VM(sPow3o2), {{float_from_bits(0x6A214517), float_from_bits(0x7F7FFFFE)},
                             {float_from_bits(0x6A214518), kInf, ARQ_OK, kOverflowFlag},
                             {0x1.44p-70, 729 * 0x1p-114}});
  expect_cases(VM(dPow3o2), {{double_from_bits(0x6A9965FEA53D6E3C), DBL_MAX},
                             {double_from_bits(0x6A9965FEA53D6E3D), kInf, ARQ_OK, kOverflowFlag},
                             {0x1.ffp-717, DBL_TRUE_MIN},
                             {std::nextafter(0x1.ffp-717, 0), 0.0, ARQ_OK, kUnderflowFlag}});
}

// Where no callback looks, a long call stores each slice of a block as it is made; special lanes in
// any slice, and in neighbouring blocks, still end as each element alone would.
TEST(Pow3o2, SpecialLanesAmongOthers) {
  Numbers arguments;
  for (int i = 0; i < 64; ++i) arguments.push_back(1 + i / 8.0);
  for (const int i : {0, 5, 6, 13, 30, 31, 32, 47, 63}) arguments[i] = -2;
  arguments[21] = kNan, arguments[22] = 1e300, arguments[40] = 1e-320;
  for (const Function& f : {VM(sPow3o2), VM(dPow3o2)}) {
    for (const Form form : kAllForms) {
      SCOPED_TRACE(f.name + form.text());
      const Numbers together = evaluate(f, arguments, form);
      for (size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_TRUE(same_number(together[i], evaluate(f, {arguments[i]}, form)[0])) << i;
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
