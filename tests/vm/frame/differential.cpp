#include "differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "digest/digest.h"
#include "simd/environment.h"
#include "zeb/core.h"

namespace zeb::test {
namespace {

// ---- Elements and arrays ----

// The encodings of an element's parts, a float's in the low half.
using Element = std::array<u64, 2>;
// An element's arguments, or its results.
using Elements = std::array<Element, 2>;

// The shape of a function's elements.
struct Shape {
  int part_size, argument_parts, result_parts, arguments, results;
  bool scalar;

  explicit Shape(const Function& f)
      : part_size(f.is_float ? 4 : 8),
        argument_parts(f.argument_parts),
        result_parts(f.result_parts),
        arguments(f.arguments),
        results(f.results),
        scalar(f.second_argument_is_scalar) {}

  int argument_size() const { return argument_parts * part_size; }
  int result_size() const { return result_parts * part_size; }
  // Whether a result array may be an argument array.
  bool results_may_replace_arguments() const { return argument_parts == result_parts; }
};

constexpr u8 kMarker = 0xA5;

// n elements at an increment, in a buffer of markers with a margin on either side.
class Array {
 public:
  void make(int n, int increment, int element_size) {
    constexpr int kMargin = 3;
    increment_ = increment;
    element_size_ = element_size;
    const int span = n > 0 ? std::abs(increment) * (n - 1) + 1 : 1;
    bytes_.assign(size_t(span + 2 * kMargin) * element_size, kMarker);
    origin_ = size_t(kMargin + (increment < 0 ? -increment * (n - 1) : 0)) * element_size;
    places_.clear();
    for (int i = 0; i < n; ++i) places_.push_back(offset(i));
  }

  void* base() { return &bytes_[origin_]; }
  int increment() const { return increment_; }

  Element get(int i, int part_size) const {
    Element element{};
    for (int p = 0; p < element_size_ / part_size; ++p) {
      std::memcpy(&element[p], &bytes_[offset(i) + p * part_size], part_size);
    }
    return element;
  }

  void set(int i, const Element& element, int part_size) {
    for (int p = 0; p < element_size_ / part_size; ++p) {
      std::memcpy(&bytes_[offset(i) + p * part_size], &element[p], part_size);
    }
  }

  // Whether every byte outside the elements still holds the marker.
  bool only_elements_were_written() const {
    std::vector<bool> in_element(bytes_.size());
    for (const size_t place : places_) {
      std::fill_n(in_element.begin() + place, element_size_, true);
    }
    for (size_t i = 0; i < bytes_.size(); ++i) {
      if (!in_element[i] && bytes_[i] != kMarker) return false;
    }
    return true;
  }

 private:
  size_t offset(int i) const { return origin_ + ptrdiff_t(i) * increment_ * element_size_; }

  std::vector<u8> bytes_;
  std::vector<size_t> places_;
  size_t origin_ = 0;
  int increment_ = 1, element_size_ = 0;
};

// An element of `parts` parts of `part_size` bytes, as an array of markers holds it.
Element marker_element(int parts, int part_size) {
  Element element{};
  for (int p = 0; p < parts; ++p) std::memset(&element[p], kMarker, part_size);
  return element;
}

// ---- Layouts ----

// Where the first result array lies.
enum class Meets { kNothing, kFirstArgument, kSecondArgument };

struct Layout {
  const char* name;
  bool strided;
  int a, b, r1, r2;  // increments
  Meets meets = Meets::kNothing;

  bool results_at_zero() const { return strided && r1 == 0; }
  bool in_place_at_zero() const { return strided && meets != Meets::kNothing && r1 == 0; }
  // Whether the strided form hands the call to the unit form.
  bool hands_over() const { return strided && a == 1 && b == 1 && r1 == 1 && r2 == 1; }
};

const Layout kLayouts[] = {
    {"unit", false, 1, 1, 1, 1},
    {"unit in place", false, 1, 1, 1, 1, Meets::kFirstArgument},
    {"unit in place of the second argument", false, 1, 1, 1, 1, Meets::kSecondArgument},
    {"strided by 1", true, 1, 1, 1, 1},
    {"strided by 2", true, 2, 2, 2, 2},
    {"strided by 3", true, 3, 3, 3, 3},
    {"strided by mixed increments", true, 2, -3, 1, -1},
    {"strided backwards", true, -1, -2, -2, -1},
    {"arguments by 0", true, 0, 0, 2, 3},
    {"results by 0", true, 2, 3, 0, 0},
    {"strided in place", true, -2, 3, -2, 2, Meets::kFirstArgument},
    {"strided in place by 0", true, 0, 0, 0, 0, Meets::kFirstArgument},
};

bool applies(const Layout& layout, const Shape& shape) {
  switch (layout.meets) {
    case Meets::kNothing: return true;
    case Meets::kFirstArgument: return shape.results_may_replace_arguments();
    case Meets::kSecondArgument:
      return shape.results_may_replace_arguments() && shape.arguments == 2 && !shape.scalar;
  }
  return false;
}

// Which kernel serves a call of one element of the same form.
enum class Kind { kUnit, kHandedOver, kStrided };

Kind kind_of(const Layout& layout, const Shape& shape) {
  if (!layout.strided) return Kind::kUnit;
  const bool ones = layout.a == 1 && layout.r1 == 1 &&
                    (shape.arguments == 1 || shape.scalar || layout.b == 1) &&
                    (shape.results == 1 || layout.r2 == 1);
  return ones ? Kind::kHandedOver : Kind::kStrided;
}

// The call of one element of the same form: of the same kind, its first result in place if the
// layout's is.
const Layout kSingles[3][3] = {{{"unit", false, 1, 1, 1, 1},
                                {"unit", false, 1, 1, 1, 1, Meets::kFirstArgument},
                                {"unit", false, 1, 1, 1, 1, Meets::kSecondArgument}},
                               {{"strided by 1", true, 1, 1, 1, 1},
                                {"strided by 1", true, 1, 1, 1, 1, Meets::kFirstArgument},
                                {"strided by 1", true, 1, 1, 1, 1, Meets::kSecondArgument}},
                               {{"strided by 2", true, 2, 2, 2, 2},
                                {"strided by 2", true, 2, 2, 2, 2, Meets::kFirstArgument},
                                {"strided by 2", true, 2, 2, 2, 2, Meets::kSecondArgument}}};

const Layout& single_of(const Layout& layout, const Shape& shape) {
  return kSingles[int(kind_of(layout, shape))][int(layout.meets)];
}

// ---- Settings ----

enum class Callback { kNone, kEndsTheReport, kRewrites };

struct Setting {
  ArqMode errors;
  Callback callback;
  bool flush;
  bool caller_flushes;  // FTZ and DAZ in the caller's MXCSR

  std::string text() const {
    char line[96];
    std::snprintf(line, sizeof line, "error mode %#x, callback %d, flush %s, caller's FTZ/DAZ %s",
                  unsigned(errors), int(callback), flush ? "on" : "off",
                  caller_flushes ? "on" : "off");
    return line;
  }
};

struct ErrorSetting {
  ArqMode errors;
  Callback callback;
};

// A callback is set for every mode with a callback bit, and once where the mode would not call it.
constexpr ErrorSetting kErrorSettings[] = {
    {ARQ_ERRMODE_IGNORE, Callback::kNone},
    {ARQ_ERRMODE_ERRNO, Callback::kNone},
    {ARQ_ERRMODE_STDERR, Callback::kNone},
    {ARQ_ERRMODE_EXCEPT, Callback::kNone},
    {ARQ_ERRMODE_NOERR, Callback::kNone},
    {ARQ_ERRMODE_ERRNO | ARQ_ERRMODE_STDERR | ARQ_ERRMODE_EXCEPT, Callback::kRewrites},
    {ARQ_ERRMODE_CALLBACK, Callback::kNone},
    {ARQ_ERRMODE_CALLBACK, Callback::kEndsTheReport},
    {ARQ_ERRMODE_CALLBACK, Callback::kRewrites},
    {ARQ_ERRMODE_DEFAULT, Callback::kNone},
    {ARQ_ERRMODE_DEFAULT, Callback::kEndsTheReport},
    {ARQ_ERRMODE_DEFAULT, Callback::kRewrites},
};
constexpr int kSettings = 2 * std::size(kErrorSettings);

// Turn `turn` of the settings: every error setting with either flush, the caller's FTZ and DAZ
// on every fifth turn, which goes through all 48 in 120 turns.
Setting setting_of(int turn) {
  const ErrorSetting& errors = kErrorSettings[turn % kSettings / 2];
  return {errors.errors, errors.callback, turn % 2 == 1, turn % 5 == 4};
}

// ---- One call ----

// What a callback saw: the record, and every result of the call as it then stood.
struct Report {
  ArqErrorRecord record;
  std::vector<Elements> stored;
};

struct Observation {
  std::vector<Elements> results;  // at each element's places, after the call
  std::vector<Report> reports;
  ArqStatus status = ARQ_OK;
  int error_number = 0;
  unsigned flags = 0, x87_flags = 0;
  int messages = 0;
};

// The call that a callback reports on.
struct Watched {
  const Shape* shape;
  Array* results[2];
  int n;
  Callback callback;
  Observation* observation;
  int next_kept = 0;  // the first element whose report is kept, in a long call
};

// What a callback finds stored is kept at every report of a call of up to kEveryReportUpTo
// elements, and in a longer one at the first report in each stretch of kStretch elements: a copy
// of every element at every report would take the time.
constexpr int kEveryReportUpTo = 200, kStretch = 256;

Watched* watched;
int messages;

std::vector<Elements> results_of(const Watched& call) {
  std::vector<Elements> results(call.n);
  for (int i = 0; i < call.n; ++i) {
    for (int k = 0; k < call.shape->results; ++k) {
      results[i][k] = call.results[k]->get(i, call.shape->part_size);
    }
  }
  return results;
}

// The results at the report of element i, if it is kept; where they lie at one place, that place.
std::vector<Elements> results_at_report(Watched& call, int i) {
  if (call.n > kEveryReportUpTo) {
    if (i < call.next_kept) return {};
    call.next_kept = (i / kStretch + 1) * kStretch;
  }
  if (call.results[0]->increment() != 0) return results_of(call);
  Watched place = call;
  place.n = 1;
  return results_of(place);
}

int32_t watch(ArqErrorRecord* record) {
  watched->observation->reports.push_back({*record, results_at_report(*watched, record->index)});
  if (watched->callback == Callback::kEndsTheReport) return 1;
  record->res1 = 0.375;
  record->res1_im = -0.625;
  record->res2 = 1.5;
  return 0;
}

void apply(const Setting& setting) {
  _arqSetErrorCallBack(setting.callback == Callback::kNone ? nullptr : watch);
  _arqSetMode(setting.errors | (setting.flush ? ARQ_FLUSH_ON : ARQ_FLUSH_OFF));
}

constexpr u32 kCallerFlushes = 0x8040;

// A call of f on these elements' arguments, laid out as `layout` says; an argument array of
// increment 0 holds the first element's. The current setting is applied.
Observation observe_call(const Function& f, const Shape& shape, int slot, const Layout& layout,
                         const std::vector<Elements>& arguments, const Setting& setting) {
  const int n = arguments.size();
  const auto increment = [&](int i) { return layout.strided ? i : 1; };
  Array a, b, r1, r2;
  a.make(n, increment(layout.a), shape.argument_size());
  b.make(shape.scalar ? 1 : n, shape.scalar ? 1 : increment(layout.b), shape.argument_size());
  for (int i = n - 1; i >= 0; --i) {
    a.set(i, arguments[i][0], shape.part_size);
    if (shape.arguments == 2 && (!shape.scalar || i == 0)) {
      b.set(i, arguments[i][1], shape.part_size);
    }
  }
  Array* first = &r1;
  if (layout.meets == Meets::kFirstArgument) first = &a;
  if (layout.meets == Meets::kSecondArgument) first = &b;
  if (first == &r1) r1.make(n, increment(layout.r1), shape.result_size());
  r2.make(shape.results == 2 ? n : 0, increment(layout.r2), shape.result_size());

  Observation observation;
  Watched call{&shape, {first, &r2}, n, setting.callback, &observation};
  watched = &call;
  messages = 0;
  _arqClearErrStatus();
  errno = 0;
  clear_x87_flags();
  const u32 saved = read_mxcsr();
  const u32 control =
      (saved & ~kAllFlags & ~kCallerFlushes) | (setting.caller_flushes ? kCallerFlushes : 0);
  const u16 x87_control = read_x87_control();
  write_mxcsr(control);
  f.invoke({slot,
            layout.strided,
            n,
            {Operand{a.base(), a.increment()}, Operand{b.base(), b.increment()}},
            {Operand{first->base(), first->increment()}, Operand{r2.base(), r2.increment()}}});
  const u32 after = read_mxcsr();
  observation.error_number = errno;
  write_mxcsr(saved);
  observation.flags = after & kAllFlags;
  observation.x87_flags = read_x87_flags();
  observation.status = _arqGetErrStatus();
  observation.messages = messages;
  observation.results = results_of(call);
  watched = nullptr;
  EXPECT_TRUE((after & ~kAllFlags) == control && read_x87_control() == x87_control)
      << f.name << " changed a control word";
  EXPECT_TRUE(r1.only_elements_were_written() && r2.only_elements_were_written() &&
              (layout.meets != Meets::kNothing ||
               (a.only_elements_were_written() && b.only_elements_were_written())))
      << f.name << " wrote outside its elements in layout " << layout.name;
  return observation;
}

// ---- Arguments ----

class Random {
 public:
  explicit Random(u64 seed) : engine_(seed) {}

  u64 next() { return engine_(); }
  int below(int n) { return int(next() % n); }
  double unit() { return double(next() >> 11) * 0x1p-53; }

 private:
  std::mt19937_64 engine_;
};

constexpr u32 kFloatSpecials[] = {
    0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC12345, 0xFFC12345, 0x7FA00123, 0xFFA00321,
    0x00000001, 0x80000001, 0x007FFFFF, 0x7F7FFFFF, 0xFF7FFFFF, 0x00800000, 0x3F800000, 0xBF800000,
    0x3F000000, 0xBF000000, 0x40000000, 0x4F1BA51C, 0x2CE0635B, 0x42B17218, 0xC2CFF1B5, 0x3F7FFFFF};
constexpr u64 kDoubleSpecials[] = {
    0x0000000000000000, 0x8000000000000000, 0x7FF0000000000000, 0xFFF0000000000000,
    0x7FF8123456789ABC, 0xFFF8123456789ABC, 0x7FF4000012345678, 0xFFF4000087654321,
    0x0000000000000001, 0x8000000000000001, 0x000FFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF,
    0xFFEFFFFFFFFFFFFF, 0x0010000000000000, 0x3FF0000000000000, 0xBFF0000000000000,
    0x3FE0000000000000, 0xBFE0000000000000, 0x4000000000000000, 0x44B52D02C7E14AF6,
    0x3D5C6E7F8A9B0C1D, 0x40862E42FEFA39EF, 0xC0874385446D71C3, 0x3FEFFFFFFFFFFFFF};

u64 encoding_of(double x, bool is_float) {
  if (is_float) {
    const float y = float(x);
    u32 bits;
    std::memcpy(&bits, &y, 4);
    return bits;
  }
  u64 bits;
  std::memcpy(&bits, &x, 8);
  return bits;
}

// Mostly moderate numbers, one in ten anywhere in the range, and one in ten special.
u64 draw_part(Random& random, bool is_float) {
  const int choice = random.below(10);
  if (choice == 0) {
    return is_float ? kFloatSpecials[random.below(std::size(kFloatSpecials))]
                    : kDoubleSpecials[random.below(std::size(kDoubleSpecials))];
  }
  const double sign = random.below(2) ? -1 : 1;
  if (choice == 1) {
    const int top = is_float ? 128 : 1024, bottom = is_float ? -149 : -1074;
    return encoding_of(sign * std::ldexp(1 + random.unit(), bottom + random.below(top - bottom)),
                       is_float);
  }
  return encoding_of(sign * std::ldexp(1 + random.unit(), random.below(17) - 8), is_float);
}

// Numbers that kernels send down another path than the moderate ones': infinities, NaNs and
// numbers of any large size, with a zero or a subnormal one in eight.
u64 draw_extreme_part(Random& random, bool is_float) {
  const int choice = random.below(8);
  if (choice < 3) {
    // The infinities and NaNs of the specials, or a zero or the smallest subnormal.
    const int index = choice == 0 ? random.below(2) * 8 + random.below(2) : 2 + random.below(6);
    return is_float ? kFloatSpecials[index] : kDoubleSpecials[index];
  }
  const double sign = random.below(2) ? -1 : 1;
  const int bottom = is_float ? 24 : 53, top = is_float ? 128 : 1024;
  return encoding_of(sign * std::ldexp(1 + random.unit(), bottom + random.below(top - bottom)),
                     is_float);
}

Element draw_element(Random& random, const Shape& shape, bool extreme) {
  Element element{};
  for (int p = 0; p < shape.argument_parts; ++p) {
    element[p] = extreme ? draw_extreme_part(random, shape.part_size == 4)
                         : draw_part(random, shape.part_size == 4);
  }
  return element;
}

// ---- References ----

// What calls of one element give, each alone, in the form of each kind; made as they are asked
// for, under one setting.
class Singles {
 public:
  Singles(const Function& f, const Shape& shape, int slot, const Setting& setting)
      : f_(f), shape_(shape), slot_(slot), setting_(setting) {}

  const Observation& of(const Layout& single, const Elements& arguments) {
    Key key{u64(&single - &kSingles[0][0]), arguments[0][0], arguments[0][1], arguments[1][0],
            arguments[1][1]};
    const auto found = made_.find(key);
    if (found != made_.end()) return found->second;
    return made_[key] = observe_call(f_, shape_, slot_, single, {arguments}, setting_);
  }

 private:
  using Key = std::array<u64, 5>;

  const Function& f_;
  const Shape& shape_;
  int slot_;
  const Setting& setting_;
  std::map<Key, Observation> made_;
};

// ---- Comparisons ----

bool is_nan_part(u64 bits, int part_size) {
  return part_size == 4 ? (bits & 0x7FFFFFFF) > 0x7F800000
                        : (bits & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000;
}

bool same_record(const ArqErrorRecord& x, const ArqErrorRecord& y) {
  const double xs[] = {x.arg1, x.arg2, x.res1, x.res2, x.arg1_im, x.arg2_im, x.res1_im, x.res2_im};
  const double ys[] = {y.arg1, y.arg2, y.res1, y.res2, y.arg1_im, y.arg2_im, y.res1_im, y.res2_im};
  return x.code == y.code && x.index == y.index && !std::memcmp(xs, ys, sizeof xs) &&
         std::string(x.name) == y.name;
}

std::string text_of(const Element& element, int parts, int part_size) {
  std::string text;
  for (int p = 0; p < parts; ++p) {
    char one[24];
    std::snprintf(one, sizeof one, part_size == 4 ? "%s%08" PRIX64 : "%s%016" PRIX64, p ? " " : "",
                  element[p]);
    text += one;
  }
  return text;
}

// What the differences of one call are said with.
struct Difference {
  std::string what;
};

// The comparison of one call with its single elements.
class Comparison {
 public:
  Comparison(const Function& f, const Shape& shape, int slot, const Layout& layout,
             const Setting& setting, const std::vector<Elements>& arguments)
      : f_(f),
        shape_(shape),
        slot_(slot),
        layout_(layout),
        kind_(kind_of(layout, shape)),
        setting_(setting),
        arguments_(arguments) {}

  // Where the elements' results stand apart, or all in one place. `filler` holds the flags of the
  // filler alone, which a unit call of one element computes beside it and a longer call may not.
  void expect(const Observation& call, std::vector<const Observation*> singles,
              const Observation& filler, std::vector<Difference>& differences) const {
    const unsigned filler_flags = filler.flags;
    const int n = arguments_.size();
    std::vector<Observation> unreported;
    unreported.reserve(n);
    for (int i = 0; i < n; ++i) {
      if (!reported_only_as_odd_last(i)) continue;
      Observation& single = unreported.emplace_back(*singles[i]);
      if (!single.reports.empty()) single.results[0] = single.reports[0].stored[0];
      single.reports.clear();
      single.status = ARQ_OK;
      single.error_number = single.messages = single.x87_flags = 0;
      singles[i] = &single;
    }
    const auto differ = [&](std::string what) { differences.push_back({std::move(what)}); };
    for (int i = 0; i < n; ++i) {
      const int source = layout_.results_at_zero() ? n - 1 : i;
      for (int k = 0; k < shape_.results; ++k) {
        if (!same_result(call.results[i][k], singles[source]->results[0][k], source)) {
          differ("element " + std::to_string(i) + " result " + std::to_string(k) + ": " +
                 text_of(call.results[i][k], shape_.result_parts, shape_.part_size) + ", alone " +
                 text_of(singles[source]->results[0][k], shape_.result_parts, shape_.part_size) +
                 " (arguments " +
                 text_of(arguments_[source][0], shape_.argument_parts, shape_.part_size) +
                 (shape_.arguments == 2 ? ", " + text_of(arguments_[source][1],
                                                         shape_.argument_parts, shape_.part_size)
                                        : "") +
                 ")");
          break;
        }
      }
    }
    Observation expected;
    unsigned flags = 0;
    for (int i = 0; i < n; ++i) {
      add(expected, *singles[i], i);
      flags |= singles[i]->flags;
    }
    expect_reports(call, expected, singles, differ);
    expect_effects(call, expected, differ, filler.x87_flags);
    if (!flags_are_open()) {
      const unsigned least = flags & ~filler_flags;
      const unsigned most = blocks_may_raise_more(n) ? kAllFlags : flags | filler_flags;
      if ((call.flags & least) != least || (call.flags & ~most)) {
        char line[96];
        std::snprintf(line, sizeof line, "MXCSR flags %#x, alone %#x, filler %#x", call.flags,
                      flags, filler_flags);
        std::string text = line;
        for (int i = 0; i < std::min(n, 8); ++i) {
          text += i ? ", " : ", arguments ";
          text += text_of(arguments_[i][0], shape_.argument_parts, shape_.part_size);
        }
        differ(text);
      }
    }
  }

  // What a call in place with increment 0 leaves, where each block of `block` elements reads the
  // one place as the last left it, and the elements after the last block one after the other:
  // `chain[g]` is generation g's element alone.
  bool in_place_as_blocks(const Observation& call, const std::vector<const Observation*>& chain,
                          int block, std::vector<Difference>& differences) const {
    const int n = arguments_.size(), blocks = n / block, generations = blocks + n % block;
    Observation expected;
    unsigned flags = 0;
    for (int g = 0, first = 0; g < generations; ++g) {
      const int count = g < blocks ? block : 1;
      for (int j = 0; j < count; ++j) add(expected, *chain[g], first + j);
      first += count;
      flags |= chain[g]->flags;
    }
    const size_t before = differences.size();
    const auto differ = [&](std::string what) { differences.push_back({std::move(what)}); };
    const Observation& last = *chain[generations - 1];
    for (int k = 0; k < shape_.results; ++k) {
      if (call.results[0][k] != last.results[0][k]) {
        differ("result " + std::to_string(k) +
               " in place: " + text_of(call.results[0][k], shape_.result_parts, shape_.part_size) +
               ", as blocks of " + std::to_string(block) + " " +
               text_of(last.results[0][k], shape_.result_parts, shape_.part_size));
      }
    }
    expect_effects(call, expected, differ);
    if (call.reports.size() != expected.reports.size()) differ("a report more or less");
    for (size_t r = 0; r < std::min(call.reports.size(), expected.reports.size()); ++r) {
      const Report &report = call.reports[r], &alone = expected.reports[r];
      if (!same_record(report.record, alone.record)) differ("a record");
      // The one place holds what the reported element's generation stored at its report.
      if (!report.stored.empty() && report.stored[0] != alone.stored[0]) {
        differ("what the callback found stored at report " + std::to_string(r));
      }
    }
    if (!flags_are_open() && call.flags != flags) differ("flags");
    return differences.size() == before;
  }

 private:
  // Sinpi, Cospi and Tanpi leave open which flags their blocks raise.
  bool flags_are_open() const {
    const std::string name = f_.name.substr(1);
    return name == "Sinpi" || name == "Cospi" || name == "Tanpi";
  }

  // Sin, Cos, Tan and the functions made of them leave open whether a block or a unit call's
  // register with a large argument takes every lane down the large argument's path, or only that
  // lane; only the flags can tell. The elements after the last strided block go one at a time, so
  // a strided call shorter than the shortest of their blocks raises exactly its elements' flags.
  bool blocks_may_raise_more(int n) const {
    static const std::set<std::string> kLargePaths = {"Sin", "Cos",  "Tan",  "SinCos",
                                                      "CIS", "Sind", "Cosd", "Tand"};
    const int shortest = kind_ == Kind::kStrided ? (shape_.part_size == 4 ? 16 : 4) : 2;
    return (kLargePaths.count(f_.name.substr(1)) && n >= shortest) || discards_blocks(n);
  }

  // Double Ln in EP makes a block with an element out of range again by its per-element routine,
  // whose errors are constants, and the elements after the last block only so: the vector path's
  // flags on the block's elements are those of results thrown away.
  bool discards_blocks(int n) const {
    return f_.name == "dLn" && slot_ == ARQ_SLOT_EP && kind_ != Kind::kStrided && n >= 4;
  }

  // Double Div in HA tests the odd last element of a unit call by a comparison with zero, which in
  // flush mode also reports a subnormal divisor, and the others by their bits.
  bool reported_only_as_odd_last(int i) const {
    const int n = arguments_.size();
    const u64 divisor = arguments_[i][1][0] & 0x7FFFFFFFFFFFFFFF;
    return f_.name == "dDiv" && slot_ == ARQ_SLOT_HA && kind_ != Kind::kStrided && setting_.flush &&
           divisor != 0 && divisor < 0x0010000000000000 && !(n % 2 == 1 && i == n - 1);
  }

  // Add and Mul leave open which of two NaN operands the result carries.
  bool same_result(const Element& x, const Element& y, int element) const {
    if (x == y) return true;
    const std::string name = f_.name;
    const bool open = (name == "sAdd" || name == "dAdd" || name == "sMul" || name == "dMul") &&
                      is_nan_part(arguments_[element][0][0], shape_.part_size) &&
                      is_nan_part(arguments_[element][1][0], shape_.part_size);
    return open && is_nan_part(x[0], shape_.part_size);
  }

  // The reports, statuses and other effects of element i alone, as part of the call.
  static void add(Observation& expected, const Observation& single, int i) {
    for (Report report : single.reports) {
      report.record.index = i;
      expected.reports.push_back(report);
    }
    if (single.status != ARQ_OK) expected.status = single.status;
    if (single.error_number != 0) expected.error_number = single.error_number;
    expected.x87_flags |= single.x87_flags;
    expected.messages += single.messages;
  }

  // Effects but the MXCSR flags. The x87 flags lie between those of the elements alone with and
  // without `filler_x87_flags`, those of a filler that a kernel without a vector path sends to its
  // special routine.
  void expect_effects(const Observation& call, const Observation& expected, auto differ,
                      unsigned filler_x87_flags = 0) const {
    if (call.status != expected.status) {
      differ("status " + std::to_string(call.status) + ", alone " +
             std::to_string(expected.status));
    }
    if (call.error_number != expected.error_number) {
      differ("errno " + std::to_string(call.error_number) + ", alone " +
             std::to_string(expected.error_number));
    }
    const unsigned least = expected.x87_flags & ~filler_x87_flags;
    const unsigned most = expected.x87_flags | filler_x87_flags;
    if ((call.x87_flags & least) != least || (call.x87_flags & ~most)) {
      std::string text = "x87 flags " + std::to_string(call.x87_flags) + ", alone " +
                         std::to_string(expected.x87_flags) + ", filler " +
                         std::to_string(filler_x87_flags);
      for (size_t i = 0; i < std::min<size_t>(arguments_.size(), 8); ++i) {
        text += i ? ", " : ", arguments ";
        text += text_of(arguments_[i][0], shape_.argument_parts, shape_.part_size);
      }
      differ(text);
    }
    if (call.messages != expected.messages) {
      differ(std::to_string(call.messages) + " messages, alone " +
             std::to_string(expected.messages));
    }
  }

  // The records, and what each callback found stored: the reported element's result, the results
  // of every element reported before, the elements after it as they were, and before it, the
  // results of all elements but those of its block that are yet to be stored.
  void expect_reports(const Observation& call, const Observation& expected,
                      const std::vector<const Observation*>& singles, auto differ) const {
    if (call.reports.size() != expected.reports.size()) {
      differ(std::to_string(call.reports.size()) + " reports, alone " +
             std::to_string(expected.reports.size()));
      return;
    }
    for (size_t r = 0; r < call.reports.size(); ++r) {
      if (!same_record(call.reports[r].record, expected.reports[r].record)) {
        differ("report " + std::to_string(r) + " of element " +
               std::to_string(call.reports[r].record.index) + " differs from alone");
        return;
      }
    }
    std::vector<bool> reported(arguments_.size());
    for (const Report& report : call.reports) {
      const int i = report.record.index;
      for (int k = 0; k < shape_.results && !report.stored.empty(); ++k) {
        const std::string wrong = stored_as_expected(report, i, k, reported, singles);
        if (!wrong.empty()) {
          differ("what the callback found stored at the report of element " + std::to_string(i) +
                 ", result " + std::to_string(k) + ": " + wrong);
          return;
        }
      }
      reported[i] = true;
    }
  }

  // Empty if what the callback found at the report of element i is as it should be, and otherwise
  // the first element that is not.
  std::string stored_as_expected(const Report& report, int i, int k,
                                 const std::vector<bool>& reported,
                                 const std::vector<const Observation*>& singles) const {
    const int n = arguments_.size();
    const auto original = [&](int j) {
      if (layout_.meets == Meets::kNothing || k == 1) {
        return marker_element(shape_.result_parts, shape_.part_size);
      }
      return arguments_[j][layout_.meets == Meets::kFirstArgument ? 0 : 1];
    };
    const auto stored = [&](int j) { return report.stored[j][k]; };
    const auto final = [&](int j) { return singles[j]->results[0][k]; };
    const auto which = [&](const char* what, int j) {
      return std::string(what) + " element " + std::to_string(j) + ": " +
             text_of(stored(j), shape_.result_parts, shape_.part_size);
    };
    // What element j held at its own report, or its result if it was not reported.
    const auto made = [&](int j) {
      return singles[j]->reports.empty() ? final(j) : singles[j]->reports[0].stored[0][k];
    };
    // Results by 0 lie at one place, which holds the reported element's result.
    if (layout_.results_at_zero()) {
      return report.stored[0][k] == made(i) ? "" : which("the one place of the reported", 0);
    }
    if (stored(i) != made(i)) return which("the reported", i);
    // A kernel that reports inline has stored the rest of its block, of at most 32 elements.
    int stored_ahead = i + 1;
    while (stored_ahead < std::min(n, i + 32) && stored(stored_ahead) == made(stored_ahead)) {
      ++stored_ahead;
    }
    for (int j = stored_ahead; j < n; ++j) {
      if (stored(j) != original(j)) return which("the later", j);
    }
    // The elements not yet stored, if any, are the last unreported ones before element i.
    int unstored = 0;
    while (unstored < i &&
           (reported[unstored] || same_result(stored(unstored), final(unstored), unstored))) {
      ++unstored;
    }
    for (int j = 0; j < i; ++j) {
      if (reported[j] && !same_result(stored(j), final(j), j)) return which("the reported", j);
      if (!reported[j] && j >= unstored && stored(j) != original(j)) {
        return which("the unstored", j);
      }
    }
    return "";
  }

  const Function& f_;
  const Shape& shape_;
  int slot_;
  const Layout& layout_;
  Kind kind_;
  const Setting& setting_;
  const std::vector<Elements>& arguments_;
};

// The arguments of n elements as the layout lays them out: an array of increment 0 holds the
// first element's.
std::vector<Elements> as_laid_out(std::vector<Elements> arguments, const Layout& layout,
                                  const Shape& shape) {
  for (Elements& element : arguments) {
    if (layout.strided && layout.a == 0) element[0] = arguments[0][0];
    if (layout.strided && layout.b == 0 && !shape.scalar) element[1] = arguments[0][1];
  }
  return arguments;
}

// The elements of a filler lane, which a unit call may compute beside the others.
Elements filler(const Shape& shape, const Elements& some) {
  Elements elements{};
  for (int k = 0; k < shape.arguments; ++k) {
    for (int p = 0; p < shape.argument_parts; ++p) {
      elements[k][p] = encoding_of(0.75, shape.part_size == 4);
    }
  }
  if (shape.scalar) elements[1] = some[1];
  return elements;
}

// Block sizes from 1 to 32 that every call in place with increment 0 so far can have had, as bits.
using Blocks = u64;
constexpr Blocks kAnyBlock = 0x1FFFFFFFE;

// The same on every system, unlike std::hash.
u64 hash_of(const std::string& name) {
  u64 hash = 0xCBF29CE484222325;
  for (const char c : name) hash = (hash ^ u8(c)) * 0x100000001B3;
  return hash;
}

class FunctionRun {
 public:
  FunctionRun(const Function& f, const Reach& reach) : f_(f), shape_(f), reach_(reach) {
    for (const Layout& layout : kLayouts) {
      if (applies(layout, shape_)) layouts_.push_back(&layout);
    }
  }

  std::string run() {
    zeb_core_capture_messages([](int32_t, const char*) { ++messages; });
    for (int slot = 0; slot < 3; ++slot) {
      if (std::find(f_.unit_kernels.begin(), f_.unit_kernels.begin() + slot,
                    f_.unit_kernels[slot]) != f_.unit_kernels.begin() + slot &&
          f_.unit_kernels[slot] != nullptr) {
        continue;  // the kernel of an earlier slot, which gives the same
      }
      run_slot(slot);
    }
    zeb_core_capture_messages(nullptr);
    apply({ARQ_ERRMODE_DEFAULT, Callback::kNone, false, false});
    char line[32];
    std::snprintf(line, sizeof line, "%d calls", calls_);
    return line;
  }

  Digest& digest() { return digest_; }

 private:
  void run_slot(int slot) {
    blocks_ = kAnyBlock;
    int turn = int(hash_of(f_.name) % kSettings) + 7 * slot;
    const int count = layouts_.size(), each = reach_.layouts_per_length;
    // Whether layout j is among `many` from layout `first` on, all if `many` is 0.
    const auto in_turn = [&](int j, int first, int many) {
      return !many || (j - first % count + count) % count < many;
    };
    int layout_turn = 0, extreme_turn = 0;
    for (const int n : reach_.lengths) {
      const Setting setting = setting_of(turn++);
      apply(setting);
      Random random(hash_of(f_.name) ^ (u64(slot) << 40) ^ u64(n));
      Singles singles(f_, shape_, slot, setting);
      const std::vector<Elements> arguments = draw_arguments(random, n, false);
      for (int j = 0; j < count; ++j) {
        if (in_turn(j, layout_turn, each)) compare(slot, *layouts_[j], arguments, setting, singles);
      }
      layout_turn += each;
      // Registers whose every lane is marked, for several reasons at once, in every layout; twice
      // as many layouts in turn as the moderate arguments take.
      if (n > kLongestOfExtremes) continue;
      const std::vector<Elements> extremes = draw_arguments(random, n, true);
      for (int j = 0; j < count; ++j) {
        const Layout& layout = *layouts_[j];
        if (in_turn(j, extreme_turn, 2 * each) &&
            (!layout.in_place_at_zero() || !keeps_either_nan())) {
          compare(slot, layout, extremes, setting, singles);
        }
      }
      extreme_turn += 2 * each;
    }
  }

  static constexpr int kLongestOfExtremes = 40;

  // Add and Mul leave open which of two NaN operands the result carries; in place by 0, where
  // each element reads the one before's result, every later element would depend on it.
  bool keeps_either_nan() const {
    const std::string& name = f_.name;
    return name == "sAdd" || name == "dAdd" || name == "sMul" || name == "dMul";
  }

  std::vector<Elements> draw_arguments(Random& random, int n, bool extreme) const {
    std::vector<Elements> arguments(n);
    for (Elements& element : arguments) {
      element[0] = draw_element(random, shape_, extreme);
      element[1] = draw_element(random, shape_, extreme);
    }
    if (shape_.scalar) {
      for (Elements& element : arguments) element[1] = arguments[0][1];
    }
    return arguments;
  }

  void compare(int slot, const Layout& layout, const std::vector<Elements>& drawn,
               const Setting& setting, Singles& singles) {
    const std::vector<Elements> arguments = as_laid_out(drawn, layout, shape_);
    const Observation call = observe_call(f_, shape_, slot, layout, arguments, setting);
    ++calls_;
    note(call);
    const Comparison comparison(f_, shape_, slot, layout, setting, arguments);
    std::vector<Difference> differences;
    if (layout.in_place_at_zero()) {
      in_place_at_zero(call, comparison, single_of(layout, shape_), arguments, singles,
                       differences);
    } else {
      const Kind kind = kind_of(layout, shape_);
      const Layout& single = single_of(layout, shape_);
      std::vector<const Observation*> alone;
      for (const Elements& element : arguments) alone.push_back(&singles.of(single, element));
      calls_ += arguments.size();
      const Observation none;
      const Observation& filler_alone =
          kind == Kind::kStrided ? none : singles.of(single, filler(shape_, arguments[0]));
      comparison.expect(call, alone, filler_alone, differences);
    }
    if (differences.empty() || ++failures_ > 6) return;
    std::string text;
    for (size_t d = 0; d < std::min<size_t>(differences.size(), 4); ++d) {
      text += "\n  " + differences[d].what;
    }
    ADD_FAILURE() << f_.name << " in slot " << slot << ", " << layout.name
                  << ", n = " << arguments.size() << ", " << setting.text() << ":" << text;
  }

  // The call must be as blocks of one size would leave it, the same size for every call so far.
  void in_place_at_zero(const Observation& call, const Comparison& comparison, const Layout& single,
                        const std::vector<Elements>& arguments, Singles& singles,
                        std::vector<Difference>& differences) {
    const int n = arguments.size();
    std::vector<const Observation*> chain;
    Elements element = arguments[0];
    for (int g = 0; g < n; ++g) {
      chain.push_back(&singles.of(single, element));
      element[0] = chain.back()->results[0][0];
    }
    calls_ += n;
    // A scalar argument may send the call to another function's kernel, with blocks of its own.
    if (shape_.scalar) blocks_ = kAnyBlock;
    Blocks possible = 0;
    std::vector<Difference> first;
    for (int block = 1; block <= 32; ++block) {
      if (!(blocks_ >> block & 1)) continue;
      std::vector<Difference> these;
      if (comparison.in_place_as_blocks(call, chain, block, these)) {
        possible |= Blocks{1} << block;
      } else if (first.empty()) {
        first = these;
      }
    }
    if (possible) {
      blocks_ &= possible;
      return;
    }
    differences = first;
    differences.push_back({"no block size left gives what the calls in place by 0 so far gave"});
  }

  void note(const Observation& call) {
    for (const Elements& element : call.results) digest_.add(element);
    digest_.add(call.status);
    for (const Report& report : call.reports) {
      digest_.add(report.record.code);
      digest_.add(report.record.index);
    }
  }

  const Function& f_;
  const Shape shape_;
  const Reach& reach_;
  std::vector<const Layout*> layouts_;
  Digest digest_;
  Blocks blocks_ = kAnyBlock;
  int calls_ = 0, failures_ = 0;
};

}  // namespace

Reach short_reach() { return {{1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17, 31, 33, 66, 130}, 4}; }

Reach whole_reach() {
  Reach reach{{}, 0};
  for (int n = 1; n <= 130; ++n) reach.lengths.push_back(n);
  reach.lengths.insert(reach.lengths.end(), {1027, 4099});
  return reach;
}

std::string compare_with_single_elements(const Function& function, const Reach& reach) {
  FunctionRun run(function, reach);
  const std::string calls = run.run();
  run.digest().print("differential-" + function.name);
  return calls;
}

}  // namespace zeb::test
