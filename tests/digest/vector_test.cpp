// Prints a digest of what each vector function gives in each of its forms, and of what each
// generator with a sequence of its own draws. On one machine the Linux module and the DLL must
// print the same lines, results that rest on the processor's estimates included.
#include <gtest/gtest.h>

#include <cfloat>
#include <random>

#include "digest/digest.h"
#include "support/streams.h"
#include "support/vm_function.h"

namespace zeb::test {
namespace {

// Special values, the ends of the ranges, and numbers of every size of either sign.
Numbers sample_numbers(bool is_float) {
  Numbers numbers = {0.0, -0.0, kInf, -kInf, kNan, -kNan, 1, -1, 0.5, 2, 0.75, -2.5, 10, 100};
  for (const double limit : {is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN, is_float ? FLT_MIN : DBL_MIN,
                             is_float ? FLT_MAX : DBL_MAX}) {
    numbers.insert(numbers.end(), {limit, -limit});
  }
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> exponent(is_float ? -150 : -1075, is_float ? 128 : 1024);
  std::uniform_real_distribution<double> moderate(-20, 20);
  for (int i = 0; i < 240; ++i) {
    const double sign = i % 2 ? -1 : 1;
    const double x = i % 3 ? sign * std::exp2(exponent(random)) : moderate(random);
    numbers.push_back(is_float ? double{float(x)} : x);
  }
  return numbers;
}

// Each element takes its arguments from the samples in turn; a scalar argument changes rarely.
Numbers arguments_for(const Function& f) {
  const Numbers samples = sample_numbers(f.is_float);
  const int per_element = f.argument_numbers(), elements = 3 * samples.size() / per_element;
  Numbers arguments;
  for (int i = 0; i < elements; ++i) {
    for (int k = 0; k < per_element; ++k) {
      const bool scalar = f.second_argument_is_scalar && k >= per_element / 2;
      arguments.push_back(samples[scalar ? (i / 64 * 7 + k) % samples.size()
                                         : (i * per_element + k * 31) % samples.size()]);
    }
  }
  return arguments;
}

void print_digest(const Function& f) {
  const Numbers arguments = arguments_for(f);
  Digest digest;
  for (const Form& form : kAllForms) {
    for (const ArqMode mode : {ARQ_FLUSH_OFF, ARQ_FLUSH_ON}) {
      const Outcome outcome = observe(f, arguments, form, mode | ARQ_ERRMODE_DEFAULT);
      digest.add_all(outcome.results);
      for (const ArqErrorRecord& report : outcome.reports) {
        digest.add(report.code);
        digest.add(report.index);
      }
      digest.add(outcome.status);
    }
  }
  digest.print(f.name);
}

// With fixed coefficients, one of them zero for the shortcut of the unit form.
template <class T>
Function linear_fraction(const char* name, auto unit, auto strided) {
  return shaped<T, T>(name, 2, 1, false, [=](const Invocation& c) {
    const auto [a, b] = c.arguments;
    const auto [r, incr] = c.results[0];
    constexpr T kScaleA = 1.5, kShiftA = -2, kScaleB = 0, kShiftB = 3;
    if (!c.strided)
      return unit[c.slot](c.n, (T*)a.data, (T*)b.data, kScaleA, kShiftA, kScaleB, kShiftB, (T*)r);
    strided[c.slot](c.n, (T*)a.data, a.increment, (T*)b.data, b.increment, kScaleA, kShiftA,
                    kScaleB, kShiftB, (T*)r, incr);
  });
}

// The tables of zPowx take the exponent by address, so it is called through its entries.
Function complex_power() {
  static const std::array unit{_arqzPowx_50, _arqzPowx_HA, _arqzPowx_26};
  static const std::array strided{_arqzPowxI_50, _arqzPowxI_HA, _arqzPowxI_26};
  return describe("zPowx", unit.data(), strided.data());
}

TEST(Digest, VectorFunctions) {
#define X(name) print_digest(VM(name));
#include "support/vm_functions.h"
#undef X
  print_digest(linear_fraction<float>("sLinearFrac", zeb_arq_kernel_sLinearFrac_ttab,
                                      zeb_arq_kernel_sLinearFracI_ttab));
  print_digest(linear_fraction<double>("dLinearFrac", zeb_arq_kernel_dLinearFrac_ttab,
                                       zeb_arq_kernel_dLinearFracI_ttab));
  print_digest(complex_power());
}

TEST(Digest, Generators) {
  int number = 0;
  for (Stream& stream : reproducible_streams()) {
    Digest digest;
    digest.add_all(stream.integers(1000));
    digest.add_all(stream.uniform<float>(1000, -3, 5));
    digest.add_all(stream.uniform<double>(1000, -3, 5));
    char name[32];
    std::snprintf(name, sizeof name, "stream-%d-%x", number++, stream.handle->brng);
    digest.print(name);
  }
}

}  // namespace
}  // namespace zeb::test
