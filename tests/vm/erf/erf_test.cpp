// Erf and Erfc.
#include <cfloat>

#include "support/stated_figures.h"
#include "vm/erf/references.h"
#include "vm/erf/tail_limits.h"

namespace zeb::test {
namespace {

const auto f = float_from_bits;
const auto d = double_from_bits;

// The double tables hold a row for each node j/128, which serves the arguments nearest it. Erf of
// a negative argument is that of its magnitude with the sign bit set, so the positive arguments
// try each row for both; Erfc of a negative argument is 2 beyond -6.
constexpr SweepNodes kErfNodes = {0x1p-7, {767 / 128.0, 0}},
                     kErfcNodes = {0x1p-7, {3487 / 128.0, 6}};

const bool registered = register_accuracy({
    {VM(sErf),
     mpfr_erf,
     {linear(-4.1, 4.1), linear(0, 0.05), any_finite_float()},
     {2, 0.8, float_ulps(2e-5)}},
    // The dense sweep finds LA at 2.52 just above 2^-8, and HA at 0.771.
    {.function = VM(dErf),
     .reference = mpfr_erf,
     .regions = {linear(-6.1, 6.1), linear(0, 0.05), any_finite_double()},
     .bounds = {2.55, 0.78, double_ulps(5e-11)},
     .sweep_nodes = kErfNodes},
    {VM(sErfc), mpfr_erfc, {linear(-4, 10.2), any_finite_float()}, {2, 1, float_ulps(0x1p-15)}},
    // The dense sweep's search finds normal results up to 0.7765 ulp off in the far tail, at
    // 0x1.9c6ffcecdb0d4p+4 (about 25.78), beside the end of the vector path.
    {.function = VM(dErfc),
     .reference = kErfcReference,
     .regions = {linear(-6, 26.5), linear(-1, 2), any_finite_double()},
     .bounds = all_slots(0.78),
     .sweep_nodes = kErfcNodes,
     .path_switches = {vm::kErfcLimit<double>}},
    // A subnormal result is the scaled value, itself within 0.78 ulp, rounded again. Just below
    // 2^-1022 an ulp of the result is two of that value: 0.5 + 0.78 / 2.
    {.function = VM(dErfc),
     .reference = kErfcReference,
     .regions = {linear(26.5, 27.3)},
     .bounds = all_slots(0.89),
     .sweep_nodes = kErfcNodes,
     .path_switches = {vm::kErfcLimit<double>}},
});

TEST(Erfc, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(VM(dErfc), kErfcReference, "erfc",
                             {{"[-6, 26.5]", linear(-6, 26.5)},
                              {"[-1, 2]", linear(-1, 2)},
                              {"[2, 16]", linear(2, 16)},
                              {"subnormal results", linear(26.5, 27.3)},
                              {"binades", either_sign(logarithmic(0x1p-60, 128))}});
}

TEST(Erf, Floats) {
  expect_cases(VM(sErf), {{0.0, 0.0},
                          {-0.0, -0.0},
                          {kInf, 1},
                          {-kInf, -1},
                          {-3.9296875, -1},
                          {f(1), f(1)},
                          {f(0xFFC00123), f(0xFFC00123)},
                          {f(0x7F800001), f(0x7FC00001)},
                          {0.5, f(0x3F053F7B)},
                          {1, f(0x3F57BB3D)},
                          {2, f(0x3F7ECD71)},
                          {3.5, f(0x3F7FFFF4)}});
  expect_cases(VM(sErf), {{f(1), 0.0}, {f(0x80000001), -0.0}}, kFlushing);

  // Around the first change of node, and where the result becomes 1.
  expect_cases(VM(sErf),
               {{0x1p-8, f(0x3B906EBB)},
                {f(0x3B800001), f(0x3B906F7C)},
                {f(0x3C600000), f(0x3C7CBE03)},
                {f(0x407ABFFF), f(0x3F7FFFFF)},
                {f(0x407AC000), 1}},
               kOnlyEP);
  expect_cases(VM(sErf),
               {{0x1p-8, f(0x3B906E8B)}, {f(0x3B800001), f(0x3B906E8C)}, {FLT_MIN, f(0x00906EBB)}},
               kOnlyLA);
  expect_cases(VM(sErf),
               {{0x1p-8, f(0x3B906E8A)},
                {FLT_MIN, f(0x00906EBA)},
                {f(0x3C5FFFFF), f(0x3C7CBDBD)},
                {f(0x3C600000), f(0x3C7CBDBE)},
                {f(0x407B5FFF), f(0x3F7FFFFF)},
                {f(0x407B6000), 1}},
               kOnlyHA);
}

TEST(Erf, Doubles) {
  expect_cases(VM(dErf), {{0.0, 0.0},
                          {-0.0, -0.0},
                          {kInf, 1},
                          {-1e300, -1},
                          {5e-324, 5e-324},
                          {d(0xFFF0000000000123), d(0xFFF8000000000123)},
                          {1e-300, 1.1283791670955126e-300},
                          {0.5, 0.5204998778130465},
                          {-3, -0.9999779095030014}});
  expect_cases(VM(dErf), {{0x1p-1030, 0.0}, {-0x1p-1030, -0.0}}, kFlushing);
  expect_cases(VM(dErf), {{5.91796875, 1}, {5.917968749999999, 1 - 0x1p-53}}, {.ha = false});
  expect_cases(VM(dErf), {{5.921305676408018, 1}, {5.921305676408017, 1 - 0x1p-53}}, kOnlyHA);
}

TEST(Erfc, Floats) {
  expect_cases(VM(sErfc), {{0.0, 1},
                           {-0.0, 1},
                           {f(1), 1},
                           {kInf, 0.0},
                           {-kInf, 2},
                           {f(0xFF800123), f(0xFFC00123)},
                           {0.5, f(0x3EF5810A)},
                           {-1, f(0x3FEBDD9F)},
                           {9, f(0x030CC6A1)},
                           {-3.83, f(0x3FFFFFFF)},
                           {-3.84, 2},
                           {10.0390625, f(1)},
                           {f(0x4120DDFB), f(1)},
                           {f(0x4120DDFC), 0.0, ARQ_UNDERFLOW, kUnderflowFlag},
                           {FLT_MAX, 0.0, ARQ_UNDERFLOW}});
  expect_cases(VM(sErfc), {{10, 0.0}, {f(0x4120DDFB), 0.0}, {9, f(0x030CC6A1)}}, kFlushing);

  // EP and HA reach their row of zeros before the limit, and do not report it.
  expect_cases(VM(sErfc), {{0x1p-6, f(0x3F7B7C8A)}, {f(0x4120A001), f(1)}, {10.05, 0.0}}, kOnlyEP);
  expect_cases(VM(sErfc), {{0x1p-6, f(0x3F7B7CA2)}, {10.05, f(1)}}, kOnlyLA);
  expect_cases(VM(sErfc), {{0x1p-6, f(0x3F7B7CA2)}, {f(0x4120A001), 0.0}}, kOnlyHA);
}

TEST(Erfc, Doubles) {
  expect_cases(VM(dErfc), {{-0.0, 1},
                           {5e-324, 1},
                           {kInf, 0.0},
                           {-kInf, 2},
                           {d(0xFFF0000000000123), d(0xFFF8000000000123)},
                           {0.5, 0.4795001221869535},
                           {-1, 1.8427007929497148},
                           {-5.8, 1.9999999999999998},
                           {26.6, 1.088512588544227e-309, ARQ_OK, kUnderflowFlag},
                           {27.226017111108362, 5e-324},
                           {27.226017111108366, 0.0, ARQ_UNDERFLOW, kUnderflowFlag},
                           {1e300, 0.0, ARQ_UNDERFLOW}});
  expect_cases(VM(dErfc), {{26.6, 0.0}, {28, 0.0, ARQ_UNDERFLOW}}, kFlushing);
}

// Below the float limit HA and EP reach their row of zeros, from the floats that vm.h states on,
// where the rounded erfc is still 2^-149, and report none of its +0.
TEST(Erfc, QuietZerosBelowTheLimit) {
  const Numbers limits =
      stated_in_header("vm.h", "A finite a above {} (float), or from {} (double)");
  const Numbers from = stated_in_header("vm.h", "HA gives +0 above {} and EP from {} on");
  const float limit = limits[0], last = std::nextafter(limit, 0.0f);
  ASSERT_EQ(limit, limits[0]);
  const Numbers ha = {std::nextafter(static_cast<float>(from[0]), INFINITY), last},
                ep = {from[1], last};
  for (const bool strided : {false, true}) {
    EXPECT_EQ(quiet_zeros(VM(sErfc), {ARQ_SLOT_HA, strided}, 10, limit), ha);
    EXPECT_EQ(quiet_zeros(VM(sErfc), {ARQ_SLOT_EP, strided}, 10, limit), ep);
    EXPECT_EQ(quiet_zeros(VM(sErfc), {ARQ_SLOT_LA, strided}, 10, limit), Numbers{});
  }
  for (const double x : Numbers{ha[0], ep[0], last})
    EXPECT_EQ(rounded_float(exact_erfc, x), 0x1p-149);
  expect_cases(VM(sErfc), {{std::nextafter(limit, INFINITY), 0.0, ARQ_UNDERFLOW}});
  expect_cases(VM(dErfc),
               {{std::nextafter(limits[1], 0), 5e-324}, {limits[1], 0.0, ARQ_UNDERFLOW}});
}

}  // namespace
}  // namespace zeb::test
