// The weights of every weighted routine: their sums, the one sum that keeps what its additions
// round off, the one accumulator that adds weights one at a time, one look at them all, and the
// one plan that scales them and says whether sums keep their bits, which the basic estimates, the
// pooled and group covariance and the weighted median take from plan_weights().
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/memory.h"
#include "platform/types.h"
#include "simd/double_double.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"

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

  // add_without_squares(), where the caller has shown that the weight's addition to the total is
  // exact and that its term of `earlier` is at most that sum and cannot overflow it, rounding to
  // nearest: the total takes it plainly and `earlier` by add_outweighed(), with the same bits.
  T add_exactly_without_squares(T weight) {
    static_assert(kKeepBits);
    const T before = total();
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
  // Whether the span, with the sums of earlier weights, shows that plain sums lose too little for
  // their bits to be kept: the total and the squares are then not summed.
  bool plain_by_span = false;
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
  const T factor = std::ldexp(T{1}, at_once ? shift : 0);
  for (i64 i = 0; i < n; ++i) copy[i] = at_once ? weights[i] * factor : weights[i] * first * second;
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
    if (look.plain_by_span) return false;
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

  // Whether they settle the least weight, a positive normal number, and the largest: a positive
  // normal number, or none above 0.
  bool settle_least() const { return settles(least); }
  bool settle_largest() const { return largest < 0 || settles(largest); }

  // A number with the sign and binary exponent of a weight of those bits, or 0 for a negative one,
  // which sets no largest weight.
  static T stand_in(i16 top) {
    return top < 0 ? T{0} : from_bits(Bits<T>(u16(top)) << (8 * sizeof(T) - 16));
  }

 private:
  static bool settles(i16 top) { return top >= kLeastNormal && top < kInfinite; }
};

// The tops of four weights from `at` on, in the odd 16-bit lanes: those of two registers of
// doubles are the high halves of their lanes.
template <class T>
i16x8 tops_of_four(const T* at) {
  if constexpr (kIsFloat<T>) {
    return std::bit_cast<i16x8>(load(at));
  } else {
    const auto halves = [](f64x2 x) { return std::bit_cast<f32x4>(x); };
    return std::bit_cast<i16x8>(odd_lanes(halves(load(at)), halves(load(at + 2))));
  }
}

// The leading bits of n weights, in integer lanes: eight registers of tops a step, into four
// registers of each bound.
template <class T>
LeadingBits<T> leading_bits_of(const T* weights, i64 n) {
  constexpr int kRegisters = 8, kBounds = 4, kWidth = 4 * kRegisters;
  LeadingBits<T> bits;
  i16x8 least[kBounds], largest[kBounds];
  unrolled<kBounds>([&](int r) {
    least[r] = splat<i16x8>(bits.least);
    largest[r] = splat<i16x8>(bits.largest);
  });
  i64 i = 0;
  for (; i + kWidth <= n; i += kWidth) {
    unrolled<kRegisters>([&](int r) {
      const i16x8 tops = tops_of_four(weights + i + 4 * r);
      least[r % kBounds] = min(least[r % kBounds], tops);
      largest[r % kBounds] = max(largest[r % kBounds], tops);
    });
  }
  unrolled<kBounds>([&](int r) {
    unrolled<4>([&](int weight) {
      bits.least = std::min(bits.least, least[r][2 * weight + 1]);
      bits.largest = std::max(bits.largest, largest[r][2 * weight + 1]);
    });
  });
  for (; i < n; ++i) {
    const i16 top = i16(zeb::bits(weights[i]) >> (8 * sizeof(T) - 16));
    bits.least = std::min(bits.least, top);
    bits.largest = std::max(bits.largest, top);
  }
  return bits;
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
// that the sums need.
template <bool kLeast, bool kLargest, class T>
void add_in_lanes(const T* weights, i64 n, WeightLook<T>& look, WeightBounds<T>& bounds) {
  using V = Vec<T>;
  constexpr int kRegisters = 4, kBounds = 2, kWidth = kRegisters * kLanes<T>;
  V total[kRegisters] = {}, squares[kRegisters] = {}, largest[kBounds] = {};
  V least[kBounds];
  unrolled<kBounds>([&](int r) { least[r] = splat<V>(kInfinity<T>); });
  i64 i = 0;
  for (; i + kWidth <= n; i += kWidth) {
    unrolled<kRegisters>([&](int r) {
      const V w = load(weights + i + r * kLanes<T>);
      total[r] += w;
      squares[r] += w * w;
      // The second operand where w is a NaN, as a weight of 0 is made.
      if (kLargest) largest[r % kBounds] = max(w, largest[r % kBounds]);
      if (kLeast) {
        const V nonzero = from_bits(bits(w) | Bits<V>(equal(w, T{0})));
        least[r % kBounds] = min(nonzero, least[r % kBounds]);
      }
    });
  }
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

// add_in_lanes() with the bounds that `leading` does not settle.
template <class T>
void add_sums_and_unsettled_bounds(const T* weights, i64 n, LeadingBits<T> leading,
                                   WeightLook<T>& look, WeightBounds<T>& bounds) {
  const bool least = !leading.settle_least(), largest = !leading.settle_largest();
  if (least && largest) return add_in_lanes<true, true>(weights, n, look, bounds);
  if (least) return add_in_lanes<true, false>(weights, n, look, bounds);
  if (largest) return add_in_lanes<false, true>(weights, n, look, bounds);
  add_in_lanes<false, false>(weights, n, look, bounds);
}

// The look at n weights after the sums of weights before them, `earlier`. The leading bits of the
// weights settle their span where every one is a positive normal number, and perhaps that the sums
// keep no bits without forming them. The sums come from a second read of the weights, which finds
// the bounds that the leading bits leave open. Infinite weights are seldom: only then are the
// weights read again for the largest finite one.
template <class T>
WeightLook<T> look_at_weights(const T* weights, i64 n, WeightSums<T> earlier = {}) {
  const LeadingBits<T> leading = leading_bits_of(weights, n);
  WeightLook<T> look = {.span = {}, .total = earlier.total, .squares = earlier.squares, .count = n};
  WeightBounds<T> bounds;
  if (leading.settle_least()) bounds.least = LeadingBits<T>::stand_in(leading.least);
  if (leading.settle_largest()) bounds.largest = LeadingBits<T>::stand_in(leading.largest);
  if (leading.settle_least() && leading.settle_largest()) {
    WeightSpan span;
    span.add(bounds.least);
    span.add(bounds.largest);
    if (WeightPlan<T>::keeps_no_bits_by_span(span, n, earlier))
      return {.span = span, .total = 0, .squares = 0, .count = n, .plain_by_span = true};
  }
  add_sums_and_unsettled_bounds(weights, n, leading, look, bounds);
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

// Whether a look's plain sums cancel as WeightSums::cancels() says. A look that the span settles
// has formed no sums, and its weights lie too near one another to cancel.
template <class T>
bool cancels_by(const WeightLook<T>& look) {
  return !look.plain_by_span && WeightSums<T>{look.total, look.squares}.cancels();
}

// The one plan of a call's n weights, null for ones, for a routine of `reach`: one look at them,
// after the sums of earlier weights at the caller's scale, earlier_at(0), gives their span and
// whether one is negative; the scale follows from that span with the earlier weights', `earlier`,
// whose total has the binary exponent `earlier_exponent`; and whether the sums keep their bits
// from that look, or where the weights are scaled from a look at the scaled copy, which `scaled`
// then holds, after earlier_at(scale). False if memory is short.
template <class T>
bool plan_weights(const T* weights, i64 n, WeightSpan earlier, int earlier_exponent,
                  auto earlier_at, typename WeightPlan<T>::Reach reach, WeightPlan<T>& plan,
                  Scratch<T>& scaled) {
  if (!weights) {
    if (n > 0) earlier.add(T{1});
    plan = WeightPlan<T>::make(earlier, n + 1, earlier_exponent, reach);
    // Observations without weights count as ones, which are scaled with the sums that they join.
    if (plan.scale == 0 || n == 0) return true;
    scaled = Scratch<T>(n);
    if (scaled) std::fill_n(scaled.get(), n, std::ldexp(T{1}, plan.scale));
    return bool(scaled);
  }
  const WeightLook<T> look = look_at_weights(weights, n, earlier_at(0));
  earlier.add(look.span);
  if (reach.by_magnitude) earlier.largest = std::max(earlier.largest, look.heaviest_negative);
  plan = WeightPlan<T>::make(earlier, n + 1, earlier_exponent, reach);
  plan.negative = look.negative;
  if (plan.scale == 0) {
    plan.keep_bits = sums_keep_bits(look, weights, n);
    plan.cancels = plan.keep_bits && cancels_by(look);
    return true;
  }
  scaled = weights_scaled_by(weights, n, plan.scale, look.span.least);
  if (!scaled) return false;
  const WeightLook<T> at_scale = look_at_weights(scaled.get(), n, earlier_at(plan.scale));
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
