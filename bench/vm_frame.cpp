// What the frame costs: around a kernel of ordinary size, and for a single element.
#include "vm/frame/frame.h"
#include "vm_row.h"

namespace zeb::bench {
namespace {

struct Polynomial : vm::Kernel<double> {
  static vm::Lanes<f64x2> compute(f64x2 x) {
    return {horner(x, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9), not_finite(x)};
  }
  static void special(double x, double& result) { result = x; }
};

void in_frame(const double* a, double* r) {
  vm::run<Polynomial, vm::Layout::kUnit>(vm::UnaryCall<double>{"", kElements, {{a}}, {{r}}});
}

void in_bare_loop(const double* a, double* r) {
  i64x2 any_special{};
  for (int i = 0; i < kElements; i += 2) {
    const auto [value, special] = Polynomial::compute(load(a + i));
    store(r + i, value);
    any_special |= special;
  }
  keep(any_special);
}

Prepare on_arrays(void (*f)(const double*, double*)) {
  return [f] {
    return [f, a = spread<double>({-1, 1}, 1), r = std::vector<double>(kElements)]() mutable {
      f(a.data(), r.data());
      keep(r);
    };
  };
}

// Double Exp of one element at a time, in a plain loop of calls of exp(n, x, y, r), which the
// loop calls directly.
template <Calls kCalls>
Prepare one_element(auto exp) {
  return [exp] {
    return [exp, x = spread<double>({-700, 700}, 1, kPlainCalls),
            r = std::vector<double>(kPlainCalls)]() mutable {
      plain_calls<kCalls>(kPlainCalls, kPlainCalls, 1, x.data(), x.data(), r.data(), exp);
      keep(r);
    };
  };
}

constexpr auto ours_exp = [](int n, const double* x, const double*, double* r) {
  _arqdExp(n, x, r);
};

constexpr auto libm_exp = [](int n, const double* x, const double*, double* r) {
  for (int i = 0; i < n; ++i) r[i] = std::exp(x[i]);
};

// Ln of zeros, each of which is reported under the given mode.
Prepare reporting_every_element(ArqMode mode) {
  return [mode] {
    return
        [mode, a = std::vector<double>(kElements), r = std::vector<double>(kElements)]() mutable {
          const ArqMode old = _arqSetMode(mode);
          _arqdLn(kElements, a.data(), r.data());
          _arqSetMode(old);
          keep(r);
        };
  };
}

const Suite suite([] {
  Comparison("frame/polynomial", kElements)
      .ours("frame", on_arrays(in_frame))
      .baseline("bare loop", on_arrays(in_bare_loop));
  Comparison("frame/one element", kPlainCalls)
      .ours("dExp", one_element<Calls::kIndependent>(ours_exp))
      .baseline("libm", one_element<Calls::kIndependent>(libm_exp));
  Comparison("frame/one element, chained", kPlainCalls)
      .ours("dExp", one_element<Calls::kChained>(ours_exp))
      .baseline("libm", one_element<Calls::kChained>(libm_exp));
  Comparison("frame/every element in error", kElements)
      .ours("ARQ_ERRMODE_IGNORE", reporting_every_element(ARQ_ERRMODE_IGNORE))
      .baseline("ARQ_ERRMODE_DEFAULT", reporting_every_element(ARQ_ERRMODE_DEFAULT));
});

}  // namespace
}  // namespace zeb::bench
