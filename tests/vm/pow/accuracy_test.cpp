// Pow, Powr and Powx against MPFR.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "simd/convert.h"
#include "support/vm_errors.h"
#include "support/vm_sweep.h"
#include "vm/pow/powx_paths.h"
#include "vm/pow/references.h"
#include "vm/pow/scalar_power.h"
#include "vm/pow/vector_power.h"
#include "vm/tables/pow_log2_stages.h"

namespace zeb::test {
namespace {

Range integers(double low, double high) {
  return {[range = linear(low, high)](Random& random) { return std::round(range(random)); },
          {Interval{std::round(low), std::round(high)}}};
}

// Results from beyond overflow to below the least subnormal, from bases of every size. The integers
// avoid the shortcuts of Powx.
const std::vector<Region> kFloats = {
    {linear(0.25, 4), linear(-80, 80)},
    {logarithmic(FLT_TRUE_MIN, FLT_MAX), linear(-1.3, 1.3)},
    {linear(-4, 4), either_sign(integers(10, 90))},
    {any_finite_float(), any_finite_float()},
};
const std::vector<Region> kDoubles = {
    {linear(0.25, 4), linear(-600, 600)},
    {logarithmic(DBL_TRUE_MIN, DBL_MAX), linear(-1.2, 1.2)},
    {linear(-4, 4), either_sign(integers(10, 700))},
    {any_finite_double(), any_finite_double()},
};

// Bases near 1 with huge exponents, which magnify the error of the logarithm.
const std::vector<Region> kFloatsNearOne = {{linear(0.97, 1.03), linear(-4000, 4000)},
                                            {linear(0.998, 1.002), linear(-1e5, 1e5)}};
const std::vector<Region> kDoublesNearOne = {{linear(0.97, 1.03), linear(-3e4, 3e4)},
                                             {linear(0.999, 1.001), linear(-2e6, 2e6)}};

// The chord is off by 7.2e-9, and the logarithm adds a little near 1.
constexpr double kDoubleEP = 7.5e-9 * 0x1p53;

// Where the double vector paths end in |y log2 x|: those of high and low accuracy (Pow's and
// Powr's, and Powx's), and that of enhanced performance, which ends in |y ln x|.
constexpr double kPowLongEnd = vm::long_power_end(vm::kPowDoublingsLimit),
                 kPowxLongEnd = vm::long_power_end(vm::kPowxDoublingsLimit);
const double kEndOfEP = past_top_word(vm::kShortPowerLastTopWord) / std::numbers::ln2;

double long_end_of(const Function& f) {
  return f.second_argument_is_scalar ? kPowxLongEnd : kPowLongEnd;
}

// Where the float vector paths of high, low and enhanced accuracy end (below).
const double kFloatPathEnds[] = {past_top_word(vm::kWidenedPowerLastTopWord) / std::numbers::ln2,
                                 vm::kLongFloatProductLargest / std::numbers::ln2,
                                 vm::kRoughPowerLargest / std::numbers::ln2};

// The magnitudes of the exponents that Powx takes by a shortcut in some accuracy, each once.
template <class T>
std::vector<double> shortcut_magnitudes() {
  std::vector<double> magnitudes;
  for (const vm::Shortcut<T>& shortcut : vm::kShortcuts<T>) {
    const double b = std::abs(shortcut.exponent);
    if (b != 0 && std::ranges::find(magnitudes, b) == magnitudes.end()) magnitudes.push_back(b);
  }
  return magnitudes;
}

// The sizes of y log2 x at which the special routines of precision T change path: where the sum of
// the exponents of y and log2 x may first reach their tiny and huge sizes, and where it always
// does; and where the result leaves the normal numbers, is made from its leading part alone, and
// vanishes, and where it overflows.
template <class T>
std::vector<double> special_routine_sizes() {
  using Ieee = Ieee<T>;
  const double subnormal = Ieee::kBias - 1, leading_part_alone = subnormal + vm::kTwoPartBinades;
  return {std::ldexp(1, vm::kTinyProductSize),
          std::ldexp(1, vm::kTinyProductSize + 2),
          subnormal,
          leading_part_alone,
          leading_part_alone + Ieee::kFractionBits,
          Ieee::kBias + 1.0,
          std::ldexp(1, vm::kHugeProductSize),
          std::ldexp(1, vm::kHugeProductSize + 2)};
}

// Besides the binades of base and exponent, the dense sweep cuts the base at the rows of the
// logarithm's tables, and y log2 x by its size, where it picks the path, and by its place within a
// period, where it picks the row of an exponential's table.
bool has_binade(double x) { return std::isfinite(x) && x != 0; }

// The significands in [1, 2] at which the logarithm's rows meet. High and low accuracy take the
// leading ten bits of the fraction, rounded by the eleventh, so that their 1,025 rows meet halfway
// between multiples of 2^-10. Enhanced performance takes the processor's estimate of 1024/m
// rounded to an integer from 512 to 1,024.
std::vector<double> significands_where_log_rows_meet() {
  return joined_edges({significands_where_rounded_bits_change(10),
                       significands_where_estimates_change(0x1p-10, 1)});
}

// The significand of the base, in every binade that the rows draw from.
const SweepCut kLogRows = significand_cut(0, significands_where_log_rows_meet);

// The special routines take the logarithm of the base's significand m in three stages of short
// reciprocals: the first row i rounds m's leading six fraction bits to five, the second j rounds
// those of p1 = m · first[i] from the fifth to the tenth, and the third l rounds those of
// p2 = p1 · second[j] from the ninth to the sixteenth to seven, all read from the top word, the
// later stages' rows from the middle on serving products below 1. Within a row of the first stage
// p1 grows with m, and within a pair of rows p2 does, so each of the 35,088 row triples holds the
// significands between two edges.
u32 nearest_row(double product, int shift, u32 rows) {
  const u32 half = 1u << (shift - 1), mask = ((rows - 1) << shift) - half;
  return ((high_word(product) & mask) + half) >> shift;
}

// The rows of the three stages, in the order in which m meets them.
u32 special_log_rows_of(double m) {
  const u32 first = nearest_row(m, 15, 33);
  const double p1 = m * vm::zeb_arq_kernel_dPowSpecialRcp1[first];
  const u32 second = nearest_row(p1, 11, 33);
  const double p2 = p1 * vm::zeb_arq_kernel_dPowSpecialRcp2[second];
  return first << 24 | (p1 >= 1) << 23 | second << 16 | (p2 >= 1) << 15 | nearest_row(p2, 5, 129);
}

// The significands in (low, high] at which the rows change, the least with its rows each.
void add_special_log_edges(u64 low, u64 high, std::vector<double>& edges) {
  if (special_log_rows_of(from_bits(low)) == special_log_rows_of(from_bits(high))) return;
  if (high - low == 1) {
    edges.push_back(from_bits(high));
    return;
  }
  const u64 middle = low + (high - low) / 2;
  add_special_log_edges(low, middle, edges);
  add_special_log_edges(middle, high, edges);
}

std::vector<double> significands_where_special_log_rows_meet() {
  std::vector<double> edges = {1};
  add_special_log_edges(bits(1.0), bits(2.0) - 1, edges);
  edges.push_back(2);
  return edges;
}

// Elements that all reach the special routines' logarithm: subnormal bases, |y log2 x| from 1000,
// where the vector paths end, to 1093, through subnormal results to zeros and beyond overflow, and
// negative bases with integer exponents (but in Powr, which gives them NaN at once).
std::vector<Region> regions_of_the_special_routine(bool takes_negative_bases) {
  std::vector<Region> regions = {
      {logarithmic(DBL_TRUE_MIN, DBL_MIN), linear(-0.75, 1.2)},
      {logarithmic(DBL_MIN, 0x1p-1001), either_sign(linear(1, 1.07))},
      {logarithmic(0x1p1000, DBL_MAX), either_sign(linear(1, 1.024))},
  };
  if (takes_negative_bases) regions.push_back({linear(-4, -0.25), either_sign(integers(10, 700))});
  return regions;
}

// The significand of a base that the special routines take, at their rows.
SweepCut special_log_rows(bool takes_negative_bases) {
  SweepCut cut = significand_cut(0, significands_where_special_log_rows_meet);
  cut.regions = regions_of_the_special_routine(takes_negative_bases);
  return cut;
}

// The base itself at every row in [1/2, 2), where log2 x is small and its table's part large.
std::vector<double> bases_near_one_where_log_rows_meet() {
  const std::vector<double> significands = significands_where_log_rows_meet();
  std::vector<double> edges;
  for (const double m : significands) edges.push_back(m / 2);
  edges.insert(edges.end(), significands.begin() + 1, significands.end());
  return edges;
}

const SweepCut kLogRowsNearOne = {.of = [](const Numbers& e) { return e[0]; },
                                  .give = [](Numbers& e, double x) { e[0] = x; },
                                  .edges = bases_near_one_where_log_rows_meet};

// The size of y log2 x in binades, sixteenths of them from 2^-30 to 2^11, and the thresholds of the
// paths. The vector paths of high and low accuracy end at 999.99951171875 (Pow and Powr) or
// 1021.99951171875 (Powx), those of enhanced performance where |y ln x| reaches 708.39599609375.
// The special routines give normal results up to 2^1024 and down to 2^-1022, subnormals rounded
// once down to 2^-1032 or 2^-1033 and twice down to 2^-1084, 2^-1074 being the least; they give an
// infinity or a zero at once where the exponents of y and log2 x add up to 2^11 or more, and 1
// below about 2^-60.
std::vector<double> sizes_where_paths_meet(int last_binade, std::vector<double> thresholds) {
  std::vector<double> edges;
  for (int e = -64; e < -30; ++e) edges.push_back(std::ldexp(1, e));
  for (int e = -30; e < last_binade; ++e) {
    for (int k = 0; k < 16; ++k) edges.push_back(std::ldexp(1 + k / 16.0, e));
  }
  return joined_edges({edges, thresholds});
}

std::vector<double> sizes_where_product_paths_meet() {
  std::vector<double> thresholds = special_routine_sizes<double>();
  thresholds.insert(thresholds.end(),
                    {kEndOfEP, kPowLongEnd, kPowxLongEnd, 1033.0, 1074.0, 1075.0, 0x1p12});
  return sizes_where_paths_meet(11, thresholds);
}

double product(const Numbers& e) { return e[1] * std::log2(std::abs(e[0])); }
double power(const Numbers& e) { return std::pow(e[0], e[1]); }

// Gives y log2 x the size w. A scalar exponent keeps its value, and the base moves instead.
void give_product(Numbers& e, double w, bool exponent_is_scalar) {
  const double log_of_base = std::log2(std::abs(e[0]));
  if (!exponent_is_scalar && has_binade(log_of_base)) e[1] = w / log_of_base;
  if (exponent_is_scalar && has_binade(e[1])) e[0] = std::copysign(std::exp2(w / e[1]), e[0]);
}

SweepCut size_of_the_product(bool exponent_is_scalar,
                             std::vector<double> (*edges)() = sizes_where_product_paths_meet) {
  return {.of = product,
          .give = [=](Numbers& e, double w) { give_product(e, w, exponent_is_scalar); },
          .least = 0x1p-64,
          .most = edges().back(),
          .edges = edges};
}

// The exponentials take their row from y log2 x, as each path forms it: the vector paths of high
// and low accuracy from the product of its factors' leading 26 bits (the low 27 cleared), rounded
// to the nearest multiple of 1/128, for one of the 128 rows of 2^(j/128), and so do the special
// routines, whose heads are split by Veltkamp's rule; enhanced performance rounds the whole product
// down to a multiple of 1/2048, for one of 2,048 rows. A row repeats every period of y log2 x, so
// each table is cut by the place t of the product w within its period, in steps of the table, over
// elements that reach it: t = steps · w + offset, less the multiple of `steps` at or below it. The
// offset of 1/2 in enhanced performance puts the middle of each row on a step, as rounding to
// nearest does in the others, so that rows meet where t is half an odd integer, and none at the
// ends of a period, which the sweep's draws of t may not reach.
struct ExpTable {
  double steps, offset;
  double (*head)(double);
};

double truncated_head(double v) { return from_bits(bits(v) & 0xFFFF'FFFF'F800'0000); }

double veltkamp_head(double v) {
  const double t = v * (0x1p27 + 1);
  return t - (t - v);
}

double whole(double v) { return v; }

constexpr ExpTable kVectorHeads = {128, 0, truncated_head}, kSpecialHeads = {128, 0, veltkamp_head};
constexpr ExpTable kVectorEP = {2048, 0.5, whole};

double steps_of(const Numbers& e, const ExpTable& table) {
  return table.steps * (table.head(std::log2(std::abs(e[0]))) * table.head(e[1])) + table.offset;
}

// Gives the product the place t in its period. A scalar exponent, and an integer one of a negative
// base, keeps its value, and the base moves instead.
void give_place(Numbers& e, double t, const ExpTable& table, bool exponent_is_scalar) {
  const double period = std::floor(steps_of(e, table) / table.steps);
  const double w = (table.steps * period + t - table.offset) / table.steps;
  const double log_head = table.head(std::log2(std::abs(e[0]))), exponent_head = table.head(e[1]);
  if (exponent_is_scalar || e[0] < 0) {
    if (has_binade(exponent_head)) e[0] = std::copysign(std::exp2(w / exponent_head), e[0]);
  } else if (has_binade(log_head)) {
    e[1] = w / log_head;
  }
}

SweepCut rows_of(const ExpTable& table, bool exponent_is_scalar, std::vector<Region> regions) {
  return {.of =
              [=](const Numbers& e) {
                const double s = steps_of(e, table);
                return s - table.steps * std::floor(s / table.steps);
              },
          .give = [=](Numbers& e, double t) { give_place(e, t, table, exponent_is_scalar); },
          .edges =
              [steps = table.steps] {
                std::vector<double> edges = {0};
                for (double j = 0.5; j < steps; ++j) edges.push_back(j);
                edges.push_back(steps);
                return edges;
              },
          .regions = std::move(regions)};
}

// Positive normal bases whose y log2 x stays below `most` in size, over all its periods: bases of
// every size, and bases within a factor of 2 of 1 with large exponents. Bases within 3% of 1 are
// left to the rows of their own, which would judge them. A base that moves keeps within a few
// binades of its own.
std::vector<Region> regions_of_the_vector_paths(double most, double binades = 1000) {
  return {{logarithmic(std::exp2(-binades), std::exp2(binades)),
           either_sign(linear(0.05, most / binades))},
          {linear(0.5, 0.97), either_sign(linear(1, most))},
          {linear(1.03, 2), either_sign(linear(1, most))}};
}

// Elements that reach the special routines' exponential in every accuracy: subnormal bases, with
// products of every period while the exponent moves, and of more than 255 in size while the base
// does (it must stay subnormal and keep enough bits to be placed); bases whose |y log2 x| lies
// between 1022, where the vector paths end, and 1085, below which the result is not yet 0; and
// negative bases with integer exponents (but in Powr, which gives them NaN at once).
std::vector<Region> regions_of_the_special_exponential(bool takes_negative_bases,
                                                       bool exponent_is_scalar) {
  std::vector<Region> regions = {
      {logarithmic(0x1p-1060, DBL_MIN),
       exponent_is_scalar ? either_sign(linear(0.25, 1)) : linear(-1, 1)},
      {logarithmic(DBL_MIN, 0x1p-1001), either_sign(linear(1.0225, 1.06))},
      {logarithmic(0x1p1000, 0x1p1022), either_sign(linear(1.0225, 1.06))},
  };
  if (takes_negative_bases) regions.push_back({linear(-4, -0.25), either_sign(integers(10, 500))});
  return regions;
}

std::vector<SweepCut> exponential_rows(const Function& f) {
  const bool scalar = f.second_argument_is_scalar, takes_negative_bases = f.name != "dPowr";
  return {rows_of(kVectorHeads, scalar, regions_of_the_vector_paths(long_end_of(f))),
          rows_of(kVectorEP, scalar, regions_of_the_vector_paths(kEndOfEP)),
          rows_of(kSpecialHeads, scalar,
                  regions_of_the_special_exponential(takes_negative_bases, scalar))};
}

// Where the kernels change path. The vector paths leave to the special routines bases below the
// least normal number, and in float the largest; in double exponents from 2^1017 on; and each
// size of y log2 x from its path's end on, which the row's own cut `product` gives. The special
// routines change path at their sizes, and, but for Powr's, which gives a negative base NaN at
// once, where they find an exponent an integer: from 1 on, and all even from 2^p on, where p is
// their precision's digits. Powx takes its shortcuts at their exponents, which have rows of their
// own, so that the aims draw only beside them; and float LA takes a logarithm of its own near 1.
// Powx gives a size by moving its base, which reaches no tiny size beside 1, and float Powx's
// special routine works in double, whose sizes lie beyond the range of float results.
std::vector<PathSwitch> path_switches(const Function& f, int product) {
  const bool powx = f.second_argument_is_scalar, in_double = !f.is_float || powx;
  std::vector<PathSwitch> switches;
  const auto of_base = [&](double x) { switches.push_back({x, 0}); };
  const auto of_exponent = [&](double y) { switches.push_back({y, 1}); };
  const auto of_product = [&](double size) { switches.push_back({size, product}); };
  if (f.is_float) {
    of_base(FLT_MIN);
    of_base(std::bit_cast<float>(vm::kLastUsualBaseTopWord<float> + 1));
    for (const double end : kFloatPathEnds) of_product(end);
  } else {
    of_base(DBL_MIN);
    of_exponent(past_top_word(vm::kLastUsualExponentTopWord));
    of_product(long_end_of(f));
    of_product(kEndOfEP);
  }
  const std::vector<double> sizes =
      !f.is_float ? special_routine_sizes<double>() : special_routine_sizes<float>();
  for (const double size : sizes) {
    if (!powx || (!f.is_float && size > 1)) of_product(size);
  }
  if (f.name.find("Powr") == std::string::npos) {
    of_exponent(1);
    of_exponent(std::ldexp(1, in_double ? DBL_MANT_DIG : FLT_MANT_DIG));
  }
  if (!powx) return switches;
  const std::vector<double> shortcuts =
      f.is_float ? shortcut_magnitudes<float>() : shortcut_magnitudes<double>();
  for (const double b : shortcuts) switches.push_back({b, 1, false});
  if (f.is_float) {
    const auto [first_near, last_near] = vm::kFloatNearOneEncodings;
    of_base(std::bit_cast<float>(first_near));
    of_base(std::bit_cast<float>(last_near + 1));
  }
  return switches;
}

// A row whose own cut `product` gives the size of y log2 x.
AccuracyRow dense(Function f, Reference reference, const std::vector<Region>& regions,
                  Bounds bounds, std::vector<SweepCut> cuts, int product) {
  return {.function = f,
          .reference = reference,
          .regions = regions,
          .bounds = bounds,
          .sweep_sixteenths = false,
          .sweep_cuts = cuts,
          .path_switches = path_switches(f, f.argument_numbers() + product)};
}

// Over every binade the base is cut at the rows of the logarithm, and of the special routines'
// logarithm among the elements that they take, and y log2 x by its size, and among the elements
// that reach each exponential's table at its rows; near 1 the base is cut at the rows itself.
AccuracyRow dense(Function f, Reference reference, Bounds bounds) {
  const bool scalar = f.second_argument_is_scalar, takes_negative_bases = f.name != "dPowr";
  std::vector<SweepCut> cuts = {kLogRows, special_log_rows(takes_negative_bases),
                                size_of_the_product(scalar)};
  for (SweepCut& cut : exponential_rows(f)) cuts.push_back(std::move(cut));
  return dense(f, reference, kDoubles, bounds, cuts, 2);
}

// Near 1 the logarithm's error is magnified by y, the most where |y log2 x| is largest before the
// vector paths end. So the bases within 0.1% of 1 are cut at the rows again, each with the exponent
// that takes |y log2 x| to a size drawn from 500 to the end of the paths, as far as the rows'
// exponents reach: the rows beside 1 then meet the largest magnifications densely. The elements of
// a run of Powx share the size, not the exponent, which so changes from element to element, and
// each takes a call of its own.
SweepCut magnified_rows_near_one(const Function& f) {
  SweepCut cut = kLogRowsNearOne;
  cut.give = [](Numbers& e, double x) {
    const double size = e[1];  // the region draws the size of y log2 x in place of y
    e[0] = x;
    const double log_of_base = std::log2(x);
    if (has_binade(log_of_base)) e[1] = std::clamp(size / log_of_base, -2e6, 2e6);
  };
  cut.regions = {{linear(0.999, 1.001), either_sign(linear(500, long_end_of(f)))}};
  return cut;
}

// Where the double powers were found to err the most near 1, within the end of Pow's vector path,
// which all three share there with the same bits: each climbs from the others' worst.
const std::vector<ClimbStart> kWorstOfTheDoublePowers = {
    {ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}},
    {ARQ_SLOT_HA, {0x1.00200e0e32678p+0, 0x1.5a107c28b2083p+20}},
    {ARQ_SLOT_HA, {0x1.002035e498517p+0, 0x1.58648f03874d6p+20}},
    {ARQ_SLOT_LA, {0x1.002091d26062ap+0, 0x1.53914f34e424ap+20}},
    {ARQ_SLOT_LA, {0x1.00208937fc601p+0, 0x1.54ed57c8584p+20}}};

AccuracyRow dense_near_one(Function f, Reference reference, Bounds bounds) {
  AccuracyRow row = dense(f, reference, kDoublesNearOne, bounds,
                          {kLogRowsNearOne, size_of_the_product(f.second_argument_is_scalar),
                           magnified_rows_near_one(f)},
                          1);
  row.climbs_from = kWorstOfTheDoublePowers;
  return row;
}

// ---- Floats ----
//
// High accuracy takes the logarithm in double, its row from the processor's estimate of 1/m rounded
// to an integer from 512 to 1,024 as double EP does, and e^(y ln x) from the same 2,048 rows of
// 2^(j/2048), up to |y ln x| = 103.9720458984375 (150 ln 2); low accuracy its row by the leading
// six bits of the fraction rounded by the seventh, 65 rows, and e^z by the nearest multiple of
// ln 2, up to |z| = 64.8115234375 (Powx's logarithm is its own between 1 - 2^-7 and 1 + 2^-6);
// enhanced performance reduces the significand about 2/3, its exponent stepping where the
// significand reaches 0x1.555556p+0, and takes the same steps of ln 2 up to 87.3251953125. The
// special routines take the rest. So the sweep cuts the base's significand at the rows and that
// step, y log2 x by its size at the paths' ends and where results leave the normal range, and by
// its place within a period at the 2,048 rows and the halves of the steps of ln 2, and the result
// into binades, where the ulp halves beside each power of two.
std::vector<double> significands_where_float_log_rows_meet() {
  return joined_edges({significands_where_rounded_bits_change(6),
                       significands_where_estimates_change(0x1p-10, 1),
                       {0x1.555556p+0}});
}

std::vector<double> float_sizes_where_product_paths_meet() {
  std::vector<double> thresholds = special_routine_sizes<float>();
  thresholds.insert(thresholds.end(), std::begin(kFloatPathEnds), std::end(kFloatPathEnds));
  thresholds.insert(thresholds.end(), {149.0, 150.0, 151.0, 0x1p9, 0x1p10});
  return sizes_where_paths_meet(8, thresholds);
}

constexpr ExpTable kHalfSteps = {1, 0, whole};

// Bases within 2^-6 of 1, which the rows near 1 own, drawn evenly in the exponent of their
// distance.
double float_base_beside_one(Random& random) {
  const double d = logarithmic(0x1p-24, 0x1p-6)(random);
  return random() % 2 ? 1 + d : 1 - d;
}

// Gives the base, rounded to a float, and the exponent that takes |y log2 x| to the size that the
// cut's region drew in the exponent's place.
void give_base_keeping_size(Numbers& e, double base) {
  const double size = e[1];
  e[0] = static_cast<float>(base);
  const double log_of_base = std::log2(e[0]);
  if (has_binade(log_of_base)) e[1] = std::clamp(size / log_of_base, -0x1p127, 0x1p127);
}

// Near 1 the error of the logarithm is magnified by y, the most where |y log2 x| nears the end of
// each vector path. So the base's distance from 1 is cut into sixteenths of its binades, from 2^-24
// to 2^-6 on both sides, each element with the exponent that takes |y log2 x| to a size that the
// cut's regions draw in its place, up to each end and on into the special routines. A base given a
// distance is rounded to a float first, so that its exponent gives the size the region drew.
SweepCut float_bases_beside_one() {
  SweepCut cut = distance_cut(0, 1, 0x1p-24, 0x1p-6);
  cut.give = [](Numbers& e, double d) { give_base_keeping_size(e, 1 + d); };
  for (const double end : kFloatPathEnds) {
    cut.regions.push_back({float_base_beside_one, either_sign(linear(end / 2, end))});
  }
  cut.regions.push_back({float_base_beside_one, either_sign(linear(kFloatPathEnds[1], 151))});
  return cut;
}

// The error of the logarithm is largest at the edges of its rows, and y magnifies it the most near
// the end of a path. So the base's significand is cut at the rows again, over bases away from 1 of
// every binade, each with the exponent that takes |y log2 x| to a size that the cut's regions draw
// in its place, up to each path's end. A base given a significand keeps its binade.
SweepCut float_log_rows_at_large_sizes() {
  SweepCut cut = significand_cut(0, significands_where_float_log_rows_meet);
  cut.give = [](Numbers& e, double m) {
    give_base_keeping_size(e, std::ldexp(m, std::ilogb(e[0])));
  };
  for (const double end : kFloatPathEnds) {
    for (const Range& base : {linear(0.5, 0.97), linear(1.03, 2), logarithmic(0x1p-126, 0x1p127)})
      cut.regions.push_back({base, either_sign(linear(end / 2, end))});
  }
  return cut;
}

// The bases within 3% of 1 at which the logarithm's rows meet, from both sides: the last rows
// before 1 and the first beyond it, whose tables' parts are small beside a remainder of up to
// 2^-7, which y magnifies into the largest errors of low accuracy.
std::vector<double> float_bases_near_one_where_log_rows_meet() {
  const std::vector<double> significands = significands_where_float_log_rows_meet();
  std::vector<double> edges = {0.97};
  for (const double m : significands) {
    if (m / 2 > 0.97 && m / 2 < 1) edges.push_back(m / 2);
  }
  for (const double m : significands) {
    if (m < 1.03) edges.push_back(m);
  }
  edges.push_back(1.03);
  return edges;
}

// The base itself within 3% of 1, cut at those rows, each element with the exponent that takes
// |y log2 x| to a size up to each path's end, and most densely in its last tenth.
SweepCut float_log_rows_near_one() {
  SweepCut cut = {.of = [](const Numbers& e) { return e[0]; },
                  .give = give_base_keeping_size,
                  .edges = float_bases_near_one_where_log_rows_meet};
  for (const double end : kFloatPathEnds) {
    cut.regions.push_back({linear(0.97, 1.03), either_sign(linear(end / 2, end))});
    cut.regions.push_back({linear(0.97, 1.03), either_sign(linear(0.9 * end, end))});
  }
  return cut;
}

// The elements that the cut of the bases beside 1 gives: exponents of every size.
const Region kFloatBasesBesideOne = {float_base_beside_one, either_sign(logarithmic(1, 0x1p31))};

// Over every binade the base is cut at the rows of the logarithms, y log2 x by its size, and among
// positive normal bases away from 1 by its place at the rows of the exponentials, and the result
// into binades.
AccuracyRow float_dense(Function f, Reference reference, Bounds bounds) {
  const bool scalar = f.second_argument_is_scalar;
  const std::vector<Region> vector_paths = regions_of_the_vector_paths(kFloatPathEnds[0], 126);
  SweepCut results = result_cut(scalar ? 0 : 1, power);
  results.regions = vector_paths;
  results.regions.push_back({logarithmic(FLT_MIN, FLT_MAX), linear(-2, 2)});
  return dense(f, reference, kFloats, bounds,
               {significand_cut(0, significands_where_float_log_rows_meet),
                size_of_the_product(scalar, float_sizes_where_product_paths_meet),
                rows_of(kVectorEP, scalar, vector_paths), rows_of(kHalfSteps, scalar, vector_paths),
                results, float_log_rows_at_large_sizes()},
               1);
}

// Near 1, y log2 x by its size over the rows' own regions, the bases beside 1 with exponents up to
// each path's end, and the result over bases beside 1, where the ulp halving beside a power of two
// meets the magnified error of the logarithm. Powx, whose base moves to give a result, takes
// exponents large enough to keep it beside 1.
AccuracyRow float_dense_near_one(Function f, Reference reference, Bounds bounds) {
  const bool scalar = f.second_argument_is_scalar;
  std::vector<Region> regions = kFloatsNearOne;
  regions.push_back(kFloatBasesBesideOne);
  SweepCut results = result_cut(scalar ? 0 : 1, power);
  results.regions = {{float_base_beside_one, either_sign(logarithmic(0x1p8, 0x1p28))}};
  return dense(f, reference, regions, bounds,
               {size_of_the_product(scalar, float_sizes_where_product_paths_meet),
                float_bases_beside_one(), results, float_log_rows_near_one()},
               0);
}

// Pow rounds a subnormal result twice, and the special routine of float Powr does not renormalise
// its product. That sets their bounds in HA. Near 1 with huge exponents y magnifies the error of
// the logarithm, the most where |y log2 x| nears the end of the vector paths and the base lies
// beside the edge of the logarithm's first rows, about 1 + 2^-11: there the sweep's search finds
// double Pow and Powr 1.2219 ulp off in HA at (0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20), and
// 1.6549 in LA at (0x1.002091d26062ap+0, 0x1.53914f34e424ap+20); and beside the end of Powx's,
// which goes on to 1021.9995, its aims find Powx 1.2669 in HA at (0x1.00203f768a802p+0,
// 0x1.5f8f572ce9505p+20) and 1.7152 in LA at (0x1.00203f768a802p+0, 0x1.5f8dce50b3f79p+20). Beyond
// the exponents of the rows near 1 the general rows meet it too, where the three give the same
// bits: Powx 1.3691 in LA and 0.9211 in HA at about (0x1.001396d6c7607p+0, -0x1.184bdb7bf37c6p+21);
// and beside the end of Powx's path 1.0602 in HA at (0x1.00169524fbbdcp+0, 0x1.f484a19759887p+20).
// The exponents that Powx takes by a shortcut have rows of their own. In float, y magnifies the
// error of the logarithm so too: beside 1 high accuracy's double logarithm, rounded once, comes to
// over an ulp where the result nears the end of the range, and low accuracy's and enhanced
// performance's, of float parts, to up to 4 ulps and 2^11.2; Powx's LA, whose product is not
// renormalised, to nearly 9 ulps beyond 1 - 2^-7 and 1 + 2^-6, where its logarithm ends its
// near-one form. The special routine of float Powr takes a subnormal base's product unrenormalised
// to over 1.5 ulps in HA.
// Where the float powers were found to err the most on their vector paths. Pow and Powr share those
// paths, and Powx shares high accuracy's with them where it takes no shortcut, so each climbs from
// the others' worst in the accuracies that it shares.
const std::vector<ClimbStart> kWorstOfTheFloatPowers = {
    {ARQ_SLOT_LA, {0x1.020446p+0, 0x1.ddfe32p+12}},
    {ARQ_SLOT_LA, {0x1.020212p+0, -0x1.033402p+13}},
    {ARQ_SLOT_HA, {0x1.ff7076p-1, -0x1.3c4c76p+16}},
    {ARQ_SLOT_HA, {0x1.ff7022p-1, 0x1.31b878p+16}},
    {ARQ_SLOT_EP, {0x1.6306bap+0, 0x1.0188b2p+8}},
    {ARQ_SLOT_EP, {0x1.55deccp+0, -0x1.20c1dap+8}}};

constexpr Bounds kFloatBounds = {4, 1.6, 4800};  // room for every float power's row

AccuracyRow sharing_paths(AccuracyRow row, std::initializer_list<int> slots) {
  for (const ClimbStart& start : kWorstOfTheFloatPowers) {
    if (std::ranges::find(slots, start.slot) != slots.end()) row.climbs_from.push_back(start);
  }
  return row;
}

AccuracyRow sharing_every_path(AccuracyRow row) {
  return sharing_paths(std::move(row), {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP});
}

// Beside the end of double Powx's vector path, beyond Pow's, its aims find the largest errors of
// high and low accuracy near 1, over the exponents of the rows near 1 and beyond them.
AccuracyRow climbing_beside_the_end_of_powx(AccuracyRow row) {
  for (const ClimbStart& start :
       {ClimbStart{ARQ_SLOT_HA, {0x1.00203f768a802p+0, 0x1.5f8f572ce9505p+20}},
        {ARQ_SLOT_LA, {0x1.00203f768a802p+0, 0x1.5f8dce50b3f79p+20}},
        {ARQ_SLOT_HA, {0x1.00169524fbbdcp+0, 0x1.f484a19759887p+20}}})
    row.climbs_from.push_back(start);
  return row;
}

// Just beyond 1 + 2^-6, where float Powx's LA takes its logarithm as it does away from 1, the aims
// beside that switch find 9.2979 ulp in LA at (0x1.046ff8p+0, -0x1.b94fb4p+11).
AccuracyRow climbing_beside_the_end_of_powx_near_one(AccuracyRow row) {
  row.climbs_from.push_back({ARQ_SLOT_LA, {0x1.046ff8p+0, -0x1.b94fb4p+11}});
  return row;
}

const bool registered = register_accuracy({
    sharing_every_path(float_dense(VM(sPow), mpfr_pow, {4, 0.8, 2300})),
    sharing_every_path(float_dense_near_one(VM(sPow), mpfr_pow, {4, 1.15, 2300})),
    dense(VM(dPow), kPowReference, {1.4, 0.95, kDoubleEP}),
    dense_near_one(VM(dPow), kPowReference, {1.7, 1.25, kDoubleEP}),
    sharing_every_path(float_dense(VM(sPowr), powr_exact, {4, 1.6, 2300})),
    sharing_every_path(float_dense_near_one(VM(sPowr), powr_exact, {4, 1.6, 2300})),
    dense(VM(dPowr), kPowrReference, {1.4, 0.95, kDoubleEP}),
    dense_near_one(VM(dPowr), kPowrReference, {1.7, 1.25, kDoubleEP}),
    // Powx's LA, whose product is not renormalised, errs the most near the end of its path: beside
    // an exponent of 1 its aims find 7.6411 ulp at (0x1.d266b2p-91, 0x1.06cfe4p+0), and the worst
    // near 1 bounds it.
    sharing_paths(float_dense(VM(sPowx), powx_exact, {9.5, 0.8, 4800}), {ARQ_SLOT_HA}),
    climbing_beside_the_end_of_powx_near_one(
        sharing_paths(float_dense_near_one(VM(sPowx), mpfr_pow, {9.5, 1.15, 4200}), {ARQ_SLOT_HA})),
    climbing_beside_the_end_of_powx(dense(VM(dPowx), kPowxReference, {3.1, 1.3, kDoubleEP})),
    climbing_beside_the_end_of_powx(
        dense_near_one(VM(dPowx), kPowReference, {1.75, 1.3, kDoubleEP})),
});

// Where a climb of one starts from another's worst, the powers err alike: Pow and Powr in every
// form, and Powx in those for which `powx_alike` holds.
void expect_alike_at(const std::vector<ClimbStart>& starts, const AccuracyRow& pow,
                     const AccuracyRow& powr, const AccuracyRow& powx, bool (*powx_alike)(int)) {
  for (const ClimbStart& start : starts) {
    Errors of_pow, of_powr, of_powx;
    measure(pow, start.element, of_pow);
    measure(powr, start.element, of_powr);
    measure(powx, start.element, of_powx);
    for (size_t form = 0; form < of_pow.size(); ++form) {
      EXPECT_EQ(of_pow[form].error, of_powr[form].error) << form;
      if (powx_alike(kAllForms[form].slot)) {
        EXPECT_EQ(of_pow[form].error, of_powx[form].error) << form;
      }
    }
  }
}

// In float Powx shares high accuracy's path alone.
TEST(Pow, FloatPowersErrAlikeAtTheStartsTheyShare) {
  expect_alike_at(kWorstOfTheFloatPowers, float_dense(VM(sPow), mpfr_pow, kFloatBounds),
                  float_dense(VM(sPowr), powr_exact, kFloatBounds),
                  float_dense(VM(sPowx), mpfr_pow, kFloatBounds),
                  [](int slot) { return slot == ARQ_SLOT_HA; });
}

// In double, within the end of Pow's vector path, all three share every path.
TEST(Pow, DoublePowersErrAlikeAtTheStartsTheyShare) {
  expect_alike_at(kWorstOfTheDoublePowers, dense_near_one(VM(dPow), kPowReference, kFloatBounds),
                  dense_near_one(VM(dPowr), kPowrReference, kFloatBounds),
                  dense_near_one(VM(dPowx), kPowReference, kFloatBounds), [](int) { return true; });
}

// Each edge is the least significand of its row triple: the double below it lies in the triple
// before. A base of normal size given an edge keeps it whole, and so reaches its triple; a
// subnormal base keeps only its leading bits.
TEST(Pow, EveryRowTripleOfTheSpecialRoutineStartsAtItsEdge) {
  const std::vector<double> edges = significands_where_special_log_rows_meet();
  EXPECT_EQ(edges.size(), 35'088u + 1);
  const SweepCut cut = special_log_rows(true);
  Random random(24);
  for (const Region& region : cut.regions) {
    Numbers element = {region[0](random), region[1](random)};
    if (std::abs(element[0]) < DBL_MIN) continue;
    for (size_t k = 1; k + 1 < edges.size(); ++k) {
      const double m = edges[k];
      ASSERT_NE(special_log_rows_of(m), special_log_rows_of(std::nextafter(m, 0))) << m;
      cut.give(element, m);
      ASSERT_EQ(cut.of(element), m);
      ASSERT_EQ(special_log_rows_of(cut.of(element)), special_log_rows_of(m));
    }
  }
}

// log2 x and ln x rounded to double, as near as the paths come to them.
double rounded(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  f(v, v, MPFR_RNDN);
  const double result = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return result;
}

// The row of each table that an element reaches by the kernels' own steps: the vector path's
// logarithm and product in high and low accuracy; the special routines' product of Veltkamp heads,
// and enhanced performance's e^(y ln x), from the logarithm rounded.
u64 row_of_vector_heads(const Numbers& e) {
  const auto [hi, lo] = vm::times_exponent(vm::long_log2(splat<f64x2>(e[0])), splat<f64x2>(e[1]),
                                           truncated_halves<f64x2>);
  return vm::Steps<f64x2, 128>::of_doublings(hi).row()[0];
}

u64 row_of_special_heads(const Numbers& e) {
  const HiLo<double> log = {rounded(mpfr_log2, std::abs(e[0])), 0};
  const auto [hi, lo] = vm::times_exponent(log, e[1], split_in_halves<double>);
  return vm::Steps<double, 128>::of_doublings(hi).row();
}

u64 row_of_vector_ep(const Numbers& e) {
  const double v = (rounded(mpfr_log, e[0]) * e[1]) * (2048 * vm::kLog2E<double>);
  return vm::Steps<double, 2048>(v - 0.5).row();
}

// Whether the vector path of high accuracy (and so of low accuracy) or that of enhanced performance
// sends an element to the special routine, by the kernels' own tests.
bool special_in_ha(const Function& f, const Numbers& e) {
  const f64x2 x = splat<f64x2>(e[0]), y = splat<f64x2>(e[1]);
  return f.second_argument_is_scalar
             ? vm::long_power<vm::exp2_from_node_ha, 1022>(x, y).special_lanes[0]
             : vm::long_power<vm::exp2_from_node_ha, 1000>(x, y).special_lanes[0];
}

bool special_in_ep(const Numbers& e) {
  return vm::short_power(splat<f64x2>(e[0]), splat<f64x2>(e[1])).special_lanes[0];
}

// An element given the place of a row's middle reaches that row, and one given a place near a row's
// end reaches the row that its place says, in every region of each cut, for Pow, Powr and Powx
// (whose base moves): the cuts' edges are where the kernels' rows meet. Nearly all the elements of
// a cut take the path that reads its table, in every accuracy that has it.
TEST(Pow, ElementsGivenARowsPlaceReachThatRowOfTheExponential) {
  for (const Function& f : {VM(dPow), VM(dPowr), VM(dPowx)}) {
    const std::vector<SweepCut> cuts = exponential_rows(f);
    const std::pair<double, u64 (*)(const Numbers&)> tables[] = {
        {0, row_of_vector_heads}, {1, row_of_vector_ep}, {0, row_of_special_heads}};
    for (size_t c = 0; c < cuts.size(); ++c) {
      const auto [middle, row_of] = tables[c];
      const i64 rows = cuts[c].edges().size() - 2;
      const auto row_at = [&](double t) {
        return u64((std::llrint(t - middle) % rows + rows) % rows);  // ties to even
      };
      int elements = 0, on_the_path = 0;
      Random random(24);
      for (const Region& region : cuts[c].regions) {
        for (int i = 0; i < 1000; ++i, ++elements) {
          Numbers e = {region[0](random), region[1](random)};
          const u64 row = random() % rows;
          const double from_middle = i % 2 ? 0 : 0.5 - std::ldexp(1, -int(2 + random() % 19));
          cuts[c].give(e, row + middle + (i % 4 ? from_middle : -from_middle));
          ASSERT_EQ(row_of(e), row_at(cuts[c].of(e)))
              << f.name << " (" << e[0] << ", " << e[1] << ")";
          if (i % 2) {
            ASSERT_EQ(row_of(e), row) << f.name << " (" << e[0] << ", " << e[1] << ")";
          }
          const bool ha = special_in_ha(f, e), ep = special_in_ep(e);
          on_the_path += c == 0 ? !ha : c == 1 ? !ep : ha && ep;
        }
      }
      EXPECT_GE(on_the_path, 0.99 * elements) << f.name << ", cut " << c;
    }
  }
}

// Every row of the powers, with bounds that do not matter here: of every base, then near 1.
std::vector<AccuracyRow> rows_of_every_power() {
  std::vector<AccuracyRow> rows;
  for (const Function& f : {VM(sPow), VM(sPowr), VM(sPowx)}) {
    rows.push_back(float_dense(f, mpfr_pow, kFloatBounds));
    rows.push_back(float_dense_near_one(f, mpfr_pow, kFloatBounds));
  }
  for (const Function& f : {VM(dPow), VM(dPowr), VM(dPowx)}) {
    rows.push_back(dense(f, kPowReference, kFloatBounds));
    rows.push_back(dense_near_one(f, kPowReference, kFloatBounds));
  }
  return rows;
}

// What a switch of a row is of, at an element: a number, or the row's own cut.
double quantity_at(const AccuracyRow& row, const PathSwitch& at, const Numbers& e) {
  const int width = row.function.argument_numbers();
  return at.of < width ? e[at.of] : row.sweep_cuts[at.of - width].of(e);
}

// The aims at each switch of every row draw elements on both sides of it, most of them within a
// quarter of it, as the sweep's pieces beside a switch reach, and none at a switch that the row
// leaves to others; the rows of every base aim at all their switches.
TEST(Pow, TheAimsMeetEverySwitchOnBothSides) {
  const std::vector<AccuracyRow> rows = rows_of_every_power();
  for (size_t r = 0; r < rows.size(); ++r) {
    const AccuracyRow& row = rows[r];
    const int width = row.function.argument_numbers();
    for (size_t s = 0; s < row.path_switches.size(); ++s) {
      const PathSwitch& at = row.path_switches[s];
      const Numbers elements = beside_switch(row, s, 4);
      // A row near 1 leaves to the row of every base the sizes that its own elements never reach.
      if (elements.empty() && r % 2) continue;
      size_t below = 0, above = 0, near = 0, at_itself = 0;
      for (size_t i = 0; i < elements.size(); i += width) {
        const double v =
            std::abs(quantity_at(row, at, Numbers(&elements[i], &elements[i] + width)));
        below += v < at.at;
        above += v >= at.at;
        near += v >= 0.74 * at.at && v <= 1.26 * at.at;
        at_itself += v == at.at;
      }
      const size_t count = elements.size() / width;
      // Nothing lies beyond the largest number but the switch's own piece.
      const bool at_the_end = at.at == (row.function.is_float ? FLT_MAX : DBL_MAX);
      char place[32];
      std::snprintf(place, sizeof place, "%a of %d", at.at, at.of);
      SCOPED_TRACE(row.function.name + " beside " + place);
      EXPECT_GT(below, count / 8);
      EXPECT_GT(above, at_the_end ? 3 : count / 8);
      EXPECT_GT(near, count / 2);
      if (!at.with_itself) {
        EXPECT_EQ(at_itself, 0u);
      }
    }
  }
}

// The aims at the ends of the double vector paths meet both paths there, by the kernels' own tests.
TEST(Pow, TheAimsAtTheEndsOfTheDoubleVectorPathsMeetBothPaths) {
  for (const AccuracyRow& row : rows_of_every_power()) {
    const Function& f = row.function;
    if (f.is_float) continue;
    for (size_t s = 0; s < row.path_switches.size(); ++s) {
      const double at = row.path_switches[s].at;
      if (at != long_end_of(f) && at != kEndOfEP) continue;
      const Numbers elements = beside_switch(row, s, 4);
      size_t special = 0;
      for (size_t i = 0; i < elements.size(); i += 2) {
        const Numbers e = {elements[i], elements[i + 1]};
        special += at == kEndOfEP ? special_in_ep(e) : special_in_ha(f, e);
      }
      const size_t count = elements.size() / 2;
      EXPECT_GT(special, count / 8) << f.name << " beside " << at;
      EXPECT_GT(count - special, count / 8) << f.name << " beside " << at;
    }
  }
}

// The exponents that Powx takes by a shortcut.
double shortcut_exponents(Random& random) {
  constexpr auto& kShortcuts = vm::kShortcuts<double>;
  return kShortcuts[random() % std::size(kShortcuts)].exponent;
}

// Every region of the double rows and of the cut of the special routine's bases, and every binade
// of the base with exponents of every size.
TEST(Pow, TheRoughReferencesAreWithinTheirMargin) {
  std::vector<std::pair<std::string, Region>> regions = {
      {"any binade", {either_sign(logarithmic(DBL_TRUE_MIN, DBL_MAX)), linear(-2, 2)}},
      {"any integer", {either_sign(logarithmic(DBL_TRUE_MIN, DBL_MAX)), integers(-1100, 1100)}},
      {"Powx's shortcuts", {either_sign(logarithmic(DBL_TRUE_MIN, DBL_MAX)), shortcut_exponents}}};
  const char* names[] = {"moderate", "every base", "integers", "any", "near one", "nearer one"};
  const char** name = names;
  for (const std::vector<Region>* rows : {&kDoubles, &kDoublesNearOne}) {
    for (const Region& region : *rows) regions.push_back({*name++, region});
  }
  for (const Region& region : regions_of_the_special_routine(true))
    regions.push_back({"the special routine's bases", region});
  expect_rough_within_margin(VM(dPow), kPowReference, "pow", regions);
  expect_rough_within_margin(VM(dPowr), kPowrReference, "powr", regions);
}

}  // namespace
}  // namespace zeb::test
