// What no ordinary function can show of the frame.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "vm/frame/frame.h"
#include "zeb/core.h"

namespace zeb::vm {
namespace {

// Reports its argument as the status.
struct Reporter : ScalarKernel<double> {
  static ArqStatus special(double x, double& first, double& second) {
    first = 1, second = 2;
    return static_cast<ArqStatus>(x);
  }
};

void report(double status, const char* name = "probe") {
  double first, second;
  run<Reporter, Layout::kUnit>(TwoResultCall<double>{name, 1, {{&status}}, {{&first}, {&second}}});
}

std::vector<int> messages;

TEST(Report, EveryStatusHasItsErrorNumberAndMessages) {
  const struct {
    ArqStatus status;
    int error_number;
    std::vector<int> messages;
  } cases[] = {{ARQ_BAD_POINTER, EACCES, {749}},
               {ARQ_BAD_LENGTH, EINVAL, {748}},
               {ARQ_DOMAIN_ERROR, EDOM, {750, 757, 758, 759}},
               {ARQ_SINGULARITY, ERANGE, {751, 757, 758, 759}},
               {ARQ_UNDERFLOW, ERANGE, {753, 757, 758, 759}},
               {7, EFAULT, {754, 757, 758, 759}}};
  zeb_core_capture_messages([](int32_t message, const char*) { messages.push_back(message); });
  _arqSetMode(ARQ_ERRMODE_ERRNO | ARQ_ERRMODE_STDERR);
  for (const auto& expected : cases) {
    messages.clear();
    report(expected.status);
    EXPECT_EQ(errno, expected.error_number);
    EXPECT_EQ(messages, expected.messages);
  }
  zeb_core_capture_messages(nullptr);
}

TEST(Report, CutsALongName) {
  static std::string name;
  _arqSetMode(ARQ_ERRMODE_CALLBACK);
  _arqSetErrorCallBack([](ArqErrorRecord* record) { return name = record->name, 1; });
  report(ARQ_OVERFLOW, std::string(70, 'x').c_str());
  _arqClearErrorCallBack();
  EXPECT_EQ(name, std::string(47, 'x'));
}

// Raises the flags of a division by zero and of an inexact one in the x87 unit, and reports.
struct X87Divider : ScalarKernel<double> {
  static ArqStatus special(double x, double& result) {
    result = static_cast<double>(opaque(Float80{1}) / x + opaque(Float80{1}) / 3);
    return ARQ_OVERFLOW;
  }
};

// Only the flag that the caller unmasked is cleared: inexact, masked, stays.
TEST(X87, OwnFlagsDoNotTrapInTheCallerButOthersStay) {
  _arqSetMode(ARQ_ERRMODE_EXCEPT);
  const u16 saved = read_x87_control(), trapping = saved & ~kDivideByZeroFlag;
  clear_x87_flags();
  write_x87_control(trapping);
  double x = 0;
  run<X87Divider, Layout::kUnit>(UnaryCall<double>{"probe", 1, {{&x}}, {{&x}}});
  const u16 control = read_x87_control(), flags = read_x87_flags();
  discard(opaque(Float80{1}) + 1);
  write_x87_control(saved);
  EXPECT_EQ(control, trapping);
  EXPECT_EQ(flags, kOverflowFlag | kInexactFlag);
}

}  // namespace
}  // namespace zeb::vm
