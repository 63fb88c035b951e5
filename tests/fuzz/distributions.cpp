// The distributions, in both precisions and by every method, with parameters in the ranges that the
// header asks, on any generator, on the caller's own, or on an abstract stream of the input's own
// uniform numbers: ends of the interval, a cycle, NaN or numbers far outside it. Variates must lie
// where their law puts them unless the stream breaks its contract.
#include <algorithm>
#include <limits>
#include <numeric>
#include <type_traits>

#include "fuzz/generators.h"

namespace zeb::fuzz {
namespace {

// Each input builds one stream and then makes up to three calls on it, so a later call starts from
// the state that the earlier ones left. make_stream records in contract_kept whether the numbers
// stay in their interval, and the loop in distributions sets accurate before it hands over to
// continuous, discrete or multivariate. expect_all reads both thread-locals, so they must be set
// before a law runs. The ring belongs to distributions, so that the buffer of an abstract stream
// lasts through the calls.
constexpr int32_t kMethods[] = {
    0, 1, 2, 3, QLX_METHOD_ACCURATE, QLX_METHOD_ACCURATE | 1, QLX_METHOD_ACCURATE | 2};

// Separates the real laws, which expect_all checks under the accurate method alone, from the
// integer ones, which it checks under every method.
template <class T>
constexpr bool kIsReal = std::is_floating_point_v<T>;

// Whether the call at hand asked for QLX_METHOD_ACCURATE.
thread_local bool accurate;

// Whether the stream at hand keeps to its interval. One that does not may give any variates, but
// the call must still return and do nothing undefined.
thread_local bool contract_kept;

// The numbers that the abstract stream hands out, over and over.
thread_local std::vector<double> abstract_numbers;

// Each call starts again from the first abstract number and returns how many it wrote, which is
// fewer than *max when the list is shorter.
int32_t refill(StreamState*, int32_t* size, double* buffer, int32_t*, int32_t* max,
               int32_t* start) {
  const int32_t count = std::min<int32_t>(*max, abstract_numbers.size());
  // The ring wraps at its end: with a *size of 4, a *start of 3 and three numbers, they go to
  // places 3, 0 and 1.
  for (int32_t k = 0; k < count; ++k) buffer[(*start + k) % *size] = abstract_numbers[k];
  return count;
}

bool make_stream(Input& in, Stream& stream, std::vector<double>& ring) {
  // One pick in eight makes the stream abstract; the other seven take a real generator.
  if (in.pick(8) > 0) {
    const int32_t brng = pick_generator(in);
    const std::vector<uint32_t> seeds = pick_seeds(in);
    show("generator %#x with %zu seeds\n", brng, seeds.size());
    if (__qlxNewStreamEx(&stream.state, brng, seeds.size(), seeds.data()) != QLX_OK) return false;
    contract_kept = keeps_contract(stream.state);
    return true;
  }
  // At least one number is needed, or refill would have nothing to hand out and return 0.
  abstract_numbers.resize(in.within(1, 8));
  for (double& u : abstract_numbers) u = pick_fraction(in);
  // The interval is half open, so 1 breaks the contract, and a NaN breaks it too because both
  // comparisons are false for it.
  contract_kept = std::ranges::all_of(abstract_numbers, [](double u) { return u >= 0 && u < 1; });
  // The ring's length is picked apart from the count of numbers, so one refill may leave part of
  // it unfilled or have to stop before the last number.
  ring.resize(in.within(1, 16));
  for (const double u : abstract_numbers) show("abstract stream of %a\n", u);
  return __qlxdNewAbstractStream(&stream.state, ring.size(), ring.data(), 0, 1, refill) == QLX_OK;
}

template <class T>
void expect_all(const std::vector<T>& r, QlxStatus status, auto holds, const char* what) {
  // After a failed call r may still hold the zeros it was made with, which say nothing about the
  // law.
  if (status != QLX_OK || !contract_kept) return;
  // Only the accurate method keeps rounding from leaving a real law's support.
  if (kIsReal<T> && !accurate) return;
  for (const T v : r) {
    // The value is printed before the check, in hexadecimal floating point, which loses no digits.
    if (!holds(v)) show("variate %a\n", static_cast<double>(v));
    expect(holds(v), what);
  }
}

// The entry of each precision.
template <class T>
constexpr auto by_precision(auto for_float, auto for_double) {
  // The branch is resolved at compile time, because the two entries have different types and one
  // auto return type cannot serve both.
  if constexpr (sizeof(T) == sizeof(float)) {
    return for_float;
  } else {
    return for_double;
  }
}

// A finite positive parameter of the precision T.
template <class T>
T positive(Input& in) {
  // Narrowing to float can turn a positive double into 0, as it does 1e-60; such a value, or one
  // that is not finite, is replaced by 1.
  const T value = static_cast<T>(in.positive());
  return value > 0 && value <= std::numeric_limits<T>::max() ? value : 1;
}

template <class T>
void continuous(Input& in, StreamState* stream, int32_t method, int32_t n) {
  std::vector<T> r(n);
  T* out = r.data();
  const T a = static_cast<T>(in.real_within(-1e6, 1e6)), beta = positive<T>(in);
  // A NaN variate fails this test as well, since it compares false with everything.
  const auto at_least_a = [a](T v) { return v >= a; };
  QlxStatus s = QLX_OK;
  const uint32_t law = in.pick(12);
  show("continuous law %u in %zu bytes, method %#x, n %d, a %a, beta %a\n", law, sizeof(T), method,
       n, double(a), double(beta));
  switch (law) {
    case 0: {
      // A small width can vanish in the sum: with a at 1e6 and a width of 1e-20, b equals a, and
      // the bounds below are then not checked.
      const T b = a + positive<T>(in);
      show("uniform on [%a, %a]\n", double(a), double(b));
      s = by_precision<T>(_qlxsRngUniform, _qlxdRngUniform)(method, stream, n, out, a, b);
      if (a < b && b < std::numeric_limits<T>::infinity())
        expect_all(
            r, s, [=](T v) { return a <= v && v <= b; }, "uniform in [a, b]");
      break;
    }
    case 1:
      // The law covers the whole real line, so there is no bound to check and the status is
      // dropped.
      by_precision<T>(_qlxsRngGaussian, _qlxdRngGaussian)(method, stream, n, out, a, beta);
      break;
    case 2:
      by_precision<T>(_qlxsRngLognormal, _qlxdRngLognormal)(method, stream, n, out, a,
                                                            positive<T>(in), a, beta);
      break;
    case 3:
      s = by_precision<T>(_qlxsRngExponential, _qlxdRngExponential)(method, stream, n, out, a,
                                                                    beta);
      expect_all(r, s, at_least_a, "exponential at least a");
      break;
    case 4:
      by_precision<T>(_qlxsRngLaplace, _qlxdRngLaplace)(method, stream, n, out, a, beta);
      break;
    case 5: by_precision<T>(_qlxsRngCauchy, _qlxdRngCauchy)(method, stream, n, out, a, beta); break;
    case 6: by_precision<T>(_qlxsRngGumbel, _qlxdRngGumbel)(method, stream, n, out, a, beta); break;
    case 7:
      s = by_precision<T>(_qlxsRngRayleigh, _qlxdRngRayleigh)(method, stream, n, out, a, beta);
      expect_all(r, s, at_least_a, "Rayleigh at least a");
      break;
    case 8:
      s = by_precision<T>(_qlxsRngWeibull, _qlxdRngWeibull)(method, stream, n, out, positive<T>(in),
                                                            a, beta);
      expect_all(r, s, at_least_a, "Weibull at least a");
      break;
    case 9: {
      // No variate of the law is infinite, and a scale of at most 1 cannot make one so.
      const T shape = positive<T>(in);
      s = by_precision<T>(_qlxsRngGamma, _qlxdRngGamma)(method, stream, n, out, shape, a, beta);
      show("gamma of shape %a\n", double(shape));
      // An infinite variate passes only where beta is above 1, and a NaN fails at v >= a.
      expect_all(
          r, s, [=](T v) { return v >= a && (beta > 1 || v < std::numeric_limits<T>::infinity()); },
          "gamma finite and at least a");
      break;
    }
    case 10: {
      // b is rounded in T just as any sum is, so a tiny beta can make it equal to a, and the check
      // then admits that one value.
      const T p = positive<T>(in), q = positive<T>(in), b = a + beta;
      show("beta of shapes %a and %a\n", double(p), double(q));
      s = by_precision<T>(_qlxsRngBeta, _qlxdRngBeta)(method, stream, n, out, p, q, a, beta);
      expect_all(
          r, s, [=](T v) { return a <= v && v <= b; }, "beta in [a, a + beta]");
      break;
    }
    default: {
      s = by_precision<T>(_qlxsRngChiSquare, _qlxdRngChiSquare)(method, stream, n, out,
                                                                in.within(1, 1000));
      expect_all(
          r, s, [](T v) { return v >= 0; }, "chi-square at least 0");
      break;
    }
  }
}

template <class T>
void multivariate(Input& in, StreamState* stream, int32_t method, int32_t n) {
  // The matrix gets dimen * dimen elements whichever of the three storage values is picked.
  const int32_t dimen = in.within(1, 4), storage = in.pick(3);
  const std::vector<T> a = in.array<T>(dimen), t = in.array<T>(dimen * dimen);
  std::vector<T> r(n * dimen);
  by_precision<T>(_qlxsRngGaussianMV, _qlxdRngGaussianMV)(method, stream, n, r.data(), dimen,
                                                          storage, a.data(), t.data());
}

void multinomial(Input& in, StreamState* stream, int32_t method, int32_t n) {
  // The flag chooses between few trials, which lead to small counts, and any number up to the
  // largest int32_t.
  const int32_t k = in.within(1, 6), trials = in.within(0, in.flag() ? 50 : INT32_MAX);
  std::vector<double> p(k);
  for (double& q : p) q = in.take<uint8_t>();
  const double total = std::accumulate(p.begin(), p.end(), 0.0);
  // Weights become probabilities: bytes 1 and 3 give 0.25 and 0.75. If all are 0 the division is
  // avoided and each outcome gets 1 / k.
  for (double& q : p) q = total > 0 ? q / total : 1.0 / k;
  show("multinomial of %d trials, n %d, over", trials, n);
  for (const double q : p) show(" %a", q);
  show("\n");
  std::vector<int32_t> r(n * k);
  if (_qlxiRngMultinomial(method, stream, n, r.data(), trials, k, p.data()) != QLX_OK ||
      !contract_kept)
    return;
  for (int32_t v = 0; v < n; ++v) {
    // The sum is 64 bits wide, as up to six int32_t counts could overflow a narrower one and hide
    // a wrong total.
    int64_t sum = 0;
    for (int32_t j = 0; j < k; ++j) {
      expect(r[v * k + j] >= 0, "multinomial counts are not negative");
      sum += r[v * k + j];
    }
    expect(sum == trials, "multinomial counts add up to the trials");
  }
}

void discrete(Input& in, StreamState* stream, int32_t method, int32_t n) {
  std::vector<int32_t> r(n);
  int32_t* out = r.data();
  const auto at_least_0 = [](int32_t v) { return v >= 0; };
  QlxStatus s;
  const uint32_t law = in.pick(10);
  show("discrete law %u, method %#x, n %d\n", law, method, n);
  switch (law) {
    case 0: {
      const int32_t a = in.take<int32_t>(), b = in.take<int32_t>();
      // An empty interval has no variates, so the law is left without a call.
      if (a >= b) return;
      s = _qlxiRngUniform(method, stream, n, out, a, b);
      expect_all(
          r, s, [=](int32_t v) { return a <= v && v < b; }, "integer uniform in [a, b)");
      break;
    }
    case 1:
      s = _qlxiRngBernoulli(method, stream, n, out, in.real_within(0, 1));
      expect_all(
          r, s, [](int32_t v) { return v == 0 || v == 1; }, "Bernoulli is 0 or 1");
      break;
    case 2:
      // With a probability near 2^-60 the law's mean is near 2^60, far beyond int32_t, so the
      // check below would catch a variate that had wrapped to a negative.
      s = _qlxiRngGeometric(method, stream, n, out, in.real_within(0x1p-60, 1));
      expect_all(r, s, at_least_0, "geometric at least 0");
      break;
    case 3:
      s = _qlxiRngNegbinomial(method, stream, n, out, in.positive(), in.real_within(0x1p-60, 1));
      expect_all(r, s, at_least_0, "negative binomial at least 0");
      break;
    case 4: {
      const int32_t trials = in.within(0, in.flag() ? 100 : INT32_MAX);
      s = _qlxiRngBinomial(method, stream, n, out, trials, in.real_within(0, 1));
      expect_all(
          r, s, [=](int32_t v) { return 0 <= v && v <= trials; }, "binomial in range");
      break;
    }
    case 5: {
      const int32_t l = in.within(0, in.flag() ? 100 : INT32_MAX);
      const int32_t sample = in.within(0, l), marked = in.within(0, l);
      s = _qlxiRngHypergeometric(method, stream, n, out, l, sample, marked);
      // At least sample + marked - l of the drawn items must be marked: for l 10, sample 7 and
      // marked 6 the range is 3 to 6. The sum is taken in 64 bits because it can exceed int32_t.
      const int64_t low = std::max<int64_t>(0, int64_t{sample} + marked - l);
      const int64_t high = std::min(sample, marked);
      expect_all(
          r, s, [=](int32_t v) { return low <= v && v <= high; }, "hypergeometric in range");
      break;
    }
    case 6: {
      // The wider range starts at -1, so a negative mean can reach the call; the variates are
      // checked only if it returns QLX_OK.
      const double mean = in.flag() ? in.real_within(0, 100) : in.real_within(-1, 1e9);
      s = _qlxiRngPoisson(method & 1, stream, n, out, mean);
      expect_all(r, s, at_least_0, "Poisson at least 0");
      break;
    }
    case 7: {
      // This law takes a mean for each variate, so the vector has n of them.
      std::vector<double> means(n);
      for (double& mean : means) mean = in.real_within(0, 1e6);
      s = _qlxiRngPoissonV(method, stream, n, out, means.data());
      expect_all(r, s, at_least_0, "Poisson at least 0");
      break;
    }
    case 8: multinomial(in, stream, method, std::min(n, 20)); break;
    default: {
      // Each output of the generator's own width, of up to four words.
      BrngProperties properties{};
      const bool known =
          __qlxGetBrngProperties(__qlxGetStreamStateBrng(stream), &properties) == QLX_OK;
      // Two words per output is the least, because the 64-bit entry below fills n uint64_t. A
      // generator of 4-byte words thus gets 2n words, one of 16-byte words 4n, and one with
      // unknown properties 4n.
      std::vector<uint32_t> bits(std::max(2, known ? properties.WordBytes / 4 : 4) * n);
      _qlxiRngUniformBits(method, stream, n, bits.data());
      _qlxiRngUniformBits32(method, stream, n, bits.data());
      _qlxiRngUniformBits64(method, stream, n, reinterpret_cast<uint64_t*>(bits.data()));
    }
  }
}

}  // namespace

int distributions(const uint8_t* data, size_t size) {
  Input in(data, size);
  Stream stream;
  std::vector<double> ring;
  if (!make_stream(in, stream, ring)) return 0;
  for (int calls = in.within(1, 3); calls > 0; --calls) {
    const int32_t method = kMethods[in.pick(std::size(kMethods))], n = in.within(0, 200);
    accurate = method & QLX_METHOD_ACCURATE;
    const bool in_float = in.flag();
    switch (in.pick(3)) {
      case 0:
        in_float ? continuous<float>(in, stream.state, method, n)
                 : continuous<double>(in, stream.state, method, n);
        break;
      case 1: discrete(in, stream.state, method, n); break;
      default:
        // The cap bounds the output at 50 vectors of up to four components.
        in_float ? multivariate<float>(in, stream.state, method, std::min(n, 50))
                 : multivariate<double>(in, stream.state, method, std::min(n, 50));
    }
  }
  return 0;
}

}  // namespace zeb::fuzz
