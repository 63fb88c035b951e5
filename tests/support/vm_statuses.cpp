#include "support/vm_statuses.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>

// The sanitizers' build of GCC 12 takes a std::function inside std::regex's compiler for one that
// may be used uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "platform/types.h"
#include "simd/classify.h"

#include "support/stated_figures.h"
#include "support/vm_errors.h"
#include "support/vm_exports.h"

namespace zeb::test {

namespace {

// The classes of a number in the order of their values, and NaN.
enum Kind {
  kNegativeInfinity,
  kNegativeNormal,
  kNegativeSubnormal,
  kZero,
  kPositiveSubnormal,
  kPositiveNormal,
  kPositiveInfinity,
  kNotANumber
};

constexpr const char* kKindNames[] = {"-Inf",
                                      "a negative normal number",
                                      "a negative subnormal",
                                      "zero",
                                      "a positive subnormal",
                                      "a positive normal number",
                                      "+Inf",
                                      "a NaN"};
constexpr const char* kStatusNames[] = {"no status", "ARQ_DOMAIN_ERROR", "ARQ_SINGULARITY",
                                        "ARQ_OVERFLOW", "ARQ_UNDERFLOW"};

std::string status_name(ArqStatus status) {
  if (status >= 0 && status < ArqStatus(std::size(kStatusNames))) return kStatusNames[status];
  return status == kReportedTwice ? "two reports" : "status " + std::to_string(status);
}

Kind kind_of(double x, bool is_float) {
  if (std::isnan(x)) return kNotANumber;
  const double magnitude = std::abs(x);
  const int size = std::isinf(x)                                 ? 3
                   : magnitude >= (is_float ? FLT_MIN : DBL_MIN) ? 2
                   : magnitude > 0                               ? 1
                                                                 : 0;
  return Kind(kZero + (std::signbit(x) ? -size : size));
}

bool is_normal_kind(Kind kind) { return kind == kNegativeNormal || kind == kPositiveNormal; }
bool is_infinite_kind(Kind kind) { return kind == kNegativeInfinity || kind == kPositiveInfinity; }
bool is_tiny_kind(Kind kind) {
  return kind == kNegativeSubnormal || kind == kZero || kind == kPositiveSubnormal;
}

}  // namespace

// An element as the departures see it: its arguments and the kernel's results, with what the rule
// makes of them.
struct StatusElement {
  const Function& f;
  Form form;
  const double* arguments;
  const double* results;
  bool pole;
  ArqStatus implied;
  std::vector<long> exact_exponents;  // of the exact results: 2^(e - 1) <= |x| < 2^e

  long exact_exponent(int k) const { return exact_exponents.at(k); }

  double argument(int k) const { return arguments[k]; }
  bool arguments_finite() const {
    return std::all_of(arguments, arguments + f.argument_numbers(),
                       [](double x) { return std::isfinite(x); });
  }
  bool any_argument(auto test) const {
    return std::any_of(arguments, arguments + f.argument_numbers(), test);
  }
  // Whether every result number is of these kinds.
  bool results_are(auto test) const {
    return std::all_of(results, results + f.result_numbers(),
                       [&](double x) { return test(kind_of(x, f.is_float)); });
  }
  bool any_result(auto test) const {
    return std::any_of(results, results + f.result_numbers(),
                       [&](double x) { return test(kind_of(x, f.is_float)); });
  }
};

namespace {

// A function's departure from the rule: where it applies, the status that the function reports
// instead, or nothing where it leaves the status to the next row or the rule. `words` are those of
// vm.h that state it, with marks {} for the numbers that `status` reads from there; `thresholds`
// gives the arguments beside which status_edges() looks. Where vm.h gives results other than the
// exact ones, as the exact results of MPC differ from C's, `value` gives those results where it
// applies, a NaN standing for any NaN; elsewhere the exact results, as the row's reference gives
// them, hold.
struct Departure {
  const char* words;
  const char* functions;  // a regular expression of whole names, such as "[sd]Exp"
  std::function<std::optional<ArqStatus>(const StatusElement&, const std::vector<double>&)> status;
  std::function<std::vector<double>(const Function&, const std::vector<double>&)> thresholds = {};
  std::function<std::optional<Numbers>(const Function&, const double*)> value = {};
};

std::vector<Departure> departures();

// In the table's order, with the numbers that vm.h states for each.
using AppliedDepartures = std::vector<std::pair<const Departure*, std::vector<double>>>;

std::vector<double> stated(const Departure& d) { return stated_in_header("vm.h", d.words); }

}  // namespace

Statuses observe_statuses(const Function& f, const Numbers& arguments, Form form) {
  Statuses observed;
  const int width = f.argument_numbers();
  size_t start = 0;
  while (start < arguments.size()) {
    size_t end = start + width;
    // Elements that share a scalar argument are one call, whose reports count from its first.
    while (f.second_argument_is_scalar && end < arguments.size() &&
           std::equal(&arguments[end + f.argument_parts], &arguments[end + width],
                      &arguments[start + f.argument_parts], same_number)) {
      end += width;
    }
    if (!f.second_argument_is_scalar) end = arguments.size();
    const Numbers run(arguments.begin() + start, arguments.begin() + end);
    const Outcome outcome = observe(f, run, form, ARQ_ERRMODE_CALLBACK);
    const size_t first = observed.statuses.size();
    observed.statuses.resize(first + run.size() / width, ARQ_OK);
    for (const ArqErrorRecord& report : outcome.reports) {
      ArqStatus& status = observed.statuses.at(first + report.index);
      status = status == ARQ_OK ? report.code : kReportedTwice;
    }
    observed.results.insert(observed.results.end(), outcome.results.begin(), outcome.results.end());
    start = end;
  }
  return observed;
}

// The exact results of one element at 40 bits beyond the type, and whether MPFR divided by zero.
struct StatusOracle::Exact {
  explicit Exact(const AccuracyRow& row)
      : f(row.function),
        reference(row.reference),
        digits(f.is_float ? FLT_MANT_DIG : DBL_MANT_DIG),
        min_exponent(f.is_float ? FLT_MIN_EXP : DBL_MIN_EXP) {
    for (mpc_t& z : arguments) mpc_init2(z, DBL_MANT_DIG);
    for (mpc_t& z : results) mpc_init2(z, digits + 40);
    mpfr_inits2(digits + 80, low, high, modulus, nullptr);
  }

  ~Exact() {
    for (mpc_t& z : arguments) mpc_clear(z);
    for (mpc_t& z : results) mpc_clear(z);
    mpfr_clears(low, high, modulus, nullptr);
  }

  static mpfr_ptr part(mpc_t z, int p) { return p ? mpc_imagref(z) : mpc_realref(z); }
  mpfr_ptr number(int k) { return part(results[k / f.result_parts], k % f.result_parts); }

  // The same element again costs nothing: the forms of a call are judged one after the other.
  void take(const double* element) {
    if (taken.size() == size_t(f.argument_numbers()) &&
        std::equal(taken.begin(), taken.end(), element,
                   [](double x, double y) { return bits(x) == bits(y); })) {
      return;
    }
    taken.assign(element, element + f.argument_numbers());
    for (int k = 0; k < f.argument_numbers(); ++k)
      mpfr_set_d(part(arguments[k / f.argument_parts], k % f.argument_parts), element[k],
                 MPFR_RNDN);
    mpfr_clear_flags();
    reference(results, arguments);
    pole = mpfr_divby0_p();
    finite = std::all_of(element, element + f.argument_numbers(),
                         [](double x) { return std::isfinite(x); });
    has_nan_argument = std::any_of(element, element + f.argument_numbers(),
                                   [](double x) { return std::isnan(x); });
  }

  double rounded(mpfr_srcptr x) const {
    return f.is_float ? double{mpfr_get_flt(x, MPFR_RNDN)} : mpfr_get_d(x, MPFR_RNDN);
  }

  // The classes that numbers within `bound` ulps of exact result number k take, the ulp being that
  // of the result, or of a complex result's modulus, in its binade.
  std::pair<Kind, Kind> kinds_within(int k, double bound) {
    const mpfr_ptr x = number(k);
    if (mpfr_nan_p(x)) return {kNotANumber, kNotANumber};
    if (mpfr_inf_p(x) || bound == 0) {
      const Kind kind = kind_of(rounded(x), f.is_float);
      return {kind, kind};
    }
    if (std::isinf(bound)) return {kNegativeInfinity, kPositiveInfinity};
    mpc_ptr z = results[k / f.result_parts];
    if (f.result_parts == 2 && mpfr_number_p(mpc_realref(z)) && mpfr_number_p(mpc_imagref(z))) {
      mpc_abs(modulus, z, MPFR_RNDN);
    } else {
      mpfr_set(modulus, x, MPFR_RNDN);
    }
    const long exponent = mpfr_regular_p(modulus) ? mpfr_get_exp(modulus) : min_exponent;
    mpfr_set_d(low, bound, MPFR_RNDN);
    mpfr_mul_2si(low, low, std::max<long>(exponent, min_exponent) - digits, MPFR_RNDN);
    mpfr_add(high, x, low, MPFR_RNDN);
    mpfr_sub(low, x, low, MPFR_RNDN);
    return {kind_of(rounded(low), f.is_float), kind_of(rounded(high), f.is_float)};
  }

  // The rule's status, where the kernel gives results of these classes.
  ArqStatus implied(const std::vector<Kind>& given) {
    if (has_nan_argument) return ARQ_OK;
    for (int k = 0; k < f.result_numbers(); ++k)
      if (mpfr_nan_p(number(k))) return ARQ_DOMAIN_ERROR;
    if (!finite) return ARQ_OK;
    if (pole) return ARQ_SINGULARITY;
    return std::ranges::any_of(given, is_infinite_kind) ? ARQ_OVERFLOW : ARQ_OK;
  }

  std::vector<long> exponents() {
    std::vector<long> exponents;
    for (int k = 0; k < f.result_numbers(); ++k)
      exponents.push_back(mpfr_regular_p(number(k)) ? mpfr_get_exp(number(k)) : LONG_MIN);
    return exponents;
  }

  // The classes of the exact results rounded to the type.
  std::vector<Kind> rounded_kinds() {
    std::vector<Kind> kinds;
    for (int k = 0; k < f.result_numbers(); ++k)
      kinds.push_back(kind_of(rounded(number(k)), f.is_float));
    return kinds;
  }

  const Function& f;
  const Reference& reference;
  const int digits, min_exponent;
  mpc_t arguments[2], results[2];
  mpfr_t low, high, modulus;
  bool pole = false, finite = true, has_nan_argument = false;
  Numbers taken;
};

namespace {

// The departures of a function, with the numbers that vm.h states for them, found once.
const AppliedDepartures& departures_of(const std::string& name) {
  static const std::vector<Departure> table = departures();
  static std::map<std::string, AppliedDepartures> found;
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  const auto [place, is_new] = found.try_emplace(name);
  if (is_new) {
    for (const Departure& departure : table) {
      if (std::regex_match(name, std::regex(departure.functions)))
        place->second.push_back({&departure, stated(departure)});
    }
  }
  return place->second;
}

}  // namespace

StatusOracle::StatusOracle(const AccuracyRow& row)
    : row_(row), exact_(std::make_unique<Exact>(row)) {}

StatusOracle::~StatusOracle() = default;

std::optional<Numbers> StatusOracle::stated_value(const double* arguments) const {
  for (const auto& [departure, numbers] : departures_of(row_.function.name)) {
    if (!departure->value) continue;
    if (std::optional<Numbers> value = departure->value(row_.function, arguments)) return value;
  }
  return std::nullopt;
}

bool StatusOracle::needs_judging(const double* arguments, const double* results,
                                 ArqStatus status) const {
  const Function& f = row_.function;
  const auto normal = [&](double x) { return is_normal_kind(kind_of(x, f.is_float)); };
  return status != ARQ_OK || !std::all_of(arguments, arguments + f.argument_numbers(), normal) ||
         !std::all_of(results, results + f.result_numbers(), normal);
}

std::string StatusOracle::judge(Form form, const double* arguments, const double* results,
                                ArqStatus status) {
  const Function& f = row_.function;
  Exact& exact = *exact_;
  exact.take(arguments);
  const auto element = [&] {
    return f.name + form.text() + " of " +
           to_text(Numbers(arguments, arguments + f.argument_numbers())) + " gives " +
           to_text(Numbers(results, results + f.result_numbers()));
  };
  std::vector<Kind> given;
  for (int k = 0; k < f.result_numbers(); ++k) {
    Kind kind = kind_of(results[k], f.is_float);
    // MPC's special values are not C's, which the functions follow (a NaN part where MPC finds an
    // infinity, 0^0 a NaN): a complex result has its class checked only where every part of its
    // arguments is a finite number other than zero.
    const bool ordinary = std::all_of(arguments, arguments + f.argument_numbers(),
                                      [](double x) { return std::isfinite(x) && x != 0; });
    if (f.result_parts == 2 && !ordinary) {
      given.push_back(kind);
      continue;
    }
    auto [least, most] = exact.kinds_within(k, bound_for(row_, form));
    // MPFR gives NaNs no sign, and so the signs of results that come from one mean nothing.
    if (exact.has_nan_argument && least != kNotANumber) {
      const auto fold = [](Kind k) { return k < kZero ? Kind(2 * kZero - k) : k; };
      const Kind low = least < kZero && most >= kZero ? kZero : std::min(fold(least), fold(most));
      most = std::max(fold(least), fold(most));
      least = low;
      kind = fold(kind);
    }
    // A row that bounds a form by nothing, as one that serves only part of the numbers, allows it
    // any class of result.
    const bool unbounded = std::isinf(bound_for(row_, form));
    const bool within =
        unbounded || (least == kNotANumber ? kind == kNotANumber
                                           : kind != kNotANumber && least <= kind && kind <= most);
    if (!within) {
      return element() + ": number " + std::to_string(k) + " is " + kKindNames[kind] +
             ", where the exact result " + to_text({exact.rounded(exact.number(k))}) + " is " +
             kKindNames[least];
    }
    given.push_back(kind);
  }
  const StatusElement seen{
      f, form, arguments, results, exact.pole, exact.implied(given), exact.exponents()};
  ArqStatus expected = seen.implied;
  std::string reason = "the rule";
  for (const auto& [departure, numbers] : departures_of(f.name)) {
    if (const auto instead = departure->status(seen, numbers)) {
      expected = *instead;
      reason = std::string("\"") + departure->words + "\"";
      break;
    }
  }
  if (status == expected) return {};
  return element() + " with " + status_name(status) + ", where " + reason + " gives " +
         status_name(expected);
}

namespace {

// Numbers of the type in the order of their values, as integers, and back.
i64 order_of(double x, bool is_float) {
  const i64 magnitude =
      is_float ? i64{bits(static_cast<float>(std::abs(x)))} : i64(bits(std::abs(x)));
  return std::signbit(x) ? -magnitude : magnitude;
}

double from_order(i64 order, bool is_float) {
  const u64 magnitude = order < 0 ? u64(-order) : u64(order);
  const double x =
      is_float ? double{std::bit_cast<float>(u32(magnitude))} : std::bit_cast<double>(magnitude);
  return order < 0 ? -x : x;
}

double step(double x, int ulps, bool is_float) {
  return from_order(order_of(x, is_float) + ulps, is_float);
}

// Zeros, ones and small integers, both edges of the subnormals, the extremes, infinities, NaN.
Numbers special_numbers(bool is_float) {
  const double least = is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN;
  const double normal = is_float ? FLT_MIN : DBL_MIN, most = is_float ? FLT_MAX : DBL_MAX;
  Numbers numbers = {kNan};
  for (const double x : {0.0, least, 2 * least, normal - least, normal, normal + least, most,
                         step(most, -1, is_float), kInf, 1.0, step(1, 1, is_float),
                         step(1, -1, is_float), 0.5, 0.25, 1.5, 2.0, 3.0, 4.0, 10.0}) {
    numbers.insert(numbers.end(), {x, -x});
  }
  return numbers;
}

// The same, fewer, for the parts of complex numbers, of which an element has two or four.
Numbers special_parts(bool is_float, bool few) {
  const double most = is_float ? FLT_MAX : DBL_MAX;
  if (few) return {0.0, -0.0, 1, -1, 2, most, -most, kInf, -kInf, kNan};
  Numbers parts = {kNan};
  for (const double x : {0.0, is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN, is_float ? FLT_MIN : DBL_MIN,
                         0.5, 1.0, 2.0, 100.0, most, kInf}) {
    parts.insert(parts.end(), {x, -x});
  }
  return parts;
}

// Powers of two of either sign, the zeros and the infinities, in increasing order. A complex
// function climbs only to 2^16, past the overflows of its exponentials: MPC works the circular and
// hyperbolic functions of larger parts at precisions that grow with them, for seconds.
Numbers ladder(bool is_float, bool complex) {
  const int lowest = is_float ? -149 : -1074, highest = complex ? 16 : is_float ? 127 : 1023;
  Numbers points = {-kInf, 0.0, kInf};
  for (int e = lowest; e <= highest; ++e)
    points.insert(points.end(), {std::ldexp(1, e), -std::ldexp(1, e)});
  std::ranges::sort(points);
  return points;
}

// Where number k of an element changes the exact results' classes or the rule's status, with the
// other numbers as they are: on both sides of each change, found by bisection between the rungs of
// the ladder.
void add_changes(StatusOracle::Exact& exact, Numbers element, int k, Numbers& edges) {
  const Function& f = exact.f;
  const auto signature = [&](double x) {
    element[k] = x;
    exact.take(element.data());
    std::vector<Kind> kinds = exact.rounded_kinds();
    for (Kind& kind : kinds) kind = kind < kZero ? Kind(2 * kZero - kind) : kind;  // magnitudes
    kinds.push_back(Kind(exact.implied(exact.rounded_kinds())));
    return kinds;
  };
  const Numbers points = ladder(f.is_float, f.argument_parts == 2 || f.result_parts == 2);
  auto previous = signature(points[0]);
  for (size_t i = 1; i < points.size(); ++i) {
    const auto current = signature(points[i]);
    if (current == previous) continue;
    i64 low = order_of(points[i - 1], f.is_float), high = order_of(points[i], f.is_float);
    while (high - low > 1) {
      const i64 middle = low + (high - low) / 2;
      (signature(from_order(middle, f.is_float)) == previous ? low : high) = middle;
    }
    for (int ulps = -2; ulps <= 2; ++ulps) {
      element[k] = from_order(high + ulps, f.is_float);
      edges.insert(edges.end(), element.begin(), element.end());
    }
    previous = current;
  }
}

}  // namespace

Numbers status_edges(const AccuracyRow& row) {
  const Function& f = row.function;
  const int width = f.argument_numbers();
  const bool complex = f.argument_parts == 2;
  // MPC raises a complex number to an integer exactly, at a precision that grows with the integer:
  // the second argument of a complex function takes no extremes, and no ladder.
  const int scanned = complex && width == 4 ? 2 : width;
  std::vector<Numbers> choices(
      width, complex ? special_parts(f.is_float, width == 4) : special_numbers(f.is_float));
  for (int k = scanned; k < width; ++k)
    std::erase_if(choices[k], [](double x) { return std::isfinite(x) && std::abs(x) > 2; });
  Numbers edges;
  // Every combination of the special values, the last number changing fastest but for a scalar
  // argument, which changes slowest, so that its calls are long.
  std::vector<size_t> digit(width, 0);
  for (bool more = true; more;) {
    for (int k = 0; k < width; ++k) edges.push_back(choices[k][digit[k]]);
    more = false;
    for (int k = f.second_argument_is_scalar ? 0 : width - 1;
         f.second_argument_is_scalar ? k < width : k >= 0;
         f.second_argument_is_scalar ? ++k : --k) {
      if (++digit[k] < choices[k].size()) {
        more = true;
        break;
      }
      digit[k] = 0;
    }
  }

  StatusOracle::Exact exact(row);
  if (width == 1) add_changes(exact, {0.0}, 0, edges);
  const Numbers others = complex ? Numbers{0.0, 1, -1} : Numbers{-2, -1, -0.5, 0.5, 1, 2, 3, 10};
  for (int k = 0; k < scanned && width > 1; ++k) {
    for (const double other : others) {
      Numbers element(width, other);
      if (complex) {
        element.assign(width, 0.0);
        element[k ^ 1] = other;
        if (width == 4) element[2] = 2;  // the second argument 2
      }
      add_changes(exact, element, k, edges);
    }
  }

  for (const Departure& departure : departures()) {
    if (!departure.thresholds || !std::regex_match(f.name, std::regex(departure.functions)))
      continue;
    for (const double at : departure.thresholds(f, stated(departure))) {
      for (int ulps = -2; ulps <= 2; ++ulps) {
        Numbers element(width, at);
        element[0] = step(at, ulps, f.is_float);
        edges.insert(edges.end(), element.begin(), element.end());
      }
    }
  }
  // A float function takes floats: the edges of its doubles' ladder are floats already.
  return edges;
}

namespace {

// The elements whose values the edges hold: all of a real function's; of a complex function's
// only those whose every part is finite, since C's special values of infinities and NaNs, which the
// functions follow, are not MPC's, and the cases of each function hold those.
bool held_to_value(const Function& f, const double* element) {
  return (f.argument_parts == 1 && f.result_parts == 1) ||
         std::all_of(element, element + f.argument_numbers(),
                     [](double x) { return std::isfinite(x); });
}

// The results of element i of each form's call.
std::vector<const double*> results_of(const Function& f, const std::vector<Statuses>& calls,
                                      int i) {
  std::vector<const double*> results;
  for (const Statuses& call : calls) results.push_back(&call.results[i * f.result_numbers()]);
  return results;
}

bool same_results(const Function& f, const std::vector<const double*>& these,
                  const std::vector<const double*>& those) {
  for (size_t form = 0; form < these.size(); ++form) {
    if (!std::equal(these[form], these[form] + f.result_numbers(), those[form], same_number))
      return false;
  }
  return true;
}

// Elements and the results of each form there, as the errors take them.
struct Elements {
  Numbers arguments;
  FormResults results = FormResults(std::size(kAllForms));

  void add(const Function& f, const double* element, const std::vector<const double*>& given) {
    arguments.insert(arguments.end(), element, element + f.argument_numbers());
    for (size_t form = 0; form < results.size(); ++form)
      results[form].insert(results[form].end(), given[form], given[form] + f.result_numbers());
  }
};

void add_status_fault(StatusOracle& oracle, size_t form, const double* element,
                      const Statuses& call, int i, const char* what,
                      std::vector<std::string>& faults) {
  const double* results = &call.results[i * oracle.function().result_numbers()];
  const ArqStatus status = call.statuses[i];
  if (!oracle.needs_judging(element, results, status)) return;
  const std::string fault = oracle.judge(kAllForms[form], element, results, status);
  if (!fault.empty()) faults.push_back(fault + what);
}

// Where a form gives other results than those that a departure gives.
void add_stated_value_faults(const Function& f, const double* element, const Numbers& stated,
                             const std::vector<const double*>& given, const char* what,
                             std::vector<std::string>& faults) {
  for (size_t form = 0; form < given.size(); ++form) {
    if (std::equal(stated.begin(), stated.end(), given[form], same_number)) continue;
    faults.push_back(f.name + kAllForms[form].text() + " of " +
                     to_text(Numbers(element, element + f.argument_numbers())) + " gives " +
                     to_text(Numbers(given[form], given[form] + f.result_numbers())) +
                     ", where vm.h gives " + to_text(stated) + what);
  }
}

// A bound for each of kAllForms.
using FormBounds = std::array<double, std::size(kAllForms)>;

FormBounds bounds_of(const AccuracyRow& row) {
  FormBounds bounds;
  for (size_t form = 0; form < bounds.size(); ++form)
    bounds[form] = bound_for(row, kAllForms[form]);
  return bounds;
}

AccuracyRow bounded_by(const AccuracyRow& row, const FormBounds& bounds) {
  AccuracyRow bounded = row;
  bounded.bounds = {bounds[0], bounds[1], bounds[2]};
  bounded.strided_bounds = Bounds{bounds[3], bounds[4], bounds[5]};
  return bounded;
}

// Whether a row holds an element: whether one of its regions does, but for the elements that the
// row leaves to others (as the rows of Powx's exponents of every size leave those that it takes by
// a shortcut), and those with a number zero, where the functions' special values lie and a row's
// bound may not hold (complex Div's EP serves only where |b|^2 and |a| |b| are normal), though a
// region of linear(-4, 4) draws it one time in 2^53.
bool held_by(const AccuracyRow& row, std::span<const double> element) {
  if (std::ranges::any_of(element, [](double x) { return x == 0; }) ||
      leaves_to_others(row, element.data())) {
    return false;
  }
  return std::ranges::any_of(row.regions, [&](const Region& region) {
    return region.holds(element, row.function.is_float);
  });
}

// The bounds of an element at the edges, form by form: the tightest of the rows that hold it,
// since each row bounds every element that it draws; where no row holds it, the loosest row's, as
// where the ranges that would are lambdas, which know no intervals.
FormBounds bounds_at(const std::vector<AccuracyRow>& rows, const AccuracyRow& loosest,
                     std::span<const double> element) {
  std::optional<FormBounds> tightest;
  for (const AccuracyRow& row : rows) {
    if (!held_by(row, element)) continue;
    const FormBounds bounds = bounds_of(row);
    if (!tightest) tightest = bounds;
    for (size_t form = 0; form < bounds.size(); ++form)
      (*tightest)[form] = std::min((*tightest)[form], bounds[form]);
  }
  return tightest.value_or(bounds_of(loosest));
}

// Where a form's worst error passes the bound of the elements.
void add_value_faults(const AccuracyRow& row, const std::map<FormBounds, Elements>& by_bounds,
                      const char* what, std::vector<std::string>& faults) {
  for (const auto& [bounds, elements] : by_bounds) {
    const AccuracyRow bounded = bounded_by(row, bounds);
    Errors errors;
    add_errors(bounded, elements.arguments, elements.results, errors);
    for (size_t form = 0; form < errors.size(); ++form) {
      if (errors[form].error > bounds[form])
        faults.push_back(beyond_bound(bounded, form, errors[form]) + what);
    }
  }
}

}  // namespace

AccuracyRow loosest(const std::vector<AccuracyRow>& rows) {
  FormBounds most = {};
  for (const AccuracyRow& row : rows) {
    const FormBounds bounds = bounds_of(row);
    for (size_t form = 0; form < most.size(); ++form)
      most[form] = std::max(most[form], bounds[form]);
  }
  return bounded_by(rows.front(), most);
}

std::vector<std::string> edge_faults(const std::vector<AccuracyRow>& rows,
                                     const Numbers& arguments) {
  const AccuracyRow row = loosest(rows);
  const Function& f = row.function;
  const int width = f.argument_numbers();
  StatusOracle oracle(row);
  std::vector<std::string> faults;
  const ScopedMode mode(ARQ_FLUSH_OFF);
  std::vector<Statuses> wholes;
  for (const Form form : kAllForms) wholes.push_back(observe_statuses(f, arguments, form));
  // The values of the elements in the whole calls, and alone where they differ there, as they may
  // where the row depends on position, by their bounds.
  std::map<FormBounds, Elements> in_whole_calls, alone_where_they_differ;
  for (int i = 0; i < std::ssize(arguments) / width; ++i) {
    const double* element = &arguments[i * width];
    std::vector<Statuses> alone;
    for (const Form form : kAllForms)
      alone.push_back(observe_statuses(f, Numbers(element, element + width), form));
    for (size_t form = 0; form < std::size(kAllForms); ++form) {
      add_status_fault(oracle, form, element, wholes[form], i, "", faults);
      add_status_fault(oracle, form, element, alone[form], 0, " alone", faults);
    }
    if (!held_to_value(f, element)) continue;
    const auto in_whole = results_of(f, wholes, i), by_itself = results_of(f, alone, 0);
    if (const std::optional<Numbers> stated = oracle.stated_value(element)) {
      add_stated_value_faults(f, element, *stated, in_whole, "", faults);
      add_stated_value_faults(f, element, *stated, by_itself, " alone", faults);
      continue;
    }
    const FormBounds bounds = bounds_at(rows, row, {element, size_t(width)});
    in_whole_calls[bounds].add(f, element, in_whole);
    if (!same_results(f, in_whole, by_itself))
      alone_where_they_differ[bounds].add(f, element, by_itself);
  }
  add_value_faults(row, in_whole_calls, "", faults);
  add_value_faults(row, alone_where_they_differ, " alone", faults);
  return faults;
}

void expect_statuses(const std::vector<AccuracyRow>& rows) {
  const AccuracyRow row = loosest(rows);
  const std::vector<std::string> faults = edge_faults(rows, status_edges(row));
  constexpr size_t kShown = 12;
  for (size_t i = 0; i < std::min(faults.size(), kShown); ++i) ADD_FAILURE() << faults[i];
  if (faults.size() > kShown)
    ADD_FAILURE() << row.function.name << ": " << faults.size() - kShown << " faults more";
}

std::vector<StatedDeparture> status_departures() {
  std::vector<StatedDeparture> stated;
  for (const Departure& departure : departures()) {
    StatedDeparture one{departure.words, {}};
    for (const Function& f : exported_vector_functions())
      if (std::regex_match(f.name, std::regex(departure.functions)))
        one.functions.push_back(f.name);
    stated.push_back(one);
  }
  return stated;
}

namespace {

// A departure that gives `status` wherever `where` holds.
template <class Where>
auto gives(ArqStatus status, Where where) {
  return [=](const StatusElement& e, const std::vector<double>&) -> std::optional<ArqStatus> {
    if (where(e)) return status;
    return std::nullopt;
  };
}

// One that gives nothing for elements that the rule gives `status`, or for all of them.
auto silences(ArqStatus status) {
  return gives(ARQ_OK, [=](const StatusElement& e) { return e.implied == status; });
}
const auto kSilent = gives(ARQ_OK, [](const StatusElement&) { return true; });

bool is_zero(double x) { return x == 0; }

// A finite element whose results are all subnormal or zero.
bool underflows(const StatusElement& e) {
  return e.arguments_finite() && e.results_are(is_tiny_kind);
}

// Below or above the threshold that vm.h states for the element's type.
auto beyond_stated(ArqStatus status, bool above, bool inclusive) {
  return
      [=](const StatusElement& e, const std::vector<double>& stated) -> std::optional<ArqStatus> {
        const double threshold = stated.at(e.f.is_float ? 0 : 1), a = e.argument(0);
        const double x = above ? a : -a;
        if (std::isfinite(a) && e.implied == ARQ_OK && (inclusive ? x >= threshold : x > threshold))
          return status;
        return std::nullopt;
      };
}
auto stated_thresholds(bool negative) {
  return [=](const Function& f, const std::vector<double>& stated) {
    const double threshold = stated.at(f.is_float ? 0 : 1);
    return std::vector<double>{negative ? -threshold : threshold};
  };
}

// Pow's exponents that Powx gives to another function whose pole is a singularity: Inv and InvSqrt,
// Inv of a product in LA and EP, and InvCbrt in EP.
bool powx_shortcut_to_a_pole(const StatusElement& e) {
  const double b = e.argument(1);
  const double third = e.f.is_float ? double{-1.0f / 3} : -1.0 / 3;
  return b == -1 || b == -0.5 || ((b == -2 || b == -3 || b == -4) && e.form.slot != ARQ_SLOT_HA) ||
         (b == third && e.form.slot == ARQ_SLOT_EP);
}

// Where Powx takes Inv of a product of -b factors a, and the product, rounded at each step, is
// zero.
bool powx_product_vanishes(const StatusElement& e) {
  const double a = e.argument(0), b = e.argument(1);
  if (e.form.slot == ARQ_SLOT_HA || !(b == -2 || b == -3 || b == -4) || !std::isfinite(a))
    return false;
  double product = a;
  for (int k = 1; k < -b; ++k) product = e.f.is_float ? float(product) * float(a) : product * a;
  return (e.f.is_float ? float(product) : product) == 0;
}

bool zero_to_a_negative_power(const StatusElement& e) {
  return e.argument(0) == 0 && e.argument(1) < 0;
}

bool has_zero_part(const StatusElement& e) { return e.any_argument(is_zero); }
bool has_infinite_part(const StatusElement& e) {
  return e.any_argument([](double x) { return std::isinf(x); });
}

// Overflows of complex results where the rule sees one, but for elements with a zero part.
auto overflow_without_zero_parts() {
  return gives(
      ARQ_OK, [](const StatusElement& e) { return e.implied != ARQ_OVERFLOW || has_zero_part(e); });
}

std::vector<Departure> departures() {
  return {
      // Elementwise basics.
      {"a + b, a - b, a * b and a * a, correctly rounded. Nothing is reported.",
       "[sd](Add|Sub|Mul|Sqr)", kSilent},
      {"a - b if a > b, else +0. Nothing is reported, not even an overflow.", "[sd]Fdim", kSilent},
      {"A zero denominator gives a NaN in float and an infinity in double. Nothing is reported.",
       "[sd]LinearFrac", kSilent},
      {"ARQ_OVERFLOW or ARQ_UNDERFLOW if the step leads to an infinity, or to a subnormal or zero.",
       "[sd]NextAfter",
       [](const StatusElement& e, const std::vector<double>&) -> std::optional<ArqStatus> {
         const bool steps = std::isfinite(e.argument(0)) && !std::isnan(e.argument(1)) &&
                            e.argument(0) != e.argument(1);
         if (steps && e.results_are(is_tiny_kind)) return ARQ_UNDERFLOW;
         if (steps && e.results_are(is_infinite_kind)) return ARQ_OVERFLOW;
         return std::nullopt;
       }},
      {"A zero b is ARQ_DOMAIN_ERROR in Remainder, and an infinite a gives a NaN without a report;",
       "[sd]Remainder",
       gives(
           ARQ_OK,
           [](const StatusElement& e) { return std::isinf(e.argument(0)) && e.argument(1) != 0; })},
      {"a zero b or an infinite a is ARQ_SINGULARITY in Fmod.", "[sd]Fmod",
       gives(ARQ_SINGULARITY,
             [](const StatusElement& e) {
               return !e.any_argument([](double x) { return std::isnan(x); }) &&
                      (e.argument(1) == 0 || std::isinf(e.argument(0)));
             })},

      // Roots, reciprocals and division.
      {"A zero divisor is ARQ_SINGULARITY, even in 0 / 0 (but in double HA with unit increments "
       "only for a finite dividend); nothing else is reported.",
       "[sd](Inv|Div)",
       gives(ARQ_SINGULARITY,
             [](const StatusElement& e) {
               const bool divides = e.f.arguments == 2;
               const double divisor = e.argument(divides ? 1 : 0),
                            dividend = divides ? e.argument(0) : 1;
               const bool double_ha_unit =
                   !e.f.is_float && e.form.slot == ARQ_SLOT_HA && !e.form.strided && divides;
               return divisor == 0 && (std::isfinite(dividend) || !double_ha_unit);
             })},
      {"only for a finite dividend); nothing else is reported.", "[sd](Inv|Div)", kSilent},
      {"without undue overflow; infinite if either is. Nothing is reported.", "[sd]Hypot", kSilent},
      {"a * sqrt(a) for a >= 0, else ARQ_DOMAIN_ERROR. Overflow and underflow are silent.",
       "[sd]Pow3o2", silences(ARQ_OVERFLOW)},

      // Powers.
      {"and for a zero with b < 0 (an infinity).", "[sd]Pow",
       gives(ARQ_DOMAIN_ERROR, zero_to_a_negative_power)},
      {"a zero with b = -1 or -0.5 gives an infinity of its sign with ARQ_SINGULARITY", "[sd]Powx",
       gives(ARQ_SINGULARITY,
             [](const StatusElement& e) {
               return e.implied == ARQ_SINGULARITY && powx_shortcut_to_a_pole(e);
             })},
      {"the result is an infinity with Inv's ARQ_SINGULARITY", "[sd]Powx",
       gives(ARQ_SINGULARITY, powx_product_vanishes)},
      {"Pow with one exponent for all elements, but overflow is silent too", "[sd]Powx",
       [](const StatusElement& e, const std::vector<double>&) -> std::optional<ArqStatus> {
         if (e.implied == ARQ_OVERFLOW) return ARQ_OK;
         if (zero_to_a_negative_power(e)) return ARQ_DOMAIN_ERROR;
         return std::nullopt;
       }},
      {"Every a < 0, and -0 with a NaN, gives a NaN and ARQ_DOMAIN_ERROR.", "[sd]Powr",
       gives(ARQ_DOMAIN_ERROR,
             [](const StatusElement& e) {
               return (e.argument(0) == 0 && std::signbit(e.argument(0)) &&
                       std::isnan(e.argument(1))) ||
                      (e.argument(0) < 0);
             })},
      {"ARQ_UNDERFLOW for results below 2^-{}, or in float 2^-{} (in HA only where b ln a <= -{} "
       "or a is subnormal).",
       "[sd]Powr",
       [](const StatusElement& e, const std::vector<double>& stated) -> std::optional<ArqStatus> {
         const double a = e.argument(0), b = e.argument(1);
         if (!e.arguments_finite() || !(a > 0) || e.implied != ARQ_OK) return std::nullopt;
         const bool below = e.exact_exponent(0) <= -stated.at(e.f.is_float ? 1 : 0);
         const bool float_ha = e.f.is_float && e.form.slot == ARQ_SLOT_HA;
         const bool special_lane =
             b * std::log(static_cast<long double>(a)) <= -stated.at(2) || a < FLT_MIN;
         return below && (!float_ha || special_lane) ? ARQ_UNDERFLOW : ARQ_OK;
       }},
      {"0^0, Inf^0, 1^Inf and all other powers with a NaN are NaNs, and a zero with b < 0 gives "
       "+Inf, without a report.",
       "[sd]Powr",
       gives(ARQ_OK,
             [](const StatusElement& e) {
               return e.implied == ARQ_DOMAIN_ERROR || e.implied == ARQ_SINGULARITY;
             })},

      // Exponentials and logarithms.
      {"ARQ_UNDERFLOW if it gives a subnormal or +0, even an exact one", "[sd]Exp(2|10)?",
       gives(ARQ_UNDERFLOW, underflows)},
      {"An infinity gives +Inf; a zero gives -Inf and ARQ_DOMAIN_ERROR.", "[sd]Logb",
       gives(ARQ_DOMAIN_ERROR, [](const StatusElement& e) { return e.argument(0) == 0; })},

      // Trigonometric functions.
      {"A pole is not reported, but raises the invalid or the divide-by-zero flag.",
       "[sd](Tand|Tanpi)", silences(ARQ_SINGULARITY)},
      {"Two zeros, or in flush mode two subnormals, give a zero or 1 by the rule of Atan2, and "
       "ARQ_DOMAIN_ERROR.",
       "[sd]Atan2pi",
       gives(ARQ_DOMAIN_ERROR,
             [](const StatusElement& e) { return e.argument(0) == 0 && e.argument(1) == 0; })},

      // Error, normal-distribution and gamma functions.
      {"A finite a above {} (float), or from {} (double) on, gives +0 and ARQ_UNDERFLOW",
       "[sd]Erfc",
       [](const StatusElement& e, const std::vector<double>& stated) {
         return beyond_stated(ARQ_UNDERFLOW, true, !e.f.is_float)(e, stated);
       },
       stated_thresholds(false)},
      {"A finite a below -{} (float) or -{} (double) gives +0 and ARQ_UNDERFLOW", "[sd]CdfNorm",
       beyond_stated(ARQ_UNDERFLOW, false, false), stated_thresholds(true)},
      {"ARQ_UNDERFLOW below -{} or -{}; subnormal and zero results above are not reported.",
       "[sd]TGamma", beyond_stated(ARQ_UNDERFLOW, false, false), stated_thresholds(true)},

      // Complex arithmetic.
      {"The only status is ARQ_OVERFLOW, for an infinite part that comes from finite arguments.",
       "[cz](Add|Sub|Mul|MulByConj|Div|Pow|Powx)", silences(ARQ_DOMAIN_ERROR)},
      {"LA is the same as HA, and EP reports nothing except in Pow and Powx.",
       "[cz](Add|Sub|Mul|MulByConj|Div)",
       gives(ARQ_OK, [](const StatusElement& e) { return e.form.slot == ARQ_SLOT_EP; })},
      {"An infinite part in either argument silences the report for both parts of the result; a "
       "NaN does not.",
       "[cz](Add|Sub)",
       gives(ARQ_OVERFLOW,
             [](const StatusElement& e) {
               return !has_infinite_part(e) && e.any_result(is_infinite_kind);
             })},
      {"A zero divisor gives an infinity, or NaNs in 0 / 0, and is not reported.", "[cz]Div",
       gives(ARQ_OK,
             [](const StatusElement& e) { return e.argument(2) == 0 && e.argument(3) == 0; })},
      {"and report an overflow only where no part of a or b is zero", "zMulByConj",
       gives(ARQ_OK,
             [](const StatusElement& e) {
               return !e.form.strided && e.form.slot != ARQ_SLOT_EP && has_zero_part(e);
             })},
      {"An overflow is reported only if no part of a or b is zero", "[cz]Powx?",
       overflow_without_zero_parts()},
      {"0^0 and 1^Inf are NaNs.",
       "[cz]Powx?",
       [](const StatusElement&, const std::vector<double>&) -> std::optional<ArqStatus> {
         return std::nullopt;
       },
       {},
       [](const Function&, const double* element) -> std::optional<Numbers> {
         if (std::all_of(element, element + 4, is_zero)) return Numbers{kNan, kNan};
         return std::nullopt;
       }},
      {"All take any argument and report nothing. Last bits of Abs and Arg", "[cz](Abs|Arg|CIS)",
       kSilent},

      // Complex elementary functions.
      {"The only status is ARQ_OVERFLOW, from Exp, Sin, Cos, Sinh and Cosh, for an infinite part "
       "that comes from an argument whose parts are both finite and not zero.",
       "[cz](Exp|Sin|Cos|Sinh|Cosh)", overflow_without_zero_parts()},
      {"Poles, such as Ln(0) and Atanh(1), report nothing.",
       "[cz](Conj|Sqrt|Ln|Log10|Tan|Tanh|Asin|Acos|Atan|Asinh|Acosh|Atanh)", kSilent},
  };
}

}  // namespace

}  // namespace zeb::test
