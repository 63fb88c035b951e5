#include "support/vm_accuracy.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <map>
#include <span>

#include "simd/lanes.h"

namespace zeb::test {

namespace {

constexpr int kDefaultSamples = 2000;
constexpr int kScalarRun = 37;  // elements that share a scalar argument

const char* requested_samples() { return std::getenv("ZEB_SAMPLES"); }

double unit_interval(Random& random) { return (random() >> 11) * 0x1p-53; }

Numbers draw(const Function& f, const Region& region, int count, Random& random) {
  Numbers numbers;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < f.argument_numbers(); ++k) {
      const bool repeats = f.second_argument_is_scalar && k >= f.argument_parts && i % kScalarRun;
      const double x = repeats ? numbers[numbers.size() - f.argument_numbers()]
                               : region[std::min<size_t>(k, region.size() - 1)](random);
      numbers.push_back(f.is_float && !std::isnan(x) ? static_cast<float>(x) : x);
    }
  }
  return numbers;
}

// The exact results of one element, and the distance of computed ones from them.
class Judge : NonCopyable {
 public:
  explicit Judge(const AccuracyRow& row)
      : f_(row.function),
        reference_(row.reference),
        digits_(f_.is_float ? FLT_MANT_DIG : DBL_MANT_DIG),
        min_exponent_(f_.is_float ? FLT_MIN_EXP : DBL_MIN_EXP),
        max_exponent_(f_.is_float ? FLT_MAX_EXP : DBL_MAX_EXP) {
    for (mpc_t& z : arguments_) mpc_init2(z, DBL_MANT_DIG);
    for (mpc_t& z : exact_) mpc_init2(z, digits_ + 40);
    mpfr_init2(scratch_, 128);
  }

  ~Judge() {
    for (mpc_t& z : arguments_) mpc_clear(z);
    for (mpc_t& z : exact_) mpc_clear(z);
    mpfr_clear(scratch_);
  }

  void take(const double* arguments) {
    for (int k = 0; k < f_.argument_numbers(); ++k) {
      mpfr_set_d(part(arguments_[k / f_.argument_parts], k % f_.argument_parts), arguments[k],
                 MPFR_RNDN);
    }
    reference_(exact_, arguments_);
  }

  double error(const double* results) {
    double worst = 0;
    for (int k = 0; k < f_.results; ++k) {
      const i64 last_place = exponent_of_modulus(exact_[k]) - digits_;
      double squares = 0;
      for (int p = 0; p < f_.result_parts; ++p) {
        const double d = distance(*results++, part(exact_[k], p), last_place);
        squares += d * d;
      }
      worst = std::max(worst, std::sqrt(squares));
    }
    return worst;
  }

 private:
  static mpfr_ptr part(mpc_t z, int index) { return index ? mpc_imagref(z) : mpc_realref(z); }

  i64 exponent_of_modulus(mpc_t z) {
    mpfr_set(scratch_, mpc_realref(z), MPFR_RNDN);
    if (f_.result_parts == 2) mpc_abs(scratch_, z, MPFR_RNDN);
    if (mpfr_inf_p(scratch_)) return max_exponent_;
    if (!mpfr_regular_p(scratch_)) return min_exponent_;
    return std::max<i64>(mpfr_get_exp(scratch_), min_exponent_);
  }

  // An infinity stands for the first power of two that does not fit, and for all beyond it.
  double distance(double result, mpfr_srcptr exact, i64 last_place) {
    if (std::isnan(result) || mpfr_nan_p(exact)) {
      return std::isnan(result) && mpfr_nan_p(exact) ? 0 : kInf;
    }
    if (std::isinf(result)) {
      const int sign = result < 0 ? -1 : 1;
      if (sign * mpfr_cmp_si_2exp(exact, sign, max_exponent_) >= 0) return 0;
      mpfr_set_si_2exp(scratch_, sign, max_exponent_, MPFR_RNDN);
    } else {
      mpfr_set_d(scratch_, result, MPFR_RNDN);
    }
    mpfr_sub(scratch_, scratch_, exact, MPFR_RNDN);
    mpfr_mul_2si(scratch_, scratch_, -last_place, MPFR_RNDN);
    return std::abs(mpfr_get_d(scratch_, MPFR_RNDN));
  }

  const Function& f_;
  const Reference& reference_;
  const int digits_, min_exponent_, max_exponent_;
  mpc_t arguments_[2], exact_[2];
  mpfr_t scratch_;
};

Numbers slice(const Numbers& numbers, int width, int first, int count = 1) {
  return Numbers(numbers.begin() + first * width, numbers.begin() + (first + count) * width);
}

struct Worst {
  double error = 0;
  Numbers arguments, results;
};

using WorstByForm = std::array<Worst, std::size(kAllForms)>;

void measure(const AccuracyRow& row, const Numbers& arguments, WorstByForm& worst) {
  const Function& f = row.function;
  std::vector<Numbers> results;
  for (const Form form : kAllForms) results.push_back(evaluate(f, arguments, form));

  Judge judge(row);
  for (int i = 0; i < std::ssize(arguments) / f.argument_numbers(); ++i) {
    judge.take(&arguments[i * f.argument_numbers()]);
    for (size_t form = 0; form < worst.size(); ++form) {
      const double error = judge.error(&results[form][i * f.result_numbers()]);
      if (error <= worst[form].error) continue;
      worst[form] = {error, slice(arguments, f.argument_numbers(), i),
                     slice(results[form], f.result_numbers(), i)};
    }
  }
}

double bound_for(const AccuracyRow& row, Form form) {
  const Bounds bounds = form.strided ? row.strided_bounds.value_or(row.bounds) : row.bounds;
  return std::array{bounds.la, bounds.ha, bounds.ep}[form.slot];
}

// Ordinary numbers, edges of the format and arbitrary encodings, so that blocks are mixed.
Region hostile_region(const AccuracyRow& row) {
  Region region = row.regions.front();
  for (Range& range : region) {
    range = [ordinary = range, is_float = row.function.is_float](Random& random) {
      const double least = is_float ? FLT_MIN : DBL_MIN, most = is_float ? FLT_MAX : DBL_MAX;
      const double edges[] = {0, 1, 0.5, 2, least, least / 1024, most, kInf, kNan};
      const u64 choice = random(), pattern = random();
      if (choice % 2) return ordinary(random);
      if (choice % 8 == 0) return (pattern % 2 ? -1 : 1) * edges[pattern / 2 % std::size(edges)];
      return is_float ? float_from_bits(pattern) : double_from_bits(pattern);
    };
  }
  return region;
}

void expect_same(const Function& f, const Numbers& arguments, const Numbers& results,
                 const Numbers& expected, const std::string& what) {
  const auto [result, other] = std::ranges::mismatch(results, expected, same_number);
  if (result == results.end()) return;
  const int i = (result - results.begin()) / f.result_numbers();
  ADD_FAILURE() << f.name << what << ": element " << i << " with arguments "
                << to_text(slice(arguments, f.argument_numbers(), i)) << " gives "
                << to_text({*result}) << ", not " << to_text({*other});
}

// Every way of calling one form gives the same results.
void check_layouts(const AccuracyRow& row, const Numbers& arguments, const Form form) {
  const Function& f = row.function;
  const Numbers whole = evaluate(f, arguments, form);
  const auto compare = [&](Form variant, const char* what) {
    expect_same(f, arguments, evaluate(f, arguments, variant), whole, form.text() + what);
  };
  if (f.argument_parts == f.result_parts)
    compare({form.slot, form.strided, 2, 2, true}, " in place");
  if (form.strided) compare({form.slot, true, -3, 1}, " backwards");
  if (form.strided) compare({form.slot, true, 1, -1}, " into a reversed array");

  int first = 0;
  for (const int n : {0, 1, 1, 1, 2, 3, 5, 7, 9, 15, 17, 31, 33}) {
    const Numbers some = slice(arguments, f.argument_numbers(), first, n);
    const Numbers results = evaluate(f, some, form);
    if (!row.depends_on_position) {
      expect_same(f, some, results, slice(whole, f.result_numbers(), first, n),
                  form.text() + " on a short array");
    }
    first += n;
  }
}

class RowTest : public testing::Test {
 public:
  explicit RowTest(const AccuracyRow& row) : row_(row) {}

  void TestBody() override {
    expect_accurate(row_);
    expect_sound_layouts(row_);
  }

 private:
  AccuracyRow row_;
};

}  // namespace

Range linear(double low, double high) {
  return [=](Random& random) { return std::lerp(low, high, unit_interval(random)); };
}

Range logarithmic(double low, double high) {
  const double least = std::min(std::abs(low), std::abs(high));
  const double most = std::max(std::abs(low), std::abs(high));
  return [=](Random& random) {
    // Subnormals are lifted, so that each of their exponents gets its share.
    const int lift = least < DBL_MIN && most < 1 ? 64 : 0;
    const u64 first = bits(std::ldexp(least, lift)), last = bits(std::ldexp(most, lift));
    return std::copysign(std::ldexp(from_bits(first + random() % (last - first + 1)), -lift), high);
  };
}

Range either_sign(Range magnitude) {
  return [=](Random& random) { return random() % 2 ? magnitude(random) : -magnitude(random); };
}

Range any_finite_float() { return either_sign(logarithmic(FLT_TRUE_MIN, FLT_MAX)); }
Range any_finite_double() { return either_sign(logarithmic(DBL_TRUE_MIN, DBL_MAX)); }

void expect_accurate(const AccuracyRow& row) {
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  const int samples = requested_samples() ? std::atoi(requested_samples()) : kDefaultSamples;
  Random random;
  WorstByForm worst;
  for (const Region& region : row.regions) {
    measure(row, draw(row.function, region, samples / row.cost, random), worst);
  }

  for (size_t i = 0; i < worst.size(); ++i) {
    EXPECT_LE(worst[i].error, bound_for(row, kAllForms[i]))
        << row.function.name << kAllForms[i].text() << " of " << to_text(worst[i].arguments)
        << " gives " << to_text(worst[i].results);
  }
  if (requested_samples()) {
    std::printf("%-12s ulp: LA %-9.4g HA %-9.4g EP %-9.4g strided: LA %-9.4g HA %-9.4g EP %.4g\n",
                row.function.name.c_str(), worst[0].error, worst[1].error, worst[2].error,
                worst[3].error, worst[4].error, worst[5].error);
  }
}

void expect_sound_layouts(const AccuracyRow& row) {
  Random random;
  const Numbers arguments = draw(row.function, hostile_region(row), 301, random);
  for (const ArqMode flush : {ARQ_FLUSH_OFF, ARQ_FLUSH_ON}) {
    SCOPED_TRACE(flush == ARQ_FLUSH_ON ? "in flush mode" : "with subnormals");
    const ScopedMode mode(flush | ARQ_ERRMODE_IGNORE);
    for (const Form form : kAllForms) check_layouts(row, arguments, form);
  }
}

bool register_accuracy(std::vector<AccuracyRow> rows) {
  static std::map<std::string, int> rows_so_far;
  for (const AccuracyRow& row : rows) {
    const int number = ++rows_so_far[row.function.name];
    const std::string name = row.function.name + (number > 1 ? "_" + std::to_string(number) : "");
    testing::RegisterTest("Accuracy", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [row] { return new RowTest(row); });
  }
  return true;
}

}  // namespace zeb::test
