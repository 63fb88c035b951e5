/*
 * Provokes numeric errors and checks what each error mode, trap bit and callback makes of them:
 * the stored result, the status, errno, the x87 flags, the printed lines and the record handed to
 * the callback. The mode tests start a new thread, set its mode, clear its flags, make a
 * one-element call and read the outcome on that same thread. The record tests look at which
 * elements are reported, in what order and under what number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>

#include "new_thread.h"
#include "simd/environment.h"
#include "support/vm_function.h"
#include "zeb/core.h"

namespace zeb::test {
namespace {

// An overflow, under an error mode and a callback, on a thread of its own.
struct Overflow {
  float result;
  ArqStatus status;
  int error_number;
  u16 x87_flags;
  std::vector<int> messages;
  std::string text;

  explicit Overflow(ArqMode mode, ArqErrorCallback callback = nullptr) {
    // The message handler captures nothing, so it finds the object through this static; two
    // constructions must not overlap.
    static Overflow* current;
    current = this;
    zeb_core_capture_messages([](int32_t message, const char* line) {
      current->messages.push_back(message);
      current->text += std::string(line) + "\n";
    });
    on_new_thread([&] {
      const float a = FLT_MAX, b = INFINITY;
      _arqSetErrorCallBack(callback);
      _arqSetMode(mode);
      // Cleared after the setters, so that what is read below stems from the call alone.
      clear_x87_flags();
      errno = 0;
      _arqsNextAfter(1, &a, &b, &result);
      error_number = errno;
      x87_flags = read_x87_flags();
      status = _arqGetErrStatus();
    });
    zeb_core_capture_messages(nullptr);
  }
};

template <int kHandled>
int32_t replace_result(ArqErrorRecord* record) {
  record->res1 = 0.1;
  record->res2 = 7;
  return kHandled;
}

TEST(ErrorMode, EachBitHasItsAction) {
  const struct {
    ArqMode mode;
    ArqStatus status;
    int error_number;
    u16 x87_flags;
  } cases[] = {{ARQ_ERRMODE_NOERR, ARQ_OK, 0, 0},
               {ARQ_ERRMODE_IGNORE, ARQ_OVERFLOW, 0, 0},
               {ARQ_ERRMODE_NOERR | ARQ_ERRMODE_ERRNO, ARQ_OVERFLOW, ERANGE, 0},
               {ARQ_ERRMODE_EXCEPT | ARQ_TRAP_DIVBYZERO, ARQ_OVERFLOW, 0, kOverflowFlag}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.mode);
    // The callback is installed in every case, yet its 0.1 never shows, as none of these modes
    // asks for the callback.
    const Overflow overflow(expected.mode, replace_result<0>);
    EXPECT_EQ(overflow.result, INFINITY);
    EXPECT_EQ(overflow.status, expected.status);
    EXPECT_EQ(overflow.error_number, expected.error_number);
    EXPECT_EQ(overflow.x87_flags, expected.x87_flags);
    EXPECT_TRUE(overflow.messages.empty());
  }
}

TEST(ErrorMode, PrintsTheElement) {
  const Overflow overflow(ARQ_ERRMODE_STDERR);
  EXPECT_EQ(overflow.messages, (std::vector{752, 760, 761, 762}));
  EXPECT_TRUE(overflow.text.starts_with("vsNextAfter: result overflows\n  a[0] = 3.40282346"))
      << overflow.text;
}

using FloatBinary = void(int32_t, const float*, const float*, float*);

// The x87 flags that one report leaves, on a thread of its own.
u16 flags_of_report(ArqMode mode, FloatBinary* function, float a, float b) {
  u16 flags;
  // A thread per report keeps one case's trap bits from the next, since later modes don't take
  // them back.
  on_new_thread([&] {
    float r;
    _arqSetMode(mode);
    clear_x87_flags();
    function(1, &a, &b, &r);
    flags = read_x87_flags();
  });
  return flags;
}

TEST(ErrorMode, EachStatusTrapsOnlyUnderItsOwnBit) {
  // Runs each death test in a freshly started process instead of a bare fork of this one, which
  // has already started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    FloatBinary* function;
    float a, b;
    ArqMode trap;
    u16 flag;
  } cases[] = {{_arqsRemainder, 1, 0, ARQ_TRAP_INVALID, kInvalidFlag},
               {_arqsFmod, 1, 0, ARQ_TRAP_DIVBYZERO, kDivideByZeroFlag},
               {_arqsNextAfter, FLT_MAX, INFINITY, ARQ_TRAP_OVERFLOW, kOverflowFlag},
               {_arqsNextAfter, 0, 1, ARQ_TRAP_UNDERFLOW, kUnderflowFlag}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trap);
    // With every trap bit but its own set, the call must return and leave exactly its own flag;
    // with its own bit it must end the process.
    const ArqMode other_traps = ARQ_TRAP_MASK & ~c.trap;
    EXPECT_EQ(flags_of_report(ARQ_ERRMODE_EXCEPT | other_traps, c.function, c.a, c.b), c.flag);
    EXPECT_DEATH(flags_of_report(ARQ_ERRMODE_EXCEPT | c.trap, c.function, c.a, c.b), "");
  }
}

TEST(ErrorCallback, ReplacesTheResultUnlessItEndsTheReport) {
  const Overflow passed_on(ARQ_ERRMODE_DEFAULT, replace_result<0>);
  EXPECT_EQ(passed_on.result, 0.1f);
  EXPECT_EQ(passed_on.error_number, ERANGE);

  // Returning 1 drops the callback's 0.1 and also skips errno, which stays 0.
  const Overflow ended(ARQ_ERRMODE_DEFAULT, replace_result<1>);
  EXPECT_EQ(ended.result, INFINITY);
  EXPECT_EQ(ended.error_number, 0);
}

TEST(ErrorCallback, ItsNewModeCountsOnlyIfTheOldOneHadAnAction) {
  const auto ask_for_messages = [](ArqErrorRecord*) { return _arqSetMode(ARQ_ERRMODE_STDERR), 0; };
  // The default mode still has errno to set after the callback, so the new mode's printing takes
  // effect; the callback mode alone has no action left, so nothing is printed.
  EXPECT_FALSE(Overflow(ARQ_ERRMODE_DEFAULT, ask_for_messages).messages.empty());
  EXPECT_TRUE(Overflow(ARQ_ERRMODE_CALLBACK, ask_for_messages).messages.empty());
}

TEST(ErrorRecord, ElementsAreReportedInOrderByNumber) {
  Numbers arguments;
  // The divisor is zero for i = 0, 3, 6 and so on to 18, which makes seven reports out of 19
  // elements.
  for (int i = 0; i < 19; ++i) arguments.insert(arguments.end(), {i + 0.5, i % 3 ? 1.0 : 0.0});
  for (const Form form : {Form{}, Form{.strided = true}, Form{.in_place = true}}) {
    const Outcome outcome = observe(VM(sFmod), arguments, form);
    ASSERT_EQ(outcome.reports.size(), 7u);
    for (int k = 0; const ArqErrorRecord& record : outcome.reports) {
      EXPECT_EQ(record.code, ARQ_SINGULARITY);
      EXPECT_EQ(record.index, 3 * k++);
      // In place, the first argument's slot already holds the NaN result by the time of the
      // report.
      EXPECT_TRUE(same_number(record.arg1, form.in_place ? kNan : record.index + 0.5));
      EXPECT_TRUE(record.arg2 == 0 && std::isnan(record.res1) && std::isnan(record.res2));
      // Compares the whole 64-byte field, so leftovers after the name would fail.
      EXPECT_EQ(std::string(record.name, sizeof record.name),
                std::string("vsFmod", 6).append(58, 0));
      EXPECT_EQ(Numbers({record.arg1_im, record.arg2_im, record.res1_im, record.res2_im}),
                Numbers(4, 0.0))
          << "what a real element leaves unset is zero";
    }
  }
}

// The examples of the record's comment in vm.h: an element's number, and the places from the input
// base to the first argument, whatever the increments.
TEST(ErrorRecord, IndexIsTheElementsNumberFromTheInputBase) {
  // With a base, the number is first plus the element's own, whatever the increment: first 10,
  // increment 2 and element 3 give 13, though that element lies at place 16.
  const struct {
    bool with_base;
    int first, increment;
    std::vector<int> in_error, reported;
  } cases[] = {{false, 0, 3, {2, 5}, {2, 5}},
               {true, 6, 9, {0, 1}, {6, 7}},
               {true, 10, 2, {3}, {13}},
               {false, 10, 2, {3}, {3}}};
  for (const auto& [with_base, first, increment, in_error, reported] : cases) {
    on_new_thread([&] {
      // Static because the callback captures nothing, and cleared because it outlives each case.
      static std::vector<int> indices;
      indices.clear();
      _arqSetErrorCallBack(
          [](ArqErrorRecord* record) { return indices.push_back(record->index), 0; });
      // The farthest place read is 6 + 5 * 9 = 51, so a new case must stay below 64.
      double whole[64], divisors[6], r[6];
      std::fill(std::begin(whole), std::end(whole), 1.0);
      std::fill(std::begin(divisors), std::end(divisors), 1.0);
      for (const int i : in_error) divisors[i] = 0;
      EXPECT_EQ(_arqSetInterfInputVectorPointer(with_base ? whole : nullptr),
                with_base ? whole : nullptr);
      _arqdFmodI(6, whole + first, increment, divisors, 1, r, 1);
      EXPECT_EQ(indices, reported) << "from place " << first << " at increment " << increment;
    });
  }
}

}  // namespace
}  // namespace zeb::test
