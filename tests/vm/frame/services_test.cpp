/*
 * Checks the mode, error callback and error status that each thread holds for itself, as seen
 * through the exported calls. Every case runs its calls in a new thread, which starts from the
 * default mode 0x1A02 or from what ARQ_MODE says, so no case inherits state from another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "new_thread.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

int32_t ignore(ArqErrorRecord*) { return 0; }

ArqMode mode_under(const std::string& value) {
  static std::string assignment;  // putenv keeps the pointer
  std::string next = "ARQ_MODE=" + value;
  // A capacity of 64 puts even a short text on the heap, so the swap below hands over the very
  // buffer that the environment points to. The previous buffer is freed only on return, when the
  // environment has already let go of it.
  next.reserve(64);
  putenv(next.data());
  assignment.swap(next);
  ArqMode mode;
  on_new_thread([&] { mode = _arqGetMode(); });
  return mode;
}

std::string repeated(const std::string& text, int count) {
  return count == 0 ? "" : text + repeated(text, count - 1);
}

TEST(Mode, StartsAsTheEnvironmentSays) {
  const std::pair<std::string, ArqMode> accepted[] = {
      {"ARQ_EP", 0x1A03},
      {"ARQ_LA,ARQ_ERRMODE_STDERR", 0x401},
      {"ARQ_LA,ARQ_HA", 0x1A03},
      {"ARQ_DOUBLE_CONSISTEN", 0x1A22},
      {"ARQ_DEFAULT_PRECISION", 0x1A02},
      {"ARQ_ERRMODE_DEFAULT,ARQ_TRAP_OVERFLOW", 0x4001A02},
      {repeated("ARQ_LA,", 34) + "ARQ_ERRMODE_NOERR", 0x2001}};  // 255 characters
  for (const auto& [value, mode] : accepted) EXPECT_EQ(mode_under(value), mode) << value;

  const std::string refused[] = {"arq_ep",
                                 " ARQ_EP",
                                 "ARQ_EP,",
                                 "ARQ_EP,,ARQ_LA",
                                 "ARQ_EPS",
                                 "ARQ_EP,ARQ_FAST",
                                 "ARQ_LA,ARQ_FLUSH_ON",
                                 "ARQ_LA, ARQ_ERRMODE_STDERR",
                                 "ARQ_la",
                                 repeated("ARQ_LA,", 34) + "ARQ_ERRMODE_NOERR,ARQ_EP",
                                 ""};
  // One bad name voids the whole list: "ARQ_EP,ARQ_FAST" gives 0x1A02, not 0x1A03.
  for (const std::string& value : refused) EXPECT_EQ(mode_under(value), 0x1A02u) << value;
}

TEST(Mode, IsReplacedGroupByGroup) {
  on_new_thread([] {
    // A group with no bits in the request keeps its value: 0x100 on 0x141A02 replaces 0x1A00 alone
    // and gives 0x140102.
    const std::pair<ArqMode, ArqMode> steps[] = {
        {0, 0x1A02},       {0xF0C00030, 0x1A02},   {0x140000, 0x141A02}, {0x1A02, 0x141A02},
        {0x100, 0x140102}, {0x2010003, 0x2150103}, {0x28000F, 0x229010F}};
    ArqMode before = 0x1A02;
    for (const auto& [requested, after] : steps) {
      EXPECT_EQ(_arqSetMode(requested), before);
      EXPECT_EQ(before = _arqGetMode(), after);
      EXPECT_EQ(zeb_arq_kernel_GetTTableIndex(), static_cast<int>(after & 0xF) - 1);
    }
  });
  EXPECT_EQ(zeb_arq_kernel_GetTTableIndexM(7, 0x1A00), -1);
}

TEST(Callback, MovesItsBitOfTheModeButCannotClearTheGroup) {
  on_new_thread([] {
    EXPECT_EQ(_arqSetErrorCallBack(nullptr), nullptr);
    EXPECT_EQ(_arqGetMode(), 0x0A02u);
    _arqSetErrorCallBack(ignore);
    EXPECT_EQ(_arqGetMode(), 0x1A02u);
    // Leaves the callback bit alone in its group, so clearing the callback below removes the
    // function but keeps the bit: 0x1002, not 0x0002.
    _arqSetMode(ARQ_ERRMODE_CALLBACK);
    EXPECT_EQ(_arqClearErrorCallBack(), ignore);
    EXPECT_EQ(_arqGetErrorCallBack(), nullptr);
    EXPECT_EQ(_arqGetMode(), 0x1002u);
  });
}

TEST(ThreadState, IsInvisibleToOtherThreads) {
  on_new_thread([] {
    zeb_arq_kernel_SetMode(ARQ_EP);
    zeb_arq_kernel_SetErrorCallBack(ignore);
    EXPECT_EQ(zeb_arq_kernel_SetErrStatus(-7), 0);
    on_new_thread([] {
      EXPECT_EQ(_arqSetMode(ARQ_LA), 0x1A02u);
      EXPECT_EQ(_arqSetErrStatus(3), 0);
      EXPECT_EQ(_arqGetErrorCallBack(), nullptr);
    });
    // The inner thread set ARQ_LA and status 3, yet this one still finds its own 0x1A03 and -7.
    EXPECT_EQ(_arqGetMode(), 0x1A03u);
    EXPECT_EQ(_arqClearErrStatus(), -7);
    EXPECT_EQ(_arqGetErrStatus(), 0);
  });
}

}  // namespace
}  // namespace zeb::test
