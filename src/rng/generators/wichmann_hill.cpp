// WH: a set of Wichmann-Hill generators. Each adds, modulo 1, four multiplicative congruential
// components with prime moduli just below 2^24. The seeds make the first output.
#include <array>

#include "rng/generators/generator.h"
#include "rng/generators/modular.h"
#include "rng/generators/wh_members.h"
#include "rng/registry.h"
#include "simd/convert.h"
#include "simd/unrolled.h"

namespace zeb::rng {
namespace {

constexpr int kComponents = 4;

constexpr auto WHReciprocals = [] {
  std::array<std::array<double, kComponents>, QLX_WH_MEMBERS> reciprocals;
  for (int i = 0; i < QLX_WH_MEMBERS; ++i) {
    for (int j = 0; j < kComponents; ++j) reciprocals[i][j] = 1.0 / WHModuli[i][j];
  }
  return reciprocals;
}();

struct MultiplyModulo {
  u32 modulus;
  u32 operator()(u32 x, u32 y) const { return residue(u64{x} * y, modulus); }
};

f64x2 truncate(f64x2 x) { return to_double(truncate_to_int(x)); }

// Four consecutive values of one component, as doubles, which hold their products exactly.
class Component {
 public:
  Component(double x, double a, double modulus, double reciprocal)
      : modulus_(modulus), reciprocal_(reciprocal) {
    const f64x2 a2 = times(splat<f64x2>(a), splat<f64x2>(a));
    a4_ = times(a2, a2);
    values_[0] = times(splat<f64x2>(x), f64x2{1, a});
    values_[1] = times(values_[0], a2);
  }

  void step() {
    unrolled<2>([&](int half) { values_[half] = times(values_[half], a4_); });
  }

  u32 operator[](int t) const { return values_[t / 2][t % 2]; }
  f64x2 fractions(int half) const { return values_[half] * reciprocal_; }

 private:
  // The true quotient is zero or at least 2^-24 from an integer, far more than any rounding of
  // the reciprocal and of the product can move it.
  f64x2 times(f64x2 x, f64x2 y) const {
    const f64x2 product = x * y;
    return product - truncate(product * reciprocal_) * modulus_;
  }

  double modulus_, reciprocal_;
  f64x2 a4_, values_[2];
};

struct WHState : StreamState {
  u32 x[kComponents];  // the components of the next output
  u32 a[kComponents];  // their multipliers, which a leapfrog changes

  void seed(Seeds seeds) {
    copy_seeds(seeds, x, 1);
    for (int j = 0; j < kComponents; ++j) {
      x[j] = nonzero(x[j] % modulus(j));
      a[j] = WHMultipliers[member()][j];
    }
  }

  void leapfrog(u32 k, i32 nstreams) {
    for (int j = 0; j < kComponents; ++j) {
      leapfrog_steps(x[j], a[j], k, nstreams, MultiplyModulo{modulus(j)});
    }
  }

  void skip(u64 count) {
    for (int j = 0; j < kComponents; ++j) skip_steps(x[j], a[j], count, MultiplyModulo{modulus(j)});
  }

  // No component or multiplier is ever 0: the moduli are prime, and seeding makes each x nonzero.
  bool is_sound() const {
    for (int j = 0; j < kComponents; ++j) {
      if (x[j] == 0 || x[j] >= modulus(j) || a[j] == 0 || a[j] >= modulus(j)) return false;
    }
    return true;
  }

  void integers(i32 n, u32* r) {
    generate<kComponents>(n, r, [](const Components& c, u32* four) {
      unrolled<4 * kComponents>([&](int i) { four[i] = c[i % kComponents][i / kComponents]; });
    });
  }

  template <class T>
  void uniform(i32 n, T* r, T low, T high) {
    const double offset = low, width = high - offset;
    generate<1>(n, r, [=](const Components& c, T* four) {
      unrolled<2>([&](int h) {
        const f64x2 sum =
            ((c[0].fractions(h) + c[1].fractions(h)) + c[2].fractions(h)) + c[3].fractions(h);
        const f64x2 result = (sum - truncate(sum)) * width + offset;
        four[2 * h] = result[0];
        four[2 * h + 1] = result[1];
      });
    });
  }

 private:
  using Components = Component[kComponents];

  i32 member() const { return registration(this).member; }
  u32 modulus(int j) const { return WHModuli[member()][j]; }

  Component component(int j) const {
    return Component(x[j], a[j], modulus(j), WHReciprocals[member()][j]);
  }

  // emit(components, r) writes four outputs of kWidth elements each.
  template <int kWidth, class T>
  void generate(i32 n, T* r, auto emit) {
    if (n <= 0) return;
    Components components = {component(0), component(1), component(2), component(3)};
    for (; n >= 4; n -= 4, r += 4 * kWidth) {
      emit(components, r);
      unrolled<kComponents>([&](int j) { components[j].step(); });
    }
    T last[4 * kWidth];
    emit(components, last);
    std::copy_n(last, n * kWidth, r);
    unrolled<kComponents>([&](int j) { x[j] = components[j][n]; });
  }
};

}  // namespace

ZEB_RNG_GENERATOR(WH, WHState)

extern "C" ZEB_API u32 __qlxiPowMod(u32 base, u64 exponent, u32 modulus) {
  return power(base, exponent, MultiplyModulo{modulus});
}

}  // namespace zeb::rng
