// The elements after the last strided block may be computed a register at a time, but only where
// that gives what one element after the other gives: each result is stored before the next element
// is read, so a result that lies on a later argument is that element's argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "zeb/vm.h"

namespace zeb::test {
namespace {

// Each element of a strided call of n, made as a call of one element after the other.
template <class T>
std::vector<T> one_by_one(void (*f)(int32_t, const T*, int32_t, T*, int32_t), std::vector<T> x,
                          int n, int a, int r, int increment) {
  for (int i = 0; i < n; ++i) f(1, &x[a + i * increment], increment, &x[r + i * increment], 1);
  return x;
}

template <class T>
void expect_as_one_by_one(void (*f)(int32_t, const T*, int32_t, T*, int32_t), int a, int r) {
  constexpr int kIncrement = 2;
  for (const int n : {1, 3, 4, 5, 7}) {
    std::vector<T> x(40);
    for (size_t i = 0; i < x.size(); ++i) x[i] = T(0.25) * T(i % 7) - T(0.5);
    const std::vector<T> expected = one_by_one(f, x, n, a, r, kIncrement);
    f(n, &x[a], kIncrement, &x[r], kIncrement);
    EXPECT_EQ(std::memcmp(x.data(), expected.data(), x.size() * sizeof(T)), 0)
        << "n = " << n << ", arguments from " << a << ", results from " << r;
  }
}

TEST(StridedTail, GivesWhatOneElementAfterTheOtherGives) {
  const struct {
    const char* what;
    int a, r;
  } cases[] = {
      {"apart", 0, 20},
      {"in place", 0, 0},
      {"each result on the next argument", 0, 2},
      {"each result on the argument after next", 0, 4},
      {"between the arguments", 0, 1},
      {"each result on the last argument", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_as_one_by_one<double>(_arqdExpI, c.a, c.r);
    expect_as_one_by_one<float>(_arqsExpI, c.a, c.r);
    expect_as_one_by_one<float>(_arqsSinI_11, c.a, c.r);
    // Without a vector path, with reports of the negative arguments.
    expect_as_one_by_one<float>(_arqsExpInt1I, c.a, c.r);
  }
}

// The whole registers of a strided tail are made as a block's are, by the first pass, and by the
// second only where that marks a lane: which must still give what each element alone gives, on the
// axes, at the edges of the lanes that the first pass serves, and beyond them.
template <class T>
void expect_atan2_tail_as_elements_alone(void (*f)(int32_t, const T*, int32_t, const T*, int32_t,
                                                   T*, int32_t)) {
  constexpr int kIncrement = 3;
  const T ordinary[] = {T(1.5), T(-0.75), T(3), T(-2), T(0.5), T(7), T(-4.25), T(2.5), T(-9)};
  const T rare[] = {T(0),
                    T(-0.0),
                    T(INFINITY),
                    T(NAN),
                    T(1e-38),
                    T(3e-38),
                    T(1e38),
                    -std::numeric_limits<T>::min(),
                    std::numeric_limits<T>::denorm_min()};
  for (const int n : {5, 13, 31, 47, 63}) {
    std::vector<T> y(n * kIncrement), x(n * kIncrement);
    for (int i = 0; i < n; ++i) {
      y[i * kIncrement] = i % 10 == 7 ? rare[i % 9] : ordinary[i % 9];
      x[i * kIncrement] = i % 13 == 11 ? rare[(i + 4) % 9] : ordinary[(i + 5) % 9];
    }
    std::vector<T> r(n * kIncrement), alone(n * kIncrement);
    f(n, y.data(), kIncrement, x.data(), kIncrement, r.data(), kIncrement);
    for (int i = 0; i < n; ++i) {
      const int at = i * kIncrement;
      f(1, &y[at], kIncrement, &x[at], kIncrement, &alone[at], kIncrement);
      EXPECT_EQ(std::memcmp(&r[at], &alone[at], sizeof(T)), 0)
          << "n = " << n << ", element " << i << ": atan2(" << y[at] << ", " << x[at] << ")";
    }
  }
}

TEST(StridedTail, RegistersMadeAsBlocksGiveWhatElementsAloneGive) {
  for (const auto f : {_arqsAtan2I_11, _arqsAtan2I_21, _arqsAtan2I_HA}) {
    expect_atan2_tail_as_elements_alone<float>(f);
  }
  for (const auto f : {_arqdAtan2I_26, _arqdAtan2I_50, _arqdAtan2I_HA}) {
    expect_atan2_tail_as_elements_alone<double>(f);
  }
}

}  // namespace
}  // namespace zeb::test
