// Fmax, Fmin, MaxMag and MinMag read each block whole before they store any of its results, and so
// each register of the unit form's tail; the strided form's tail goes an element at a time. Results
// that lie a few elements past the first argument show where each block ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/pinned_forms.h"
#include "support/vm_function.h"

namespace zeb::test {
namespace {

template <class T>
using Unit = void (*)(int32_t, const T*, const T*, T*);
template <class T>
using Strided = void (*)(int32_t, const T*, int32_t, const T*, int32_t, T*, int32_t);

template <class T>
struct Selection {
  const char* name;
  Unit<T> unit;
  Strided<T> strided;
};

constexpr int kMost = 40, kRoom = 3 * (kMost + 8);

// The position of element i of an array with this increment, counted from the array's first
// element in memory, for n elements.
int at(int i, int increment, int n) { return (increment > 0 ? i : i - n + 1) * increment; }

// What a call of n elements leaves in x, which holds the first arguments and, `shift` elements on,
// the results, if it reads `block` elements at a time and stores them, and after the last whole
// block `group` at a time. Each element alone is one call of the unit form.
template <class T>
std::vector<T> in_blocks(Unit<T> f, std::vector<T> x, const std::vector<T>& y, int n, int shift,
                         int increment, int block, int group) {
  const int whole = n - n % block;
  for (int first = 0; first < n;) {
    const int count = first < whole ? block : std::min(group, n - first);
    T results[32];
    for (int j = 0; j < count; ++j) {
      const int i = first + j;
      f(1, &x[at(i, increment, n + shift)], &y[at(i, increment, n)], &results[j]);
    }
    for (int j = 0; j < count; ++j) x[at(first + j + shift, increment, n + shift)] = results[j];
    first += count;
  }
  return x;
}

// Arguments whose results mostly differ from the first argument, with a NaN now and then.
template <class T>
void fill(std::vector<T>& x, std::vector<T>& y) {
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = i % 13 == 5 ? T(kNan) : T(i * 37 % 11) - T(5);
    y[i] = i % 17 == 9 ? T(kNan) : T(0.5) * T(i * 53 % 13) - T(3);
  }
}

// Each form's block is the one that plans.txt pins.
template <class T>
void expect_blocks(const Selection<T>& s) {
  constexpr int kWidth = 16 / sizeof(T);
  const int unit_block = pinned_form(s.name, ARQ_SLOT_HA, false).block;
  const int strided_block = pinned_form(s.name, ARQ_SLOT_HA, true).block;
  for (const int increment : {1, 2, -3}) {
    const bool strided = increment != 1;
    for (int shift = 1; shift <= 6; ++shift) {
      for (int n = 1; n <= kMost; ++n) {
        std::vector<T> x(kRoom), y(kRoom);
        fill(x, y);
        const std::vector<T> expected =
            strided ? in_blocks(s.unit, x, y, n, shift, increment, strided_block, 1)
                    : in_blocks(s.unit, x, y, n, shift, increment, unit_block, kWidth);
        // The first argument's first element in memory is x[0], and the results' x[shift].
        const int a = at(0, increment, n + shift), b = at(0, increment, n);
        const int r = at(shift, increment, n + shift);
        if (strided) {
          s.strided(n, &x[a], increment, &y[b], increment, &x[r], increment);
        } else {
          s.unit(n, &x[a], &y[b], &x[r]);
        }
        ASSERT_EQ(std::memcmp(x.data(), expected.data(), x.size() * sizeof(T)), 0)
            << s.name << ", increment " << increment << ", results " << shift
            << " elements on, n = " << n;
      }
    }
  }
}

TEST(SelectionBlocks, AreReadWholeBeforeAnyResultIsStored) {
  const Selection<float> floats[] = {
      {"sFmax", _arqsFmax, _arqsFmaxI},
      {"sFmin", _arqsFmin, _arqsFminI},
      {"sMaxMag", _arqsMaxMag, _arqsMaxMagI},
      {"sMinMag", _arqsMinMag, _arqsMinMagI},
  };
  const Selection<double> doubles[] = {
      {"dFmax", _arqdFmax, _arqdFmaxI},
      {"dFmin", _arqdFmin, _arqdFminI},
      {"dMaxMag", _arqdMaxMag, _arqdMaxMagI},
      {"dMinMag", _arqdMinMag, _arqdMinMagI},
  };
  for (const auto& s : floats) expect_blocks(s);
  for (const auto& s : doubles) expect_blocks(s);
}

}  // namespace
}  // namespace zeb::test
