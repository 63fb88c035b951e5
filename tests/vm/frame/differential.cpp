#include "differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "differential_call.h"
#include "digest/digest.h"
#include "new_thread.h"
#include "simd/environment.h"

namespace zeb::test {
namespace {

using namespace differential;

// ---- Layouts ----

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
    {"first argument by 0, the rest by 1 and -2", true, 0, 1, 1, -2},
    {"second argument by 0, the rest by 1", true, 1, 0, 1, 1, Meets::kNothing,
     Needs::kTwoArrayArguments},
    {"first result by 0, the rest by 1", true, 1, 1, 0, 1},
    {"second result by 0, the rest by -1, 2 and 3", true, -1, 2, 3, 0, Meets::kNothing,
     Needs::kTwoResults},
    {"strided in place", true, -2, 3, -2, 2, Meets::kFirstArgument},
    {"strided in place by 0", true, 0, 0, 0, 0, Meets::kFirstArgument},
};

bool applies(const Layout& layout, const Shape& shape) {
  const bool two_arrays_of_arguments = shape.arguments == 2 && !shape.scalar;
  if (layout.needs == Needs::kTwoArrayArguments && !two_arrays_of_arguments) return false;
  if (layout.needs == Needs::kTwoResults && shape.results != 2) return false;
  switch (layout.meets) {
    case Meets::kNothing: return true;
    case Meets::kFirstArgument: return shape.results_may_replace_arguments();
    case Meets::kSecondArgument:
      return shape.results_may_replace_arguments() && two_arrays_of_arguments;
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

struct ErrorSetting {
  ArqMode errors;
  Callback callback;
};

// A callback is set for every mode with a callback bit, and once where the mode would not call it.
// Each callback that changes the thread's state runs from a mode of the callback alone, whose
// report takes no further action, and from one with further actions. Trap bits make the exception
// mode deliver the exceptions that they name, and without that mode do nothing.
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
    {ARQ_ERRMODE_CALLBACK, Callback::kChangesTheMode},
    {ARQ_ERRMODE_DEFAULT, Callback::kChangesTheMode},
    {ARQ_ERRMODE_CALLBACK, Callback::kSwapsTheCallback},
    {ARQ_ERRMODE_DEFAULT | ARQ_ERRMODE_STDERR, Callback::kSwapsTheCallback},
    {ARQ_ERRMODE_CALLBACK, Callback::kClearsTheCallback},
    {ARQ_ERRMODE_DEFAULT, Callback::kClearsTheCallback},
    {ARQ_ERRMODE_DEFAULT, Callback::kCallsAKernel},
    {ARQ_ERRMODE_CALLBACK | ARQ_ERRMODE_STDERR, Callback::kCallsAKernel},
    {ARQ_ERRMODE_EXCEPT | ARQ_TRAP_MASK, Callback::kNone},
    {ARQ_ERRMODE_DEFAULT | ARQ_TRAP_INVALID | ARQ_TRAP_OVERFLOW, Callback::kRewrites},
    {ARQ_ERRMODE_ERRNO | ARQ_TRAP_MASK, Callback::kNone},
};
constexpr int kSettings = 2 * std::size(kErrorSettings);

constexpr int setting_number(ErrorSetting wanted, bool flush) {
  int i = 0;
  while (kErrorSettings[i].errors != wanted.errors || kErrorSettings[i].callback != wanted.callback)
    ++i;
  return 2 * i + flush;
}

// Settings whose reports change nothing that a later element reads, so that an element reports as
// it does alone whatever elements a call has beside it: ignored errors, and the default error mode
// with a callback that rewrites the results, each with either flush.
constexpr ErrorSetting kIgnored = {ARQ_ERRMODE_IGNORE, Callback::kNone},
                       kRewritten = {ARQ_ERRMODE_DEFAULT, Callback::kRewrites};
constexpr int kSettingsWithinLongCalls[] = {
    setting_number(kIgnored, false), setting_number(kIgnored, true),
    setting_number(kRewritten, false), setting_number(kRewritten, true)};

// Setting i: every error setting with either flush.
Setting setting_of(int i) {
  const ErrorSetting& errors = kErrorSettings[i / 2];
  return {errors.errors, errors.callback, i % 2 == 1};
}

bool changes_the_state(Callback callback) {
  return callback == Callback::kChangesTheMode || callback == Callback::kSwapsTheCallback ||
         callback == Callback::kClearsTheCallback;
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

// What calls of one element give, each alone, in the form of each kind and in each state of the
// thread; made as they are asked for, under one setting and from one caller.
class Singles {
 public:
  Singles(const Function& f, const Shape& shape, int slot, Callback callback, const Caller& caller)
      : f_(f), shape_(shape), slot_(slot), callback_(callback), caller_(caller) {}

  const Observation& of(const Layout& single, const ThreadState& state, const Elements& arguments) {
    const Key key{u64(&single - &kSingles[0][0]),
                  state.mode,
                  u64(reinterpret_cast<uintptr_t>(state.callback)),
                  arguments[0][0],
                  arguments[0][1],
                  arguments[1][0],
                  arguments[1][1]};
    const auto [place, made] = made_.try_emplace(key);
    if (made) {
      place->second =
          observe_call({f_, shape_, slot_, state, callback_, caller_}, single, 1, {arguments});
    }
    return place->second;
  }

 private:
  using Key = std::array<u64, 7>;

  struct Hash {
    size_t operator()(const Key& key) const {
      u64 hash = 0xCBF29CE484222325;
      for (const u64 word : key) hash = (hash ^ word ^ (hash >> 29)) * 0x100000001B3;
      return hash;
    }
  };

  const Function& f_;
  const Shape& shape_;
  int slot_;
  Callback callback_;
  const Caller& caller_;
  std::unordered_map<Key, Observation, Hash> made_;
};

// ---- Comparisons ----

bool is_nan_part(u64 bits, int part_size) {
  return part_size == 4 ? (bits & 0x7FFFFFFF) > 0x7F800000
                        : (bits & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000;
}

// Whether the results x and y of an element are the same. Add and Mul leave open which of two NaN
// operands the result carries.
bool same_results(const Function& f, const Shape& shape, const Elements& arguments,
                  const Element& x, const Element& y) {
  if (x == y) return true;
  const std::string& name = f.name;
  const bool open = (name == "sAdd" || name == "dAdd" || name == "sMul" || name == "dMul") &&
                    is_nan_part(arguments[0][0], shape.part_size) &&
                    is_nan_part(arguments[1][0], shape.part_size);
  return open && is_nan_part(x[0], shape.part_size);
}

bool same_record(const ArqErrorRecord& x, const ArqErrorRecord& y) {
  const double xs[] = {x.arg1, x.arg2, x.res1, x.res2, x.arg1_im, x.arg2_im, x.res1_im, x.res2_im};
  const double ys[] = {y.arg1, y.arg2, y.res1, y.res2, y.arg1_im, y.arg2_im, y.res1_im, y.res2_im};
  return x.code == y.code && x.index == y.index && !std::memcmp(xs, ys, sizeof xs) &&
         std::string(x.name) == y.name;
}

// The record, and what else the callback found, but the results stored.
bool same_report(const Report& x, const Report& y) {
  return same_record(x.record, y.record) && x.mxcsr_control == y.mxcsr_control &&
         x.x87_control == y.x87_control && x.status == y.status &&
         x.to_swapped_callback == y.to_swapped_callback && x.from_inner_call == y.from_inner_call &&
         x.inner_results == y.inner_results;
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

std::string text_of(const ThreadState& state) {
  char line[64];
  std::snprintf(line, sizeof line, "mode %#x, %s callback", unsigned(state.mode),
                state.callback ? "a" : "no");
  return line;
}

// What the differences of one call are said with.
struct Difference {
  std::string what;
};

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

// The comparison of one call with its single elements, which start in the state that the call
// started in.
class Comparison {
 public:
  Comparison(const Function& f, const Shape& shape, int slot, const Layout& layout,
             const ThreadState& start, const std::vector<Elements>& arguments, Singles& singles)
      : f_(f),
        shape_(shape),
        slot_(slot),
        layout_(layout),
        kind_(kind_of(layout, shape)),
        single_(single_of(layout, shape)),
        start_(start),
        arguments_(arguments),
        singles_(singles) {}

  // Where the elements' results stand apart, or all in one place. The flags of the filler alone,
  // which a unit call of one element computes beside it and a longer call may not, may be missing.
  void expect(const Observation& call, std::vector<Difference>& differences) const {
    const Observation none;
    const Observation& filler_alone =
        kind_ == Kind::kStrided ? none
                                : singles_.of(single_, start_, filler(shape_, arguments_[0]));
    const unsigned filler_flags = filler_alone.flags;
    const int n = arguments_.size();
    const Alone alone = elements_alone();
    const std::vector<const Observation*>& singles = alone.elements;
    const auto differ = [&](std::string what) { differences.push_back({std::move(what)}); };
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < shape_.results; ++k) {
        const int source = layout_.result_at_zero(k) ? n - 1 : i;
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
    expect_effects(call, expected, differ, filler_alone.x87_flags);
    if (call.after != alone.after) {
      differ("the thread's state after the call: " + text_of(call.after) + ", alone " +
             text_of(alone.after));
    }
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

  // The single of the element with these arguments in the call's first state.
  const Observation& alone(const Elements& element) const {
    return singles_.of(single_, start_, element);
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
      if (!same_report(report, alone)) differ("a record");
      // The one place holds what the reported element's generation stored at its report.
      if (!report.stored.empty() && (alone.stored.empty() || report.stored[0] != alone.stored[0])) {
        differ("what the callback found stored at report " + std::to_string(r));
      }
    }
    if (!flags_are_open() && call.flags != flags) differ("flags");
    return differences.size() == before;
  }

 private:
  struct Alone {
    std::vector<const Observation*> elements;
    ThreadState after;
  };

  // Each element alone in the state that the reports of the elements before it left, flushing as
  // the call began: a kernel reads the mode once, at the start of a call.
  Alone elements_alone() const {
    Alone alone{{}, start_};
    for (int i = 0; i < int(arguments_.size()); ++i) {
      const Observation& single =
          singles_.of(single_, alone.after.flushing_as(start_), arguments_[i]);
      alone.elements.push_back(&single);
      if (single.after != single.before) alone.after = single.after;
    }
    return alone;
  }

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

  bool same_result(const Element& x, const Element& y, int element) const {
    return same_results(f_, shape_, arguments_[element], x, y);
  }

  // The reports, statuses and other effects of element i alone, as part of the call. The reports
  // of a kernel that a callback called number its own elements.
  static void add(Observation& expected, const Observation& single, int i) {
    for (Report report : single.reports) {
      if (!report.from_inner_call) report.record.index = i;
      expected.reports.push_back(report);
    }
    if (single.status != ARQ_OK) expected.status = single.status;
    if (single.error_number != 0) expected.error_number = single.error_number;
    expected.x87_flags |= single.x87_flags;
    expected.messages += single.messages;
    expected.traps += single.traps;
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
    if (call.traps != expected.traps) {
      differ(std::to_string(call.traps) + " exceptions delivered, alone " +
             std::to_string(expected.traps));
    }
  }

  // The reports, and what each callback found stored: the reported element's result, the results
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
      if (!same_report(call.reports[r], expected.reports[r])) {
        differ("report " + std::to_string(r) + " of element " +
               std::to_string(call.reports[r].record.index) + " differs from alone");
        return;
      }
    }
    std::vector<bool> reported(arguments_.size());
    for (const Report& report : call.reports) {
      if (report.from_inner_call) continue;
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
    // A result by 0 lies at one place, which holds the reported element's result.
    if (layout_.result_at_zero(k)) {
      return stored(i) == made(i) ? "" : which("the one place of the reported", i);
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
  const Layout& single_;
  ThreadState start_;
  const std::vector<Elements>& arguments_;
  Singles& singles_;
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

// Block sizes from 1 to 32 that every call in place with increment 0 so far can have had, as bits.
using Blocks = u64;
constexpr Blocks kAnyBlock = 0x1FFFFFFFE;

// The same on every system, unlike std::hash.
u64 hash_of(const std::string& name) {
  u64 hash = 0xCBF29CE484222325;
  for (const char c : name) hash = (hash ^ u8(c)) * 0x100000001B3;
  return hash;
}

// The lengths of the calls that hold n of 0 and less as n of 0: they leave every array as it was,
// report nothing and raise no flag.
constexpr int kEmptyLengths[] = {0, -1, INT_MIN};

class FunctionRun {
 public:
  FunctionRun(const Function& f, const Reach& reach, int first_turn = 0)
      : f_(f), shape_(f), reach_(reach), first_turn_(first_turn) {
    for (const Layout& layout : kLayouts) {
      if (applies(layout, shape_)) layouts_.push_back(&layout);
    }
  }

  std::string run() {
    for (int slot = 0; slot < 3; ++slot) {
      if (std::find(f_.unit_kernels.begin(), f_.unit_kernels.begin() + slot,
                    f_.unit_kernels[slot]) != f_.unit_kernels.begin() + slot &&
          f_.unit_kernels[slot] != nullptr) {
        continue;  // the kernel of an earlier slot, which gives the same
      }
      run_slot(slot);
    }
    Setting{ARQ_ERRMODE_DEFAULT, Callback::kNone, false}.state().apply();
    char line[32];
    std::snprintf(line, sizeof line, "%d calls", calls_);
    return line;
  }

  Digest& digest() { return digest_; }

 private:
  // One setting from one caller: the elements drawn for it, and what they give alone.
  struct Series {
    Setting setting;
    const Caller& caller;
    Singles singles;
    std::vector<Elements> moderate, extreme;
  };

  static constexpr int kModerateElements = 64, kExtremeElements = 32, kLongestOfExtremes = 40;

  // No mode can take trap bits back once they are set, so the settings that have them run on a
  // thread of their own.
  void run_slot(int slot) {
    blocks_ = kAnyBlock;
    series_.clear();
    run_turns(slot, false);
    compare_within_long_calls(slot);
    on_new_thread([&] { run_turns(slot, true); });
  }

  // The turns of the settings with trap bits or of the others.
  void run_turns(int slot, bool traps) {
    const int count = layouts_.size(), each = reach_.layouts_per_call;
    // Whether layout j is among `many` from layout `first` on, all if `many` is 0.
    const auto in_turn = [&](int j, int first, int many) {
      return !many || (j - first % count + count) % count < many;
    };
    int turn = first_turn_ + int(hash_of(f_.name) % kSettings) + 7 * slot;
    int layout_turn = 0, extreme_turn = 0;
    for (const int n : reach_.lengths) {
      for (int s = 0; s < reach_.settings_per_length; ++s, ++turn) {
        if (setting_of(turn % kSettings).traps() != traps) continue;
        Series& series = series_of(slot, turn % kSettings, (turn + n) % kCallerCount);
        Random random(hash_of(f_.name) ^ (u64(slot) << 40) ^ (u64(turn) << 20) ^ u64(n));
        const std::vector<Elements> arguments = draw_arguments(random, series.moderate, n);
        for (int j = 0; j < count; ++j) {
          if (in_turn(j, layout_turn, each)) compare(series, slot, *layouts_[j], arguments);
        }
        layout_turn += each;
        // Registers whose every lane is marked, for several reasons at once, in every layout; twice
        // as many layouts in turn as the moderate arguments take.
        if (n > kLongestOfExtremes) continue;
        const std::vector<Elements> extremes = draw_arguments(random, series.extreme, n);
        for (int j = 0; j < count; ++j) {
          const Layout& layout = *layouts_[j];
          if (in_turn(j, extreme_turn, 2 * each) &&
              (!layout.in_place_at_zero() || !keeps_either_nan())) {
            compare(series, slot, layout, extremes);
          }
        }
        extreme_turn += 2 * each;
      }
    }
  }

  // Made at its first turn, when its calls of no elements run in every layout.
  Series& series_of(int slot, int setting, int caller) {
    const auto found = series_.find({setting, caller});
    if (found != series_.end()) return found->second;
    const Setting chosen = setting_of(setting);
    Series& series = series_
                         .try_emplace({setting, caller}, chosen, kCallers[caller],
                                      Singles(f_, shape_, slot, chosen.callback, kCallers[caller]))
                         .first->second;
    Random random(hash_of(f_.name) ^ (u64(slot) << 40) ^ (u64(setting) << 8) ^ u64(caller));
    for (int i = 0; i < kModerateElements; ++i) series.moderate.push_back(draw(random, false));
    for (int i = 0; i < kExtremeElements; ++i) series.extreme.push_back(draw(random, true));
    for (const Layout* layout : layouts_) compare_empty(series, slot, *layout);
    return series;
  }

  Elements draw(Random& random, bool extreme) const {
    return {draw_element(random, shape_, extreme), draw_element(random, shape_, extreme)};
  }

  // n elements drawn from those of a series.
  std::vector<Elements> draw_arguments(Random& random, const std::vector<Elements>& from,
                                       int n) const {
    std::vector<Elements> arguments(n);
    for (Elements& element : arguments) element = from[random.below(from.size())];
    if (shape_.scalar) {
      for (Elements& element : arguments) element[1] = arguments[0][1];
    }
    return arguments;
  }

  // Add and Mul leave open which of two NaN operands the result carries; in place by 0, where
  // each element reads the one before's result, every later element would depend on it.
  bool keeps_either_nan() const {
    const std::string& name = f_.name;
    return name == "sAdd" || name == "dAdd" || name == "sMul" || name == "dMul";
  }

  const Trial trial_of(const Series& series, int slot) const {
    return {f_, shape_, slot, series.setting.state(), series.setting.callback, series.caller};
  }

  // LinearFrac's unit form divides by the shift of b once, before its first element, when the
  // scale of b is 0, as the test's is: 1 / 3 is inexact.
  unsigned flags_of_no_elements(const Layout& layout) const {
    const bool divides =
        f_.name.substr(1) == "LinearFrac" && kind_of(layout, shape_) != Kind::kStrided;
    return divides ? kInexactFlag : 0;
  }

  void compare_empty(const Series& series, int slot, const Layout& layout) {
    for (const int n : kEmptyLengths) {
      const Observation call = observe_call(trial_of(series, slot), layout, n, {});
      ++calls_;
      const unsigned flags = (series.caller.mxcsr & kAllFlags) | flags_of_no_elements(layout);
      const bool left_alone = call.reports.empty() && call.status == ARQ_OK &&
                              call.error_number == 0 && call.messages == 0 && call.traps == 0 &&
                              call.flags == flags && !(call.x87_flags & ~series.caller.x87_flags) &&
                              call.after == call.before;
      if (left_alone || ++failures_ > 6) continue;
      ADD_FAILURE() << f_.name << " in slot " << slot << ", " << layout.name << ", n = " << n
                    << ", " << series.setting.text() << ", from " << series.caller.name << ": "
                    << call.reports.size() << " reports, status " << call.status << ", errno "
                    << call.error_number << ", " << call.messages << " messages, MXCSR flags "
                    << call.flags << ", x87 flags " << call.x87_flags;
    }
  }

  // Returns the call, or nothing where it is not made.
  Observation compare(Series& series, int slot, const Layout& layout,
                      const std::vector<Elements>& drawn) {
    // In place by 0 every element of a block reads the one place, so that one element alone
    // cannot stand for the later elements of its block, which report in the state that the first
    // left.
    if (layout.in_place_at_zero() && changes_the_state(series.setting.callback)) return {};
    const std::vector<Elements> arguments = as_laid_out(drawn, layout, shape_);
    const int n = arguments.size();
    const Observation call = observe_call(trial_of(series, slot), layout, n, arguments);
    ++calls_;
    note(call);
    const Comparison comparison(f_, shape_, slot, layout, call.before, arguments, series.singles);
    std::vector<Difference> differences;
    if (layout.in_place_at_zero()) {
      in_place_at_zero(call, comparison, arguments, differences);
    } else {
      comparison.expect(call, differences);
    }
    calls_ += n;
    fail_with(differences, slot, layout.name, n, series);
    return call;
  }

  void fail_with(const std::vector<Difference>& differences, int slot, const char* layout, int n,
                 const Series& series) {
    if (differences.empty() || ++failures_ > 6) return;
    std::string text;
    for (size_t d = 0; d < std::min<size_t>(differences.size(), 4); ++d) {
      text += "\n  " + differences[d].what;
    }
    ADD_FAILURE() << f_.name << " in slot " << slot << ", " << layout << ", n = " << n << ", "
                  << series.setting.text() << ", from " << series.caller.name << ":" << text;
  }

  // ---- Short calls within long ones ----

  static constexpr int kLongestShortCall = 8, kLongCall = 95;

  // Calls of 1 to 8 elements of the unit form, with a special element at each place in turn, held
  // to their elements alone and to the same elements within a long call: at its start, in its
  // blocks, and at its end, in its tail (of 31 elements after blocks of 32, 15 after blocks of 16,
  // and so on). A fault of the path of short calls, which the calls of one element take as well,
  // would pass the first comparison; a long call takes none of that path. Its other elements report
  // and raise flags of their own, so only results and the elements' reports are compared with it.
  void compare_within_long_calls(int slot) {
    if (reach_.specials_per_place == 0) return;
    const Layout& unit = kLayouts[0];
    Random random(hash_of(f_.name) ^ (u64(slot) << 40) ^ u64(kLongCall));
    int turn = first_turn_ + 3 * slot;
    for (const int setting : kSettingsWithinLongCalls) {
      for (int n = 1; n <= kLongestShortCall; ++n) {
        for (int place = 0; place < n; ++place, ++turn) {
          Series& series = series_of(slot, setting, turn % kCallerCount);
          for (int s = 0; s < reach_.specials_per_place; ++s) {
            std::vector<Elements> arguments = draw_arguments(random, series.moderate, n);
            arguments[place] = special_element(arguments[place], turn + s);
            if (shape_.scalar) {
              for (Elements& element : arguments) element[1] = arguments[0][1];
            }
            const Observation call = compare(series, slot, unit, arguments);
            compare_within_long_call(series, slot, call, arguments, random);
          }
        }
      }
    }
  }

  // An element whose parts are specials, in every argument or, of two arrays of arguments, in one
  // of them as `index` turns.
  Elements special_element(Elements element, int index) const {
    const int only = shape_.arguments == 2 && !shape_.scalar ? index % 3 - 1 : -1;
    const bool is_float = shape_.part_size == 4;
    for (int k = 0; k < shape_.arguments; ++k) {
      if (only >= 0 && k != only) continue;
      for (int p = 0; p < shape_.argument_parts; ++p) {
        const int i = (index + 7 * k + 3 * p) % std::size(kDoubleSpecials);
        element[k][p] = is_float ? kFloatSpecials[i] : kDoubleSpecials[i];
      }
    }
    return element;
  }

  void compare_within_long_call(const Series& series, int slot, const Observation& call,
                                const std::vector<Elements>& arguments, Random& random) {
    const int n = arguments.size(), tail = kLongCall - n;
    std::vector<Elements> long_arguments = draw_arguments(random, series.moderate, kLongCall);
    for (int i = 0; i < n; ++i) long_arguments[i] = long_arguments[tail + i] = arguments[i];
    if (shape_.scalar) {
      for (Elements& element : long_arguments) element[1] = arguments[0][1];
    }
    const Observation long_call =
        observe_call(trial_of(series, slot), kLayouts[0], kLongCall, long_arguments);
    ++calls_;
    std::vector<Difference> differences;
    for (const int start : {0, tail}) {
      const std::string where = start == 0 ? "at the start" : "at the end";
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < shape_.results; ++k) {
          const Element &x = call.results[i][k], &y = long_call.results[start + i][k];
          if (same_results(f_, shape_, arguments[i], x, y)) continue;
          differences.push_back(
              {"element " + std::to_string(i) + " result " + std::to_string(k) + ": " +
               text_of(x, shape_.result_parts, shape_.part_size) + ", " + where + " of " +
               std::to_string(kLongCall) + " elements " +
               text_of(y, shape_.result_parts, shape_.part_size) + " (arguments " +
               text_of(arguments[i][0], shape_.argument_parts, shape_.part_size) + ")"});
        }
        if (!same_reports(reports_of(call, i, 0), reports_of(long_call, start + i, start))) {
          differences.push_back({"the reports of element " + std::to_string(i) + " differ " +
                                 where + " of " + std::to_string(kLongCall) + " elements"});
        }
      }
    }
    fail_with(differences, slot, "unit, beside the same elements in a long call", n, series);
  }

  // The reports of element i of a call, numbered as if the call began at element `first`.
  static std::vector<Report> reports_of(const Observation& call, int i, int first) {
    std::vector<Report> reports;
    for (Report report : call.reports) {
      if (report.from_inner_call || report.record.index != i) continue;
      report.record.index -= first;
      reports.push_back(report);
    }
    return reports;
  }

  static bool same_reports(const std::vector<Report>& x, const std::vector<Report>& y) {
    return std::ranges::equal(x, y, same_report);
  }

  // The call must be as blocks of one size would leave it, the same size for every call so far.
  void in_place_at_zero(const Observation& call, const Comparison& comparison,
                        const std::vector<Elements>& arguments,
                        std::vector<Difference>& differences) {
    const int n = arguments.size();
    std::vector<const Observation*> chain;
    Elements element = arguments[0];
    for (int g = 0; g < n; ++g) {
      chain.push_back(&comparison.alone(element));
      element[0] = chain.back()->results[0][0];
    }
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
  int first_turn_;
  std::vector<const Layout*> layouts_;
  std::map<std::pair<int, int>, Series> series_;
  Digest digest_;
  Blocks blocks_ = kAnyBlock;
  int calls_ = 0, failures_ = 0;
};

}  // namespace

Reach short_reach() { return {{1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17, 31, 33, 66, 130}, 1, 4, 1}; }

Reach whole_reach() {
  Reach reach{{}, kSettings, 2, int(std::size(kDoubleSpecials))};
  for (int n = 1; n <= 130; ++n) reach.lengths.push_back(n);
  reach.lengths.insert(reach.lengths.end(), {1027, 4099});
  return reach;
}

Reach threads_reach() { return {{1, 3, 8, 17, 33}, 2, 3, 0}; }

std::string compare_with_single_elements(const Function& function, const Reach& reach) {
  const Watching watching;
  FunctionRun run(function, reach);
  const std::string calls = run.run();
  run.digest().print("differential-" + function.name);
  return calls;
}

std::string compare_on_threads(const Function& function, const Reach& reach, int threads) {
  const Watching watching;
  std::vector<std::string> calls(threads);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] { calls[t] = FunctionRun(function, reach, 11 * t).run(); });
  }
  for (std::thread& thread : running) thread.join();
  std::string all;
  for (const std::string& one : calls) all += (all.empty() ? "" : ", ") + one;
  return all;
}

}  // namespace zeb::test
