// MRG32K3A: L'Ecuyer's combination of two multiple recursive generators of order 3,
//   x1[n] = 1403580 x1[n-2] - 810728 x1[n-3] modulo 2^32 - 209,
//   x2[n] = 527612 x2[n-1] - 1370589 x2[n-3] modulo 2^32 - 22853,
// whose output is x1[n] - x2[n] modulo the first modulus.
#include "rng/generators/matrix_power.h"
#include "rng/generators/scaling.h"
#include "simd/unrolled.h"

namespace zeb::rng {
namespace {

// The weights of three consecutive values, the oldest first.
struct Weights {
  i64 of[3];
};

struct Recurrence {
  u32 modulus;
  Weights next;     // for the value after them
  Weights distant;  // for the value 16 places after the oldest
};

constexpr Recurrence kFirst = {
    kMrgModulus1, {-810728, 1403580, 0}, {736416029, -1333150987, 342112271}};
constexpr Recurrence kSecond = {
    kMrgModulus2, {-1370589, 0, 527612}, {818368950, -504169876, -752600334}};

constexpr i32 kBlock = 16;

constexpr Matrix step_matrix(Recurrence recurrence) {
  const auto residue = [&](int i) -> u32 {
    return (recurrence.next.of[i] + recurrence.modulus) % recurrence.modulus;
  };
  return companion_matrix(residue(2), residue(1), residue(0));
}

// The step's matrix to the powers 2^0 to 2^192, just beyond the period.
using PowerTable = std::array<Matrix, 193>;

constexpr PowerTable powers_of_two(Recurrence recurrence) {
  PowerTable table = {step_matrix(recurrence)};
  for (size_t k = 1; k < table.size(); ++k) table[k] = square(table[k - 1], recurrence.modulus);
  return table;
}

constexpr PowerTable Mrg32k3aPow2M1 = powers_of_two(kFirst);
constexpr PowerTable Mrg32k3aPow2M2 = powers_of_two(kSecond);

u64 multiply_low_halves(u64 x, u32 factor) { return u64{u32(x)} * factor; }
using zeb::multiply_low_halves;

// The weighted sum modulo kModulus, in one or two 64-bit lanes of which the low halves count. The
// result may still be one modulus too small: then its high half is all ones.
template <u32 kModulus, Weights kWeights, class Lanes>
Lanes combine(Lanes x0, Lanes x1, Lanes x2) {
  const Lanes x[] = {x0, x1, x2};
  Lanes sum = {};
  unrolled<3>([&](int i) {
    const i64 weight = kWeights.of[i];
    if (weight > 0) sum += multiply_low_halves(x[i], weight);
    if (weight < 0) sum += u64(-weight) * kModulus - multiply_low_halves(x[i], -weight);
  });
  // The modulus is nearly 2^32, so the high half is nearly the quotient.
  unrolled<2>([&](int) { sum -= multiply_low_halves(sum >> 32, kModulus); });
  return sum - kModulus;
}

template <Recurrence kRecurrence>
u32 step(u32 (&x)[3]) {
  const u64 sum = combine<kRecurrence.modulus, kRecurrence.next, u64>(x[0], x[1], x[2]);
  x[0] = x[1];
  x[1] = x[2];
  return x[2] = sum + (sum >> 32 & kRecurrence.modulus);
}

// The four values that come 16 places after `x`, which `following` continues.
template <Recurrence kRecurrence>
u32x4 leap(u32x4 x, u32x4 following) {
  const auto sum = combine<kRecurrence.modulus, kRecurrence.distant, u64x2>;
  const u64x2 x0 = u64x2(x), x1 = x0 >> 32, x2 = u64x2(words_from<2>(x, following)), x3 = x2 >> 32;
  const u64x2 even = sum(x0, x1, x2), odd = sum(x1, x2, x3);
  const u32x4 values = low_halves(even, odd) + (high_halves(even, odd) & kRecurrence.modulus);
  return __builtin_shufflevector(values, values, 0, 2, 1, 3);
}

u32 output(u32 x1, u32 x2) { return x1 - x2 + (x1 < x2 ? kFirst.modulus : 0); }
u32x4 output(u32x4 x1, u32x4 x2) { return x1 - x2 + (u32x4(x1 < x2) & kFirst.modulus); }

// Three zeros would stay zeros for ever. A step is invertible, so only seeding could leave them,
// and it never does.
bool is_zero(const u32 (&x)[3]) { return (x[0] | x[1] | x[2]) == 0; }

void reduce_seeds(u32 (&x)[3], u32 modulus) {
  for (u32& word : x) word %= modulus;
  if (is_zero(x)) x[0] = 1;
}

// Whether three words can be the values of a component.
bool is_reachable(const u32 (&x)[3], u32 modulus) {
  return std::ranges::max(x) < modulus && !is_zero(x);
}

void skip_component(u32 (&x)[3], LongCount count, const PowerTable& powers, u32 modulus) {
  if (count.bit_width() <= std::ssize(powers)) {
    advance_by_table(x, count, powers[0].data(), modulus);
  } else {
    advance_by_squaring(x, count, powers[0], modulus);
  }
}

struct Mrg32k3aState : StreamState {
  u32 x1[3], x2[3];  // the last three values of each component, the oldest first

  void seed(Seeds seeds) {
    copy_seeds(seeds, x1, 1);
    copy_seeds(seeds.subspan(std::min(seeds.size(), std::size(x1))), x2, 1);
    reduce_seeds(x1, kFirst.modulus);
    reduce_seeds(x2, kSecond.modulus);
  }

  void skip(u64 count) { skip_long(LongCount(&count, 1)); }

  void skip_long(LongCount count) {
    skip_component(x1, count, Mrg32k3aPow2M1, kFirst.modulus);
    skip_component(x2, count, Mrg32k3aPow2M2, kSecond.modulus);
  }

  bool is_sound() const {
    return is_reachable(x1, kFirst.modulus) && is_reachable(x2, kSecond.modulus);
  }

  void integers(i32 n, u32* r) {
    const i32 blocked = n < 2 * kBlock ? 0 : n - n % kBlock;
    Mrg32k3aState local = *this;  // which the stores to r cannot touch
    if (blocked > 0) local.in_blocks(blocked, r);
    for (i32 i = blocked; i < n; ++i) {
      r[i] = output(step<kFirst>(local.x1), step<kSecond>(local.x2));
    }
    *this = local;
  }

  template <class T>
  void uniform(i32 n, T* r, T a, T b) {
    scale_integers(*this, n, r, from_lower_end<double>(a, b, 1.0 / kFirst.modulus));
  }

 private:
  // Each block follows from the one before it, and its last values from its own first ones.
  void in_blocks(i32 n, u32* r) {
    constexpr int kRegisters = kBlock / 4;
    u32x4 h1[kRegisters], h2[kRegisters];
    for (int i = 0; i < kBlock; ++i) {
      r[i] = output(h1[i / 4][i % 4] = step<kFirst>(x1), h2[i / 4][i % 4] = step<kSecond>(x2));
    }
    for (i32 i = kBlock; i < n; i += kBlock) {
      unrolled<kRegisters>([&](int k) {
        h1[k] = leap<kFirst>(h1[k], h1[(k + 1) % kRegisters]);
        h2[k] = leap<kSecond>(h2[k], h2[(k + 1) % kRegisters]);
        store_words(r + i + 4 * k, output(h1[k], h2[k]));
      });
    }
    for (int i = 0; i < 3; ++i) {
      x1[i] = h1[kRegisters - 1][i + 1];
      x2[i] = h2[kRegisters - 1][i + 1];
    }
  }
};

}  // namespace

ZEB_RNG_GENERATOR(MRG32K3A, Mrg32k3aState)

}  // namespace zeb::rng
