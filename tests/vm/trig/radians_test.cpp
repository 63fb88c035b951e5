// Sin, Cos, Tan and SinCos.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "simd/environment.h"
#include "support/vm_accuracy.h"
#include "support/vm_sweep.h"
#include "vm/trig/double_limits.h"
#include "vm/trig/reduce_large.h"
#include "vm/trig/reduce_scalar.h"
#include "vm/trig/sincos_coarse.h"
#include "vm/trig/sincos_lanes.h"

namespace zeb::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kAbove10000 = 10000.0009765625;  // the first large float
constexpr double kNodeLimit = 65536.00349206588;  // the last moderate double in HA
constexpr double kAboveNodeLimit = 65536.0034920659;
constexpr double kHardest = 0x1.6ac5b262ca1ffp+849;    // the double nearest to a multiple of π/2
constexpr double kClosestToAPole = 46066.74387591393;  // the same below 65536

// The numbers nearest to multiples of π/2 below `limit`, and their neighbours.
template <class T>
Range near_quarter_turns(double limit) {
  return either_sign([multiple = logarithmic(1, limit / (kPi / 2))](Random& random) {
    const T x = std::floor(multiple(random)) * (std::numbers::pi_v<Float80> / 2);
    const T towards[] = {0, x, 2 * x};
    return std::nextafter(x, towards[random() % 3]);
  });
}

const std::vector<Region> kFloats = {linear(-7, 7), linear(-12000, 12000),
                                     near_quarter_turns<float>(1e6), any_finite_float()};
const std::vector<Region> kDoubles = {linear(-7, 7), either_sign(logarithmic(1, 0x1p60)),
                                      near_quarter_turns<double>(0x1p40), any_finite_double()};

// The tables of sines and cosines and of tangents hold the nodes j·π/256 of a full turn and of a
// half turn, and each row serves the arguments nearest its node: the kernels round |x|·256/π to
// the nearest integer, whose low bits pick the row; the vector paths round the product by the
// double nearest 256/π, and beyond them the reduction by the bits of 1/2π rounds it exactly. The
// sweep cuts the place of |x| within its period at every row.
const PeriodicTable kSineTable = multiples_of_pi(256, kNodeLimit);
const PeriodicTable kTangentTable = {256, kSineTable.step};

// The enhanced-performance special routines of Sin, Cos and SinCos reduce a large argument to the
// nearest multiple of π/32 and read a table of their own, of every eighth node.
const PeriodicTable kCoarseSineTable = multiples_of_pi(32);

// Up to here an argument's neighbours lie closer than a node's row, so that every row of every
// period holds one.
constexpr double kLargestPlaced = 0x1p46;

// The periods of the tables of sines and of tangents.
constexpr long double kFullTurn = 2 * std::numbers::pi_v<long double>,
                      kHalfTurn = std::numbers::pi_v<long double>;

PeriodicRows node_rows(std::vector<PeriodicTable> tables, long double period, double least,
                       double most, std::vector<Region> regions) {
  return {.tables = std::move(tables),
          .periods_per_unit = 1 / period,
          .least = least,
          .most = most,
          .by_magnitude = true,
          .regions = std::move(regions)};
}

// Every period of the vector paths' reduction to a node, evenly and by binades.
PeriodicRows moderate_periods(const PeriodicTable& table, long double period, double low) {
  return node_rows(
      {table}, period, low, kNodeLimit,
      {either_sign(linear(low, kNodeLimit)), either_sign(logarithmic(low, kNodeLimit))});
}

// High accuracy's reduction reads the table of sines for every x up to kNodeLimit, and its
// tangent's the table of tangents, whose period is half a turn. The tangent's places are given from
// 4π up, beyond the arguments up to 7 that its first row judges.
const PeriodicRows kSineRows = moderate_periods(kSineTable, kFullTurn, 1);
const PeriodicRows kTangentRows = moderate_periods(kTangentTable, kHalfTurn, 4 * kPi);

// Beyond the vector paths of every accuracy, each reduces by the bits of 1/2π to the same nodes,
// or, in EP's special routines, to the coarse ones, from `start`, where the rows for the large
// arguments take them. Where a coarse row ends, in the middle of a node's row, its halves hold an
// argument of every period up to half as far.
PeriodicRows large_sine_rows(double start) {
  return node_rows({kSineTable, kCoarseSineTable}, kFullTurn, start, kLargestPlaced / 2,
                   {either_sign(logarithmic(start, kLargestPlaced / 2))});
}

// High accuracy's vector paths end at kNodeLimit, and beyond it the same reduction by the bits of
// 1/2π reads the same nodes, up to where the rows for the large arguments take them (the tangent's
// all the way, past where its other accuracies join it at 128000).
PeriodicRows rows_past_node_limit(const PeriodicTable& table, long double period, double end) {
  return node_rows({table}, period, kAboveNodeLimit, end,
                   {either_sign(logarithmic(kAboveNodeLimit, end))});
}

const PeriodicRows kSineRowsPastNodeLimit = rows_past_node_limit(kSineTable, kFullTurn, 0x1.1p24),
                   kCosineRowsPastNodeLimit = rows_past_node_limit(kSineTable, kFullTurn, 0x1.1p23),
                   kLargeTangentRows =
                       rows_past_node_limit(kTangentTable, kHalfTurn, kLargestPlaced);

const bool registered = register_accuracy({
    {VM(sSin), mpfr_sin, kFloats, {2.6, 0.61, 2540}},
    {VM(sCos), mpfr_cos, kFloats, {2.6, 0.61, 2540}},
    {VM(sTan), mpfr_tan, kFloats, {3.95, 0.94, 3.95}},
    {VM(sSinCos), mpfr_sin_cos, kFloats, {2.9, 0.61, 2525}},
    {.function = VM(dSin),
     .reference = mpfr_sin,
     .regions = kDoubles,
     .bounds = {3.9, 0.51, relative(6.83e-9)},
     .sweep_cuts = {kSineRows.cut(), kSineRowsPastNodeLimit.cut()},
     .path_switches = {vm::kDoubleSinLimit, vm::kNodeReductionLimit}},
    {.function = VM(dCos),
     .reference = mpfr_cos,
     .regions = kDoubles,
     .bounds = {3.9, 0.51, relative(6.83e-9)},
     .sweep_cuts = {kSineRows.cut(), kCosineRowsPastNodeLimit.cut()},
     .path_switches = {vm::kDoubleCosLimit, vm::kNodeReductionLimit}},
    {VM(dTan), mpfr_tan, {linear(-7, 7), any_finite_double()}, {3.8, 0.53, relative(2.21e-11)}},
    // Next to a multiple of π/2 the error of EP's reduction adds to that of its fraction, and next
    // to a pole that of the three parts of π/256 to HA's, most at kClosestToAPole. LA comes to 3.93
    // ulps beside a pole, where the result lies just below a power of two.
    {.function = VM(dTan),
     .reference = mpfr_tan,
     .regions = kDoubles,
     .bounds = {4, 0.5415, relative(8e-11)},
     .sweep_cuts = {kTangentRows.cut(), kLargeTangentRows.cut()},
     .path_switches = {vm::kDoubleTanLimit, vm::kNodeReductionLimit},
     .climbs_from = {{ARQ_SLOT_LA, {0x1.04c0908a5b331p+7}}}},
    {.function = VM(dSinCos),
     .reference = mpfr_sin_cos,
     .regions = kDoubles,
     .bounds = {3.9, 0.51, relative(6.83e-9)},
     .sweep_cuts = {kSineRows.cut(), kCosineRowsPastNodeLimit.cut()},
     .path_switches = {vm::kSinCosPolynomialLimit<f64x2>, vm::kNodeReductionLimit}},
    // EP's special routines, which the bounds above would not test. Where the reduced argument r
    // lies just above a power of two and the result just below it, the routine's sums u + A and
    // lo - r round on the grid of r, two ulps of the result and one, and with its two last sums
    // come to about 4 ulp at worst; arguments chosen for it reach 3.39.
    {.function = VM(dSin),
     .reference = mpfr_sin,
     .regions = {either_sign(logarithmic(0x1.1p24, 0x1p60)), logarithmic(0x1p60, DBL_MAX)},
     .bounds = {0.51, 0.51, 4},
     .sweep_cuts = {large_sine_rows(0x1.1p24).cut()}},
    {.function = VM(dCos),
     .reference = mpfr_cos,
     .regions = {either_sign(logarithmic(0x1.1p23, 0x1p60)), logarithmic(0x1p60, DBL_MAX)},
     .bounds = {0.51, 0.51, 4},
     .sweep_cuts = {large_sine_rows(0x1.1p23).cut()}},
    {.function = VM(dSinCos),
     .reference = mpfr_sin_cos,
     .regions = {either_sign(logarithmic(0x1.1p23, 0x1p60)), logarithmic(0x1p60, DBL_MAX)},
     .bounds = {0.51, 0.51, 1.5},
     .sweep_cuts = {large_sine_rows(0x1.1p23).cut()}},
});

// An argument given a place lies in its row of each table by the kernels' own reductions: the
// vector paths' to the nearest node j·π/256, and EP's special routines' to the nearest multiple of
// π/32 (a quadrant of their large reduction, and 16 rows in each). So do the ends of a piece, the
// lower one on an edge.
TEST(Sweep, ArgumentsMeetTheRowsOfTheSinesAndTangents) {
  const auto node = [](double x) {
    const f64x2 v = splat<f64x2>(x);
    return u32(x <= kNodeLimit ? vm::reduce_to_node(v).node[0]
                               : vm::zeb_arq_kernel_dTrigReduceVector(v).node[0]);
  };
  const auto coarse_node = [](double x) {
    const auto [quadrant, r] = vm::zeb_arq_kernel_dTrigReduceLarge(x);
    return u32(std::llrint(r.hi * vm::kInvCoarseStep)) + quadrant * vm::kCoarseNodes / 4;
  };
  for (const PeriodicRows& rows :
       {kSineRows, kTangentRows, kSineRowsPastNodeLimit, kCosineRowsPastNodeLimit,
        large_sine_rows(0x1.1p23), kLargeTangentRows}) {
    SCOPED_TRACE(rows.least);
    expect_rows_met(rows);
    const SweepCut cut = rows.cut();
    const std::vector<double> edges = cut.edges();
    const u32 nodes = rows.tables.front().rows;
    Random random(5);
    for (int i = 0; i < 3000; ++i) {
      const size_t piece = random() % (edges.size() - 1);
      const double lower = edges[piece], upper = edges[piece + 1];
      for (const double place : {lower, (lower + upper) / 2, std::nextafter(upper, 0.0)}) {
        Numbers element = {cut.regions[i % cut.regions.size()][0](random)};
        cut.give(element, place);
        const double x = std::abs(element[0]), within = (place - 1) * nodes;
        EXPECT_EQ(node(x) % nodes, u32(within + 0.5) % nodes) << x << " given " << place;
        if (rows.tables.size() > 1) {
          EXPECT_EQ(coarse_node(x) % 64, u32(within / 8 + 0.5) % 64) << x << " given " << place;
        }
      }
    }
  }
}

// Beside a pole a tangent's results cross every power of two up to the largest, change sign, and
// fall back through them: the sweep finds each place where they do, in increasing order, as a scan
// of every float finds them; and in double the 49 up from tan 1.5 ≈ 14.1 (the last leaps from 2^51
// to above 2^53, at the double nearest π/2), the sign, and the 47 down from -2^52 to tan 1.6 ≈
// -34.2.
TEST(Sweep, FindsEveryPlaceBesideAPoleWhereTheResultsChangeBinade) {
  const auto binade = [](double y) { return std::pair{std::signbit(y), std::ilogb(y)}; };
  const auto expect_changes = [&](const Function& f, const std::vector<double>& edges) {
    const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
    for (const double x : edges) {
      const double before = f.is_float ? std::nextafter(float(x), 0.0f) : std::nextafter(x, 0.0);
      const Numbers y = evaluate(f, {before, x});
      EXPECT_NE(binade(y[0]), binade(y[1])) << x;
    }
  };

  const std::vector<double> float_edges = binade_edges(VM(sTan), {0}, 0, 1.5, 1.6);
  expect_changes(VM(sTan), float_edges);
  Numbers floats;
  for (float x = 1.5f; x <= 1.6f; x = std::nextafter(x, 2.0f)) floats.push_back(x);
  const Numbers tangents = evaluate(VM(sTan), floats);
  size_t changes = 0;
  for (size_t i = 1; i < floats.size(); ++i) {
    changes += binade(tangents[i - 1]) != binade(tangents[i]);
  }
  EXPECT_EQ(float_edges.size(), changes);

  const std::vector<double> double_edges = binade_edges(VM(dTan), {0}, 0, 1.5, 1.6);
  expect_changes(VM(dTan), double_edges);
  EXPECT_EQ(double_edges.size(), 49 + 1 + 47);
  EXPECT_TRUE(std::ranges::is_sorted(float_edges) && std::ranges::is_sorted(double_edges));
}

TEST(Radians, InfinitiesAreDomainErrorsAndNansPassQuieted) {
  const double default_nan = -kNan;
  for (const Function& f :
       {VM(sSin), VM(sCos), VM(sTan), VM(sSinCos), VM(dSin), VM(dCos), VM(dTan), VM(dSinCos)}) {
    const auto each = [&](double result) {
      return f.results == 1 ? Values{result} : Values{result, result};
    };
    const double signalling = double_from_bits(0xFFF0'0020'0000'0000);
    const double quiet = double_from_bits(0xFFF8'0020'0000'0000);
    expect_cases(f, {{kInf, each(default_nan), ARQ_DOMAIN_ERROR, kInvalidFlag},
                     {-kInf, each(default_nan), ARQ_DOMAIN_ERROR, kInvalidFlag},
                     {signalling, each(quiet), ARQ_OK, kInvalidFlag},
                     {quiet, each(quiet), ARQ_OK, kInvalidFlag}});
  }
}

TEST(Radians, ZerosAndSubnormals) {
  constexpr Scope kFlushing{.mode = ARQ_FLUSH_ON}, kNotEP{.ep = false};
  const auto check = [&](double tiny, Function sin, Function cos, Function tan, Function sincos) {
    for (const Function& odd : {sin, tan}) {
      expect_cases(odd, {{0.0, 0.0}, {-0.0, -0.0}});
      expect_cases(odd, {{-tiny, -tiny}}, kNotEP);
      expect_cases(odd, {{-tiny, -0.0}}, kFlushing);
    }
    expect_cases(cos, {{0.0, 1}, {-0.0, 1}, {-tiny, 1}});
    expect_cases(sincos, {{0.0, {0.0, 1}}, {-0.0, {-0.0, 1}}});
    expect_cases(sincos, {{-tiny, {-tiny, 1}}}, kOnlyHA);
    expect_cases(sincos, {{-tiny, {-0.0, 1}}}, kFlushing);
  };
  check(FLT_TRUE_MIN, VM(sSin), VM(sCos), VM(sTan), VM(sSinCos));
  check(DBL_TRUE_MIN, VM(dSin), VM(dCos), VM(dTan), VM(dSinCos));
}

// Not the double tangent, whose LA and EP reduce large arguments with their sign.
TEST(Radians, SymmetryIsExact) {
  const std::pair<Function, Numbers> parities[] = {
      {VM(sSin), {-1}}, {VM(sCos), {1}}, {VM(sTan), {-1}},      {VM(sSinCos), {-1, 1}},
      {VM(dSin), {-1}}, {VM(dCos), {1}}, {VM(dSinCos), {-1, 1}}};
  Random random;
  Numbers positive, negative;
  for (int i = 0; i < 2000; ++i) {
    positive.push_back(logarithmic(0.01, 1e12)(random));
    negative.push_back(-positive.back());
  }
  for (const auto& [f, signs] : parities) {
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      Numbers mirrored = evaluate(f, positive, {slot});
      for (size_t i = 0; i < mirrored.size(); ++i) mirrored[i] *= signs[i % signs.size()];
      EXPECT_TRUE(evaluate(f, negative, {slot}) == mirrored) << f.name << " in slot " << slot;
    }
  }
}

TEST(Radians, OnlyTheInfinitiesOfAMixedArrayAreReported) {
  const Numbers arguments = {1, kInf, 1e30, kNan, 2, 1e30, 3, -kInf, 4, 5, kInf};
  for (const Function& f : {VM(sTan), VM(dCos), VM(dSinCos)}) {
    for (const Form form : kAllForms) {
      std::vector<int> reported;
      for (const auto& report : observe(f, arguments, form).reports)
        reported.push_back(report.index);
      EXPECT_EQ(reported, (std::vector{1, 7, 10})) << f.name << form.text();
    }
  }
}

// The quick path runs on every lane, even on those that the large reduction computes again, and its
// flags stay: for a double as large as 1e300, overflow. In whole blocks and in tails alike.
TEST(Radians, HugeArgumentsKeepTheFlagsOfTheQuickPath) {
  for (const Function& f : {VM(dSin), VM(dCos), VM(dTan), VM(dSinCos)}) {
    for (const Form form : kAllForms) {
      for (int n = 1; n <= 20; ++n) {
        EXPECT_TRUE(observe(f, Numbers(n, 1e300), form).flags & kOverflowFlag)
            << f.name << form.text() << ", n = " << n;
      }
    }
  }
}

// The callers refuse negative lengths; the kernels take them as empty and touch no array.
TEST(Radians, NegativeLengthsAreEmpty) {
  for (const Function& f :
       {VM(sSin), VM(sCos), VM(sTan), VM(sSinCos), VM(dSin), VM(dCos), VM(dTan), VM(dSinCos)}) {
    for (const Form form : kAllForms) {
      for (const int n : {-1, -9, INT32_MIN}) f.invoke({form.slot, form.strided, n, {}, {}});
    }
  }
}

TEST(SinCos, CosinesMayReplaceTheArgumentsOrTheSines) {
  for (const auto sincos : zeb_arq_kernel_dSinCos_ttab) {
    const std::vector arguments{0.5, 1e22, -2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 1e9};
    const int n = arguments.size();
    std::vector<double> sines(n), cosines(n), other_sines(n), shared = arguments;
    sincos(n, arguments.data(), sines.data(), cosines.data());
    sincos(n, shared.data(), other_sines.data(), shared.data());
    EXPECT_EQ(other_sines, sines);
    EXPECT_EQ(shared, cosines);
    sincos(n, arguments.data(), shared.data(), shared.data());
    EXPECT_EQ(shared, cosines);
  }
}

// ---- Known results, to the last bit, with both sides of every limit ----

TEST(Sin, Float) {
  expect_cases(VM(sSin),
               {{kAbove10000, -0.306544095}, {1e9, 0.545843422}, {-FLT_MAX, 0.521876514}});
  expect_cases(VM(sSin),
               {{0.000443633005, 0.000443633005},
                {0.000443633035, 0.000443633005},
                {1.64065301, 0.997560978},
                {kPi / 2, 1},
                {kPi, -8.74227766e-08},
                {-10000, 0.305614382}},
               kOnlyHA);
  expect_cases(VM(sSin),
               {{1, 0.841470957},
                {kPi / 2, 0.99999994},
                {-3, -0.141120002},
                {kPi, -8.74227766e-8},
                {10000, -0.305614382}},
               kOnlyLA);
  expect_cases(VM(sSin),
               {{FLT_MIN, 1.17535955e-38},
                {1, 0.841540933},
                {kPi / 2, 0.999998212},
                {-2, -0.909301102},
                {1000, 0.826956511},
                {10000, -0.305598974}},
               kOnlyEP);
}

TEST(Cos, Float) {
  expect_cases(
      VM(sCos),
      {{0x1p-25, 1}, {-kAbove10000, -0.951856434}, {1e5, -0.9993608}, {FLT_MAX, 0.853021026}});
  expect_cases(VM(sCos),
               {{0.000267381954, 1},
                {0.000267381984, 0.99999994},
                {1, 0.540302336},
                {kPi / 2, -4.37113883e-08},
                {kPi, -1},
                {-10000, -0.952155352}},
               kOnlyHA);
  expect_cases(VM(sCos),
               {{0x1p-24, 0.99999994},
                {0x1p-23, 1},
                {1, 0.540302277},
                {kPi / 2, -4.37113883e-8},
                {10000, -0.952155352}},
               kOnlyLA);
  expect_cases(VM(sCos),
               {{0x1p-24, 0.999997318},
                {1, 0.540333509},
                {kPi / 2, -4.37063754e-08},
                {-2, -0.41614604},
                {kPi, -0.999997258},
                {10000, -0.952077389}},
               kOnlyEP);
}

TEST(Tan, Float) {
  expect_cases(VM(sTan),
               {{252.898209, -2.38908272e8}, {10000, 0.320971131}, {-FLT_MAX, 0.611797929}});
  expect_cases(VM(sTan),
               {{kPi / 4, 1},
                {1, 1.55740774},
                {-kPi / 2, 2.2877332e7},
                {kAbove10000, 0.322048634},
                {52516.4336, -6.1647228e7},
                {1e6, -0.373624444}},
               kOnlyHA);
  expect_cases(VM(sTan),
               {{kPi / 4, 1.00000012},
                {1, 1.55740786},
                {-kPi / 2, 2.2877334e7},
                {8084.104, 1.00141704},
                {8256, -0.105886735},
                {8256.00098, -0.104899317}},
               {.ha = false});
}

TEST(SinCos, Float) {
  expect_cases(VM(sSinCos), {{kAbove10000, {-0.306544095, -0.951856434}},
                             {-20000, {-0.581984758, 0.813199699}},
                             {123456, {-0.74028343, -0.672294855}},
                             {0x1p100, {-0.872183621, 0.489178658}},
                             {FLT_MAX, {-0.521876514, 0.853021026}}});
  expect_cases(VM(sSinCos),
               {{1, {0.84147096, 0.54030234}},
                {kPi / 2, {1, -4.371139e-08}},
                {kPi, {-8.742278e-08, -1}},
                {10000, {-0.30561438, -0.95215535}}},
               kOnlyHA);
  expect_cases(VM(sSinCos),
               {{1e-40, {1e-40, 0.99999994}},
                {0.001, {0.000999999931, 0.999999404}},
                {kPi / 2, {0.99999994, -4.37113883e-8}},
                {-2, {-0.909297407, -0.416146815}},
                {3, {0.141120002, -0.98999244}},
                {-1000, {-0.826879501, 0.562379062}}},
               kOnlyLA);
  expect_cases(VM(sSinCos),
               {{1e-40, {9.99882506e-41, 0.999998212}},
                {-2, {-0.909301102, -0.41614607}},
                {3, {0.141105831, -0.989842534}},
                {10000, {-0.305598974, -0.952077866}}},
               kOnlyEP);
}

TEST(Sin, Double) {
  expect_cases(VM(dSin), {{0x1p-52, 0x1p-52}, {-1e22, 0.8522008497671888}, {kHardest, 1}});
  expect_cases(VM(dSin),
               {{1, 0.8414709848078965},
                {-2.5, -0.5984721441039565},
                {kNodeLimit, 0.6895405447410413},
                {DBL_MAX, 0.004961954789184062}},
               kOnlyHA);
  expect_cases(VM(dSin),
               {{kPi, 1.2246467991473532e-16},
                {0x1p24, -0.7795636732177779},
                {-16777216.000000004, 0.7795636708845428}},
               kOnlyLA);
  expect_cases(
      VM(dSin),
      {{0.5, 0.47942554173426222}, {0x1p24, -0.7795636681736432}, {0x1p24 + 2, 0.8939268335654238}},
      kOnlyEP);
}

TEST(Cos, Double) {
  expect_cases(VM(dCos), {{0x1p-53, 1}, {kHardest, -4.687165924254628e-19}});
  expect_cases(VM(dCos),
               {{kPi / 2, 6.123233995736766e-17},
                {-1e22, 0.523214785395139},
                {DBL_MAX, -0.9999876894265599}},
               {.ep = false});
  expect_cases(VM(dCos), {{1, 0.5403023058681398}, {-2.5, -0.8011436155469337}}, kOnlyHA);
  // The worst that the sweep has found, 3.71 ulp from the exact -0.247934238920218966, on the
  // table-free path.
  expect_cases(VM(dCos),
               {{-8388609.5707963277, -0.43224820147177384},
                {8388609.5707963295, -0.43224819979212487},
                {-1462177.0810460243, -0.24793423892021907}},
               kOnlyLA);
  expect_cases(VM(dCos),
               {{0x1p-52, 0.99999999999999822},
                {0.5, 0.87758255880213443},
                {0x1p23 + 1.5, -0.49495302004667974},
                {0x1p23 + 2, -0.017779823235824894},
                {1e22, 0.52321478539513888}},
               kOnlyEP);
}

TEST(Tan, Double) {
  expect_cases(VM(dTan), {{1e22, -1.6287782256068988}});
  expect_cases(VM(dTan), {{1e-9, 1e-9}}, {.ep = false});
  expect_cases(VM(dTan),
               {{kPi / 4, 0.9999999999999999},
                {kPi / 2, 1.633123935319537e16},
                {1.5707963267948968, -6.218431163823738e15},
                {kClosestToAPole, -7356689629894627},  // 0.54 ulp from -7356689629894627.54
                {-3, 0.1425465430742778},
                {355, 3.0144353373184265e-05},
                {kNodeLimit, -0.9520791467113872},
                {kAboveNodeLimit, -0.9520791466836446},
                {1e300, 1.4214488238747245},
                {DBL_MAX, -0.004962015874444895}},
               kOnlyHA);
  expect_cases(VM(dTan), {{1e-300, 1.0000000000220872e-300}}, kOnlyEP);
}

TEST(SinCos, Double) {
  expect_cases(VM(dSinCos), {{8388608.000000002, {0.4322482005771488, -0.9017546745638844}},
                             {0x1p30, {-0.6173264150460421, 0.7867071229411882}},
                             {-1e22, {0.8522008497671888, 0.523214785395139}},
                             {kHardest, {1, -4.687165924254628e-19}}});
  expect_cases(VM(dSinCos),
               {{1, {0.8414709848078965, 0.5403023058681398}},
                {kPi, {1.2246467991473532e-16, -1}},
                {kNodeLimit, {0.6895405447410413, -0.724247082947683}},
                {DBL_MAX, {0.004961954789184062, -0.9999876894265599}}},
               kOnlyHA);
  expect_cases(VM(dSinCos),
               {{1e-300, {1e-300, 0.9999999999999999}},
                {3, {0.1411200080598672, -0.9899924966004454}},
                {-0x1p23, {-0.4322482022567978, -0.9017546737587592}}},
               kOnlyLA);
  expect_cases(VM(dSinCos),
               {{1e-300, {1e-300, 0.9999999999999982}},
                {1, {0.8414709796697977, 0.5403023086701383}},
                {kPi, {1.2246467991473515e-16, -0.9999999999999982}},
                {-0x1p23, {-0.4322482052088729, -0.9017546731800687}}},
               kOnlyEP);
}

// Rare arguments at which the order of the table's small terms shows.
TEST(SinCos, SumsInAnotherOrderThanSin) {
  EXPECT_EQ(evaluate(VM(sSin), {11616273})[0], 0.993429244f);
  EXPECT_EQ(evaluate(VM(sSinCos), {11616273})[0], 0.993429303f);
  EXPECT_EQ(evaluate(VM(dSin), {2931.6893})[0], -0.55082651234269719);
  EXPECT_EQ(evaluate(VM(dSinCos), {2931.6893})[0], -0.55082651234269708);
}

}  // namespace
}  // namespace zeb::test
