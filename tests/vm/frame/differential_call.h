// One call of the differential test: its arrays and their layout, the thread's state and the
// caller's floating-point environment that it runs under, and what it leaves behind.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/types.h"
#include "support/caught_traps.h"
#include "support/vm_function.h"

namespace zeb::test::differential {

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

inline constexpr u8 kMarker = 0xA5;

// An element of `parts` parts of `part_size` bytes, as an array of markers holds it.
Element marker_element(int parts, int part_size);

// n elements at an increment, in a buffer of markers with a margin on either side. An n of 0 or
// less makes no elements.
class Array {
 public:
  void make(int n, int increment, int element_size);

  void* base() { return &bytes_[origin_]; }
  int increment() const { return increment_; }

  Element get(int i, int part_size) const;
  void set(int i, const Element& element, int part_size);

  // Whether every byte outside the elements still holds the marker.
  bool only_elements_were_written() const;

 private:
  size_t offset(int i) const { return origin_ + ptrdiff_t(i) * increment_ * element_size_; }

  std::vector<u8> bytes_;
  size_t origin_ = 0;
  int n_ = 0, increment_ = 1, element_size_ = 0;
};

// ---- Layouts ----

// Where the first result array lies.
enum class Meets { kNothing, kFirstArgument, kSecondArgument };
// What a layout needs of the function, beyond one argument and one result.
enum class Needs { kNothing, kTwoArrayArguments, kTwoResults };

struct Layout {
  const char* name;
  bool strided;
  int a, b, r1, r2;  // increments
  Meets meets = Meets::kNothing;
  Needs needs = Needs::kNothing;

  int result_increment(int k) const { return k == 0 ? r1 : r2; }
  // Whether result k of every element lies at one place.
  bool result_at_zero(int k) const { return strided && result_increment(k) == 0; }
  bool in_place_at_zero() const { return strided && meets != Meets::kNothing && r1 == 0; }
};

// ---- The thread's state ----

// What a callback does at a report. The ones that change the thread's state do so at their first
// report of a call, and from then on the call's later reports run under that state.
enum class Callback {
  kNone,
  kEndsTheReport,      // returns 1
  kRewrites,           // rewrites the results and returns 0, as all but the first do
  kChangesTheMode,     // to standard error and errno alone, with the other flush and EP
  kSwapsTheCallback,   // for one that ends each report
  kClearsTheCallback,  // through the service that clears it
  kCallsAKernel,       // the function again, on the reported element alone
};

// The thread's mode and callback, as a call finds them.
struct ThreadState {
  ArqMode mode;
  ArqErrorCallback callback;

  static ThreadState now();
  void apply() const;
  bool flushes() const { return (mode & ARQ_FLUSH_MASK) == ARQ_FLUSH_ON; }
  // This state with the flush group of another.
  ThreadState flushing_as(const ThreadState& other) const;
  bool operator==(const ThreadState&) const = default;
};

struct Setting {
  ArqMode errors;
  Callback callback;
  bool flush;

  // The state in which the setting starts each call.
  ThreadState state() const;
  bool traps() const { return errors & ARQ_TRAP_MASK; }
  std::string text() const;
};

// ---- The caller's environment ----

// What the caller's control words hold when it calls, and the flags that it has raised before.
struct Caller {
  const char* name;
  u32 mxcsr;  // control bits and flags
  u16 x87_control;
  u16 x87_flags;  // pending where the caller has unmasked them
};

extern const Caller kCallers[];
extern const int kCallerCount;

// ---- One call ----

// What a callback found: the record, every result of the call as it then stood (at a kept report
// of a call of the function, not of the call it made itself), the environment it ran under, the
// thread's status, and which callback it was.
struct Report {
  ArqErrorRecord record;
  std::vector<Elements> stored;
  u32 mxcsr_control;
  u16 x87_control;
  ArqStatus status;
  bool to_swapped_callback = false;
  bool from_inner_call = false;  // of the kernel that a callback called
  Elements inner_results{};      // of that call, at the report that made it
};

struct Observation {
  std::vector<Elements> results;  // at each element's places, after the call
  std::vector<Report> reports;
  ArqStatus status = ARQ_OK;
  int error_number = 0;
  unsigned flags = 0, x87_flags = 0;
  int messages = 0;
  int traps = 0;  // x87 exceptions delivered, which the exception mode raises where the mode traps
  ThreadState before{}, after{};
};

// A call of f in slot `slot` with n elements, of which `arguments` holds those given, laid out as
// `layout` says; an argument array of increment 0 holds the first element's. The call starts in
// `state`, from a caller with the environment `caller`, and its callback acts as `callback` says.
struct Trial {
  const Function& f;
  const Shape& shape;
  int slot;
  ThreadState state;
  Callback callback;
  const Caller& caller;
};

Observation observe_call(const Trial& trial, const Layout& layout, int n,
                         const std::vector<Elements>& arguments);

// Counts the messages printed through the core on each thread while it lives, and the exceptions
// delivered, which go on as if masked.
class Watching : NonCopyable {
 public:
  Watching();
  ~Watching();

 private:
  CaughtTraps traps_;
};

}  // namespace zeb::test::differential
