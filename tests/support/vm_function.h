// A vector function of any type and shape behind one interface, so that tests can be tables.
//
// Numbers pass as doubles, which hold every float exactly, NaN payloads included.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "zeb/vm.h"

// The function with this name, such as dExp, and its strided form.
#define VM(name)                                                                                 \
  ::zeb::test::with_unit_kernels(                                                                \
      ::zeb::test::describe(#name, zeb_arq_kernel_##name##_ttab, zeb_arq_kernel_##name##I_ttab), \
      zeb_arq_kernel_##name##_ttab)

namespace zeb::test {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The number with this encoding.
double float_from_bits(uint32_t bits);
double double_from_bits(uint64_t bits);

// The arguments of an element in order, or its results; a complex number takes two places.
using Numbers = std::vector<double>;

struct Operand {
  void* data;
  int increment;
};

struct Invocation {
  int slot;
  bool strided;
  int n;
  std::array<Operand, 2> arguments, results;
};

struct Function {
  std::string name;
  bool is_float;
  int arguments, argument_parts, results, result_parts;
  bool second_argument_is_scalar;
  std::function<void(const Invocation&)> invoke;
  // The kernel in each slot of the unit table, where known. One kernel may serve several slots,
  // and then gives them the same results.
  std::array<const void*, 3> unit_kernels = {};

  int argument_numbers() const { return arguments * argument_parts; }
  int result_numbers() const { return results * result_parts; }
};

// How a function is called.
struct Form {
  int slot = ARQ_SLOT_HA;
  bool strided = false;
  int argument_increment = 2, result_increment = 3;  // if strided
  bool in_place = false;                             // the first result replaces the first argument
  bool off_the_line = false;  // every array one part past a multiple of 16 bytes, as parts allow

  std::string text() const;
};

inline constexpr Form kAllForms[] = {{ARQ_SLOT_LA, false}, {ARQ_SLOT_HA, false},
                                     {ARQ_SLOT_EP, false}, {ARQ_SLOT_LA, true},
                                     {ARQ_SLOT_HA, true},  {ARQ_SLOT_EP, true}};

// The results for any number of elements, given one after the other. A write outside the results
// fails the test. A scalar argument makes one call for each run of elements that share it.
Numbers evaluate(const Function& function, const Numbers& arguments, Form form = {});

// What a call leaves behind.
struct Outcome {
  Numbers results;
  std::vector<ArqErrorRecord> reports;
  ArqStatus status;
  unsigned flags;  // of MXCSR
};

// The same, with these groups of the mode set for the call.
Outcome observe(const Function& function, const Numbers& arguments, Form form = {},
                ArqMode mode = 0);

// Sets groups of the thread's mode for a scope.
class ScopedMode {
 public:
  explicit ScopedMode(ArqMode mode) : saved_(_arqSetMode(mode)) {}
  ~ScopedMode() { _arqSetMode(saved_ & ARQ_FLUSH_MASK ? saved_ : saved_ | ARQ_FLUSH_OFF); }

 private:
  ArqMode saved_;
};

// Whether two numbers have the same encoding, or are both NaNs.
bool same_number(double x, double y);

// In hexadecimal and in decimal.
std::string to_text(const Numbers& numbers);

// ---- What VM() expands to ----

template <class T>
inline constexpr int kParts = std::is_floating_point_v<T> ? 1 : 2;

template <class A, class R>
Function shaped(const char* name, int arguments, int results, bool scalar, auto invoke) {
  return {name,  sizeof(A) == 4 * kParts<A>, arguments, kParts<A>, results, kParts<R>, scalar,
          invoke};
}

template <class Kernel>
Function with_unit_kernels(Function function, Kernel* const* unit) {
  for (int slot = 0; slot < 3; ++slot)
    function.unit_kernels[slot] = reinterpret_cast<const void*>(unit[slot]);
  return function;
}

template <class A, class R, class Strided>
Function describe(const char* name, void (*const* unit)(int, const A*, R*), Strided strided) {
  return shaped<A, R>(name, 1, 1, false, [=](const Invocation& c) {
    const auto [a, inca] = c.arguments[0];
    const auto [r, incr] = c.results[0];
    if (!c.strided) return unit[c.slot](c.n, (A*)a, (R*)r);
    strided[c.slot](c.n, (A*)a, inca, (R*)r, incr);
  });
}

template <class T, class Strided>
Function describe(const char* name, void (*const* unit)(int, const T*, const T*, T*),
                  Strided strided) {
  return shaped<T, T>(name, 2, 1, false, [=](const Invocation& c) {
    const auto [a, b] = c.arguments;
    const auto [r, incr] = c.results[0];
    if (!c.strided) return unit[c.slot](c.n, (T*)a.data, (T*)b.data, (T*)r);
    strided[c.slot](c.n, (T*)a.data, a.increment, (T*)b.data, b.increment, (T*)r, incr);
  });
}

template <class T, class Strided>
Function describe(const char* name, void (*const* unit)(int, const T*, T*, T*), Strided strided) {
  return shaped<T, T>(name, 1, 2, false, [=](const Invocation& c) {
    const auto [a, inca] = c.arguments[0];
    const auto [r1, r2] = c.results;
    if (!c.strided) return unit[c.slot](c.n, (T*)a, (T*)r1.data, (T*)r2.data);
    strided[c.slot](c.n, (T*)a, inca, (T*)r1.data, r1.increment, (T*)r2.data, r2.increment);
  });
}

template <class T, class Strided>
Function describe(const char* name, void (*const* unit)(int, const T*, T, T*), Strided strided) {
  return shaped<T, T>(name, 2, 1, true, [=](const Invocation& c) {
    const auto [a, b] = c.arguments;
    const auto [r, incr] = c.results[0];
    if (!c.strided) return unit[c.slot](c.n, (T*)a.data, *(T*)b.data, (T*)r);
    strided[c.slot](c.n, (T*)a.data, a.increment, *(T*)b.data, (T*)r, incr);
  });
}

// LinearFrac, with fixed coefficients, one of them zero for the shortcut of the unit form.
template <class T, class Strided>
Function describe(const char* name, void (*const* unit)(int, const T*, const T*, T, T, T, T, T*),
                  Strided strided) {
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

// A function of the list that tests/support/CMakeLists.txt makes from the public headers, from its
// entries in the slots' order and its tables. Where the kernels of its tables take the entries'
// parameters it is called through the tables, as VM() calls it; where they take others, as zPowx's
// take the address of the exponent, through its entries. A shape that no describe() takes fails the
// build.
template <auto la, auto ha, auto ep, auto strided_la, auto strided_ha, auto strided_ep,
          class Kernel, class StridedKernel>
Function listed(const char* name, Kernel* const* table, StridedKernel* const* strided_table) {
  using Entry = std::remove_pointer_t<decltype(la)>;
  using StridedEntry = std::remove_pointer_t<decltype(strided_la)>;
  if constexpr (std::is_same_v<Entry, Kernel> && std::is_same_v<StridedEntry, StridedKernel>) {
    return with_unit_kernels(describe(name, table, strided_table), table);
  } else {
    static constexpr std::array entries{la, ha, ep},
        strided_entries{strided_la, strided_ha, strided_ep};
    return with_unit_kernels(describe(name, entries.data(), strided_entries.data()), table);
  }
}

// Whether a unit table's kernels copy elements chosen by a selection, as Pack's and Unpack's do,
// taking the width of its integers last.
template <class Kernel>
inline constexpr bool kCopiesBySelection = false;
template <class A, class B, class C>
inline constexpr bool kCopiesBySelection<void(int64_t, A, B, C, int32_t)> = true;

}  // namespace zeb::test
