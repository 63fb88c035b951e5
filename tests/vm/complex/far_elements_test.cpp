// Elements so far apart that their offsets, counted in parts, do not fit 32 bits.
#if __has_include(<sys/mman.h>)

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "support/vm_function.h"

namespace zeb::test {
namespace {

constexpr int kCount = 5, kIncrement = 1 << 29;

// In place, in an address range of which only the pages of the elements exist.
template <class T>
void expect_far_elements(const Function& f) {
  constexpr size_t kStep = sizeof(T) * kIncrement;
  void* const range = mmap(nullptr, kCount * kStep, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (range == MAP_FAILED) GTEST_SKIP() << "the address space is limited";
  const auto element = [range](size_t i) { return static_cast<T*>(range) + i * kIncrement; };
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(mprotect(element(i), sizeof(T), PROT_READ | PROT_WRITE), 0);
    *element(i) = {3, 4};
  }

  const Operand array{range, kIncrement};
  f.invoke({ARQ_SLOT_HA, true, kCount, {array, array}, {array, array}});
  const Numbers expected =
      evaluate(f, f.arguments == 1 ? Numbers{3, 4} : Numbers{3, 4, 3, 4}, {.strided = true});
  for (int i = 0; i < kCount; ++i)
    EXPECT_EQ((Numbers{element(i)->re, element(i)->im}), expected) << f.name;
  munmap(range, kCount * kStep);
}

TEST(ComplexFunctions, ReachElementsBeyond32BitOffsets) {
  for (const Function& f : {VM(cAdd), VM(cLn), VM(cSqrt)}) expect_far_elements<ComplexFloat>(f);
  for (const Function& f : {VM(zConj), VM(zMul), VM(zLn), VM(zSqrt)})
    expect_far_elements<ComplexDouble>(f);
}

}  // namespace
}  // namespace zeb::test

#endif
