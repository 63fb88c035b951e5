// Outputs at the limits of the int32 counts: as many variates as a call can ask for, and vectors
// whose total leaves 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "support/address_space.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

// A range that no access may touch, for arrays that a refused call must not read or write.
class Untouchable {
 public:
  Untouchable() : range_(reserve_range(kSize)) {}
  ~Untouchable() {
    if (range_) release_range(range_, kSize);
  }
  template <class T>
  T* get() const {
    return static_cast<T*>(range_);
  }

 private:
  static constexpr size_t kSize = size_t{1} << 20;
  void* range_;
};

TEST(Limits, GaussianVectorsBeyond32BitsAreRefused) {
  const Untouchable r, a, t;
  const struct {
    i32 n, dimen;
  } cases[] = {{1 << 16, 1 << 15}, {INT_MAX, 2}, {2, 1 << 30}, {46341, 46341}, {3, 715827883}};
  Stream stream(QLX_BRNG_PHILOX4X32X10, {1});
  for (const auto& [n, dimen] : cases) {
    for (const i32 storage : {QLX_MATRIX_FULL, QLX_MATRIX_PACKED, QLX_MATRIX_DIAGONAL}) {
      EXPECT_EQ(_qlxdRngGaussianMV(QLX_GAUSSIAN_INVERSE, stream, n, r.get<double>(), dimen, storage,
                                   a.get<double>(), t.get<double>()),
                QLX_BAD_ARGUMENT)
          << n << " vectors of " << dimen;
      EXPECT_EQ(_qlxsRngGaussianMV(QLX_GAUSSIAN_BOX_MULLER, stream, n, r.get<float>(), dimen,
                                   storage, a.get<float>(), t.get<float>()),
                QLX_BAD_ARGUMENT)
          << n << " vectors of " << dimen;
    }
  }
}

// Generates n values of T into r.
template <class T>
using Output = std::function<QlxStatus(StreamState* stream, i32 n, T* r)>;

// One call of `n` values into an array whose pages repeat one block must leave that block as the
// last values of calls of a block each would: each place of it was last written by one of them.
template <class T>
void expect_one_call_of(i32 n, Output<T> output) {
  const RepeatedArray r(size_t(n) * sizeof(T));
  if (!r.mapped()) GTEST_SKIP() << "the system cannot map one block many times";
  Stream stream(QLX_BRNG_PHILOX4X32X10, {7, 11});
  const Stream copy(stream);
  ASSERT_EQ(output(stream, n, r.get<T>()), QLX_OK);

  constexpr i32 kBlock = RepeatedArray::kBlock / sizeof(T);
  std::vector<T> last(kBlock);
  for (i32 done = 0; done < n;) {
    const i32 count = std::min(kBlock, n - done);
    ASSERT_EQ(output(copy, count, last.data()), QLX_OK);
    done += count;
  }
  // Each place of the block was written last by the element of the last kBlock that falls on it,
  // which the copy's last calls leave at the same place of `last`.
  EXPECT_TRUE(r.holds<T>(kBlock, [&](size_t k) { return last[k]; })) << "with " << n << " values";
}

TEST(Limits, DISABLED_CallsOfTheMostVariates) {
  expect_one_call_of<u32>(INT_MAX, [](StreamState* stream, i32 n, u32* r) {
    return _qlxiRngUniformBits(QLX_METHOD_DEFAULT, stream, n, r);
  });
  expect_one_call_of<u64>(INT_MAX, [](StreamState* stream, i32 n, u64* r) {
    return _qlxiRngUniformBits64(QLX_METHOD_DEFAULT, stream, n, r);
  });
  expect_one_call_of<double>(INT_MAX, [](StreamState* stream, i32 n, double* r) {
    return _qlxdRngUniform(QLX_METHOD_DEFAULT, stream, n, r, -1, 3);
  });
  expect_one_call_of<float>(INT_MAX, [](StreamState* stream, i32 n, float* r) {
    return _qlxsRngGaussian(QLX_GAUSSIAN_INVERSE, stream, n, r, 0, 1);
  });
  expect_one_call_of<i32>(INT_MAX - 1, [](StreamState* stream, i32 n, i32* r) {
    return _qlxiRngUniform(QLX_METHOD_DEFAULT, stream, n, r, INT_MIN, INT_MAX);
  });
}

}  // namespace
}  // namespace zeb::test
