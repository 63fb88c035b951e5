// Prints a digest of what each vector function gives in each of its forms, and of what each
// generator with a sequence of its own draws. On one machine the Linux module and the DLL must
// print the same lines, results that rest on the processor's estimates included.
#include <gtest/gtest.h>

#include <cfloat>
#include <random>

#include "digest/digest.h"
#include "support/streams.h"
#include "support/vm_exports.h"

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

TEST(Digest, VectorFunctions) {
  for (const Function& f : exported_vector_functions()) print_digest(f);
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
