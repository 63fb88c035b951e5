// The gamma distribution, by one of three rejection methods according to its shape alpha.
#include "rng/dist/cache.h"
#include "rng/dist/continuous.h"
#include "rng/dist/frame.h"
#include "rng/dist/rejection.h"

namespace zeb::rng {
namespace {

constexpr i32 kCandidates = 512;  // in one pass

// For alpha < 0.6. As a function of y = x^alpha the hat is flat up to 1 - alpha, and exponential
// beyond.
template <class T>
struct TwoPieceHat {
  static constexpr i32 kPairs = kCandidates;

  T alpha;
  T inverse = 1 / alpha, knee = 1 - alpha;

  void judge(i32 count, const T* pairs, Verdicts<T>& verdicts) const {
    Region<T> regions[2];
    sort_into_regions(count, pairs, regions, [&](T u) { return !(u < knee); });
    if (regions[0].count) judge_flat(regions[0], verdicts);
    if (regions[1].count) judge_tail(regions[1], verdicts);
  }

  void judge_flat(Region<T>& region, Verdicts<T>& verdicts) const {
    auto& [count, x, ln_v, place] = region;
    kernel::ln(count, ln_v, ln_v);
    raise_to_power(count, x, inverse);
    for (i32 i = 0; i < count; ++i) verdicts.set(place[i], x[i], ln_v[i] + x[i] <= 0);
  }

  void judge_tail(Region<T>& region, Verdicts<T>& verdicts) const {
    auto& [count, ln_hat, ln_v, place] = region;
    kernel::ln(count, ln_v, ln_v);
    update(count, ln_hat, [&](auto u) { return (1 - u) * inverse; });
    kernel::ln(count, ln_hat, ln_hat);
    T x[kPairs];
    const auto to_y = [&](auto t) { return knee - alpha * t; };
    elementwise(count, x, to_y, ln_hat);
    raise_to_power(count, x, inverse);
    // The tail reaches infinity where u is 1, and a candidate taken as it is without a test stops
    // at the largest finite number, as does one that a shape below 1 / max leaves NaN there. The
    // test accepts only finite ones.
    constexpr T kLargest = std::numeric_limits<T>::max();
    for (i32 i = 0; i < count; ++i) {
      const bool accepted = (x[i] + ln_hat[i]) + ln_v[i] <= 0;
      verdicts.set(place[i], x[i] < kLargest ? x[i] : kLargest, accepted);
    }
  }
};

// For 0.6 <= alpha < 1: the hat is a Weibull density.
template <class T>
struct WeibullHat {
  static constexpr i32 kPairs = kCandidates;

  T alpha;
  // The largest value of x^alpha - x.
  T d = kernel::exp.of(kernel::ln.of(alpha) * (alpha / (1 - alpha))) * (1 - alpha);

  void judge(i32 count, T* w, Verdicts<T>& verdicts) const {
    T x[kPairs];
    kernel::ln(2 * count, w, w);
    for (i32 i = 0; i < count; ++i) x[i] = -w[2 * i];
    raise_to_power(count, x, 1 / alpha);
    for (i32 i = 0; i < count; ++i) verdicts.set(i, x[i], -((w[2 * i] + d) + w[2 * i + 1]) >= x[i]);
  }
};

// Candidates for alpha > 1 come in twos, so one may be left for the next pass or the next call: its
// uniform number u and its normal number x.
template <class T>
struct GammaCarry {
  static constexpr ChunkId kId = by_precision<T>(kFloatGammaCarry, kDoubleGammaCarry);
  static constexpr T kEmpty = -1;

  T u = kEmpty, x = 0;
};

// Each four uniform numbers give two candidates. `count` is even.
template <class T>
QlxStatus draw_candidates(StreamState* stream, i32 count, T* u, T* x) {
  T w[2 * kCandidates], u1[kCandidates / 2], u2[kCandidates / 2];
  if (const QlxStatus status = draw_uniform(stream, 2 * count, w)) return status;
  split_pairs(count, w, w, u);
  split_pairs(count / 2, w, u1, u2);
  to_normal_pairs(count / 2, u1, u2, x);
  return QLX_OK;
}

// For alpha > 1, after Marsaglia and Tsang: d (1 + c x)³ is nearly gamma for a normal x.
template <class T>
struct CubedNormalHat {
  static constexpr T kSqueeze = 0.0331;

  T alpha;
  T d = alpha - T{1} / 3;
  T c = 1 / static_cast<T>(__qlxdSqrt(9.0 * alpha - 3));

  // Writes what is accepted, or every candidate, and returns how many that are. The test accepts
  // only v > 0; a candidate taken as it is without one is 0, the end of the support.
  i32 judge(i32 count, const T* u, const T* x, T* r, bool take_all) const {
    i32 accepted = 0;
    for (i32 i = 0; i < count; ++i) {
      const T root = 1 + c * x[i], v = root * root * root, x2 = x[i] * x[i];
      if (take_all || (v > 0 && (u[i] < 1 - (kSqueeze * x2) * x2 ||
                                 T{0.5} * x2 + d * ((1 - v) + scalar_ln(v)) > scalar_ln(u[i])))) {
        r[accepted++] = v > 0 ? d * v : 0;
      }
    }
    return accepted;
  }
};

template <class T>
QlxStatus gamma_above_one(StreamState* stream, i32 n, T* r, T alpha) {
  using Carry = GammaCarry<T>;
  const CubedNormalHat<T> hat{alpha};
  Carry* const carry = cached_block<Carry>(stream, Carry::kId);
  if (!carry) return QLX_NO_MEMORY;

  T u[kCandidates + 1], x[kCandidates + 1];
  u[0] = std::exchange(carry->u, Carry::kEmpty);
  x[0] = carry->x;
  i32 held = u[0] >= 0;
  RejectionRun run;
  for (i32 done = 0; done < n;) {
    const i32 used = std::min(n - done, kCandidates);
    const i32 fresh = (used - held + 1) & ~1;
    if (fresh > 0) {
      if (const QlxStatus status = draw_candidates(stream, fresh, u + held, x + held))
        return status;
    }
    const i32 accepted = hat.judge(used, u, x, r + done, run.is_hopeless());
    run.add(used, accepted);
    done += accepted;
    held += fresh - used;
    if (held) u[0] = u[used], x[0] = x[used];
  }
  if (held) *carry = {u[0], x[0]};
  return QLX_OK;
}

// A negative or NaN shape would keep every method rejecting. -0 is the shape 0, whose variates are
// 0.
template <class T>
QlxStatus standard_gamma(StreamState* stream, i32 n, T* r, T alpha) {
  if (!(alpha >= 0)) return fill_not_a_number(n, r);
  if (alpha == 0) alpha = 0;
  if (alpha > 1) return gamma_above_one(stream, n, r, alpha);
  if (alpha == 1) return draw_exponential<T>(QLX_METHOD_DEFAULT, stream, n, r, 0, 1);
  if (alpha >= T(0.6)) return sample_by_rejection<T>(WeibullHat<T>{alpha}, stream, n, r);
  return sample_by_rejection<T>(TwoPieceHat<T>{alpha}, stream, n, r);
}

template <class T>
QlxStatus gamma(i32 method, StreamState* stream, i32 n, T* r, T alpha, T a, T beta) {
  const DistributionFrame frame(__qlxRngCallbackPole<T>);
  if (const QlxStatus status = standard_gamma(stream, n, r, alpha)) return status;
  scale_and_shift(n, r, beta, a);
  // A variate is finite, but a scale above 1 can take the largest number that a standard one
  // stops at past it, as it can the variates of a great shape: those become the largest number.
  cap_at_largest(n, r);
  clamp_if_accurate(method, n, r, a);
  return QLX_OK;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxsRngGamma(i32 method, StreamState* stream, i32 n, float* r, float alpha, float a,
                        float beta) {
  return rng::gamma(method, stream, n, r, alpha, a, beta);
}

QlxStatus _qlxdRngGamma(i32 method, StreamState* stream, i32 n, double* r, double alpha, double a,
                        double beta) {
  return rng::gamma(method, stream, n, r, alpha, a, beta);
}
