// The multinomial distribution. Independent Poisson counts are multinomial given their sum, so
// counts whose sum is expected a little below ntrial place most trials, and the rest are placed one
// by one.
#include <algorithm>
#include <numeric>
#include <span>

#include "platform/memory.h"
#include "rng/dist/binomial.h"
#include "rng/dist/counts.h"
#include "rng/dist/rejection.h"

namespace zeb::rng {
namespace {

// A proper stream leaves ntrial - t trials to place, below 2^17, give or take the spread of the
// Poisson sum, below 2^15.5. More than 2^20, some 20 spreads beyond, mean that the stream has
// stopped being random. Placed one by one they would take a uniform number each, up to 2^31 - 1 of
// them, so they are shared out by binomial variates instead, which is the same law.
constexpr i32 kMostPlacedOneByOne = 1 << 20;

class Categories {
 public:
  Categories(i32 k, const double* p) : p_(p, k), sum_(std::accumulate(p, p + k, 0.0)) {}

  bool are_valid() const {
    return std::ranges::all_of(p_, [](double p) { return p >= 0; }) && sum_ >= 0.999 &&
           sum_ <= 1.001;
  }

  void share_out(double total, double* shares) const {
    for (const double p : p_) *shares++ = total * p / sum_;
  }

  // Adds the trials to the counts. `run` counts the binomial shares' rejections over the call.
  QlxStatus place(StreamState* stream, i32 trials, i32* counts, RejectionRun& run) const {
    if (trials == 0) return QLX_OK;
    if (trials > kMostPlacedOneByOne) return share_out_by_binomials(stream, trials, counts, run);
    const Scratch<double> u(trials);
    if (!u) return QLX_NO_MEMORY;
    if (const QlxStatus status = draw_uniform(stream, trials, u.get())) return status;
    for (i32 i = 0; i < trials; ++i) ++counts[category_of(u[i] * sum_)];
    return QLX_OK;
  }

 private:
  // The first whose running sum reaches x. Not even the ends of the interval fall to an empty one.
  size_t category_of(double x) const {
    size_t found = 0;
    double through = 0;
    for (size_t j = 0; j < p_.size(); ++j) {
      if (p_[j] == 0) continue;
      found = j;
      if (x <= (through += p_[j])) break;
    }
    return found;
  }

  // The law of placing the trials one by one: each category in turn takes a binomial share of the
  // trials left, with its probability among itself and the categories after it.
  QlxStatus share_out_by_binomials(StreamState* stream, i32 trials, i32* counts,
                                   RejectionRun& run) const {
    const Scratch<double> from_here(p_.size());
    if (!from_here) return QLX_NO_MEMORY;
    double sum = 0;
    for (size_t j = p_.size(); j-- > 0;) from_here[j] = sum += p_[j];
    for (size_t j = 0; j < p_.size() && trials > 0; ++j) {
      if (p_[j] == 0) continue;
      i32 share = trials;
      if (p_[j] < from_here[j]) {
        const QlxStatus status = binomial_variate(stream, trials, p_[j] / from_here[j], share, run);
        if (status != QLX_OK) return status;
        share = std::clamp(share, 0, trials);  // a stream that is not random may give anything
      }
      counts[j] += share;
      trials -= share;
    }
    return QLX_OK;
  }

  std::span<const double> p_;
  double sum_;
};

// The more categories, the dearer it is to draw again after too large a sum.
double expected_poisson_sum(double ntrial, double k) {
  const double root = kernel::sqrt.of(ntrial, ARQ_SLOT_EP);
  return root >= k ? ntrial - k : ntrial - root - kernel::sqrt.of(k - root, ARQ_SLOT_EP);
}

// What a call has learnt of its stream: whether it has stopped being random, and the rejections of
// the binomial shares.
struct Doubts {
  bool is_hopeless = false;
  RejectionRun run;
};

// Draws until the counts' sum is at most `missing`, and takes that off it. The means make a sum
// that large unlikely, so a stream that keeps giving one must have stopped being random: the counts
// are then left at 0, for this vector and the rest of the call, and every trial is placed afresh.
QlxStatus draw_poisson_counts(StreamState* stream, i32 k, i32* counts, const double* means,
                              i32& missing, bool& is_hopeless) {
  constexpr i32 kHopelessDraws = 1000;
  for (i32 draws = 0; draws < kHopelessDraws && !is_hopeless; ++draws) {
    if (const QlxStatus status = _qlxiRngPoissonV(QLX_METHOD_DEFAULT, stream, k, counts, means)) {
      return status;
    }
    if (const i64 sum = std::accumulate(counts, counts + k, i64{0}); sum <= missing) {
      missing -= sum;
      return QLX_OK;
    }
  }
  is_hopeless = true;
  return fill_counts(k, counts, 0);
}

QlxStatus multinomial(StreamState* stream, i32 n, i32* r, i32 ntrial, i32 k, const double* p) {
  if (ntrial == 0) return fill_counts(i64{n} * k, r, 0);
  if (k < 1) return QLX_BAD_PROBABILITIES;
  const Categories categories(k, p);
  if (!categories.are_valid()) return QLX_BAD_PROBABILITIES;
  if (ntrial < 0) return fill_counts(i64{n} * k, r, 0);  // no count of trials to place
  if (k == 1) return fill_counts(n, r, ntrial);

  const Scratch<double> means(k);
  if (!means) return QLX_NO_MEMORY;
  categories.share_out(expected_poisson_sum(ntrial, k), means.get());
  constexpr i64 kFew = 16;
  const bool is_sparse = ntrial <= kFew && k >= kFew * ntrial;
  Doubts doubts;
  for (i32 i = 0; i < n; ++i, r += k) {
    i32 missing = ntrial;
    QlxStatus status =
        is_sparse ? fill_counts(k, r, 0)
                  : draw_poisson_counts(stream, k, r, means.get(), missing, doubts.is_hopeless);
    if (status == QLX_OK) status = categories.place(stream, missing, r, doubts.run);
    if (status != QLX_OK) return status;
  }
  return QLX_OK;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngMultinomial(i32, StreamState* stream, i32 n, i32* r, i32 ntrial, i32 k,
                              const double* p) {
  return rng::multinomial(stream, n, r, ntrial, k, p);
}
