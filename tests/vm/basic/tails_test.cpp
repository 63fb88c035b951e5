// The strided tails of the cheapest kernels go an element at a time without looking at how the
// arrays lie, so arrays that meet must still see each result stored before the next element is
// read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/vm_function.h"

namespace zeb::test {
namespace {

template <class T>
using Binary = void (*)(int32_t, const T*, int32_t, const T*, int32_t, T*, int32_t);

// Numbers of a few kinds, every fifth a NaN; a complex element takes two in turn.
template <class T>
T element(size_t i) {
  const auto number = [](size_t j) { return j % 5 == 3 ? kNan : 0.75 * double(j % 7) - 2; };
  if constexpr (std::is_floating_point_v<T>) {
    return T(number(i));
  } else {
    using Part = decltype(T::re);
    return {Part(number(2 * i)), Part(number(2 * i + 1))};
  }
}

// Calls of fewer elements than any of these kernels' strided blocks, all in the tail, on one array
// that holds both arguments and the results, against as many calls of one element.
template <class T>
void expect_one_after_the_other(Binary<T> f, int a, int b, int r) {
  constexpr int kIncrement = 2;
  for (const int n : {1, 2, 3}) {
    std::vector<T> x(24);
    for (size_t i = 0; i < x.size(); ++i) x[i] = element<T>(i);
    std::vector<T> expected = x;
    for (int i = 0; i < n; ++i) {
      const int step = i * kIncrement;
      f(1, &expected[a + step], 1, &expected[b + step], 1, &expected[r + step], 1);
    }
    f(n, &x[a], kIncrement, &x[b], kIncrement, &x[r], kIncrement);
    EXPECT_EQ(std::memcmp(x.data(), expected.data(), x.size() * sizeof(T)), 0) << "n = " << n;
  }
}

TEST(StridedTail, OfOneOperationStoresEachResultBeforeTheNextElementIsRead) {
  const struct {
    const char* what;
    int a, b, r;
  } cases[] = {
      {"each result on the next first argument", 0, 12, 2},
      {"each result on the next second argument", 12, 0, 2},
      {"each result between the arguments", 0, 12, 1},
      {"each result on the last second argument", 12, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_one_after_the_other<double>(_arqdAddI, c.a, c.b, c.r);
    expect_one_after_the_other<float>(_arqsMulI, c.a, c.b, c.r);
    expect_one_after_the_other<double>(_arqdFmaxI, c.a, c.b, c.r);
    expect_one_after_the_other<float>(_arqsFdimI, c.a, c.b, c.r);
    expect_one_after_the_other<ComplexDouble>(_arqzAddI_26, c.a, c.b, c.r);
    expect_one_after_the_other<ComplexDouble>(_arqzSubI, c.a, c.b, c.r);
    expect_one_after_the_other<ComplexFloat>(_arqcSubI, c.a, c.b, c.r);
  }
}

}  // namespace
}  // namespace zeb::test
