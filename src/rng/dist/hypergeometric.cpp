// The hypergeometric distribution. Its symmetries make the counted kind the rarer one, and the
// sample at most half of the population. That variate comes by inversion if its mode is below 40,
// and otherwise by the rejection method H2PE of Kachitvichyanukul and Schmeiser, whose hat is a
// rectangle and two exponential tails.
#include <array>

#include "rng/dist/cache.h"
#include "rng/dist/frame.h"
#include "rng/dist/inversion.h"
#include "rng/dist/ln_factorials.h"
#include "rng/dist/ratios.h"
#include "rng/dist/rejection.h"

namespace zeb::rng {
namespace {

constexpr double kLnRootTwoPi = 0.9189385332;

bool is_tabulated(i32 j) { return j < i32(std::size(LnFactorialTable)); }

double ln_factorial(i32 j) {
  if (is_tabulated(j)) return LnFactorialTable[j];
  const double x = j;
  return (x + 0.5) * __qlxdLn(x) - x + kLnRootTwoPi + (1.0 / 12 - (1.0 / 360) / (x * x)) / x;
}

// ln(q0! q1! q2! q3!), given the sum of the four.
double __qlxdLnFactorialSum4(const std::array<i32, 4>& q, double total) {
  double sum = 0;
  if (std::ranges::any_of(q, is_tabulated)) {
    for (const i32 j : q) sum += ln_factorial(j);
    return sum;
  }
  double ln[4], inverse[8];  // of each, then of each cube
  for (int i = 0; i < 4; ++i) {
    const double x = inverse[i] = q[i];
    inverse[i + 4] = x * x * x;
  }
  kernel::ln.in_slot(ARQ_SLOT_HA, 4, inverse, ln);
  kernel::inv.in_slot(ARQ_SLOT_HA, 8, inverse, inverse);
  for (int i = 0; i < 4; ++i) {
    sum += (q[i] + 0.5) * ln[i] + (inverse[i] * (1.0 / 12) - inverse[i + 4] * (1.0 / 360));
  }
  return sum - total + 4 * kLnRootTwoPi;
}

// A block starts with the caller's parameters, which decide its layout.
struct Key {
  double l, m, s;

  bool operator==(const Key&) const = default;
};

// The reduced problem: y of the ns <= nl rarer items are among k <= l / 2. In 64 bits, so that
// parameters outside their range overflow nothing.
struct Urn {
  i64 l, s, m;
  bool counts_marked = m <= l - m, counts_sampled = 2 * s < l;
  i64 ns = std::min(m, l - m), nl = l - ns;
  i64 k = counts_sampled ? s : l - s;
  i64 largest = std::min(ns, k);
  i32 mode = to_count(float(ns + 1) * float(k + 1) / float(l + 2));

  Key key() const { return {double(l), double(m), double(s)}; }

  // f(y) / f(y - 1) and its reciprocal.
  template <class T>
  T rise(i64 y) const {
    return T(ns - y + 1) * T(k - y + 1) / (T(y) * T(nl - k + y));
  }
  float fall(i64 y) const {
    return float(y) * float(nl - k + y) / (float(ns - y + 1) * float(k - y + 1));
  }

  // -ln f(y), but for a constant.
  double ln_factorials(i64 y) const {
    return __qlxdLnFactorialSum4({i32(y), i32(ns - y), i32(k - y), i32(nl - k + y)}, l);
  }

  // From y to the marked items in the sample.
  void map_back(i32 n, i32* r) const {
    const i64 sign = counts_marked == counts_sampled ? 1 : -1;
    const i64 offset = counts_sampled ? (counts_marked ? 0 : s) : (counts_marked ? m : s - (l - m));
    for (i32 i = 0; i < n; ++i) r[i] = i32(offset + sign * r[i]);
  }
};

// The stream's block if it was made for this urn. Any other is dropped.
template <class Setup>
const Setup* matching_setup(StreamState* stream, const Urn& urn) {
  const StreamChunk* chunk = find_chunk(stream, kHypergeometricSetup);
  if (chunk && *static_cast<const Key*>(chunk->data) == urn.key()) {
    return static_cast<const Setup*>(chunk->data);
  }
  __qlxDeleteChunksById(stream, kHypergeometricSetup);
  return nullptr;
}

// The table follows in the block, with room for every possible variate.
struct InversionSetup {
  Key key;
  double length, mode;

  static u32 size(const Urn& urn) {
    return sizeof(InversionSetup) + (urn.largest + 1) * sizeof(double);
  }

  // Up to the mode the entries are sums from 0. Above it they are complements of the upper tail,
  // which ends where its terms no longer count.
  void build(const Urn& urn) {
    constexpr double kNegligible = 0x1p-52;
    double* const cdf = reinterpret_cast<double*>(this + 1);
    double term = kernel::exp.of(ln_factorial(urn.nl) + ln_factorial(urn.l - urn.k) -
                                 ln_factorial(urn.nl - urn.k) - ln_factorial(urn.l));
    cdf[0] = term;
    i32 y = 1;
    for (; y <= urn.mode; ++y) cdf[y] = cdf[y - 1] + (term *= urn.rise<double>(y));
    for (; y <= urn.largest && (term *= urn.rise<double>(y)) >= kNegligible; ++y) cdf[y] = term;
    *this = {urn.key(), double(y), double(urn.mode)};

    double through = 1;
    while (--y > urn.mode) through -= std::exchange(cdf[y], through);
    if (length == mode + 1) cdf[urn.mode] = 1;
  }

  QlxStatus sample(StreamState* stream, i32 n, i32* r) const {
    const CumulativeTable table{reinterpret_cast<const double*>(this + 1), i32(length), i32(mode)};
    return sample_by_inversion<2048>(
        stream, n, r, [=](double u) { return std::min(table.search(u), table.length - 1); });
  }
};

struct H2peSetup {
  Key key;
  float p1, p2, p3;  // the hat's area up to the end of each region
  float xl, xr;      // the rectangle's ends
  float cells[4];    // the arguments of the four factorials at the mode, each plus 1/2
  float left_rate, right_rate, inverse_left_rate, inverse_right_rate;
  u32 unused;
  double a;  // ln_factorials(mode)
  RatioTables<float, 64> ratios;

  void build(const Urn& urn) {
    const i32 mode = urn.mode;
    key = urn.key();
    a = urn.ln_factorials(mode);
    cells[0] = mode + 0.5f;
    cells[1] = urn.ns - mode + 0.5f;
    cells[2] = urn.k - mode + 0.5f;
    cells[3] = urn.nl - urn.k + mode + 0.5f;
    build_hat(urn);
    ratios.fill<float>(
        mode, [&](i64 y) { return urn.rise<float>(y); }, [&](i64 y) { return urn.fall(y); });
  }

  void build_hat(const Urn& urn) {
    const float ns = urn.ns, nl = urn.nl, k = urn.k, rest = urn.nl - urn.k;
    const double deviation = __qlxdSqrt(ns * nl * (urn.l - urn.k) * k / (urn.l - 1)) / urn.l;
    const float half_width = integer_part(1.5 * deviation) + 0.5;
    xl = cells[0] - half_width;
    xr = cells[0] + half_width;
    const float left_height = kernel::exp.of<float>(a - urn.ln_factorials(i32(xl)));
    const float right_height = kernel::exp.of<float>(a - urn.ln_factorials(i32(xr) - 1));
    left_rate = -__qlxdLn(xl * (rest + xl) / (ns + 1 - xl) / (k + 1 - xl));
    right_rate = -__qlxdLn((ns + 1 - xr) * (k + 1 - xr) / xr / (rest + xr));
    inverse_left_rate = 1 / left_rate, inverse_right_rate = 1 / right_rate;
    p1 = 2 * half_width;
    p2 = p1 + left_height / left_rate;
    p3 = p2 + right_height / right_rate;
  }
};
static_assert(sizeof(H2peSetup) == 600 && offsetof(H2peSetup, a) == 80);

class H2pe : H2peSetup {
 public:
  static constexpr i32 kPairs = 1024;

  H2pe(const H2peSetup& setup, const Urn& urn) : H2peSetup(setup), urn_(urn) {}

  void judge(i32 count, const float* pairs, Verdicts<i32>& verdicts) const {
    Region<float> regions[3];
    auto& [rectangle, left, right] = regions;
    sort_into_regions(count, pairs, regions,
                      [&](float u) { return (u * p3 > p1) + (u * p3 > p2); });
    // A candidate taken as it stands, from a stream that has stopped being random, is brought into
    // the support as well.
    const auto test = [&](i32 place, double x, float v) {
      const i32 y = std::min<i64>(to_count(x), urn_.largest);
      verdicts.set(place, y, x >= 0 && x <= urn_.largest && accepts(y, v));
    };

    rectangle.for_each([&](i32 place, float u, float v) { test(place, xl + u * p3, v); });
    left.for_each_with_ln([&](i32 place, float u, float v, float ln_v) {
      test(place, xl + ln_v * inverse_left_rate, v * left_rate * (u * p3 - p1));
    });
    right.for_each_with_ln([&](i32 place, float u, float v, float ln_v) {
      test(place, xr - ln_v * inverse_right_rate, v * right_rate * (u * p3 - p2));
    });
  }

 private:
  struct Squeeze {
    float lower, upper;
  };

  bool accepts(i32 y, float v) const {
    constexpr i32 kLargestForRatios = 16000;
    if (urn_.largest <= kLargestForRatios) {
      const auto rise = [&](i64 i) { return urn_.rise<float>(i); };
      return ratios.accepts(urn_.mode, y, v, rise, [&](i64 i) { return urn_.fall(i); });
    }
    const auto [lower, upper] = squeeze(y);
    const float ln_v = scalar_ln(v);
    return ln_v <= upper && (ln_v < lower || ln_v <= a - urn_.ln_factorials(y));
  }

  // Three terms of ln(1 + z) are too much, but by no more than a quarter of the fourth power term.
  static float series(float z) { return z * (1 + z * (-0.5f + z / 3)); }
  static float fourth_power_term(float z) { return (z * z) * (z * z) / (z < 0 ? 1 + z : 1); }

  // Bounds of ln(f(y) / f(mode)). The two constants cover the remainders of Stirling's series.
  Squeeze squeeze(i32 candidate) const {
    const float y = candidate, mode = urn_.mode, ym = candidate - urn_.mode;
    const float y1 = candidate + 1, yn = urn_.ns - candidate + 1, yk = urn_.k - candidate + 1;
    const float nk = urn_.nl - urn_.k + candidate + 1;
    const float z[4] = {-ym / y1, ym / yn, ym / yk, -ym / nk};
    const float g = yn * yk / (y1 * nk) - 1;
    const float gu = series(g), gl = gu - 0.25f * fourth_power_term(g);

    float upper = y * gu - mode * gl + 0.0034f, excess = 0;
    for (int i = 0; i < 4; ++i) {
      upper += cells[i] * series(z[i]);
      excess += cells[i] * fourth_power_term(z[i]);
    }
    return {upper - 0.25f * excess + (y + mode) * (gl - gu) - 0.0078f, upper};
  }

  Urn urn_;
};

// A table that cannot be attached still serves this call: `cache_status` then says so.
QlxStatus invert(StreamState* stream, i32 n, i32* r, const Urn& urn, QlxStatus& cache_status) {
  if (const auto* setup = matching_setup<InversionSetup>(stream, urn)) {
    return setup->sample(stream, n, r);
  }
  const u32 size = InversionSetup::size(urn);
  Scratch<u8> block = chunk_block(size);
  if (!block) return QLX_NO_MEMORY;
  auto* const setup = reinterpret_cast<InversionSetup*>(block.get());
  setup->build(urn);
  const QlxStatus status = setup->sample(stream, n, r);
  cache_status = attach_chunk(stream, kHypergeometricSetup, std::move(block), size);
  return status;
}

QlxStatus reject(StreamState* stream, i32 n, i32* r, const Urn& urn) {
  const H2peSetup* setup = matching_setup<H2peSetup>(stream, urn);
  if (!setup) {
    H2peSetup* const fresh = cached_block<H2peSetup>(stream, kHypergeometricSetup);
    if (!fresh) return QLX_NO_MEMORY;
    fresh->build(urn);
    setup = fresh;
  }
  return sample_by_rejection<float>(H2pe(*setup, urn), stream, n, r);
}

QlxStatus hypergeometric(StreamState* stream, i32 n, i32* r, i32 l, i32 s, i32 m) {
  constexpr i32 kLeastModeForRejection = 40;
  const Urn urn{l, s, m};
  // Fewer than no items of a kind, or in the sample: no law, and no table or hat to build.
  if (urn.largest < 0) return fill_counts(n, r, 0);
  const DistributionFrame frame(__qlxRngCallbackPole<float>);
  QlxStatus cache_status = QLX_OK;
  const QlxStatus status = urn.largest == 0 ? fill_counts(n, r, 0)
                           : urn.mode < kLeastModeForRejection
                               ? invert(stream, n, r, urn, cache_status)
                               : reject(stream, n, r, urn);
  if (status != QLX_OK) return status;
  urn.map_back(n, r);
  return cache_status;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngHypergeometric(i32, StreamState* stream, i32 n, i32* r, i32 l, i32 s, i32 m) {
  return rng::hypergeometric(stream, n, r, l, s, m);
}
