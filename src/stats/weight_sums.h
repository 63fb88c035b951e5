// The weights of every weighted routine: their sums, the one sum that keeps what its additions
// round off, the one accumulator that adds weights one at a time, one look at them all, and the
// one plan that scales them and says whether sums keep their bits, which the basic estimates, the
// pooled and group covariance and the weighted median take from plan_weights().
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "platform/memory.h"
#include "platform/types.h"
#include "simd/double_double.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"
#include "stats/origin.h"

namespace zeb::stats {

// `earlier` is the sum of each weight times those before it, half of W² − W₂: what the divisors
// need where the largest weight's square hides the others in W₂ and W² − W₂ would cancel.
template <class T>
struct WeightSums {
  T total = 0, squares = 0, earlier = 0;

  // What a caller keeps is the first two, from which the third follows unless they cancel.
  static WeightSums from_pair(T total, T squares) {
    return {total, squares, (total * total - squares) / 2};
  }

  // `count` weights of 1.
  void add_ones(T count) {
    earlier += count * total + count * (count - 1) / 2;
    total += count;
    squares += count;
  }

  // The sums of both sets of weights together.
  void merge(const WeightSums& other) {
    earlier += other.earlier + total * other.total;
    total += other.total;
    squares += other.squares;
  }

  // W² − W₂, the sum of the products of the weights of every two observations, each pair twice.
  T pair_products() const { return cancels() ? 2 * earlier : total * total - squares; }

  // What an unbiased variance divides by, W − W₂/W: n - 1 for unit weights.
  T degrees_of_freedom() const { return cancels() ? 2 * earlier / total : total - squares / total; }

  // Whether W − W₂/W would lose more than a bit: from there on it is formed from the pairs, as is
  // W² − W₂. A NaN or a total of 0 takes that path too, and gives a NaN as the other would.
  bool cancels() const { return !(squares / std::fabs(total) <= std::fabs(total) / 2); }
};

// Whether sums of weights start from nothing, as only those of a call's first weights do.
template <class T>
bool starts_from_nothing(WeightSums<T> earlier) {
  return earlier.total == 0 && earlier.squares == 0;
}

// sum + lost := sum + lost + value, with what the addition rounds off kept in `lost` where
// kKeepBits; otherwise a plain sum. The step of KeptSum, and of the kernels' sums in lanes.
template <bool kKeepBits, class T>
void add_keeping_bits(T& sum, T& lost, T value) {
  if constexpr (kKeepBits) {
    const HiLo<T> moved = two_sum(sum, value);
    sum = moved.hi;
    lost += moved.lo;
  } else {
    sum += value;
  }
}

// A sum with what its additions round off: `hi` is the sum that plain additions give, `lo` what
// they rounded away. T may be a register of lanes, each a sum of its own.
template <class T>
struct KeptSum {
  T hi = T{}, lo = T{};

  void add(T value) { add_keeping_bits<true>(hi, lo, value); }

  // The same where the sum outweighs the value, its binary exponent at most the sum's, and the
  // caller rounds to nearest keeping subnormals: fast_two_sum then finds what the addition rounds
  // off exactly, as two_sum does, in half the steps.
  void add_outweighed(T value) {
    const HiLo<T> moved = fast_two_sum(hi, value);
    hi = moved.hi;
    lo += moved.lo;
  }

  // Both sums together.
  void add(const KeptSum& other) {
    add(other.hi);
    lo += other.lo;
  }

  // Whether the sum has lost nothing and is at least +0, so that `hi` is its value: a NaN is not.
  bool is_plain() const { return lo == 0 && hi >= 0 && !std::signbit(hi); }

  // The sum with what it lost. An infinite sum stays as it is, as a plain one would, where what
  // it lost is a NaN.
  T value() const { return std::isfinite(hi) ? hi + lo : hi; }

  KeptSum times(T factor) const {
    const T head = hi * factor;
    return {head, product_error(hi, factor, head) + lo * factor};
  }
};

// The kept sums of p variables as they lie in memory: the p sums, then what each lost, so that
// loads of whole registers take either.
template <class T>
struct KeptSums {
  T* sums;
  i64 p;

  KeptSum<T> operator[](i64 j) const { return {sums[j], sums[p + j]}; }
  void set(i64 j, KeptSum<T> sum) const {
    sums[j] = sum.hi;
    sums[p + j] = sum.lo;
  }
};

// The one accumulator of weights that every routine adds its weights to, one at a time and in
// order: their total, their squares and `earlier`, each kept with what its additions round off
// where kKeepBits, and otherwise plain. Beside a far heavier weight the light ones fall below the
// total's last bit, and the total and the divisors would lose them together.
template <class T, bool kKeepBits>
struct WeightAccumulator {
  KeptSum<T> sum, squares, earlier;

  WeightAccumulator() = default;
  // Goes on from sums formed before.
  WeightAccumulator(WeightSums<T> from)
      : sum{from.total}, squares{from.squares}, earlier{from.earlier} {}

  T total() const { return kKeepBits ? sum.hi + sum.lo : sum.hi; }

  // Adds `weight`, and returns the total before it.
  T add(T weight) {
    const T before = add_without_squares(weight);
    add_to(squares, weight * weight);
    return before;
  }

  // Leaves the squares as they are, for a caller that forms `earlier` beside sums of its own.
  T add_without_squares(T weight) {
    const T before = total();
    add_to(earlier, weight * before);
    add_to(sum, weight);
    return before;
  }

  // add_without_squares(), where the caller has shown that the total is plain (KeptSum::is_plain)
  // and that the weight's addition to it is exact, and that its term of `earlier` is at most that
  // sum and cannot overflow it, rounding to nearest: the total takes it plainly and `earlier` by
  // add_outweighed(), with the same bits.
  T add_exactly_without_squares(T weight) {
    static_assert(kKeepBits);
    const T before = sum.hi;
    earlier.add_outweighed(weight * before);
    sum.hi += weight;
    return before;
  }

  // Leaves `earlier` as it is, for a caller that takes it from the plan.
  void add_without_earlier(T weight) {
    add_to(sum, weight);
    add_to(squares, weight * weight);
  }

  // `count` weights of 1, without `earlier`: each addition of 1 is exact while the total is an
  // integer below 2^digits.
  void add_ones_without_earlier(T count) {
    sum.hi += count;
    squares.hi += count;
  }

  // body(i, total before, weight) for each weight of `weights` in [first, end), in order, the
  // weights 1 where `weights` is null.
  void add_each(const T* weights, i64 first, i64 end, auto body) {
    for (i64 i = first; i < end; ++i) {
      const T weight = weights ? weights[i] : T{1};
      body(i, total(), weight);
      add_without_earlier(weight);
    }
  }

  WeightSums<T> kept() const {
    if constexpr (!kKeepBits) return {sum.hi, squares.hi, earlier.hi};
    return {sum.value(), squares.value(), earlier.value()};
  }

 private:
  static void add_to(KeptSum<T>& kept, T value) {
    if constexpr (kKeepBits) {
      kept.add(value);
    } else {
      kept.hi += value;
    }
  }
};

// The binary exponents of the least magnitude of the finite weights other than 0 and of the
// largest positive finite weight, of one or more looks, which set the scale of their sums, and
// which a task keeps from call to call. Negative weights set no upper bound, but a light one counts
// as any other.
struct WeightSpan {
  int least = std::numeric_limits<int>::max(), largest = std::numeric_limits<int>::min();

  template <class T>
  void add(T weight) {
    if (!(weight != 0 && std::isfinite(weight))) return;
    least = std::min(least, std::ilogb(weight));
    if (weight > 0) largest = std::max(largest, std::ilogb(weight));
  }

  bool is_empty() const { return largest == std::numeric_limits<int>::min(); }

  void add(WeightSpan other) {
    least = std::min(least, other.least);
    largest = std::max(largest, other.largest);
  }
};

// What a look at every weight finds: their span, whether one is negative and the binary exponent
// of the largest magnitude of a finite negative one, and the sums of the weights and of their
// squares after those of earlier weights.
template <class T>
struct WeightLook {
  WeightSpan span;
  T total = 0, squares = 0;
  i64 count = 0;  // of the weights looked at, which the sums go on to add
  bool negative = false;
  int heaviest_negative = std::numeric_limits<int>::min();
  // Whether the span, with the sums of earlier weights or with the weights' tally, shows that
  // plain sums lose too little for their bits to be kept: the total and the squares are then not
  // summed.
  bool plain_by_bounds = false;
};

// The span of n weights.
template <class T>
WeightSpan span_of(const T* weights, i64 n) {
  WeightSpan span;
  for (i64 i = 0; i < n; ++i) span.add(weights[i]);
  return span;
}

// 2^shift, exactly where T holds it, as the product of two factors where it does not.
template <class T>
std::pair<T, T> power_of_two_factors(int shift) {
  const int first = shift / 2;
  return {std::ldexp(T{1}, first), std::ldexp(T{1}, shift - first)};
}

// The weights, whose least magnitude other than 0 has the binary exponent `least`, times 2^shift,
// as the format rounds each, but for a weight other than 0 that the scale takes to 0, which stays
// the least number of its sign: whether a weight is 0, positive or negative decides which
// observations count and where a quantile lies. Null if memory is short.
template <class T>
Scratch<T> weights_scaled_by(const T* weights, i64 n, int shift, int least) {
  Scratch<T> copy(n);
  if (!copy) return copy;
  const auto [first, second] = power_of_two_factors<T>(shift);
  const bool at_once = shift >= std::numeric_limits<T>::min_exponent - 1 &&
                       shift < std::numeric_limits<T>::max_exponent;
  if (at_once) {
    const T factor = std::ldexp(T{1}, shift);
    for (i64 i = 0; i < n; ++i) copy[i] = weights[i] * factor;
  } else {
    for (i64 i = 0; i < n; ++i) copy[i] = weights[i] * first * second;
  }
  using Limits = std::numeric_limits<T>;
  if (i64{least} + shift >= Limits::min_exponent - Limits::digits) return copy;
  for (i64 i = 0; i < n; ++i) {
    if (copy[i] == 0 && weights[i] != 0)
      copy[i] = std::copysign(std::numeric_limits<T>::denorm_min(), weights[i]);
  }
  return copy;
}

// Whether `count` weights of the one value `weight` add up without rounding: the odd part of its
// significand times the count fits in the type's digits, as for ones and small integers.
template <class T>
bool multiples_are_exact(T weight, i64 count) {
  constexpr int kDigits = std::numeric_limits<T>::digits;
  int exponent;
  const u64 significand = u64(std::ldexp(std::frexp(weight, &exponent), kDigits));
  const int odd_bits = kDigits - std::countr_zero(significand);
  return odd_bits + int(std::bit_width(u64(count))) <= kDigits;
}

// Whether the weights other than 0 all have one positive value whose multiples round, as 1/n does.
// Each addition of such a weight then rounds the same way while the total stays in one binade, and
// a plain total drifts by up to about count ε / 4, where the roundings of weights that differ go
// either way; their sums keep their bits. The look ends at the second weight that differs from the
// first, at once for ordinary weights.
template <class T>
bool repeats_inexactly(const T* weights, i64 n) {
  i64 i = 0;
  while (i < n && weights[i] == 0) ++i;
  if (i == n || !(weights[i] > 0) || !std::isfinite(weights[i])) return false;
  const T weight = weights[i];
  i64 count = 0;
  for (; i < n; ++i, ++count) {
    if (weights[i] != weight && weights[i] != 0) return false;
  }
  return !multiples_are_exact(weight, count);
}

// The one plan for the weights of a call. Weighted estimates stay the same when every weight is
// scaled by a power of two, and so do their sums of weights and of weighted values, as long as all
// stays normal. The formulas raise sums of weights to powers from -2 to 4, so weights whose sums
// would leave 2^±kBand are scaled, their largest to about 1: then every weight at most 2^(1 -
// min_exponent) times lighter (2^1021 in double, 2^125 in float) is still a normal number, and a
// lighter one counts in each sum as the format rounds that sum. Lighter weights still are brought
// into the normal numbers where the largest weight times the count stays within 2^kBand.
//
// Beside a weight that outweighs the rest the light ones' steps and weights fall below the last
// bits of the sums, which the heavy one sets, and plain sums lose about count W₂ / (W² − W₂) ε of
// W − W₂/W, a few hundredths of that as the kernels round: about H/2 for one weight H times the
// rest, 1 for ones, about L/2 for importance weights exp(-L u), 1.3 for frequencies, and about
// e^(σ²) for lognormal weights of spread σ, 55 at σ = 2. Where that passes kMostLossOfPlainSums
// √count, a few ε √count as they round, the sums keep what their additions round off; ordinary
// weights lie a count's square root below that, so that the noise of a sample does not move them
// across it. So they do where it passes kMostLossOfPlainSums alone and the weights lie further
// apart than the square of the type's ε, as importance weights of L beyond about 72 (32 in float)
// do: the light weights' steps of a running mean then round their share of the mean away.
//
// A routine whose formulas take products of two weights at most, of a group's light weights among
// themselves too, as the pooled and group covariance's do, has sums that may range twice as far,
// and brings its least weight up to where its products with one as light stay normal: the same
// rule with the bounds of its Reach.
template <class T>
struct WeightPlan {
  // The binary exponents within which the sums of weights stay, the least that a weight is brought
  // up to where the sums leave room, and whether the magnitude of a negative weight sets the
  // scale: the running sums of a weighted quantile reach it as they reach a positive one, where
  // the other routines take what a total of 0 or below gives at the caller's scale.
  struct Reach {
    int band, least;
    bool by_magnitude = false;
  };
  static constexpr int kLeastNormal = std::numeric_limits<T>::min_exponent - 1;
  static constexpr Reach kPowersOfSums = {std::numeric_limits<T>::max_exponent / 4 - 1,
                                          kLeastNormal};
  static constexpr Reach kProductsOfTwo = {std::numeric_limits<T>::max_exponent / 2 - 1,
                                           kLeastNormal / 2};
  static constexpr Reach kRunningSums = {kPowersOfSums.band, kLeastNormal, true};
  static constexpr int kBand = kPowersOfSums.band;
  static constexpr double kMostLossOfPlainSums = 64;

  int scale = 0;  // even, so that square roots of sums move by a power of two too
  bool keep_bits = false;
  // Whether the look's plain sums, where they keep their bits, cancel as WeightSums::cancels()
  // says, so that the divisors will likely need `earlier`.
  bool cancels = false;
  bool negative = false;  // whether a weight of the call is below 0
  WeightSpan span;        // of every weight so far, at the caller's scale

  // The even power of two that takes a number of the binary exponent `largest` to about 1.
  static constexpr int to_about_one(int largest) { return -(largest / 2 * 2); }

  // `span` is that of every weight so far at the caller's scale; the sums hold at most `count`
  // weights, and a total of earlier ones whose binary exponent is `carried_exponent`. The scale
  // is set by the weights alone, so that one call and the same data in chunks share it.
  static WeightPlan make(WeightSpan span, i64 count, int carried_exponent,
                         Reach reach = kPowersOfSums) {
    WeightPlan plan;
    plan.span = span;
    if (span.is_empty()) return plan;
    const int top = std::max(span.largest + int(std::bit_width(u64(count))), carried_exponent);
    if (span.largest < -reach.band || top > reach.band || span.least < reach.least) {
      plan.scale = to_about_one(span.largest);
      // Lighter weights are brought up where the sums leave room.
      const int below = reach.least - (span.least + plan.scale);
      if (below > 0)
        plan.scale = std::min(plan.scale + below + (below & 1), (reach.band - top) >> 1 << 1);
    }
    return plan;
  }

  // Whether the sums keep their bits, by a look at the weights at the plan's scale.
  static bool keeps_bits(const WeightLook<T>& look) {
    if (look.plain_by_bounds) return false;
    constexpr int kDigits = std::numeric_limits<T>::digits - 1;
    // In 64 bits, where the bounds of a span with no weight lie at the ends of int.
    const bool far_apart = i64{look.span.largest} - look.span.least > 2 * kDigits;
    const double count = double(std::max<i64>(look.count, 1));
    return loses_more_than(look, far_apart ? 1 : std::sqrt(count));
  }

  // Whether `count` weights of `span`, after earlier weights of sums `earlier`, keep no bits by
  // keeps_bits() whatever they are and however their sums round, so that their sums need not be
  // formed. Weights at most r times apart have n W₂ at most (1 + r)² / 4r W², below (r + 3) / 4
  // W² (Kantorovich's inequality), and the least weight a gives a total of at least n a. With c
  // = kMostLossOfPlainSums √n, where twice n + c times the squares so bounded is at most c times
  // the square of the total, at that least total and so beyond it, and the sums stay normal and
  // lose at most an eighth by rounding (n u at most 1/9), the reckoning of loses_more_than()
  // stays below its bound with room to spare.
  static bool keeps_no_bits_by_span(WeightSpan span, i64 count, WeightSums<T> earlier) {
    constexpr int kDigits = std::numeric_limits<T>::digits - 1;
    constexpr double kUnitRoundoff = std::numeric_limits<T>::epsilon() / 2;
    const i64 apart = i64{span.largest} - span.least;
    if (count < 1 || apart < 0 || apart > 2 * kDigits) return false;
    const double n = double(count), least = std::ldexp(1.0, span.least);
    const double earlier_total = earlier.total, earlier_squares = earlier.squares;
    const double most_total = 2 * (earlier_total + n * std::ldexp(1.0, span.largest + 1));
    const bool normal = least * least >= std::numeric_limits<T>::min() &&
                        most_total * most_total <= std::numeric_limits<T>::max();
    if (!(normal && earlier_total >= 0 && earlier_squares >= 0) ||
        (n + 1) * kUnitRoundoff > 1.0 / 9) {
      return false;
    }
    const double c = kMostLossOfPlainSums * std::sqrt(n);
    const double ratio = (std::ldexp(1.0, int(apart) + 1) + 3) / 4, least_total = n * least;
    return 2 * (n + c) * ratio <= c * n &&
           2 * (n + c) * (earlier_squares + ratio * least_total * least) <=
               c * (earlier_total + least_total) * (earlier_total + least_total);
  }

  // Whether `count` weights of `span`, positive normal numbers or 0 of which none reaches `most`,
  // the first of their sums, whose sizes the origin's tally adds up to `tallied`, keep no bits by
  // keeps_bits() however their sums round. Each weight lies below m = `most`, so that W₂ < m W.
  // With γ = γ(n + 1) of T, (n + 1) u at most 1/9, and while the sums stay finite, the look's total
  // lies within 1 ± γ of W, its squares below (1 + γ) (W₂ + n d) with d the least subnormal, which
  // each square that leaves the normal numbers may lose, and the tally, a sum of the weights in T
  // in some order whose sums of lanes add in double, within (1 + γ)² of W. Where n d is at most
  // 2^-20 m W, n Ŵ₂ is at most 15/16 of c (Ŵ² − Ŵ₂), c = kMostLossOfPlainSums τ and τ the times of
  // keeps_bits(), which leaves room for the rounding of that reckoning, where (1 + γ) (1 + 2^-20) m
  // (n + 15/16 c) ≤ 15/16 c (1 − γ)² W: where the tally is at least (1 + γ)³ (1 + 2^-20) m (16 n /
  // (15 c) + 1) / (1 − γ)².
  static bool keeps_no_bits_by_total(WeightSpan span, double most, i64 count, WeightSums<T> earlier,
                                     double tallied) {
    using Limits = std::numeric_limits<T>;
    constexpr int kDigits = Limits::digits - 1;
    constexpr double kUnitRoundoff = Limits::epsilon() / 2, kSlight = 0x1p-20;
    const i64 apart = i64{span.largest} - span.least;
    if (count < 1 || apart < 0 || !starts_from_nothing(earlier)) return false;
    const double n = double(count), rounding = (n + 1) * kUnitRoundoff;
    if (!(most * most <= Limits::max() && 2 * n * most <= Limits::max()) || rounding > 1.0 / 9)
      return false;
    const double gamma = rounding / (1 - rounding), below = tallied / ((1 + gamma) * (1 + gamma));
    // n d ≤ 2^-20 m W by binary exponents, d = 2^(min_exponent − digits): d itself, subnormal in
    // double, would raise the flag of a subnormal operand.
    const int d = Limits::min_exponent - Limits::digits;
    if (!(below > 0) || std::ilogb(n) + 1 + d + 20 > std::ilogb(most) + std::ilogb(below))
      return false;
    const double c = kMostLossOfPlainSums * (apart > 2 * kDigits ? 1 : std::sqrt(n));
    const double grown = (1 + gamma) * (1 + gamma) * (1 + gamma) / ((1 - gamma) * (1 - gamma));
    // The factor beyond 1 + 2^-20 covers the roundings of this reckoning itself.
    return tallied >= (1 + 2 * kSlight) * grown * most * (16 * n / (15 * c) + 1);
  }

 private:
  // Whether plain sums lose more than `times` kMostLossOfPlainSums ε by the reckoning above. W² −
  // W₂ may cancel to nothing beside a heavy weight, whose reckoning passes any bound.
  static bool loses_more_than(const WeightLook<T>& look, double times) {
    const double count = double(std::max<i64>(look.count, 1));
    const double loss = count * look.squares, pairs = look.total * look.total - look.squares;
    return look.total > 0 && std::isfinite(look.total) &&
           !(loss <= times * kMostLossOfPlainSums * pairs);
  }
};

// Whether the sums of a call keep their bits, by a look at its n weights at the plan's scale.
template <class T>
bool sums_keep_bits(const WeightLook<T>& look, const T* weights, i64 n) {
  return WeightPlan<T>::keeps_bits(look) || repeats_inexactly(weights, n);
}

// The least and the largest top 16 bits of some weights' encodings, taken as signed integers: the
// sign, the exponent and the leading bits of the fraction, which order positive numbers as the
// numbers themselves, below any NaN or infinity, and above every negative one.
template <class T>
struct LeadingBits {
  static constexpr int kShift = Ieee<T>::kFractionBits + 16 - 8 * int(sizeof(T));
  static constexpr i16 kLeastNormal = 1 << kShift, kInfinite = Ieee<T>::kMaxExponentField << kShift;

  i16 least = std::numeric_limits<i16>::max(), largest = std::numeric_limits<i16>::min();
  // Whether `least` is that of the weights other than 0, as where some are 0, and whether the
  // read totalled the weights too.
  bool past_zeros = false, totalled = false;

  // Whether they settle the least weight, a positive normal number, and the largest: a positive
  // normal number, or none above 0.
  bool settle_least() const { return settles(least); }
  bool settle_largest() const { return largest < 0 || settles(largest); }

  // The bits of the weights times 2^shift, where they settle both bounds and every weight stays a
  // normal number, and so has its exponent moved by `shift`.
  std::optional<LeadingBits> times_power_of_two(int shift) const {
    const int moved = shift * (1 << kShift), low = least + moved, high = largest + moved;
    if (!settle_least() || !settle_largest() || low < kLeastNormal || high >= kInfinite)
      return std::nullopt;
    return LeadingBits{
        .least = i16(low), .largest = i16(high), .past_zeros = past_zeros, .totalled = totalled};
  }

  // A bound above every weight, of those that the bits settle.
  double above_largest() const { return double(stand_in(i16(largest + 1))); }

  // A number with the sign and binary exponent of a weight of those bits, or 0 for a negative one,
  // which sets no largest weight.
  static T stand_in(i16 top) {
    return top < 0 ? T{0} : from_bits(Bits<T>(u16(top)) << (8 * sizeof(T) - 16));
  }

 private:
  static bool settles(i16 top) { return top >= kLeastNormal && top < kInfinite; }
};

// The span of weights whose leading bits settle it: positive normal numbers, and perhaps zeros.
template <class T>
WeightSpan settled_span(LeadingBits<T> leading) {
  WeightSpan span;
  span.add(LeadingBits<T>::stand_in(leading.least));
  span.add(LeadingBits<T>::stand_in(leading.largest));
  return span;
}

// Four weights in registers, with their high 32 bits, or those of a function of them, in the lanes
// of one register: those of doubles are the high halves of two registers' lanes.
template <class T>
struct FourWeights {
  static constexpr int kRegisters = 4 / kLanes<T>;
  Vec<T> w[kRegisters];

  explicit FourWeights(const T* at) {
    unrolled<kRegisters>([&](int k) { w[k] = load(at + k * kLanes<T>); });
  }

  u32x4 high_halves(auto of) const {
    const auto halves = [&](int k) { return std::bit_cast<f32x4>(of(w[k])); };
    if constexpr (kIsFloat<T>) {
      return std::bit_cast<u32x4>(halves(0));
    } else {
      return std::bit_cast<u32x4>(odd_lanes(halves(0), halves(1)));
    }
  }

  // Their tops in the odd 16-bit lanes.
  i16x8 tops() const {
    return std::bit_cast<i16x8>(high_halves([](Vec<T> x) { return x; }));
  }

  // All ones where a weight is 0 or −0.
  u32x4 zeros() const {
    return high_halves([](Vec<T> x) { return std::bit_cast<Vec<T>>(equal(x, T{0})); });
  }
};

// How the leading bits' read tallies the weights: not at all, by their total alone, in lanes, or
// as the origin's tally, a block a step.
enum class Tallied { kNot, kTotal, kBlocks };

// The leading bits of n weights, in integer lanes: eight registers of tops a step, into two
// registers of each bound; and into `tally`, the tally of them that kTally says, as weights that
// are none of them negative, which they are where the bits settle both bounds. Where kZeros, the
// least is that of the weights other than 0, and the bits settle the span of weights that are
// positive normal numbers or 0, which the origin's tally counts; elsewhere a 0 leaves the least
// unsettled, and the tally takes every weight to be positive.
template <bool kZeros, Tallied kTally, class T>
[[gnu::flatten]] LeadingBits<T> leading_bits_of(const T* weights, i64 n, BlockTally& tally) {
  constexpr int kRegisters = 8, kBounds = 2, kWidth = 4 * kRegisters;
  constexpr Signs kSigns = kZeros ? Signs::kNotNegative : Signs::kPositive;
  static_assert(kWidth == kSampleBlock);
  LeadingBits<T> bits;
  constexpr bool kBlocks = kTally == Tallied::kBlocks, kTotal = kTally == Tallied::kTotal;
  bits.past_zeros = kZeros;
  bits.totalled = kTally != Tallied::kNot;
  i16x8 least[kBounds], largest[kBounds];
  unrolled<kBounds>([&](int r) {
    least[r] = splat<i16x8>(bits.least);
    largest[r] = splat<i16x8>(bits.largest);
  });
  Vec<T> total[kBounds] = {};
  i64 i = 0;
  for (i64 block = 0; i + kWidth <= n; i += kWidth, ++block) {
    BlockLanes<T, Signs::kPositive> lanes;
    i32x4 zeros = {};
    unrolled<kRegisters>([&](int r) {
      const FourWeights<T> four(weights + i + 4 * r);
      const i16x8 tops = four.tops();
      if constexpr (kZeros) {
        const u32x4 zero = four.zeros();
        least[r % kBounds] = min(least[r % kBounds], tops | std::bit_cast<i16x8>(zero >> 1));
        if (kBlocks) zeros += std::bit_cast<i32x4>(zero);
      } else {
        least[r % kBounds] = min(least[r % kBounds], tops);
      }
      largest[r % kBounds] = max(largest[r % kBounds], tops);
      unrolled<FourWeights<T>::kRegisters>([&](int k) {
        if (kBlocks) lanes.add(four.w[k]);
        if (kTotal) total[r % kBounds] += four.w[k];
      });
    });
    if constexpr (kBlocks) {
      Tally own;
      lanes.add_to(tally.whole, kWidth);
      lanes.add_to(own, kWidth);
      tally.add(block, own);
      unrolled<4>([&](int lane) { tally.whole.count += zeros[lane]; });
    }
  }
  unrolled<kBounds>([&](int r) {
    if (kTotal)
      unrolled<kLanes<T>>([&](int lane) { tally.whole.weight += double(total[r][lane]); });
    unrolled<4>([&](int weight) {
      bits.least = std::min(bits.least, least[r][2 * weight + 1]);
      bits.largest = std::max(bits.largest, largest[r][2 * weight + 1]);
    });
  });
  if (bits.totalled) NonzeroWeights<T>{weights}.template tally_blocks<kSigns>(n, tally, i / kWidth);
  for (; i < n; ++i) {
    const i16 top = i16(zeb::bits(weights[i]) >> (8 * sizeof(T) - 16));
    if (!kZeros || weights[i] != 0) bits.least = std::min(bits.least, top);
    bits.largest = std::max(bits.largest, top);
  }
  return bits;
}

// The leading bits of n weights and their tally, passing over zeros where the first block of them
// holds one, as weights of which many are 0 do: the origin's tally, block by block, where `tally`
// has room for the blocks, and elsewhere their total where it serves, as it does where their sums
// start from nothing, `from_nothing`.
template <class T>
LeadingBits<T> leading_bits_of(const T* weights, i64 n, BlockTally& tally, bool from_nothing) {
  const bool zeros =
      std::any_of(weights, weights + std::min(n, kSampleBlock), [](T w) { return w == 0; });
  constexpr Tallied kBlocks = Tallied::kBlocks, kTotal = Tallied::kTotal, kNot = Tallied::kNot;
  if (tally.sizes) {
    return zeros ? leading_bits_of<true, kBlocks>(weights, n, tally)
                 : leading_bits_of<false, kBlocks>(weights, n, tally);
  }
  if (!from_nothing) {
    return zeros ? leading_bits_of<true, kNot>(weights, n, tally)
                 : leading_bits_of<false, kNot>(weights, n, tally);
  }
  if (zeros) return leading_bits_of<true, kTotal>(weights, n, tally);
  // The span alone may settle what the sums keep, which the total then does not serve. Where that
  // of the first sixteenth, its least weight taken 16 times lighter, as the least of 16 times as
  // many weights spread evenly may be, does not, the rest is totalled too.
  const i64 first = n / 16 / kSampleBlock * kSampleBlock;
  LeadingBits<T> bits = leading_bits_of<false, kTotal>(weights, first, tally);
  WeightSpan widened = settled_span(bits);
  widened.least -= 4;
  const bool by_span = first > 0 && bits.settle_least() && bits.settle_largest() &&
                       WeightPlan<T>::keeps_no_bits_by_span(widened, n, WeightSums<T>{});
  BlockTally untallied;
  const LeadingBits<T> rest =
      by_span ? leading_bits_of<false, kNot>(weights + first, n - first, untallied)
              : leading_bits_of<false, kTotal>(weights + first, n - first, tally);
  bits.least = std::min(bits.least, rest.least);
  bits.largest = std::max(bits.largest, rest.largest);
  bits.totalled = rest.totalled;
  return bits;
}

// The leading bits of n weights alone, 0 among them.
template <class T>
LeadingBits<T> leading_bits_of(const T* weights, i64 n) {
  BlockTally none;
  return leading_bits_of<false, Tallied::kNot>(weights, n, none);
}

// The least weight other than 0 and the largest weight, as min() and max() find them: a NaN weight
// is passed over. The least is that of the magnitudes where it is positive; where it is negative a
// weight is negative, and negative_bounds() finds the least magnitude.
template <class T>
struct WeightBounds {
  T least = kInfinity<T>, largest = 0;
};

// Adds the weights and their squares to the look's sums in lanes, four registers of each sum, and
// finds their bounds where kLeast and kLargest. Two registers of each bound leave all the registers
// that the sums need. Where kTally, `tally` gets the origin's tally of the weights, of any sign,
// from the same read, a block of them at a time.
template <bool kLeast, bool kLargest, bool kTally = false, class T>
void add_in_lanes(const T* weights, i64 n, WeightLook<T>& look, WeightBounds<T>& bounds,
                  BlockTally* tally = nullptr) {
  using V = Vec<T>;
  constexpr int kRegisters = 4, kBounds = 2, kWidth = kRegisters * kLanes<T>;
  static_assert(kSampleBlock % kWidth == 0);
  V total[kRegisters] = {}, squares[kRegisters] = {}, largest[kBounds] = {};
  V least[kBounds];
  unrolled<kBounds>([&](int r) { least[r] = splat<V>(kInfinity<T>); });
  const auto step = [&](i64 at, auto&& also) {
    unrolled<kRegisters>([&](int r) {
      const V w = load(weights + at + r * kLanes<T>);
      total[r] += w;
      squares[r] += w * w;
      also(w);
      // The second operand where w is a NaN, as a weight of 0 is made.
      if (kLargest) largest[r % kBounds] = max(w, largest[r % kBounds]);
      if (kLeast) {
        const V nonzero = from_bits(bits(w) | Bits<V>(equal(w, T{0})));
        least[r % kBounds] = min(nonzero, least[r % kBounds]);
      }
    });
  };
  i64 i = 0;
  if constexpr (kTally) {
    for (i64 block = 0; i + kSampleBlock <= n; ++block) {
      BlockLanes<T> lanes;
      for (int k = 0; k < kSampleBlock / kWidth; ++k, i += kWidth)
        step(i, [&](V w) { lanes.add(w); });
      Tally own;
      lanes.add_to(tally->whole, kSampleBlock);
      lanes.add_to(own, kSampleBlock);
      tally->add(block, own);
    }
    NonzeroWeights<T>{weights}.tally_blocks(n, *tally, i / kSampleBlock);
  }
  for (; i + kWidth <= n; i += kWidth) step(i, [](V) {});
  unrolled<kRegisters>([&](int r) {
    unrolled<kLanes<T>>([&](int lane) {
      look.total += total[r][lane];
      look.squares += squares[r][lane];
    });
  });
  unrolled<kBounds>([&](int r) {
    unrolled<kLanes<T>>([&](int lane) {
      if (kLeast) bounds.least = std::min(bounds.least, least[r][lane]);
      if (kLargest) bounds.largest = std::max(bounds.largest, largest[r][lane]);
    });
  });
  for (; i < n; ++i) {
    const T w = weights[i];
    look.total += w;
    look.squares += w * w;
    if (kLeast && w != 0) bounds.least = std::min(bounds.least, w);
    if (kLargest) bounds.largest = std::max(bounds.largest, w);
  }
}

// Of weights of which one is negative, the least magnitude other than 0 and the largest finite
// magnitude of a negative one: a NaN is passed over.
template <class T>
void add_negative_bounds(const T* weights, i64 n, WeightBounds<T>& bounds, WeightLook<T>& look) {
  T least = kInfinity<T>, heaviest = 0;
  for (i64 i = 0; i < n; ++i) {
    const T magnitude = std::fabs(weights[i]);
    if (magnitude != 0) least = std::min(least, magnitude);
    if (weights[i] < 0 && magnitude < kInfinity<T>) heaviest = std::max(heaviest, magnitude);
  }
  bounds.least = least;
  look.heaviest_negative = heaviest > 0 ? std::ilogb(heaviest) : look.heaviest_negative;
}

// add_in_lanes() with the bounds that `leading` does not settle, and the origin's tally of any
// weights where `tally` is given.
template <class T>
void add_sums_and_unsettled_bounds(const T* weights, i64 n, LeadingBits<T> leading,
                                   WeightLook<T>& look, WeightBounds<T>& bounds,
                                   BlockTally* tally) {
  const bool least = !leading.settle_least(), largest = !leading.settle_largest();
  const auto add = [&]<bool kLeast, bool kLargest>() {
    if (tally) return add_in_lanes<kLeast, kLargest, true>(weights, n, look, bounds, tally);
    add_in_lanes<kLeast, kLargest>(weights, n, look, bounds);
  };
  if (least && largest) return add.template operator()<true, true>();
  if (least) return add.template operator()<true, false>();
  if (largest) return add.template operator()<false, true>();
  add.template operator()<false, false>();
}

// The look at n weights after the sums of earlier weights, `earlier`, whose leading bits are
// `leading` and whose tally as weights none of which is negative is `positive`; and where `tally`
// is given, the origin's tally of them, which the leading bits' read gave where they settle the
// span. Then every weight is a positive normal number or 0, and the span, or the span with that
// tally, may show that the sums keep no bits without forming them: the span alone bounds the total
// of weights none of which is 0. The sums come from a second read of the weights, which finds the
// bounds that the leading bits leave open, and the tally of weights of any sign. Infinite weights
// are seldom: only then are the weights read again for the largest finite one.
template <class T>
WeightLook<T> look_at_weights(const T* weights, i64 n, LeadingBits<T> leading, Tally positive,
                              WeightSums<T> earlier, BlockTally* tally) {
  WeightLook<T> look = {.span = {}, .total = earlier.total, .squares = earlier.squares, .count = n};
  WeightBounds<T> bounds;
  if (leading.settle_least() && leading.settle_largest()) {
    look.span = settled_span(leading);
    if ((!leading.past_zeros && WeightPlan<T>::keeps_no_bits_by_span(look.span, n, earlier)) ||
        (leading.totalled &&
         WeightPlan<T>::keeps_no_bits_by_total(look.span, leading.above_largest(), n, earlier,
                                               positive.weight))) {
      return {.span = look.span, .total = 0, .squares = 0, .count = n, .plain_by_bounds = true};
    }
    add_in_lanes<false, false>(weights, n, look, bounds);
    return look;
  }
  if (leading.settle_least()) bounds.least = LeadingBits<T>::stand_in(leading.least);
  if (leading.settle_largest()) bounds.largest = LeadingBits<T>::stand_in(leading.largest);
  if (tally) tally->whole = {};
  add_sums_and_unsettled_bounds(weights, n, leading, look, bounds, tally);
  look.negative = bounds.least < 0;
  if (look.negative) add_negative_bounds(weights, n, bounds, look);
  if (bounds.largest < kInfinity<T>) {
    if (bounds.least < kInfinity<T>) look.span.least = std::ilogb(bounds.least);
    look.span.add(bounds.largest);
  } else {
    look.span = span_of(weights, n);
  }
  return look;
}

// The look at n weights after the sums of weights before them, `earlier`, with the origin's tally
// of them where `tally` is given, which then has room for their blocks.
template <class T>
WeightLook<T> look_at_weights(const T* weights, i64 n, WeightSums<T> earlier = {},
                              BlockTally* tally = nullptr) {
  BlockTally whole_only;
  BlockTally& positive = tally ? *tally : whole_only;
  const LeadingBits<T> leading =
      leading_bits_of(weights, n, positive, starts_from_nothing(earlier));
  return look_at_weights(weights, n, leading, positive.whole, earlier, tally);
}

// Whether a look's plain sums cancel as WeightSums::cancels() says. A look that its bounds settle
// has formed no sums, and keeps its bits only where its weights repeat one value, which do not
// cancel.
template <class T>
bool cancels_by(const WeightLook<T>& look) {
  return !look.plain_by_bounds && WeightSums<T>{look.total, look.squares}.cancels();
}

// The one plan of a call's n weights, null for ones, for a routine of `reach`: one look at them,
// after the sums of earlier weights at the caller's scale, earlier_at(0), gives their span and
// whether one is negative; the scale follows from that span with the earlier weights', `earlier`,
// whose total has the binary exponent `earlier_exponent`; and whether the sums keep their bits
// from that look, or where the weights are scaled from a look at the scaled copy, which `scaled`
// then holds, after earlier_at(scale). Where their leading bits settle the span, the plan is known
// before the sums are formed, and those of weights that are scaled are formed from the copy alone;
// where every weight stays a normal number in the copy, its leading bits and its tally are those
// of the caller's weights moved by the scale, and the copy is not read again for them. Where
// `tally` is given, it gets the origin's tally of the weights that the pass reads, the copy or the
// caller's, from the look's read of them. False if memory is short.
template <class T>
bool plan_weights(const T* weights, i64 n, WeightSpan earlier, int earlier_exponent,
                  auto earlier_at, typename WeightPlan<T>::Reach reach, WeightPlan<T>& plan,
                  Scratch<T>& scaled, BlockTally* tally = nullptr) {
  if (!weights) {
    if (n > 0) earlier.add(T{1});
    plan = WeightPlan<T>::make(earlier, n + 1, earlier_exponent, reach);
    // Observations without weights count as ones, which are scaled with the sums that they join.
    if (plan.scale == 0 || n == 0) return true;
    scaled = Scratch<T>(n);
    if (scaled) std::fill_n(scaled.get(), n, std::ldexp(T{1}, plan.scale));
    return bool(scaled);
  }
  BlockTally whole_only;
  BlockTally& positive = tally ? *tally : whole_only;
  const WeightSums<T> before = earlier_at(0);
  const LeadingBits<T> leading = leading_bits_of(weights, n, positive, starts_from_nothing(before));
  const bool settled = leading.settle_least() && leading.settle_largest();
  const auto plan_of = [&](const WeightLook<T>& look) {
    WeightSpan span = earlier;
    span.add(look.span);
    if (reach.by_magnitude) span.largest = std::max(span.largest, look.heaviest_negative);
    plan = WeightPlan<T>::make(span, n + 1, earlier_exponent, reach);
    plan.negative = look.negative;
  };
  WeightLook<T> look = {.span = settled ? settled_span(leading) : WeightSpan{}};
  if (settled) plan_of(look);
  if (!settled || plan.scale == 0) {
    look = look_at_weights(weights, n, leading, positive.whole, before, tally);
    plan_of(look);
  }
  if (plan.scale == 0) {
    plan.keep_bits = sums_keep_bits(look, weights, n);
    plan.cancels = plan.keep_bits && cancels_by(look);
    return true;
  }
  scaled = weights_scaled_by(weights, n, plan.scale, look.span.least);
  if (!scaled) return false;
  WeightLook<T> at_scale;
  const std::optional<LeadingBits<T>> moved = leading.times_power_of_two(plan.scale);
  if (moved && positive.times_power_of_two<T>(plan.scale)) {
    at_scale =
        look_at_weights(scaled.get(), n, *moved, positive.whole, earlier_at(plan.scale), tally);
  } else {
    if (tally && !tally->start_with_room(n)) return false;
    at_scale = look_at_weights(scaled.get(), n, earlier_at(plan.scale), tally);
  }
  plan.keep_bits = sums_keep_bits(at_scale, scaled.get(), n);
  plan.cancels = plan.keep_bits && cancels_by(at_scale);
  return true;
}

// The plan of the n weights of a routine that takes them all in one call.
template <class T>
bool plan_weights(const T* weights, i64 n, typename WeightPlan<T>::Reach reach, WeightPlan<T>& plan,
                  Scratch<T>& scaled) {
  const auto none_before = [](int) { return WeightSums<T>{}; };
  return plan_weights(weights, n, WeightSpan{}, std::numeric_limits<int>::min(), none_before, reach,
                      plan, scaled);
}

}  // namespace zeb::stats
