// The negative binomial distribution: by inversion for small modes, by rejection for large ones,
// and as a gamma mixture of Poisson variates where the hat does not fit.
#include "rng/dist/cache.h"
#include "rng/dist/frame.h"
#include "rng/dist/inversion.h"
#include "rng/dist/negbinomial_hat.h"
#include "rng/dist/poisson.h"

namespace zeb::rng {
namespace {

constexpr double kLeastMeanForDouble = 0x1p30 / 100;
constexpr i32 kLeastModeForRejection = 100, kPastMode = 64;

// The key decides which of the three the block holds.
struct NegbinomialSetup {
  double a, p;
  union {
    double cdf[kLeastModeForRejection + kPastMode];
    NegbinomialHat<float> float_hat;
    NegbinomialHat<double> double_hat;
  };

  // Whether the contents must now be built for that law.
  bool change_key(const NegbinomialLaw& law) {
    const bool differs = a != law.a || p != law.p;
    a = law.a, p = law.p;
    return differs;
  }
};
static_assert(sizeof(NegbinomialSetup) == 1328);

QlxStatus invert(StreamState* stream, i32 n, i32* r, const NegbinomialLaw& law,
                 NegbinomialSetup& setup) {
  const i32 mode = law.mode_estimate() > 0 ? to_count(law.mode_estimate()) : 0;
  const CumulativeTable table{setup.cdf, mode + kPastMode, mode};
  // f(k) / f(k - 1) = q (a + k - 1) / k. The table forms a + k first, and the walk past it adds
  // k - 1 to a: the two round apart.
  const auto table_term = [=](double term, i32 k) { return term * law.q * ((law.a + k) - 1) / k; };
  const auto next_term = [=](double term, i32 k) { return term * law.q * (law.a + (k - 1)) / k; };
  double first;
  kernel::powx.in_slot(ARQ_SLOT_HA, 1, &law.p, law.a, &first);
  if (setup.change_key(law)) accumulate_terms(setup.cdf, table.length, first, table_term);
  return sample_by_inversion<2048>(
      stream, n, r, [=](double u) { return table.search(u, kLargestCount, next_term); });
}

QlxStatus mix(StreamState* stream, i32 n, i32* r, const NegbinomialLaw& law) {
  constexpr i32 kBlock = 1024;
  return in_blocks(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    double means[kBlock];
    i32* const x = r + first;
    QlxStatus status =
        _qlxdRngGamma(QLX_METHOD_DEFAULT, stream, count, means, law.a, 0, law.q / law.p);
    if (status == QLX_OK) status = exact_poisson_of_each(stream, count, x, means);
    if (status != QLX_OK) return status;
    std::transform(x, x + count, x, [](i32 k) { return std::min(k, kLargestFloatCount); });
    return QLX_OK;
  });
}

template <class T>
QlxStatus __qlxiNegbinomialReject(StreamState* stream, i32 n, i32* r, const NegbinomialLaw& law,
                                  NegbinomialSetup& setup, NegbinomialHat<T>& hat) {
  const ScopedCallback callback(__qlxRngCallbackPole<float>);
  const NegbinomialOutline<T> outline{law};
  if (!outline.is_sound()) return mix(stream, n, r, law);
  if (setup.change_key(law)) hat.build(outline);
  return sample_by_rejection<float>(NegbinomialSampler<T>(hat, law), stream, n, r);
}

QlxStatus negbinomial(StreamState* stream, i32 n, i32* r, double a, double p) {
  NegbinomialSetup* const setup = cached_block<NegbinomialSetup>(stream, kNegbinomialSetup);
  if (!setup) return QLX_NO_MEMORY;
  const MaskedExceptions masked;
  const NegbinomialLaw law{a, p};
  if (law.mean() >= kLeastMeanForDouble) {
    return __qlxiNegbinomialReject(stream, n, r, law, *setup, setup->double_hat);
  }
  if (law.mode_estimate() >= kLeastModeForRejection) {
    return __qlxiNegbinomialReject(stream, n, r, law, *setup, setup->float_hat);
  }
  // Past its table the inversion walks one count at a time, about ln(1 / (1 - u)) / p of them, so
  // that a small p would keep a quantile near 1 for up to 2^31 steps.
  constexpr double kLeastForInversion = 1e-4;
  if (law.p < kLeastForInversion) {
    const ScopedCallback callback(__qlxRngCallbackPole<float>);
    return mix(stream, n, r, law);
  }
  return invert(stream, n, r, law, *setup);
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngNegbinomial(i32, StreamState* stream, i32 n, i32* r, double a, double p) {
  return rng::negbinomial(stream, n, r, a, p);
}
