// The distributions, with parameters in the ranges that the header asks, on any generator or on an
// abstract stream of the input's own uniform numbers. Variates must lie where their law puts them.
#include <algorithm>
#include <numeric>
#include <type_traits>

#include "fuzz/generators.h"

namespace zeb::fuzz {
namespace {

constexpr int32_t kMethods[] = {0, 1, 2, 3, QLX_METHOD_ACCURATE, QLX_METHOD_ACCURATE | 1};

template <class T>
constexpr bool kIsReal = std::is_floating_point_v<T>;

// Whether the call at hand asked for QLX_METHOD_ACCURATE.
thread_local bool accurate;

// The numbers that the abstract stream hands out, over and over.
thread_local std::vector<double> abstract_numbers;

int32_t refill(StreamState*, int32_t* size, double* buffer, int32_t*, int32_t* max,
               int32_t* start) {
  const int32_t count = std::min<int32_t>(*max, abstract_numbers.size());
  for (int32_t k = 0; k < count; ++k) buffer[(*start + k) % *size] = abstract_numbers[k];
  return count;
}

bool make_stream(Input& in, Stream& stream, std::vector<double>& ring) {
  if (in.pick(8) > 0) {
    const int32_t brng = pick_generator(in);
    const std::vector<uint32_t> seeds = pick_seeds(in);
    show("generator %#x with %zu seeds\n", brng, seeds.size());
    return __qlxNewStreamEx(&stream.state, brng, seeds.size(), seeds.data()) == QLX_OK;
  }
  abstract_numbers.resize(in.within(1, 8));
  for (double& u : abstract_numbers) u = in.take<uint16_t>() / 65536.0;
  ring.resize(in.within(1, 16));
  for (const double u : abstract_numbers) show("abstract stream of %a\n", u);
  return __qlxdNewAbstractStream(&stream.state, ring.size(), ring.data(), 0, 1, refill) == QLX_OK;
}

template <class T>
void expect_all(const std::vector<T>& r, QlxStatus status, auto holds, const char* what) {
  if (status != QLX_OK) return;
  // Only the accurate method keeps rounding from leaving a real law's support.
  if (kIsReal<T> && !accurate) return;
  for (const T v : r) {
    if (!holds(v)) show("variate %a\n", static_cast<double>(v));
    expect(holds(v), what);
  }
}

void continuous(Input& in, StreamState* stream, int32_t method, int32_t n) {
  std::vector<double> r(n);
  double* out = r.data();
  const double a = in.real_within(-1e6, 1e6), beta = in.positive();
  const auto at_least_a = [a](double v) { return v >= a; };
  QlxStatus s = QLX_OK;
  const uint32_t law = in.pick(13);
  show("continuous law %u, method %#x, n %d, a %a, beta %a\n", law, method, n, a, beta);
  switch (law) {
    case 0: {
      const double b = a + in.positive();
      show("uniform on [%a, %a]\n", a, b);
      s = _qlxdRngUniform(method, stream, n, out, a, b);
      if (a < b)
        expect_all(
            r, s, [=](double v) { return a <= v && v <= b; }, "uniform in [a, b]");
      break;
    }
    case 1: _qlxdRngGaussian(method, stream, n, out, a, beta); break;
    case 2: _qlxdRngLognormal(method, stream, n, out, a, in.positive(), a, beta); break;
    case 3:
      s = _qlxdRngExponential(method, stream, n, out, a, beta);
      expect_all(r, s, at_least_a, "exponential at least a");
      break;
    case 4: _qlxdRngLaplace(method, stream, n, out, a, beta); break;
    case 5: _qlxdRngCauchy(method, stream, n, out, a, beta); break;
    case 6: _qlxdRngGumbel(method, stream, n, out, a, beta); break;
    case 7:
      s = _qlxdRngRayleigh(method, stream, n, out, a, beta);
      expect_all(r, s, at_least_a, "Rayleigh at least a");
      break;
    case 8:
      s = _qlxdRngWeibull(method, stream, n, out, in.positive(), a, beta);
      expect_all(r, s, at_least_a, "Weibull at least a");
      break;
    case 9:
      s = _qlxdRngGamma(method, stream, n, out, in.positive(), a, beta);
      expect_all(r, s, at_least_a, "gamma at least a");
      break;
    case 10: {
      s = _qlxdRngBeta(method, stream, n, out, in.positive(), in.positive(), a, beta);
      const double b = a + beta;
      expect_all(
          r, s, [=](double v) { return a <= v && v <= b; }, "beta in [a, a + beta]");
      break;
    }
    case 11: {
      s = _qlxdRngChiSquare(method, stream, n, out, in.within(1, 1000));
      expect_all(
          r, s, [](double v) { return v >= 0; }, "chi-square at least 0");
      break;
    }
    default: {
      std::vector<float> f(n);
      const float fa = float(a), fb = fa + float(in.real_within(1e-3, 1e6));
      s = _qlxsRngUniform(method, stream, n, f.data(), fa, fb);
      if (fa < fb)
        expect_all(
            f, s, [=](float v) { return fa <= v && v <= fb; }, "float uniform");
      _qlxsRngGamma(method, stream, n, f.data(), float(in.positive()) + 0.01f, 0, 1);
    }
  }
}

void multivariate(Input& in, StreamState* stream, int32_t method, int32_t n) {
  const int32_t dimen = in.within(1, 4), storage = in.pick(3);
  const std::vector<double> a = in.array<double>(dimen), t = in.array<double>(dimen * dimen);
  std::vector<double> r(n * dimen);
  _qlxdRngGaussianMV(method, stream, n, r.data(), dimen, storage, a.data(), t.data());
}

void multinomial(Input& in, StreamState* stream, int32_t method, int32_t n) {
  const int32_t k = in.within(1, 6), trials = in.within(0, in.flag() ? 50 : INT32_MAX);
  std::vector<double> p(k);
  for (double& q : p) q = in.take<uint8_t>();
  const double total = std::accumulate(p.begin(), p.end(), 0.0);
  for (double& q : p) q = total > 0 ? q / total : 1.0 / k;
  show("multinomial of %d trials, n %d, over", trials, n);
  for (const double q : p) show(" %a", q);
  show("\n");
  std::vector<int32_t> r(n * k);
  if (_qlxiRngMultinomial(method, stream, n, r.data(), trials, k, p.data()) != QLX_OK) return;
  for (int32_t v = 0; v < n; ++v) {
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
      const int64_t low = std::max<int64_t>(0, int64_t{sample} + marked - l);
      const int64_t high = std::min(sample, marked);
      expect_all(
          r, s, [=](int32_t v) { return low <= v && v <= high; }, "hypergeometric in range");
      break;
    }
    case 6: {
      const double mean = in.flag() ? in.real_within(0, 100) : in.real_within(-1, 1e9);
      s = _qlxiRngPoisson(method & 1, stream, n, out, mean);
      expect_all(r, s, at_least_0, "Poisson at least 0");
      break;
    }
    case 7: {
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
    switch (in.pick(3)) {
      case 0: continuous(in, stream.state, method, n); break;
      case 1: discrete(in, stream.state, method, n); break;
      default: multivariate(in, stream.state, method, std::min(n, 50));
    }
  }
  return 0;
}

}  // namespace zeb::fuzz
