// The binomial distribution. The rarer outcome is counted: by inversion if its mean is below 30,
// and otherwise by the rejection method BTPE of Kachitvichyanukul and Schmeiser, whose hat is a
// triangle, two parallelograms and two exponential tails.
#include "rng/dist/binomial.h"
#include "rng/dist/cache.h"
#include "rng/dist/inversion.h"
#include "rng/dist/ratios.h"
#include "rng/dist/rejection.h"
#include "simd/polynomial.h"

namespace zeb::rng {
namespace {

constexpr double kLeastMeanForRejection = 30;

// ntrial trials in which the counted outcome has the probability p <= q.
struct Trials {
  i32 ntrial;
  double p, q;

  double mean() const { return ntrial * p; }
};

// In both set-ups f(k) / f(k - 1) = g / k - r, with r = p / q and g = (ntrial + 1) r.

struct InversionSetup {
  static constexpr i32 kPastMode = 32;

  double g, r;
  double cdf[i32(kLeastMeanForRejection) - 1 + kPastMode];

  double next_term(double term, i32 k) const { return term * (g / k - r); }

  CumulativeTable table(const Trials& trials) const {
    const i32 mode = to_count(trials.mean());
    return {cdf, mode + kPastMode, mode};
  }

  // The sums run from the top, where the terms are smallest.
  void build(const Trials& trials) {
    const i32 length = table(trials).length;
    r = trials.p / trials.q;
    g = (trials.ntrial + 1.0) * r;
    kernel::powx.in_slot(ARQ_SLOT_HA, 1, &trials.q, double(trials.ntrial), cdf);
    for (i32 k = 1; k < length; ++k) cdf[k] = next_term(cdf[k - 1], k);
    double tail = 0;
    for (i32 k = length - 1; k >= 0; --k) tail += std::exchange(cdf[k], tail);
    for (i32 k = 0; k < length; ++k) cdf[k] = tail - cdf[k];
  }
};

// The processor's estimate after one Newton step.
float refined_reciprocal(float x) {
  const float estimate = reciprocal_estimate(splat<f32x4>(x))[0];
  return (estimate + estimate) - estimate * x * estimate;
}

struct BtpeSetup {
  float npq;                     // the variance
  float ffm, m;                  // (ntrial + 1) p and its integer part, the mode
  float p1, p2, p3, p4;          // the hat's area up to the end of each region
  float share1, share2, share3;  // the first three over the last
  float xm, xl, xr;              // the triangle's apex and corners
  float xll, xlr;                // the tails' rates
  float inverse_xll, inverse_xlr;
  float c, inverse_c;  // the parallelograms' height
  float inverse_p1, inverse_npq;
  float r;
  RatioTables<float, 32> ratios;

  void build(const Trials& trials) {
    const float np = trials.mean(), q = 1 - trials.p;
    npq = np * q;
    ffm = np + trials.p;
    m = integer_part(ffm);
    r = trials.p / q;
    build_hat(trials.p, q);

    const float g = (trials.ntrial + 1.0) * r;
    const auto rise = [&](float k) { return g * refined_reciprocal(k) - r; };
    const auto fall = [&](float k) { return k * refined_reciprocal(g - r * k); };
    ratios.fill<double>(m, rise, fall);
  }

  void build_hat(double p, float q) {
    p1 = integer_part<float>(2.195 * __qlxdSqrt(npq) - 4.6 * q) + 0.5f;
    xm = m + 0.5f;
    xl = xm - p1;
    xr = xm + p1;
    c = 0.134 + 20.5 / (m + 15.3);
    const float al = (ffm - xl) / (ffm - xl * p), ar = (xr - ffm) / (q * xr);
    xll = al * (1 + 0.5 * al);
    xlr = ar * (1 + 0.5 * ar);
    p2 = p1 * (1.0 + c + c);
    p3 = p2 + c / xll;
    p4 = p3 + c / xlr;
    share1 = p1 / p4, share2 = p2 / p4, share3 = p3 / p4;
    inverse_xll = 1 / xll, inverse_xlr = 1 / xlr;
    inverse_c = 1 / c, inverse_p1 = 1 / p1, inverse_npq = 1 / npq;
  }
};

// The key decides which of the two the block holds.
struct BinomialSetup {
  double ntrial, p;
  union {
    u8 bytes[528];
    InversionSetup inversion;
    BtpeSetup btpe;
  };
};
static_assert(sizeof(BinomialSetup) == 544 && offsetof(BinomialSetup, btpe.ratios) == 104);

// ln(f(y) / f(m)) by Stirling's series. As published, all four remainders are added.
template <class T>
struct StirlingBound {
  T ntrial, m, r;
  T f1 = m + 1, z = ntrial + 1 - m;
  T mode_remainders = remainder(f1) + remainder(z);

  static T remainder(T x) {
    return horner(1 / (x * x), T{1} / 1188, T{-1} / 1680, T{1} / 1260, T{-1} / 360, T{1} / 12) / x;
  }

  T operator()(T y) const {
    const T x1 = y + 1, w = ntrial + 1 - y;
    return (m + T{0.5}) * scalar_ln(f1 / x1) + (ntrial - m + T{0.5}) * scalar_ln(z / w) +
           (y - m) * scalar_ln(w * r / x1) + mode_remainders + remainder(x1) + remainder(w);
  }
};

class Btpe : BtpeSetup {
 public:
  static constexpr i32 kPairs = 512;

  Btpe(const BtpeSetup& setup, const Trials& trials) : BtpeSetup(setup), trials_(trials) {}

  void judge(i32 count, const float* pairs, Verdicts<i32>& verdicts) const {
    Region<float> regions[4];
    auto& [triangle, parallelograms, left, right] = regions;
    sort_into_regions(count, pairs, regions,
                      [&](float u) { return (u > share1) + (u > share2) + (u > share3); });

    triangle.for_each([&](i32 place, float u, float v) {
      verdicts.set(place, count_of(xm - p1 * v + u * p4), true);
    });
    parallelograms.for_each([&](i32 place, float u, float v) {
      const float x = xl + (u * p4 - p1) * inverse_c;
      const float height = v * c + 1 - abs(xm - x) * inverse_p1;
      verdicts.set(place, count_of(x), height <= 1 && is_possible(x) && accepts(x, height));
    });
    left.for_each_with_ln([&](i32 place, float u, float v, float ln_v) {
      const float x = xl + ln_v * inverse_xll;
      verdicts.set(place, count_of(x), is_possible(x) && accepts(x, (u * p4 - p2) * v * xll));
    });
    right.for_each_with_ln([&](i32 place, float u, float v, float ln_v) {
      const float x = xr - ln_v * inverse_xlr;
      verdicts.set(place, count_of(x), is_possible(x) && accepts(x, (u * p4 - p3) * v * xlr));
    });
  }

 private:
  // Whether x truncates to a count in [0, ntrial]. The triangle's always does, and so does each
  // other region's candidate of a generator that keeps to [0, 1).
  bool is_possible(float x) const { return x > -1 && x < trials_.ntrial + 1.0; }

  // A candidate taken as it stands, from a stream that has stopped being random, is brought into
  // the support as well.
  i32 count_of(float x) const { return std::min(to_count(x), trials_.ntrial); }

  bool accepts(float x, float v) const {
    constexpr float kNearMode = 20;
    const float y = integer_part(x), k = abs(y - m);
    if (k <= kNearMode || k >= 0.5f * npq - 1) {
      const auto rise = [&](float i) { return g_ / i - r; };
      const auto fall = [&](float i) { return i / (g_ - r * i); };
      return ratios.accepts(m, y, v, rise, fall);
    }
    // The logarithm of the ratio is within `margin` of that of a normal density.
    const float margin =
        (k * inverse_npq) * ((k * (k / 3 + 0.625f) + 1.0f / 6) * inverse_npq + 0.5f);
    const float normal = -0.5f * (k * k) * inverse_npq;
    const float ln_v = scalar_ln(v);
    if (ln_v < normal - margin) return true;
    if (ln_v > normal + margin) return false;
    constexpr i32 kMostTrialsForFloat = 100'000;  // beyond, z / w is too close to 1
    return ln_v <= (trials_.ntrial > kMostTrialsForFloat ? double_bound_(y) : float_bound_(y));
  }

  Trials trials_;
  float g_ = (trials_.ntrial + 1.0) * r;
  StirlingBound<float> float_bound_{float(trials_.ntrial), m, r};
  StirlingBound<double> double_bound_{double(trials_.ntrial), m, trials_.p / trials_.q};
};

QlxStatus invert(StreamState* stream, i32 n, i32* r, const Trials& trials,
                 const InversionSetup& setup) {
  const CumulativeTable table = setup.table(trials);
  const auto next_term = [&](double term, i32 k) { return setup.next_term(term, k); };
  return sample_by_inversion<1024>(
      stream, n, r, [=](double u) { return table.search(u, trials.ntrial, next_term); });
}

// A negative ntrial or a NaN p has no law, and would set up a table or hat from nonsense: their
// variates are 0, as a NaN mean's are.
bool has_no_law(i32 ntrial, double p) { return ntrial <= 0 || p != p; }

// The set-up is made anew unless it is already that of ntrial and p.
QlxStatus sample(StreamState* stream, i32 n, i32* r, i32 ntrial, double p, BinomialSetup& setup,
                 RejectionRun& run) {
  const bool mirrored = p >= 0.5;
  const Trials trials = mirrored ? Trials{ntrial, 1 - p, p} : Trials{ntrial, p, 1 - p};
  const bool inverts = trials.mean() < kLeastMeanForRejection;
  if (setup.ntrial != ntrial || setup.p != p) {
    inverts ? setup.inversion.build(trials) : setup.btpe.build(trials);
    setup.ntrial = ntrial, setup.p = p;
  }
  const QlxStatus status =
      inverts ? invert(stream, n, r, trials, setup.inversion)
              : sample_by_rejection<float>(Btpe(setup.btpe, trials), stream, n, r, run);
  if (status == QLX_OK && mirrored) {
    for (i32 i = 0; i < n; ++i) r[i] = ntrial - r[i];
  }
  return status;
}

QlxStatus binomial(StreamState* stream, i32 n, i32* r, i32 ntrial, double p) {
  if (has_no_law(ntrial, p)) return fill_counts(n, r, 0);
  BinomialSetup* const setup = cached_block<BinomialSetup>(stream, kBinomialSetup);
  if (!setup) return QLX_NO_MEMORY;
  RejectionRun run;
  return sample(stream, n, r, ntrial, p, *setup, run);
}

}  // namespace

QlxStatus binomial_variate(StreamState* stream, i32 ntrial, double p, i32& variate,
                           RejectionRun& run) {
  if (has_no_law(ntrial, p)) return fill_counts(1, &variate, 0);
  BinomialSetup setup{};
  return sample(stream, 1, &variate, ntrial, p, setup, run);
}

}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngBinomial(i32, StreamState* stream, i32 n, i32* r, i32 ntrial, double p) {
  return rng::binomial(stream, n, r, ntrial, p);
}
