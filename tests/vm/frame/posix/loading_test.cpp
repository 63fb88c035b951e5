// Leaks show when these run under AddressSanitizer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <latch>
#include <thread>
#include <vector>

#include "zeb/vm.h"

#define EXPORT(module, name) reinterpret_cast<decltype(&name)>(dlsym(module, #name))

namespace {

void* open_module() {
  void* module = dlopen(MODULE_PATH, RTLD_NOW);
  EXPECT_NE(module, nullptr) << dlerror();
  return module;
}

TEST(Loading, CostsLieBehindTheKernelsAndTwoNamesAreOneEntry) {
  void* module = open_module();
  const float* costs = *EXPORT(module, zeb_arq_kernel_dAddI_ctab);
  EXPECT_EQ(static_cast<const void*>(costs), *EXPORT(module, zeb_arq_kernel_dAddI_ttab) + 3);
  EXPECT_EQ(std::vector(costs, costs + 4), (std::vector{1.62f, 1.62f, 1.62f, 0.0f}));
  EXPECT_EQ(EXPORT(module, _arqdAdd), EXPORT(module, _arqdAdd_HA));
  dlclose(module);
}

TEST(Loading, ThreadsMayOutliveTheModule) {
  for (int round = 0; round < 2; ++round) {
    void* module = open_module();
    const auto set_status = EXPORT(module, _arqSetErrStatus);
    EXPECT_EQ(set_status(5), 0);
    std::thread([&] { set_status(6); }).join();

    constexpr int kThreads = 4;
    std::latch used(kThreads), unloaded(1);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        EXPECT_EQ(set_status(7), 0);
        used.count_down();
        unloaded.wait();
      });
    }
    used.wait();
    dlclose(module);
    EXPECT_EQ(dlopen(MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module is still loaded";
    unloaded.count_down();
  }
}

TEST(Loading, AThreadWithoutARecordEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto without_keys = [] {
    dlclose(open_module());  // the core stays, with whatever keys its libraries need
    for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;) continue;
    EXPORT(open_module(), _arqGetMode)();
  };
  EXPECT_EXIT(without_keys(), testing::ExitedWithCode(3), "cannot make this thread's vector state");
}

}  // namespace
