// The accuracy harness. One row for a function holds every slot, plain and strided, to its bound
// against MPFR or MPC, and checks tails, increments, calls in place and arbitrary bit patterns.
//
// Each region gives 2000 arguments, and as many more near the subnormal limit where it reaches
// there (draw_near_subnormal_limit, vm_errors.h). ZEB_SAMPLES in the environment sets that number
// and prints the errors found.
#pragma once

#include <gtest/gtest.h>
#include <mpc.h>

#include <array>
#include <bit>
#include <cfloat>
#include <concepts>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <type_traits>
#include <vector>

#include "support/vm_cases.h"

namespace zeb::test {

using Random = std::mt19937_64;

// Intervals of numbers in increasing order, each of one sign, that hold what a range draws; -0 and
// +0 are one number in them.
struct Interval {
  double low, high;
};
using Intervals = std::vector<Interval>;

// Draws one number. A range made by the routines below knows the intervals that hold every number
// it draws; one made of a bare draw, as of a lambda, does not.
class Range {
 public:
  Range() = default;
  template <class Draw>
  requires(!std::same_as<std::decay_t<Draw>, Range> &&
           std::is_invocable_r_v<double, Draw&, Random&>) Range(Draw draw)
      : draw_(std::move(draw)) {}
  Range(std::function<double(Random&)> draw, Intervals within)
      : draw_(std::move(draw)), within_(std::move(within)) {}

  double operator()(Random& random) const { return draw_(random); }

  const std::optional<Intervals>& within() const { return within_; }
  // Whether x lies in an interval, but for the end of its larger magnitude, which a range such as
  // logarithmic(DBL_TRUE_MIN, DBL_MIN) draws one time in 2^52 or less: that range stands for the
  // subnormals, and a kernel that changes path at a threshold takes the threshold on the path
  // above. An interval of one number holds it. The ends are rounded to float for a float function,
  // which rounds each number that it draws. Never where the intervals are unknown.
  bool holds(double x, bool is_float) const;

 private:
  std::function<double(Random&)> draw_;
  std::optional<Intervals> within_;
};

Range linear(double low, double high);
Range logarithmic(double low, double high);  // even in the exponent; both ends of one sign
Range either_sign(Range magnitude);
Range any_finite_float();
Range any_finite_double();

// One range for each number of an element's arguments. The last one serves those that are left.
struct Region : std::vector<Range> {
  Region(Range range) : std::vector<Range>{range} {}
  Region(std::initializer_list<Range> ranges) : std::vector<Range>(ranges) {}

  // Whether the ranges hold all of the element's numbers.
  bool holds(std::span<const double> element, bool is_float) const;
};

// A function with the parameters of mpfr_exp, mpfr_pow, mpfr_sin_cos, mpc_exp, mpc_pow or mpc_abs,
// or (mpc_ptr, mpfr_srcptr, rounding). Its results have 40 bits more than the function's own.
//
// A reference may come with a cheap rough form, whose results at 64 bits lie within `rough_margin`
// ulp (of the function's own type) of the full ones; the judge then finds errors with it first, and
// exactly only where one may be a worst.
class Reference {
 public:
  // The Windows build's C library has long double functions too far off to serve as rough forms,
  // so there every error is found exactly.
  template <class F, class G>
  Reference(F exact, [[maybe_unused]] G rough, [[maybe_unused]] double rough_margin)
      : Reference(exact) {
#ifndef _WIN32
    rough_ = Reference(rough).call_;
    rough_margin_ = rough_margin;
#endif
  }

  template <class F>
  Reference(F f)
      : call_([f](mpc_t* r, mpc_t* a) {
          const mpfr_ptr r1 = mpc_realref(r[0]), r2 = mpc_realref(r[1]);
          const mpfr_srcptr x = mpc_realref(a[0]), y = mpc_realref(a[1]);
          if constexpr (requires { f(r1, x, MPFR_RNDN); }) {
            f(r1, x, MPFR_RNDN);
          } else if constexpr (requires { f(r1, x, y, MPFR_RNDN); }) {
            f(r1, x, y, MPFR_RNDN);
          } else if constexpr (requires { f(r1, r2, x, MPFR_RNDN); }) {
            f(r1, r2, x, MPFR_RNDN);
          } else if constexpr (requires { f(r1, a[0], MPFR_RNDN); }) {
            f(r1, a[0], MPFR_RNDN);
          } else if constexpr (requires { f(r[0], x, MPFR_RNDN); }) {
            f(r[0], x, MPFR_RNDN);
          } else if constexpr (requires { f(r[0], a[0], MPC_RNDNN); }) {
            f(r[0], a[0], MPC_RNDNN);
          } else {
            f(r[0], a[0], a[1], MPC_RNDNN);
          }
        }) {}

  void operator()(mpc_t* results, mpc_t* arguments) const { call_(results, arguments); }

  bool has_rough_form() const { return bool(rough_); }
  void roughly(mpc_t* results, mpc_t* arguments) const { rough_(results, arguments); }
  double rough_margin() const { return rough_margin_; }

 private:
  std::function<void(mpc_t*, mpc_t*)> call_, rough_;
  double rough_margin_ = 0;
};

// A quantity of an element that the dense sweep cuts into pieces besides each of its numbers, such
// as the ratio by which a table is indexed: its value at an element, and how to give an element a
// chosen value of it. Only its magnitudes from `least` to `most` are cut, into binades, or at
// `edges` where it has them: the magnitudes in increasing order at which a table's rows or a path's
// thresholds meet, made only when a sweep runs.
struct SweepCut {
  std::function<double(const Numbers&)> of;
  std::function<void(Numbers&, double)> give;
  double least = 0, most = HUGE_VAL;
  std::function<std::vector<double>()> edges = {};
  // Where only some of the row's elements reach the tables, regions of elements that all do, which
  // draw the rest of each element in place of the row's.
  std::vector<Region> regions = {};
};

// A result of the function, as `value` gives it near enough to tell its binade, cut into binades
// of both signs from 2^-1074 up: the draws beside each end of a piece meet the results beside each
// power of two, where the ulp halves, on both sides. An element given a result takes, within the
// sign of its number k, the k-th number at which `value` is nearest to it, by bisection; `value`
// must be monotone in that number, within its sign, over the elements of the cut's regions (or of
// the row's).
SweepCut result_cut(int k, std::function<double(const Numbers&)> value);

// The signed distance of number k of an element from a point, such as a base from 1, cut into
// binades on both sides from `least` to `most`: an element given a distance d takes point + d.
SweepCut distance_cut(int k, double point, double least, double most);

// Numbers beside the powers of two from `least` to `most` in magnitude, of the sign of `least`:
// 2^j (1 + d) with j even over the range and d of either sign, even in its exponent from 2^-60 up
// to 2^-2, and 2^j itself one time in sixteen.
Range beside_powers_of_two(double least, double most);

// The ratio of two numbers of an element, so that parts of equal size and of very different size
// meet: into binades, and sixteenths of those from 2^-64 to 2^64. An element given a ratio moves
// its numerator.
SweepCut ratio_cut(int numerator, int denominator);

// The ratio by which the arctangents of two numbers pick their path and row: sixteenths of its
// binades from 2^-30 to 2^30, then the half binades of the special routine's table up to 2^54,
// binades out to its thresholds (2^-60 and 2^80) and around high accuracy's hand-over of a tiny
// ratio (2^-959), one piece beyond each end, and at `slopes`, where a kernel picks a sector.
SweepCut arctangent_ratio(int numerator, int denominator, std::vector<double> slopes = {});

// The significand in [1, 2) of number k of an element, cut at `edges`: the significands in
// increasing order from 1 to 2 at which a table's rows meet. An element given a significand keeps
// the binade that its region drew it in, so that each row is met in every binade the rows draw.
SweepCut significand_cut(int k, std::function<std::vector<double>()> edges);

// The significand of a positive subnormal number alone, cut at `edges` as significand_cut cuts a
// number, for a special routine that normalises it and reads a table of its own: its elements come
// only from subnormals below `most`, in the binades from 2^(fraction_bits - 1074) up, whose numbers
// have at least `fraction_bits` bits below the leading one, enough to meet every row. Each lower
// binade holds fewer than 2^fraction_bits numbers, which its own piece of the binades reaches.
SweepCut subnormal_significand_cut(int fraction_bits, std::function<std::vector<double>()> edges,
                                   double most = DBL_MIN);

// A number seen through a monotone map, as a logarithm of an intermediate sees it: `to` takes the
// number to the logarithm's argument z, and `from` back. The maps of an odd function see the
// number's magnitude, and the number keeps its sign.
struct MappedNumber {
  std::function<double(double)> to, from;
  bool odd = false;
};

// The significand in [1, 2) of z = map.to(x) for number k of an element, cut at `edges` as
// significand_cut cuts a number: an element given a significand s keeps the binade 2^e of z that
// its region drew it in, and takes x = map.from(s · 2^e).
SweepCut significand_cut(int k, MappedNumber map, std::function<std::vector<double>()> edges);

// A number seen through a map that is monotone only piece by piece, as a product of the factors
// x, x + 1, ... is between two negative integers, where it vanishes at both ends: `to` takes the
// number to the logarithm's argument z, and `piece` gives the ends, of one sign, of the piece
// around a number on which `to` is monotone.
struct PiecewiseMappedNumber {
  std::function<double(double)> to;
  std::function<std::array<double, 2>(double)> piece;
};

// The significand of z = map.to(x) cut at `edges`: an element given a significand s keeps the
// binade 2^e of z and the piece of x that its region drew, and takes the x of that piece, found by
// bisection over its doubles, at which z is nearest to s · 2^e.
SweepCut significand_cut(int k, PiecewiseMappedNumber map,
                         std::function<std::vector<double>()> edges);

// The double of [a, b] (of one sign) at which a monotone f is nearest to z, by bisection.
double bisect_doubles(const std::function<double(double)>& f, double a, double b, double z);

// Where the rows of tables picked by a significand m in [1, 2) meet, 1 and 2 among them:
// - by the leading `bits` bits of the fraction, rounded by the next one (halfway between multiples
//   of 2^-bits), or cut off (at the multiples);
// - by the processor's estimate of target / (m · binade), m rounded to float first, rounded to an
//   integer: where the integer changes between two neighbouring floats, at the least double that
//   rounds to the second.
std::vector<double> significands_where_rounded_bits_change(int bits);
std::vector<double> significands_where_leading_bits_change(int bits);
std::vector<double> significands_where_estimates_change(double binade, double target);
// Where the processor's estimate of 1/m itself changes, m a float: at the least float of each run
// of floats that share an estimate. A kernel that multiplies by it errs the most at a run's ends.
std::vector<double> significands_where_float_estimates_change();

// The integer nearest to |x| · steps / pi, found exactly, as the reductions of the trigonometric
// functions by pi / steps round it, and the integer part of |x| · steps / pi; for |x| below 2^50.
long long nearest_multiple_of_pi(double x, int steps);
long long multiple_of_pi_below(double x, int steps);

// The edges of several tables at once, in increasing order, each once.
std::vector<double> joined_edges(std::initializer_list<std::vector<double>> tables);

// A table read afresh every period of a reduced argument, such as one of 2^(j/rows) that an
// exponential reads at row n mod rows: `step` is the kernel's own integer n for a number (or its
// magnitude, where the cut takes that), which grows with it by `rows` each period. A `truncated`
// table is read at the integer part of its steps rather than the nearest integer, so that its N
// rows meet where N (place - 1) is an integer (below).
struct PeriodicTable {
  int rows;
  std::function<long long(double)> step;
  bool truncated = false;

  int row(double number) const { return int(step(number) & (rows - 1)); }  // rows a power of two
};

// The table of `2 · steps` sines and cosines of j · pi / steps that the trigonometric functions
// read by the integer j nearest to a magnitude · steps / pi: as a shifter of 1.5 · 2^52 rounds the
// magnitude times the double nearest to steps / pi, up to `shifted_up_to`, and exactly beyond, as
// the reductions of a full turn round it.
PeriodicTable multiples_of_pi(int steps, double shifted_up_to = 0);

// The place of number k of an element (or of its magnitude, which keeps the number's sign) within
// its period, cut where the rows of tables that repeat with that period meet. Over one period the
// number v runs through one unit of t = v · periods_per_unit, and its place is 1 + t - floor(t),
// in [1, 2): a table of N rows meets the next row where N (place - 1) is half an odd integer, and
// row 0 holds both ends. An element given a place keeps its period, or takes the next one inward
// where the place would leave the range [least, most) in which the kernels read the tables, and
// lands in the place's row of every table by the table's own step: a place at an edge starts the
// row above it, a tie there taken whichever way the kernel rounds. The cut draws its elements
// evenly over the range, and also evenly in the exponent of magnitudes from `exponent_from` where
// that is set; an element's other numbers come from the same draws, or from regions that the
// caller puts in place of the cut's. The place is found in long double, so that it still tells the
// rows of magnitudes up to 2^46 apart.
struct PeriodicRows {
  std::vector<PeriodicTable> tables;
  long double periods_per_unit;
  double least, most;
  int k = 0;
  bool by_magnitude = false;
  double exponent_from = 0;
  std::vector<Region> regions = {};  // in place of the cut's own draws, where not empty

  SweepCut cut() const;

  double place(double v) const;
  // The number, or its magnitude, at a place in a period, moved inward and landed.
  double number_at(double period, double place) const;
  double reduced(const Numbers& element) const;  // the number, or its magnitude
};

// Elements given any place in a row reach that row of every table, stay within the range and keep
// their sign, and the pieces of the cut between its edges meet every row.
void expect_rows_met(const PeriodicRows& rows);

// The nodes of a table whose row is that of the node nearest to the argument's magnitude, such as
// j/128, as far as their rows decide results on either side of zero.
struct SweepNodes {
  double spacing = 0;
  double last[2] = {};  // the last node that counts for positive, and for negative arguments
};

// In units in the last place of the exact result; for a complex one, the distance in those of its
// modulus. A result that overflows must be infinite, and a NaN must meet a NaN.
struct Bounds {
  double la, ha, ep;
};

// A relative error of a double in ulp, at its worst just below a power of two.
constexpr double relative(double error) { return error * 0x1p53; }

constexpr Bounds all_slots(double ulps) { return {ulps, ulps, ulps}; }
inline constexpr Bounds kExact = all_slots(0), kCorrectlyRounded = all_slots(0.5);

// The least magnitude of a double whose top word is above `word`, where a kernel that compares
// top words changes path.
constexpr double past_top_word(int32_t word) {
  return std::bit_cast<double>(uint64_t(word + 1) << 32);
}

// The same of a float, whose top word is all of it.
constexpr double past_float_word(uint32_t word) { return std::bit_cast<float>(word + 1); }

// The least magnitude of a double whose top word is `word`, and of a float whose word it is.
constexpr double at_top_word(uint32_t word) { return std::bit_cast<double>(uint64_t(word) << 32); }
constexpr double at_float_word(uint32_t word) { return std::bit_cast<float>(word); }

// A magnitude at which a kernel changes path, and the quantity of an element that reaches it there:
// number `of` of the element, as where a base or an exponent passes a threshold, or past the
// numbers, the row's own cut `of` less the numbers, as where the product of two numbers does. The
// rest of an element comes from the row's regions, or from the cut's where it has them. The aims
// draw at the magnitude itself too, but where the row leaves it to others, as the rows of Powx's
// exponents of every size leave each exponent that it takes by a shortcut to rows of their own:
// then the row judges no element whose number `of` has that magnitude, nor climbs to one.
struct PathSwitch {
  PathSwitch(double at, int of = 0, bool with_itself = true)
      : at(at), of(of), with_itself(with_itself) {}

  double at;
  int of;
  bool with_itself;
  // The accuracy (an ARQ_SLOT_) for which the pieces beside it scan many more elements, judged by
  // its plain form alone, or -1: where a worst rests on roundings that meet rarely, as where a
  // polynomial's roundings near one end of its interval add to that of a rounded constant, only
  // many draws meet it.
  int scanned_for = -1;
  // The number that those elements keep positive, or -1: the scan takes an element whose number
  // is negative negated whole, which keeps every ratio of its numbers, where the other sign of that
  // number takes the results to a binade of a larger ulp, as a negative denominator takes an
  // arctangent of two numbers past a right angle, and so spends its draws where the worst lies.
  int scanned_positive = -1;
};

// The switches at each magnitude on each of the quantities, such as every part of a complex
// function's arguments: for those, 0 is the real part of the first, 1 its imaginary part, and 2
// and 3 those of the second.
std::vector<PathSwitch> switches_on(std::initializer_list<int> quantities,
                                    std::initializer_list<double> magnitudes);

// An element, and the accuracy (an ARQ_SLOT_) whose climbs start from it.
struct ClimbStart {
  int slot;
  Numbers element;
};

struct AccuracyRow {
  Function function;
  Reference reference;
  std::vector<Region> regions;
  Bounds bounds;
  std::optional<Bounds> strided_bounds = {};  // if they differ
  bool depends_on_position = false;           // results may differ between a block and the tail
  int cost = 1;                               // divides the samples, for a slow reference
  bool sweep_sixteenths = true;  // the dense sweep cuts the numbers' binades, as tables may
  // False where flushing takes a subnormal intermediate for zero and so every digit of a normal
  // result, as the power that Powx inverts for its negative integer exponents: the sweep then holds
  // the row in flush mode to nothing, and a test of its own says what it gives there.
  bool sound_when_flushing = true;
  std::vector<SweepCut> sweep_cuts = {};
  SweepNodes sweep_nodes = {};  // a binade with more than sixteen of their rows is cut at them
  // The magnitudes at which the function's kernels change path, as the kernels name them
  // (past_top_word gives those that they compare by the top word): the dense sweep aims at both
  // sides of each, on both sides of zero.
  std::vector<PathSwitch> path_switches = {};
  // The worst error that the arithmetic allows, where it is known in closed form, for the slots
  // where it is not 0: the sweep publishes it where its search finds less.
  Bounds worst_possible = {};
  // Elements of an accuracy that the sweep's climbs, and those under the caller's directed
  // roundings, start from too, where the row owns them: those where a function that shares this
  // one's paths errs the most, which give the same bits here, and those where an earlier search
  // found this row's worst, to nearest or under a directed rounding, which its pieces may not draw
  // again.
  std::vector<ClimbStart> climbs_from = {};
  // Regions that the measure under the caller's directed roundings draws from besides the row's
  // own, where such a rounding could take another row of a table than rounding to nearest does.
  std::vector<Region> directed_rounding_regions = {};
};

// Whether one of the row's switches leaves the element to other rows: where the magnitude of its
// number `of` is the switch's own, which the row does not take with itself.
bool leaves_to_others(const AccuracyRow& row, const double* element);

void expect_accurate(const AccuracyRow& row);
void expect_sound_layouts(const AccuracyRow& row);

// Makes each row a test, Accuracy.<function>. A function may have several rows.
bool register_accuracy(std::vector<AccuracyRow> rows);

}  // namespace zeb::test
