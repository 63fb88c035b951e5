// Strided blocks shorter than a register may be computed a register at a time, but only where that
// gives what one block after the other gives: a block reads its arguments before it stores its
// results, and the next block reads after them, so a result that lies on a later argument is that
// element's argument.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/pinned_forms.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

using Binary = void (*)(int32_t, const ComplexFloat*, int32_t, const ComplexFloat*, int32_t,
                        ComplexFloat*, int32_t);

constexpr int kIncrement = 2;

// Where a call takes its arrays from, in elements of one array.
struct Places {
  const char* what;
  int a, b, r;
};

// A strided call of n, made as calls of one block after the other, and of one element each after
// the last whole block.
std::vector<ComplexFloat> block_by_block(Binary f, std::vector<ComplexFloat> x, int n, int block,
                                         Places at) {
  for (int i = 0; i < n;) {
    const int count = n - i >= block ? block : 1;
    const int offset = i * kIncrement;
    f(count, &x[at.a + offset], kIncrement, &x[at.b + offset], kIncrement, &x[at.r + offset],
      kIncrement);
    i += count;
  }
  return x;
}

void expect_as_block_by_block(const char* name, Binary f, int block, Places at) {
  for (const int n : {1, 2, 3, 4, 5, 7, 8, 9, 11}) {
    std::vector<ComplexFloat> x(48);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = {0.25f * float(i % 7) - 0.5f, 0.125f * float(i % 5) + 1};
    }
    const std::vector<ComplexFloat> expected = block_by_block(f, x, n, block, at);
    f(n, &x[at.a], kIncrement, &x[at.b], kIncrement, &x[at.r], kIncrement);
    EXPECT_EQ(std::memcmp(x.data(), expected.data(), x.size() * sizeof x[0]), 0)
        << name << ", n = " << n << ", " << at.what;
  }
}

TEST(ShortBlocks, GiveWhatOneBlockAfterTheOtherGives) {
  const Places places[] = {
      {"apart", 0, 1, 24},
      {"in place", 0, 1, 0},
      {"in place of the second argument", 0, 1, 1},
      {"each result on the next first argument", 0, 1, 2},
      {"each result on the second argument after next", 0, 1, 5},
      {"each result on the previous first argument", 4, 1, 2},
      {"each result on the first argument of the next block", 0, 1, 4},
  };
  const struct {
    const char* name;
    int slot;
    Binary f;
  } functions[] = {
      {"cAdd", ARQ_SLOT_EP, _arqcAddI_11},
      {"cSub", ARQ_SLOT_EP, _arqcSubI_11},
      {"cMul", ARQ_SLOT_HA, _arqcMulI},
      {"cMulByConj", ARQ_SLOT_HA, _arqcMulByConjI},
  };
  for (const auto& at : places) {
    for (const auto& function : functions) {
      const int block = pinned_form(function.name, function.slot, true).block;
      expect_as_block_by_block(function.name, function.f, block, at);
    }
  }
}

}  // namespace
}  // namespace zeb::test
