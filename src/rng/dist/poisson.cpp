// The Poisson distribution, exactly: by inversion for means below 27, and otherwise by the
// rejection method PTPE of Schmeiser and Kachitvichyanukul, whose hat is a triangle, two
// parallelograms and two exponential tails.
#include "rng/dist/poisson.h"

#include "rng/dist/cache.h"
#include "rng/dist/frame.h"
#include "rng/dist/inversion.h"
#include "rng/dist/ratios.h"
#include "rng/dist/rejection.h"

namespace zeb::rng {
namespace {

constexpr double kLeastMeanForRejection = 27;

struct InversionSetup {
  double key;  // the mean
  double cdf[44];

  QlxStatus sample(StreamState* stream, i32 n, i32* r, double lambda) {
    constexpr i32 kPastMode = 16;
    const i32 mode = to_count(lambda);
    const CumulativeTable table{cdf, mode + kPastMode, mode};
    const auto next_term = [=](double term, i32 k) { return term * (lambda / k); };
    if (std::exchange(key, lambda) != lambda) {
      accumulate_terms(cdf, table.length, kernel::exp.of(-lambda), next_term);
    }
    return sample_by_inversion<2024>(
        stream, n, r, [=](double u) { return table.search(u, kLargestCount, next_term); });
  }
};

// By Stirling's series ln(f(k) / f(m)) is the sum of a term of the mode m and terms of k.

template <class T>
T stirling_of_mode(T m, T inverse_m, T ln_m_over_lambda) {
  return ((T{1} / 12 * inverse_m - m) + ln_m_over_lambda * (m + T{0.5})) -
         T{1} / 360 * (inverse_m * inverse_m * inverse_m);
}

template <class T>
T stirling_bound(T k, T inverse_k, T ln_lambda_over_k, T of_mode) {
  return (k + T{0.5}) * ln_lambda_over_k + k + of_mode - T{1} / 12 * inverse_k +
         T{1} / 360 * (inverse_k * inverse_k * inverse_k);
}

struct PtpeSetup {
  float key;  // the mean
  float m, inverse_m, inverse_m_cubed, ln_m_over_lambda;
  float p1, p2, p3, p4;  // the hat's area up to the end of each region
  float c, inverse_c;    // the parallelograms' height
  float inverse_p1;
  float xm, xl, xr;  // the triangle's apex and corners
  float left_rate, right_rate, inverse_left_rate, inverse_right_rate;
  float mode_term;
  RatioTables<float, 32> ratios;

  void build(double lambda) {
    key = lambda;
    m = integer_part(lambda);
    inverse_m = 1 / m;
    inverse_m_cubed = inverse_m * inverse_m * inverse_m;
    ln_m_over_lambda = __qlxdLn(m / lambda);
    mode_term = stirling_of_mode(m, inverse_m, ln_m_over_lambda);
    build_hat(lambda);
    ratios.fill<double>(
        m, [&](double k) { return key / k; }, [&](double k) { return k / key; });
  }

  void build_hat(double lambda) {
    c = 0.133f + 8.56f / (lambda + 6.83f);
    p1 = integer_part<float>(2.195f * __qlxdSqrt(m) - 2.2f) + 0.5f;
    xm = m + 0.5f;
    xl = xm - p1;
    xr = xm + p1;
    const float al = (lambda - xl) / lambda, ar = (xr - lambda) / xr;
    left_rate = al * (0.5f * al + 1);
    right_rate = ar * (0.5 * ar + 1);
    p2 = (1 + 2 * c) * p1;
    p3 = p2 + (0.109f + 8.25f / (lambda + 10.86f)) / left_rate;
    p4 = p3 + c / right_rate;
    inverse_c = 1 / c, inverse_p1 = 1 / p1;
    inverse_left_rate = 1 / left_rate, inverse_right_rate = 1 / right_rate;
  }
};

// The halves have a key each, so that small and large means can take turns.
struct PoissonSetup {
  PtpeSetup ptpe;
  InversionSetup inversion;
};
static_assert(sizeof(PoissonSetup) == 696 && offsetof(PoissonSetup, ptpe.ratios) == 80);

class Ptpe : PtpeSetup {
 public:
  static constexpr i32 kPairs = 1012;

  Ptpe(const PtpeSetup& setup, double lambda) : PtpeSetup(setup), lambda_(lambda) {}

  void judge(i32 count, const auto* pairs, Verdicts<i32>& verdicts) const {
    Region<float> regions[4];
    auto& [triangle, parallelograms, left, right] = regions;
    sort_into_regions(count, pairs, regions,
                      [&](float u) { return (u * p4 > p1) + (u * p4 > p2) + (u * p4 > p3); });
    triangle.for_each([&](i32 place, float u, float v) {
      verdicts.set(place, to_count((xm - p1 * v) + u * p4), true);
    });

    // The other regions' candidates k and heights v' await their test together. 0 is never
    // delivered. Nor is a candidate from 2^63 on, which cannot be truncated to 64 bits: only a
    // generator that breaks its contract gives one, and the law leaves it no chance.
    constexpr float kTooLarge = 0x1p63f;
    Region<float> open;
    const auto propose = [&](i32 place, float x, float height, bool possible = true) {
      verdicts.reject(place);
      const bool is_candidate = possible & (x >= 1) & (x < kTooLarge);
      open.append(place, is_candidate ? integer_part(x) : 0, height, is_candidate);
    };
    parallelograms.for_each([&](i32 place, float u, float v) {
      const float x = (u * p4 - p1) * inverse_c + xl;
      const float height = (v * c + 1) - abs(xm - x) * inverse_p1;
      propose(place, x, height, height <= 1);
    });
    left.for_each_with_ln([&](i32 place, float u, float v, float ln_v) {
      propose(place, xl + inverse_left_rate * ln_v, (u * p4 - p2) * v * left_rate);
    });
    right.for_each_with_ln([&](i32 place, float u, float v, float ln_v) {
      propose(place, xr - inverse_right_rate * ln_v, (u * p4 - p3) * v * right_rate);
    });
    test(open, verdicts);
  }

 private:
  void test(const Region<float>& open, Verdicts<i32>& verdicts) const {
    // Stirling's terms grow with the mean and cancel, until a float has too few digits for them.
    constexpr float kLargestForRatios = 100, kLargestForFloat = 1000;
    if (key <= kLargestForRatios) return test_by_ratios(open, verdicts);
    if (lambda_ <= kLargestForFloat) return test_in_float(open, verdicts);
    test_in_double(open, verdicts);
  }

  void test_by_ratios(const Region<float>& open, Verdicts<i32>& verdicts) const {
    const auto rise = [&](float k) { return key / k; };
    const auto fall = [inverse = 1 / key](float k) { return k * inverse; };
    open.for_each([&](i32 place, float k, float height) {
      verdicts.set(place, to_count(k), ratios.accepts(m, k, height, rise, fall));
    });
  }

  void test_in_float(const Region<float>& open, Verdicts<i32>& verdicts) const {
    const auto& [count, k, height, place] = open;
    float ln_height[kPairs], inverse[kPairs], ln_ratio[kPairs];
    const auto times_mean = [&](auto x) { return key * x; };
    kernel::ln(count, height, ln_height);
    kernel::inv(count, k, inverse);
    elementwise(count, ln_ratio, times_mean, inverse);
    kernel::ln(count, ln_ratio, ln_ratio);
    for (i32 i = 0; i < count; ++i) {
      const float bound = stirling_bound(k[i], inverse[i], ln_ratio[i], mode_term);
      verdicts.set(place[i], to_count(k[i]), ln_height[i] <= bound);
    }
  }

  void test_in_double(const Region<float>& open, Verdicts<i32>& verdicts) const {
    const double of_mode = stirling_of_mode<double>(m, 1.0 / m, __qlxdLn(m / lambda_));
    open.for_each_with_ln([&](i32 place, double k, float, float ln_height) {
      const double bound = stirling_bound(k, 1 / k, __qlxdLn(lambda_ / k), of_mode);
      verdicts.set(place, to_count(k), ln_height <= bound);
    });
  }

  double lambda_;
};

// A mean that is not positive gives zeros.
template <class Uniform>
QlxStatus sample(PoissonSetup& setup, StreamState* stream, i32 n, i32* r, double lambda,
                 RejectionRun& run) {
  if (!(lambda > 0)) return fill_counts(n, r, 0);
  if (lambda < kLeastMeanForRejection) return setup.inversion.sample(stream, n, r, lambda);
  lambda = std::min(lambda, kLargestPoissonMean);
  if (setup.ptpe.key != lambda) setup.ptpe.build(lambda);
  return sample_by_rejection<Uniform>(Ptpe(setup.ptpe, lambda), stream, n, r, run);
}

QlxStatus __qlxiPoissonPtpe(StreamState* stream, i32 n, i32* r, double lambda) {
  const ScopedCallback callback(__qlxRngCallbackPole<float>);
  PoissonSetup* const setup = cached_block<PoissonSetup>(stream, kPoissonSetup);
  RejectionRun run;
  return setup ? sample<float>(*setup, stream, n, r, lambda, run) : QLX_NO_MEMORY;
}

QlxStatus poisson(i32 method, StreamState* stream, i32 n, i32* r, double lambda) {
  const MaskedExceptions masked;
  switch (method & ~QLX_METHOD_ACCURATE) {
    case QLX_POISSON_EXACT: return __qlxiPoissonPtpe(stream, n, r, lambda);
    case QLX_POISSON_NORMAL: return __qlxiPoissonNorm(stream, n, r, lambda);
    default: return QLX_BAD_METHOD;
  }
}

}  // namespace

QlxStatus exact_poisson_of_each(StreamState* stream, i32 n, i32* r, const double* lambda) {
  PoissonSetup setup{};
  RejectionRun run;
  for (i32 i = 0; i < n; ++i) {
    if (const QlxStatus status = sample<double>(setup, stream, 1, r + i, lambda[i], run)) {
      return status;
    }
  }
  return QLX_OK;
}

}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngPoisson(i32 method, StreamState* stream, i32 n, i32* r, double lambda) {
  return rng::poisson(method, stream, n, r, lambda);
}
