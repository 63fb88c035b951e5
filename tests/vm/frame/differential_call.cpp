#include "differential_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "simd/environment.h"
#include "zeb/core.h"

namespace zeb::test::differential {

// ---- Elements and arrays ----

Element marker_element(int parts, int part_size) {
  Element element{};
  for (int p = 0; p < parts; ++p) std::memset(&element[p], kMarker, part_size);
  return element;
}

void Array::make(int n, int increment, int element_size) {
  constexpr int kMargin = 3;
  n_ = std::max(n, 0);
  increment_ = increment;
  element_size_ = element_size;
  const i64 span = n_ > 0 ? i64(std::abs(increment)) * (n_ - 1) + 1 : 1;
  bytes_.assign(size_t(span + 2 * kMargin) * element_size, kMarker);
  origin_ = size_t(kMargin + (increment < 0 ? -i64(increment) * (n_ - 1) : 0)) * element_size;
  if (n_ == 0) origin_ = kMargin * element_size;
}

Element Array::get(int i, int part_size) const {
  Element element{};
  for (int p = 0; p < element_size_ / part_size; ++p) {
    std::memcpy(&element[p], &bytes_[offset(i) + p * part_size], part_size);
  }
  return element;
}

void Array::set(int i, const Element& element, int part_size) {
  for (int p = 0; p < element_size_ / part_size; ++p) {
    std::memcpy(&bytes_[offset(i) + p * part_size], &element[p], part_size);
  }
}

bool Array::only_elements_were_written() const {
  const auto markers = [&](size_t begin, size_t end) {
    return std::all_of(bytes_.begin() + begin, bytes_.begin() + end,
                       [](u8 byte) { return byte == kMarker; });
  };
  if (n_ == 0) return markers(0, bytes_.size());
  // The elements in ascending order of address, which an increment of 0 puts at one place.
  const size_t lowest = std::min(offset(0), offset(n_ - 1));
  const size_t step = size_t(std::abs(increment_)) * element_size_;
  const int places = increment_ == 0 ? 1 : n_;
  size_t end = lowest;
  for (int j = 0; j < places; ++j) {
    const size_t place = lowest + j * step;
    if (!markers(end, place)) return false;
    end = place + element_size_;
  }
  return markers(end, bytes_.size());
}

// ---- The thread's state ----

namespace {

// The call whose callback may run on this thread, and what the callback has seen of it.
struct Watched {
  const Trial* trial;
  Array* arguments[2];
  Array* results[2];
  int n;
  Observation* observation;
  int next_kept = 0;  // the first element whose stored results are kept, in a long call
  bool in_inner_call = false;
};

thread_local Watched* watched;
thread_local int messages;

// What a callback finds stored is kept at every report of a call of up to kEveryReportUpTo
// elements, and in a longer one at the first report in each stretch of kStretch elements: a copy
// of every element at every report would take the time.
constexpr int kEveryReportUpTo = 200, kStretch = 256;

std::vector<Elements> results_of(const Watched& call) {
  const Shape& shape = call.trial->shape;
  std::vector<Elements> results(call.n);
  for (int i = 0; i < call.n; ++i) {
    for (int k = 0; k < shape.results; ++k) {
      results[i][k] = call.results[k]->get(i, shape.part_size);
    }
  }
  return results;
}

// The results at the report of element i, if they are kept.
std::vector<Elements> results_at_report(Watched& call, int i) {
  if (call.in_inner_call) return {};
  if (call.n > kEveryReportUpTo) {
    if (i < call.next_kept) return {};
    call.next_kept = (i / kStretch + 1) * kStretch;
  }
  return results_of(call);
}

Report found(Watched& call, const ArqErrorRecord& record, bool to_swapped_callback) {
  const u32 mxcsr = read_mxcsr();
  const u16 x87_control = read_x87_control();
  // Every frame masks every exception in both units, the callback's arithmetic included.
  EXPECT_TRUE((mxcsr & 0x1F80) == 0x1F80 && (x87_control & kAllFlags) == kAllFlags)
      << call.trial->f.name << " called back with an exception unmasked";
  return {record,
          results_at_report(call, record.index),
          mxcsr & ~u32(kAllFlags),
          x87_control,
          _arqGetErrStatus(),
          to_swapped_callback,
          call.in_inner_call};
}

void rewrite(ArqErrorRecord& record) {
  record.res1 = 0.375;
  record.res1_im = -0.625;
  record.res2 = 1.5;
}

// A kernel clears the x87 flags where it changes the x87 control word, as the one called from a
// callback may: the callback raises again those that the outer call had raised, so that the outer
// call leaves the flags of its elements.
void keep_x87_flags(u16 flags) {
  if (!(flags & ~read_x87_flags())) return;
  X87Environment environment = X87Environment::store();
  environment.status |= flags;
  environment.load();
}

// The function again, in the unit form of the same slot, on the arguments of the reported element
// as they now lie, from inside the callback. It leaves the environment that it found.
void call_again(Watched& call, int i, size_t report) {
  const Trial& trial = *call.trial;
  const Shape& shape = trial.shape;
  Array a, b, r1, r2;
  a.make(1, 1, shape.argument_size());
  b.make(1, 1, shape.argument_size());
  r1.make(1, 1, shape.result_size());
  r2.make(shape.results == 2 ? 1 : 0, 1, shape.result_size());
  a.set(0, call.arguments[0]->get(i, shape.part_size), shape.part_size);
  if (shape.arguments == 2) {
    b.set(0, call.arguments[1]->get(shape.scalar ? 0 : i, shape.part_size), shape.part_size);
  }
  const u32 mxcsr = read_mxcsr();
  const u16 x87_control = read_x87_control(), x87_flags = read_x87_flags();
  call.in_inner_call = true;
  trial.f.invoke({trial.slot,
                  false,
                  1,
                  {Operand{a.base(), 1}, Operand{b.base(), 1}},
                  {Operand{r1.base(), 1}, Operand{r2.base(), 1}}});
  call.in_inner_call = false;
  const u32 after = read_mxcsr();
  EXPECT_TRUE((after & ~u32(kAllFlags)) == (mxcsr & ~u32(kAllFlags)) &&
              (after & mxcsr & kAllFlags) == (mxcsr & kAllFlags) &&
              read_x87_control() == x87_control)
      << trial.f.name << " called from a callback changed the environment that it was called in";
  keep_x87_flags(x87_flags);
  Elements& results = call.observation->reports[report].inner_results;
  results[0] = r1.get(0, shape.part_size);
  if (shape.results == 2) results[1] = r2.get(0, shape.part_size);
}

constexpr ArqMode kModeAfterChange = ARQ_EP | ARQ_ERRMODE_ERRNO | ARQ_ERRMODE_STDERR;

int32_t watch_after_swap(ArqErrorRecord* record);

int32_t watch(ArqErrorRecord* record) {
  if (!watched) {
    ADD_FAILURE() << "a callback ran on a thread that had set none";
    return 0;
  }
  Watched& call = *watched;
  std::vector<Report>& reports = call.observation->reports;
  reports.push_back(found(call, *record, false));
  if (call.trial->callback == Callback::kEndsTheReport) return 1;
  if (!call.in_inner_call) {
    switch (call.trial->callback) {
      case Callback::kChangesTheMode:
        _arqSetMode(kModeAfterChange |
                    (ThreadState::now().flushes() ? ARQ_FLUSH_OFF : ARQ_FLUSH_ON));
        break;
      case Callback::kSwapsTheCallback: _arqSetErrorCallBack(watch_after_swap); break;
      case Callback::kClearsTheCallback: _arqClearErrorCallBack(); break;
      case Callback::kCallsAKernel: call_again(call, record->index, reports.size() - 1); break;
      default: break;
    }
  }
  rewrite(*record);
  return 0;
}

int32_t watch_after_swap(ArqErrorRecord* record) {
  watched->observation->reports.push_back(found(*watched, *record, true));
  return 1;
}

const char* const kCallbackNames[] = {"none",
                                      "ends the report",
                                      "rewrites",
                                      "changes the mode",
                                      "swaps the callback",
                                      "clears the callback",
                                      "calls a kernel"};

}  // namespace

ThreadState ThreadState::now() { return {_arqGetMode(), _arqGetErrorCallBack()}; }

// Setting the callback sets or clears its bit; the mode then replaces the whole error group.
void ThreadState::apply() const {
  _arqSetErrorCallBack(callback);
  _arqSetMode(mode);
}

ThreadState ThreadState::flushing_as(const ThreadState& other) const {
  return {(mode & ~ArqMode(ARQ_FLUSH_MASK)) | (other.mode & ARQ_FLUSH_MASK), callback};
}

ThreadState Setting::state() const {
  return {errors | (flush ? ARQ_FLUSH_ON : ARQ_FLUSH_OFF) | ARQ_HA,
          callback == Callback::kNone ? nullptr : watch};
}

std::string Setting::text() const {
  char line[96];
  std::snprintf(line, sizeof line, "error mode %#x, callback that %s, flush %s", unsigned(errors),
                kCallbackNames[int(callback)], flush ? "on" : "off");
  return line;
}

// ---- The caller's environment ----

// The default x87 control word is 0x37F: every exception masked, 64 bits, to nearest.
const Caller kCallers[] = {
    {"the default environment", 0x1F80, 0x37F, 0},
    {"rounding toward zero, with FTZ and DAZ", 0xFFC0, 0x37F, 0},
    {"rounding up, every SSE exception unmasked", 0x4000, 0x37F, 0},
    {"rounding down, invalid and inexact raised before in both units", 0x3FA1, 0x37F, 0x21},
    {"every exception unmasked in both units, with FTZ and DAZ", 0x8040, 0x340, 0},
    {"x87 invalid and denormal unmasked and pending", 0x1F80, 0x37C, 0x03},
    {"x87 rounding toward zero in 53 bits, SSE invalid and zero divide unmasked", 0x1D00, 0xE7F, 0},
};
const int kCallerCount = std::size(kCallers);

namespace {

// Takes on the caller's control words and flags; x87 flags that it has unmasked are then pending.
void enter_as(const Caller& caller) {
  X87Environment x87 = X87Environment::store();
  x87.control = (x87.control & ~0xFFFFu) | caller.x87_control;
  x87.status = (x87.status & ~u32(kAllFlags)) | caller.x87_flags;
  x87.load();
  write_mxcsr(caller.mxcsr);
}

struct Left {
  u32 mxcsr;
  u16 x87_control, x87_flags;
};

// What the call left in both units. The test's own control words come back, after the x87 flags,
// which the caller's control word may have left pending, are cleared.
Left leave(u32 own_mxcsr, u16 own_x87_control) {
  const Left left{read_mxcsr(), read_x87_control(), read_x87_flags()};
  clear_x87_flags();
  write_x87_control(own_x87_control);
  write_mxcsr(own_mxcsr);
  return left;
}

// The exception mode raises the flags of the four statuses, which may then be pending for the
// caller, as it has asked; every other flag that the caller has unmasked is cleared.
constexpr u16 kFlagsOfReports = kInvalidFlag | kDivideByZeroFlag | kOverflowFlag | kUnderflowFlag;

void expect_environment_back(const Trial& trial, const Left& left, bool reported) {
  const Caller& caller = trial.caller;
  EXPECT_TRUE((left.mxcsr & ~u32(kAllFlags)) == (caller.mxcsr & ~u32(kAllFlags)) &&
              left.x87_control == caller.x87_control)
      << trial.f.name << " changed a control word of " << caller.name;
  EXPECT_EQ(left.mxcsr & caller.mxcsr & kAllFlags, caller.mxcsr & kAllFlags)
      << trial.f.name << " cleared a flag of " << caller.name;
  const u16 pending = left.x87_flags & ~caller.x87_control & kAllFlags;
  EXPECT_FALSE(pending & ~(reported ? kFlagsOfReports : 0))
      << trial.f.name << " left x87 flags " << pending << " pending for " << caller.name;
}

}  // namespace

Observation observe_call(const Trial& trial, const Layout& layout, int n,
                         const std::vector<Elements>& arguments) {
  const Shape& shape = trial.shape;
  const auto increment = [&](int i) { return layout.strided ? i : 1; };
  Array a, b, r1, r2;
  a.make(n, increment(layout.a), shape.argument_size());
  b.make(shape.scalar ? 1 : n, shape.scalar ? 1 : increment(layout.b), shape.argument_size());
  for (int i = int(arguments.size()) - 1; i >= 0; --i) {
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
  Watched call{&trial, {&a, &b}, {first, &r2}, std::max(n, 0), &observation};
  watched = &call;
  messages = 0;
  trial.state.apply();
  observation.before = ThreadState::now();
  _arqClearErrStatus();
  errno = 0;
  const u32 own_mxcsr = read_mxcsr();
  const u16 own_x87_control = read_x87_control();
  const Traps traps = traps_on_this_thread();
  enter_as(trial.caller);
  trial.f.invoke(
      {trial.slot,
       layout.strided,
       n,
       {Operand{a.base(), a.increment()}, Operand{b.base(), b.increment()}},
       {Operand{first->base(), first->increment()}, Operand{r2.base(), r2.increment()}}});
  const Left left = leave(own_mxcsr, own_x87_control);
  observation.traps = traps_on_this_thread().x87 - traps.x87;
  EXPECT_EQ(traps_on_this_thread().sse, traps.sse)
      << trial.f.name << " trapped on an SSE exception of " << trial.caller.name;
  observation.error_number = errno;
  observation.flags = left.mxcsr & kAllFlags;
  observation.x87_flags = left.x87_flags;
  observation.status = _arqGetErrStatus();
  observation.messages = messages;
  observation.after = ThreadState::now();
  observation.results = results_of(call);
  watched = nullptr;
  expect_environment_back(trial, left,
                          observation.status != ARQ_OK || !observation.reports.empty());
  EXPECT_TRUE(r1.only_elements_were_written() && r2.only_elements_were_written() &&
              (layout.meets != Meets::kNothing ||
               (a.only_elements_were_written() && b.only_elements_were_written())))
      << trial.f.name << " wrote outside its elements in layout " << layout.name << ", n = " << n;
  return observation;
}

Watching::Watching() {
  zeb_core_capture_messages([](int32_t, const char*) { ++messages; });
}

Watching::~Watching() { zeb_core_capture_messages(nullptr); }

}  // namespace zeb::test::differential
