#include "support/vm_errors.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/types.h"
#include "simd/classify.h"
#include "simd/environment.h"
#include "support/vm_statuses.h"

namespace zeb::test {

namespace {

inline constexpr int kModulusGuard = 32;

// The stream of the draws near the subnormal limit, apart from the ordinary draws, which stay as
// they were.
inline constexpr int kNearSubnormalsSeed = 11;

// The exponent e of the binade [2^(e - 1), 2^e) of a result, or of a complex one's modulus, found
// in `modulus`, which holds kModulusGuard bits beyond the type's; LONG_MAX for an infinity, and
// LONG_MIN for zero or NaN. Exact results come rounded 40 bits beyond the type. A real one, rounded
// toward zero, keeps the binade that it came in. A complex one's parts are each rounded, so that
// its modulus may lie a relative 2^-(digits + 39) to either side of the exact one: often just below
// a power of two where the exact one is that power, as every result of CIS is. Rounded to nearest
// at kModulusGuard bits beyond the type, a modulus within 2^-(digits + kModulusGuard + 1) below a
// power of two takes that power's binade, and one farther below keeps its own. So does an exact
// modulus that near below a power, which these bits cannot tell from the power: its ulp is then
// twice its own, but a little farther below, where the function gives the same numbers, the judge
// finds their whole error. The modulus lies between the larger part and √2 times it, in that part's
// binade when its leading bits are below √(1/2).
long exponent_of_result(const Function& f, mpc_t z, mpfr_ptr modulus) {
  const mpfr_srcptr re = mpc_realref(z), im = mpc_imagref(z);
  const mpfr_srcptr larger = mpfr_cmpabs(re, im) >= 0 ? re : im;
  long exponent;
  if (f.result_parts == 1) {
    mpfr_set(modulus, re, MPFR_RNDZ);
  } else if (mpfr_regular_p(larger) &&
             std::abs(mpfr_get_d_2exp(&exponent, larger, MPFR_RNDZ)) < 0.7071) {
    mpfr_set_ui_2exp(modulus, 1, exponent - 1, MPFR_RNDN);
  } else {
    mpc_abs(modulus, z, MPFR_RNDN);
  }
  if (mpfr_inf_p(modulus)) return LONG_MAX;
  if (!mpfr_regular_p(modulus)) return LONG_MIN;
  return mpfr_get_exp(modulus);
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
    for (mpc_t& z : rough_) mpc_init2(z, kRoughDigits);
    mpfr_init2(scratch_, 128);
    mpfr_init2(modulus_, digits_ + kModulusGuard);
    mpfr_init2(rough_modulus_, kRoughDigits);
  }

  ~Judge() {
    for (mpc_t& z : arguments_) mpc_clear(z);
    for (mpc_t& z : exact_) mpc_clear(z);
    for (mpc_t& z : rough_) mpc_clear(z);
    mpfr_clear(scratch_);
    mpfr_clear(modulus_);
    mpfr_clear(rough_modulus_);
  }

  // Takes the element's arguments and its results at the full precision, or roughly, at a lower
  // one, where that can serve, and error() is then off by at most margin().
  void take(const double* arguments, bool roughly) {
    for (int k = 0; k < f_.argument_numbers(); ++k) {
      mpfr_set_d(part(arguments_[k / f_.argument_parts], k % f_.argument_parts), arguments[k],
                 MPFR_RNDN);
    }
    signless_ = std::any_of(arguments, arguments + f_.argument_numbers(),
                            [](double x) { return std::isnan(x); });
    is_rough_ = roughly && may_be_rough() && evaluate_roughly();
    if (is_rough_) {
      prepare(rough_, rough_exponents_);
    } else {
      take_exactly();
    }
  }

  // The results at the full precision, for the arguments taken last.
  void take_exactly() {
    reference_(exact_, arguments_);
    i64 exponents[2];
    for (int k = 0; k < f_.results; ++k) exponents[k] = exponent_of_modulus(exact_[k]);
    prepare(exact_, exponents);
    is_rough_ = false;
  }

  bool is_rough() const { return is_rough_; }

  // A result of a double may be found roughly, at 64 bits in place of 93, or by the reference's
  // rough form; a result of a float, whose reference has 64 bits already, only by the rough form.
  bool may_be_rough() const { return !f_.is_float || reference_.has_rough_form(); }

  // How far an error found roughly may lie below the one found exactly. A reference that rounds
  // a real result once or twice gives rough results within 2^-63 of the full ones, relatively,
  // which is 2^-10 ulp of a double; the margin is four times that. A complex one rounds each part
  // once, to within 2^-11 ulp of the modulus even in the binade below it, so that the distance of
  // the two parts together moves by at most 2^-10.5 ulp; the margin is eleven times that. Both
  // add the error's own rounding. A rough form states its own in ulps of a double, which serves a
  // float too: a float's ulp is never smaller than a double's in the same place.
  double margin(double error) const {
    const double rounding = f_.result_parts == 1 ? 0x1p-8 : 0x1p-7;
    return (reference_.has_rough_form() ? reference_.rough_margin() : rounding) + error * 0x1p-40;
  }

  double error(const double* results) {
    double worst = 0;
    for (int k = 0; k < f_.results; ++k) {
      double squares = 0;
      for (int p = 0; p < f_.result_parts; ++p) {
        const double result = *results++;
        const double d =
            distance(signless_ ? std::abs(result) : result,
                     part((is_rough_ ? rough_ : exact_)[k], p), pairs_[k][p], last_place_[k]);
        squares += d * d;
      }
      worst = std::max(worst, std::sqrt(squares));
    }
    return worst;
  }

  // Whether flushing, which loses up to the least normal number in a step, could not matter.
  bool is_far_from_subnormals() {
    const auto is_subnormal = [&](mpc_t z, int p) {
      return mpfr_regular_p(part(z, p)) && mpfr_get_exp(part(z, p)) < min_exponent_;
    };
    for (int k = 0; k < f_.argument_numbers(); ++k) {
      if (is_subnormal(arguments_[k / f_.argument_parts], k % f_.argument_parts)) return false;
    }
    for (int k = 0; k < f_.results; ++k) {
      if (last_place_[k] < min_exponent_ + 2) return false;
    }
    return true;
  }

 private:
  static mpfr_ptr part(mpc_t z, int index) { return index ? mpc_imagref(z) : mpc_realref(z); }

  // The binade of each result and the parts split, for the errors. MPFR gives a NaN no sign, so
  // that the signs of results from a NaN argument mean nothing: only their magnitudes are judged.
  void prepare(mpc_t* results, const i64* exponents) {
    for (int k = 0; k < f_.results; ++k) {
      last_place_[k] = exponents[k] - digits_;
      for (int p = 0; p < f_.result_parts; ++p) {
        if (signless_) mpfr_abs(part(results[k], p), part(results[k], p), MPFR_RNDN);
        split(part(results[k], p), pairs_[k][p]);
      }
    }
  }

  // A rough result serves only where it, or the modulus of a complex one, is a nonzero number;
  // each part within 2^-63 of the full one relatively leaves the modulus within 2^-63 of the full
  // one's. Well away from a power of two, it lies in the binade of the full one. Near one, a real
  // result is judged exactly, and a complex one in the lower of the two binades, whose ulp gives
  // the larger error: one that cannot come to a worst so cannot either in its own binade. (A
  // tangent far from the real axis has a modulus of 1 to thousands of bits.)
  bool evaluate_roughly() {
    if (reference_.has_rough_form()) {
      reference_.roughly(rough_, arguments_);
    } else {
      reference_(rough_, arguments_);
    }
    for (int k = 0; k < f_.results; ++k) {
      if (f_.result_parts == 1) {
        mpfr_set(rough_modulus_, mpc_realref(rough_[k]), MPFR_RNDN);
      } else if (mpfr_number_p(mpc_realref(rough_[k])) && mpfr_number_p(mpc_imagref(rough_[k]))) {
        if (takes_binade_of_larger_part(k)) continue;
        mpc_abs(rough_modulus_, rough_[k], MPFR_RNDN);
      } else {
        return false;
      }
      if (!mpfr_regular_p(rough_modulus_)) return false;
      long exponent;
      const double significand = std::abs(mpfr_get_d_2exp(&exponent, rough_modulus_, MPFR_RNDN));
      const bool near_below = 1 - significand < 0x1p-50, near_above = significand - 0.5 < 0x1p-50;
      if (near_below || near_above) {
        // Flushing would judge the element only from the exact binade near the subnormals.
        if (f_.result_parts == 1 || exponent - 1 - digits_ < min_exponent_ + 2) return false;
      }
      rough_exponents_[k] = std::max<i64>(near_above ? exponent - 1 : exponent, min_exponent_);
    }
    return true;
  }

  // A modulus lies between the larger part and √2 times it, and so well inside that part's binade
  // where its leading bits are well above 1/2 and below √(1/2): then the full one is there too.
  bool takes_binade_of_larger_part(int k) {
    const mpfr_srcptr re = mpc_realref(rough_[k]), im = mpc_imagref(rough_[k]);
    const mpfr_srcptr larger = mpfr_cmpabs(re, im) >= 0 ? re : im;
    if (!mpfr_regular_p(larger)) return false;
    long exponent;
    const double significand = std::abs(mpfr_get_d_2exp(&exponent, larger, MPFR_RNDN));
    if (significand - 0.5 < 0x1p-50 || significand > 0.7071) return false;
    rough_exponents_[k] = std::max<i64>(exponent, min_exponent_);
    return true;
  }

  i64 exponent_of_modulus(mpc_t z) {
    const long exponent = exponent_of_result(f_, z, modulus_);
    return exponent == LONG_MAX ? max_exponent_ : std::max<i64>(exponent, min_exponent_);
  }

  // An exact part that is zero or a normal double well above the subnormals is the sum of two
  // doubles, the second of at most 41 bits, and a finite result's distance from it then needs no
  // MPFR: (result - high) - low is off by a relative 2^-53 at most.
  struct Pair {
    double high, low;
    bool holds_exact;
  };

  void split(mpfr_srcptr exact, Pair& pair) {
    const bool normal = mpfr_regular_p(exact) && mpfr_get_exp(exact) > DBL_MIN_EXP + DBL_MANT_DIG;
    pair.holds_exact = mpfr_zero_p(exact) || normal;
    if (!pair.holds_exact) return;
    pair.high = mpfr_get_d(exact, MPFR_RNDN);
    mpfr_sub_d(scratch_, exact, pair.high, MPFR_RNDN);
    pair.low = mpfr_get_d(scratch_, MPFR_RNDN);
    pair.holds_exact = std::isfinite(pair.high);
  }

  // A distance over 2^last_place: as a product by a power of two where it is a normal double, which
  // rounds as ldexp does but costs far less.
  static double in_units(double distance, i64 last_place) {
    if (-last_place < DBL_MIN_EXP - 1 || -last_place >= DBL_MAX_EXP) {
      return std::ldexp(distance, -last_place);
    }
    return distance * power_of_two<double>(-last_place);
  }

  // An infinity stands for the first power of two that does not fit, and for all beyond it.
  double distance(double result, mpfr_srcptr exact, const Pair& pair, i64 last_place) {
    if (pair.holds_exact && std::isfinite(result)) {
      return in_units(std::abs((result - pair.high) - pair.low), last_place);
    }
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

  static constexpr int kRoughDigits = 64;

  const Function& f_;
  const Reference& reference_;
  const int digits_, min_exponent_, max_exponent_;
  mpc_t arguments_[2], exact_[2], rough_[2];
  bool is_rough_ = false, signless_ = false;
  i64 last_place_[2], rough_exponents_[2];
  Pair pairs_[2][2];
  mpfr_t scratch_, modulus_, rough_modulus_;
};

}  // namespace

Numbers slice(const Numbers& numbers, int width, int first, int count) {
  return Numbers(numbers.begin() + first * width, numbers.begin() + (first + count) * width);
}

void draw_one(const Function& f, const Region& region, Random& random, Numbers& element) {
  for (int k = 0; k < f.argument_numbers(); ++k) {
    const double x = region[std::min<size_t>(k, region.size() - 1)](random);
    element[k] = f.is_float && !std::isnan(x) ? static_cast<float>(x) : x;
  }
}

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

namespace {

// Elements of a batch with a number, a result or a product of two of its numbers among the
// subnormals, or in the lowest binades of the normal numbers, of the function's type. A lone
// number's square is left out: beside the number itself it is too small to count.
Numbers near_subnormal_limit(const Function& f, const Numbers& batch) {
  const double top = std::ldexp(f.is_float ? FLT_MIN : DBL_MIN, kBinadesNearSubnormals);
  const auto near = [top](double x) { return x != 0 && std::abs(x) < top; };
  const int width = f.argument_numbers(), result_width = f.result_numbers();
  const ScopedMode mode(ARQ_ERRMODE_IGNORE | ARQ_FLUSH_OFF);
  const Numbers results = evaluate(f, batch, {ARQ_SLOT_HA});
  Numbers kept;
  for (int i = 0; i < std::ssize(batch) / width; ++i) {
    const double* numbers = &batch[i * width];
    bool is_near = std::any_of(numbers, numbers + width, near) ||
                   std::any_of(&results[i * result_width], &results[(i + 1) * result_width], near);
    for (int j = 0; j < width && width > 1; ++j) {
      for (int k = j; k < width; ++k) is_near = is_near || near(numbers[j] * numbers[k]);
    }
    if (is_near) kept.insert(kept.end(), numbers, numbers + width);
  }
  return kept;
}

}  // namespace

Numbers draw_near_subnormal_limit(const Function& f, const Region& region, int count,
                                  Random& random) {
  constexpr int kBatch = 1024, kCandidatesPerElement = 64;
  Numbers kept;
  for (int drawn = 0; drawn < kCandidatesPerElement * count; drawn += kBatch) {
    const Numbers near = near_subnormal_limit(f, draw(f, region, kBatch, random));
    kept.insert(kept.end(), near.begin(), near.end());
    if (std::ssize(kept) >= count * f.argument_numbers()) break;
  }
  kept.resize(std::min<size_t>(kept.size(), size_t(count) * f.argument_numbers()));
  return kept;
}

// Whether MPFR finds the results of these elements faster roughly, timed on the first few. That
// depends on the function and on its arguments: the error function and the sine are no faster at 64
// bits, Ln and Asinh take two thirds of the time. Either way gives the same figures.
bool rough_results_pay(Judge& judge, const Numbers& arguments, const Function& f) {
  using Clock = std::chrono::steady_clock;
  constexpr int kTrials = 64;
  Clock::duration rough{}, exact{};
  for (int i = 0; i < std::min<int>(kTrials, std::ssize(arguments) / f.argument_numbers()); ++i) {
    const Clock::time_point start = Clock::now();
    judge.take(&arguments[i * f.argument_numbers()], true);
    const Clock::time_point middle = Clock::now();
    judge.take(&arguments[i * f.argument_numbers()], false);
    rough += middle - start;
    exact += Clock::now() - middle;
  }
  return rough < exact * 9 / 10;
}

namespace {

// A directed rounding keeps an overflow at the largest finite number, toward zero or away from the
// direction of the rounding, where rounding to nearest gives an infinity: it stands for the
// overflow, as an infinity does.
Numbers evaluate_rounded(const Function& f, const Numbers& arguments, Form form,
                         Rounding rounding) {
  Numbers results;
  {
    const SseGuard rounded({kRoundingField, rounding.bits});
    results = evaluate(f, arguments, form);
  }
  const double largest = f.is_float ? FLT_MAX : DBL_MAX;
  for (double& result : results) {
    if (std::abs(result) == largest) result = std::copysign(kInf, result);
  }
  return results;
}

}  // namespace

void measure(const AccuracyRow& row, const Numbers& arguments, Errors& errors, bool flush,
             Rounding rounding) {
  const Function& f = row.function;
  const ScopedMode mode(ARQ_ERRMODE_IGNORE | (flush ? ARQ_FLUSH_ON : ARQ_FLUSH_OFF));
  FormResults results;
  // Without flushing, each element's status is held to the oracle where it could be other than 0.
  std::vector<std::vector<ArqStatus>> statuses;
  for (const Form form : kAllForms) {
    if (flush) {
      results.push_back(evaluate(f, arguments, form));
      continue;
    }
    if (rounding.bits != kToNearest.bits) {
      results.push_back(evaluate_rounded(f, arguments, form, rounding));
      continue;
    }
    Statuses observed = observe_statuses(f, arguments, form);
    results.push_back(std::move(observed.results));
    statuses.push_back(std::move(observed.statuses));
  }
  StatusOracle oracle(row);
  int faults = 0;
  for (int i = 0; i < std::ssize(arguments) / f.argument_numbers(); ++i) {
    for (size_t form = 0; form < statuses.size(); ++form) {
      const double* element = &arguments[i * f.argument_numbers()];
      const double* result = &results[form][i * f.result_numbers()];
      if (!oracle.needs_judging(element, result, statuses[form][i])) continue;
      const std::string fault = oracle.judge(kAllForms[form], element, result, statuses[form][i]);
      if (!fault.empty() && faults++ < 12) ADD_FAILURE() << fault;
    }
  }
  add_errors(row, arguments, results, errors, flush);
}

void add_errors(const AccuracyRow& row, const Numbers& arguments, const FormResults& results,
                Errors& errors, bool flush) {
  const Function& f = row.function;
  Judge judge(row);
  double found[std::size(kAllForms)];
  // Forms often agree to the bit, and then share their error.
  const auto find_errors = [&](int i) {
    for (size_t form = 0; form < errors.size(); ++form) {
      const double* result = &results[form][i * f.result_numbers()];
      size_t twin = 0;
      while (twin < form && !std::equal(result, result + f.result_numbers(),
                                        &results[twin][i * f.result_numbers()], same_number)) {
        ++twin;
      }
      found[form] = twin < form ? found[twin] : judge.error(result);
    }
  };
  // An element judged roughly is judged again exactly where it might come to a form's worst.
  const auto may_be_worst = [&] {
    for (size_t form = 0; form < errors.size(); ++form) {
      if (found[form] + judge.margin(found[form]) > errors[form].error) return true;
    }
    return false;
  };
  const bool roughly = judge.may_be_rough() && rough_results_pay(judge, arguments, f);
  for (int i = 0; i < std::ssize(arguments) / f.argument_numbers(); ++i) {
    judge.take(&arguments[i * f.argument_numbers()], roughly);
    if (flush && !judge.is_far_from_subnormals()) continue;
    find_errors(i);
    if (judge.is_rough()) {
      if (!may_be_worst()) continue;
      judge.take_exactly();
      find_errors(i);
    }
    for (size_t form = 0; form < errors.size(); ++form) {
      if (found[form] <= errors[form].error) continue;
      errors[form] = {found[form], slice(arguments, f.argument_numbers(), i),
                      slice(results[form], f.result_numbers(), i)};
    }
  }
}

Errors sample_errors(const AccuracyRow& row, int samples, bool flush, Rounding rounding) {
  Random random, near_limit(kNearSubnormalsSeed);
  Errors errors;
  for (const Region& region : row.regions) {
    measure(row, draw(row.function, region, samples / row.cost, random), errors, flush, rounding);
    if (flush) continue;
    const Numbers near =
        draw_near_subnormal_limit(row.function, region, samples / row.cost, near_limit);
    if (!near.empty()) measure(row, near, errors, false, rounding);
  }
  return errors;
}

namespace {

// Rough results that the judge takes: numbers whose modulus is neither zero nor infinite. For the
// others it asks the exact reference.
bool judge_takes_rough(const Function& f, mpc_t result, mpfr_ptr modulus) {
  if (f.result_parts == 1) return mpfr_regular_p(mpc_realref(result));
  if (!mpfr_number_p(mpc_realref(result)) || !mpfr_number_p(mpc_imagref(result))) return false;
  mpc_abs(modulus, result, MPFR_RNDN);
  return mpfr_regular_p(modulus);
}

}  // namespace

double farthest_rough_distance(const Function& f, const Reference& reference,
                               const Numbers& arguments) {
  const int digits = f.is_float ? FLT_MANT_DIG : DBL_MANT_DIG;
  const long min_exponent = f.is_float ? FLT_MIN_EXP : DBL_MIN_EXP;
  mpc_t z[2], exact[2], rough[2];
  for (int k = 0; k < 2; ++k) {
    mpc_init2(z[k], DBL_MANT_DIG);
    mpc_init2(exact[k], digits + 40);
    mpc_init2(rough[k], 64);
  }
  mpfr_t modulus, difference, binade;
  mpfr_inits2(256, modulus, difference, nullptr);
  mpfr_init2(binade, digits + kModulusGuard);
  const auto part = [](mpc_t w, int p) { return p ? mpc_imagref(w) : mpc_realref(w); };
  double farthest = 0;
  for (size_t i = 0; i < arguments.size(); i += f.argument_numbers()) {
    for (int k = 0; k < f.argument_numbers(); ++k) {
      mpfr_set_d(part(z[k / f.argument_parts], k % f.argument_parts), arguments[i + k], MPFR_RNDN);
    }
    reference.roughly(rough, z);
    bool taken = true;
    for (int k = 0; k < f.results; ++k) taken = taken && judge_takes_rough(f, rough[k], modulus);
    if (!taken) continue;
    reference(exact, z);
    for (int k = 0; k < f.results; ++k) {
      const long exponent = exponent_of_result(f, exact[k], binade);
      const long last_place = std::max(exponent, min_exponent) - digits;
      double squares = 0;
      for (int p = 0; p < f.result_parts; ++p) {
        mpfr_sub(difference, part(rough[k], p), part(exact[k], p), MPFR_RNDN);
        mpfr_mul_2si(difference, difference, -last_place, MPFR_RNDN);
        squares += std::pow(mpfr_get_d(difference, MPFR_RNDN), 2);
      }
      farthest = std::max(farthest, std::sqrt(squares));
    }
  }
  mpfr_clears(modulus, difference, binade, nullptr);
  for (int k = 0; k < 2; ++k) {
    for (const mpc_ptr w : {z[k], exact[k], rough[k]}) mpc_clear(w);
  }
  return farthest;
}

void expect_rough_within_margin(const Function& f, const Reference& reference, const char* name,
                                const std::vector<std::pair<std::string, Region>>& regions) {
  if (!reference.has_rough_form()) return;  // as on Windows
  const char* requested = std::getenv("ZEB_ROUGH_SAMPLES");
  const int samples = requested ? std::atoi(requested) : 2000;
  Random random;
  for (const auto& [region_name, region] : regions) {
    const double distance = farthest_rough_distance(f, reference, draw(f, region, samples, random));
    if (requested) std::printf("%s %s: %.4g ulp\n", name, region_name.c_str(), distance);
    EXPECT_LE(distance, reference.rough_margin()) << name << " over " << region_name;
  }
}

void expect_rough_within_margin(const Function& f, const Reference& reference, const char* name,
                                const std::vector<Region>& regions) {
  std::vector<std::pair<std::string, Region>> named;
  for (size_t r = 0; r < regions.size(); ++r)
    named.push_back({"region " + std::to_string(r), regions[r]});
  expect_rough_within_margin(f, reference, name, named);
}

void expect_rough_forms_within_margins(const std::vector<AccuracyRow>& rows) {
  for (const AccuracyRow& row : rows) {
    if (!row.reference.has_rough_form()) continue;
    expect_rough_within_margin(row.function, row.reference, row.function.name.c_str(), row.regions);
  }
}

double bound_for(const AccuracyRow& row, Form form) {
  const Bounds bounds = form.strided ? row.strided_bounds.value_or(row.bounds) : row.bounds;
  return std::array{bounds.la, bounds.ha, bounds.ep}[form.slot];
}

std::string beyond_bound(const AccuracyRow& row, size_t form, const Worst& worst) {
  std::ostringstream text;
  text << row.function.name << kAllForms[form].text() << ": " << worst.error
       << " ulp, above the row's bound of " << bound_for(row, kAllForms[form]) << " ulp, at "
       << to_text(worst.arguments) << ", which gives " << to_text(worst.results);
  return text.str();
}

void expect_within_bounds(const AccuracyRow& row, const Errors& errors) {
  for (size_t i = 0; i < errors.size(); ++i) {
    EXPECT_LE(errors[i].error, bound_for(row, kAllForms[i])) << beyond_bound(row, i, errors[i]);
  }
}

std::string in_hexadecimal(const Numbers& numbers) {
  std::string text;
  for (const double x : numbers) {
    char number[32];
    std::snprintf(number, sizeof number, "%s%a", text.empty() ? "" : ", ", x);
    text += number;
  }
  return text;
}

std::string shortest(double x) {
  std::array<char, 32> digits;
  return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), x).ptr};
}

void print_errors(const Function& function, const Errors& errors, const char* remark) {
  std::string figures;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i == 3) figures += " strided:";
    figures +=
        std::string(" ") + std::array{"LA", "HA", "EP"}[i % 3] + ' ' + shortest(errors[i].error);
  }
  std::printf("%-12s ulp:%s%s\n", function.name.c_str(), figures.c_str(), remark);
  std::fflush(stdout);
}

}  // namespace zeb::test
