// Every exported vector function against itself: each call of n elements gives what its elements
// give alone. `./dev differential` runs the whole form; the short one runs with the other tests.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "differential.h"
#include "new_thread.h"
#include "simd/classify.h"
#include "simd/environment.h"
#include "support/caught_traps.h"
#include "support/pinned_forms.h"
#include "support/vm_exports.h"

namespace zeb::test {
namespace {

class Differential : public testing::TestWithParam<int> {
 protected:
  const Function& function() const { return exported_vector_functions()[GetParam()]; }
};

TEST_P(Differential, ShortForm) {
  RecordProperty("calls", compare_with_single_elements(function(), short_reach()));
}

// The whole form, and then four threads at once, each holding its own state.
TEST_P(Differential, DISABLED_WholeForm) {
  RecordProperty("calls", compare_with_single_elements(function(), whole_reach()));
  RecordProperty("calls on threads", compare_on_threads(function(), threads_reach(), 4));
}

std::vector<int> every_function() {
  std::vector<int> indices(exported_vector_functions().size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  return indices;
}

INSTANTIATE_TEST_SUITE_P(Every, Differential, testing::ValuesIn(every_function()),
                         [](const testing::TestParamInfo<int>& info) {
                           return exported_vector_functions()[info.param].name;
                         });

// Threads that call one function at once, each in its own state, with its own callback, from its
// own caller: each call gives what its elements give alone on its thread.
TEST(DifferentialOnThreads, EachThreadHoldsItsOwnState) {
  const std::vector<Function>& functions = exported_vector_functions();
  for (size_t i = 0; i < functions.size(); i += 29) {
    RecordProperty(functions[i].name, compare_on_threads(functions[i], threads_reach(), 4));
  }
}

// Whether an unmasked x87 flag traps here, which an emulator may never let it do.
bool delivers_x87_exceptions() {
  const int before = traps_on_this_thread().x87;
  const X87Environment quiet = X87Environment::store();
  X87Environment armed = quiet;
  armed.control &= ~kOverflowFlag;
  armed.status |= kOverflowFlag;
  armed.load();
  quiet.load();
  return traps_on_this_thread().x87 != before;
}

// The exception mode delivers an exception for each report whose flag the trap bits name, and the
// flag stays set, as it does where none is delivered; without the exception mode they do nothing.
TEST(TrapBits, DeliverAnExceptionForEachReportThatTheyName) {
  const float a[] = {FLT_MAX, 1, FLT_MAX, 0}, b[] = {INFINITY, 2, INFINITY, 1};
  const struct {
    ArqMode errors;
    int delivered;
    u16 flags;
  } cases[] = {{ARQ_ERRMODE_EXCEPT | ARQ_TRAP_OVERFLOW, 2, kOverflowFlag | kUnderflowFlag},
               {ARQ_ERRMODE_EXCEPT | ARQ_TRAP_MASK, 3, kOverflowFlag | kUnderflowFlag},
               {ARQ_ERRMODE_EXCEPT | ARQ_TRAP_INVALID, 0, kOverflowFlag | kUnderflowFlag},
               {ARQ_ERRMODE_ERRNO | ARQ_TRAP_MASK, 0, 0}};
  const CaughtTraps caught;
  if (!delivers_x87_exceptions()) GTEST_SKIP() << "this processor delivers no x87 exception";
  // No mode takes trap bits back.
  on_new_thread([&] {
    for (const auto& c : cases) {
      _arqSetMode(c.errors);
      float r[4];
      const int before = traps_on_this_thread().x87;
      clear_x87_flags();
      _arqsNextAfter(4, a, b, r);
      EXPECT_EQ(traps_on_this_thread().x87 - before, c.delivered) << std::hex << c.errors;
      EXPECT_EQ(read_x87_flags(), c.flags) << std::hex << c.errors;
      EXPECT_EQ(r[2], INFINITY);
      clear_x87_flags();
    }
  });
}

// ---- What the test found ----

template <class T>
T from_bits(std::conditional_t<sizeof(T) == 4, u32, u64> encoding) {
  T x;
  std::memcpy(&x, &encoding, sizeof x);
  return x;
}

template <class T>
auto bits_of(T x) {
  std::conditional_t<sizeof(T) == 4, u32, u64> encoding;
  std::memcpy(&encoding, &x, sizeof x);
  return encoding;
}

// A strided call in place with increment 0 reads every element from the one place: the elements
// after the last block, one after the other, each read what the one before left.
TEST(InPlaceByZero, ElementsAfterTheBlocksReadOneAfterTheOther) {
  float x = 0.5f, twice = 0.5f;
  _arqsExpI_HA(2, &x, 0, &x, 0);
  _arqsExpI_HA(1, &twice, 1, &twice, 1);
  _arqsExpI_HA(1, &twice, 1, &twice, 1);
  EXPECT_EQ(x, 0x1.4cd222p+2f);
  EXPECT_EQ(bits_of(x), bits_of(twice));
}

// Strided Sqr and Add read each block of theirs whole from the one place, and then each element
// after the last block alone.
template <class T>
void expect_blocks_read_whole(void (*sqr)(int32_t, const T*, int32_t, T*, int32_t),
                              void (*add)(int32_t, const T*, int32_t, const T*, int32_t, T*,
                                          int32_t)) {
  const char* const type = sizeof(T) == 4 ? "s" : "d";
  const int sqr_block = pinned_form(std::string(type) + "Sqr", ARQ_SLOT_HA, true).block;
  const int add_block = pinned_form(std::string(type) + "Add", ARQ_SLOT_HA, true).block;
  const auto reads = [](int n, int block) { return n / block + n % block; };
  for (const int block : {sqr_block, add_block}) {
    for (const int n : {1, block - 1, block, block + 1, 2 * block, 2 * block + 3}) {
      T x = T(0.9), squared = T(0.9);
      sqr(n, &x, 0, &x, 0);
      for (int i = 0; i < reads(n, sqr_block); ++i) squared *= squared;
      EXPECT_EQ(x, squared) << "n = " << n;
      T sum = 1;
      const T one = 1;
      add(n, &sum, 0, &one, 0, &sum, 0);
      EXPECT_EQ(sum, T(1 + reads(n, add_block))) << "n = " << n;
    }
  }
}

TEST(InPlaceByZero, OneOperationReadsEachBlockWhole) {
  expect_blocks_read_whole<float>(_arqsSqrI_HA, _arqsAddI_HA);
  expect_blocks_read_whole<double>(_arqdSqrI_HA, _arqdAddI_HA);
}

// The elements after the last strided block raise the flags that each raises alone, also where one
// of them takes the path for large arguments.
TEST(StridedTailFlags, AreThoseOfTheElementsAlone) {
  const float a[] = {from_bits<float>(0x2CE0635B), 0, from_bits<float>(0x4F1BA51C), 0};
  float r[4];
  const u32 saved = read_mxcsr();
  write_mxcsr(saved & ~kAllFlags);
  _arqsCosI_HA(2, a, 2, r, 2);
  EXPECT_EQ(read_mxcsr() & kAllFlags, kInexactFlag);
  write_mxcsr(saved);
}

// Double Div in HA compares the divisors of a unit call with zero only where both operands are
// finite: a quiet NaN over a subnormal raises no flag in any element.
TEST(DivisionFlags, OfANaNOverASubnormalAreNoneInEveryElement) {
  const double a[] = {double_from_bits(0xFFF8123456789ABC), double_from_bits(0x7FF8000000000000),
                      double_from_bits(0xFFF8123456789ABC)};
  const double b[] = {double_from_bits(1), double_from_bits(0x000FFFFFFFFFFFFF),
                      double_from_bits(0x8000000000000001)};
  double r[3];
  constexpr u32 kCallerFlushes = 0x8040;  // FTZ and DAZ
  const ArqMode mode = _arqSetMode(ARQ_HA | ARQ_ERRMODE_IGNORE | ARQ_FLUSH_OFF);
  const u32 saved = read_mxcsr();
  for (const int n : {1, 2, 3}) {
    write_mxcsr(saved & ~kAllFlags & ~kCallerFlushes);
    _arqdDiv_HA(n, a, b, r);
    EXPECT_EQ(read_mxcsr() & kAllFlags, 0u) << "n = " << n;
  }
  write_mxcsr(saved);
  _arqSetMode(mode);
}

const Function& named(const std::string& name) {
  for (const Function& f : exported_vector_functions()) {
    if (f.name == name) return f;
  }
  throw std::invalid_argument(name);
}

// Element k of a call of n, the other elements ordinary.
Numbers among_others(const Function& f, const Numbers& element, int n, int k) {
  Numbers arguments;
  for (int i = 0; i < n; ++i) {
    if (i == k) {
      arguments.insert(arguments.end(), element.begin(), element.end());
    } else {
      for (int j = 0; j < f.argument_numbers(); ++j) arguments.push_back(0.5);
    }
  }
  return arguments;
}

// A NaN that the ordinary computation carries comes out the same on every path, in blocks, unit
// tails and strided calls alike, where the estimates and masks of the arcsines, arccosines and
// double Atan in EP cut its payload.
TEST(NanPayloads, AreTheSameOnEveryPath) {
  for (const char* name :
       {"dAcospi", "dAsinpi", "sAcospi", "sAsinpi", "sAsin", "dAsin", "sAcos", "dAcos", "dAtan"}) {
    const Function& f = named(name);
    const double quiet = f.is_float ? float_from_bits(0xFFC12345)
                                    : double_from_bits(0xFFF8123456789ABC),
                 signalling = f.is_float ? float_from_bits(0x7FA00321)
                                         : double_from_bits(0x7FF4000012345678);
    for (const double x : {quiet, signalling}) {
      for (const Form& form : kAllForms) {
        const Numbers alone = evaluate(f, {x}, Form{form.slot});
        for (const auto& [n, k] :
             {std::pair{4, 0}, std::pair{8, 5}, std::pair{33, 32}, std::pair{40, 17}}) {
          const Numbers results = evaluate(f, among_others(f, {x}, n, k), form);
          EXPECT_EQ(bits(results[k]), bits(alone[0]))
              << name << form.text() << ", element " << k << " of " << n;
        }
      }
    }
  }
}

// The double arcsines in HA root 1/2 in NaN lanes, and their series carries the NaN whole.
TEST(NanPayloads, OfTheDoubleArcsinesInHAAreTheirArguments) {
  for (const char* name : {"dAcospi", "dAsinpi", "dAsin", "dAcos"}) {
    const Function& f = named(name);
    for (const auto& [argument, result] : {std::pair{0xFFF8123456789ABCu, 0xFFF8123456789ABCu},
                                           std::pair{0x7FF4000012345678u, 0x7FFC000012345678u}}) {
      const Numbers results =
          evaluate(f, among_others(f, {double_from_bits(argument)}, 8, 5), Form{ARQ_SLOT_HA});
      EXPECT_EQ(bits(results[5]), result) << name;
    }
  }
}

// Float complex Div in EP takes its operands in the order that its unit and strided forms write.
TEST(NanPayloads, OfComplexDivisionInEPAreThoseOfItsOneElement) {
  const Function& f = named("cDiv");
  const Numbers element = {float_from_bits(0xC198ACD9), float_from_bits(0xFFC12345),
                           float_from_bits(0x3D6A818F), float_from_bits(0xFFA00321)};
  for (const bool strided : {false, true}) {
    const Form form{ARQ_SLOT_EP, strided};
    const Numbers alone = evaluate(f, element, form);
    for (const auto& [n, k] : {std::pair{17, 5}, std::pair{40, 33}, std::pair{76, 40}}) {
      const Numbers results = evaluate(f, among_others(f, element, n, k), form);
      for (int part = 0; part < 2; ++part) {
        EXPECT_EQ(bits(results[2 * k + part]), bits(alone[part])) << form.text() << ", n = " << n;
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
