// Outputs at the limits of the int32 counts: as many variates as a call can ask for, and vectors
// whose total leaves 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "support/address_space.h"
#include "support/allocations.h"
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

// The caller's direction numbers for so many coordinates that the tables, of 260 bytes for each in
// an image, pass 2^31 - 1 bytes. The seeds repeat one block, which begins with the dimension and
// the flags.
TEST(Limits, SobolTablesTooLargeForAnImageAreRefused) {
  const AllocationLimit limit(1 << 28);
  constexpr u32 kDimension = 0x7FFFFFFF / 260 + 1;
  constexpr size_t kSeeds = 3 + size_t{32} * kDimension;
  const RepeatedArray seeds(kSeeds * sizeof(u32));
  if (!seeds.mapped()) GTEST_SKIP() << "the system cannot map one block many times";
  const u32 first[] = {kDimension, QLX_QUASI_USER_PARAMETERS, QLX_QUASI_DIRECTION_NUMBERS};
  seeds.fill<u32>(RepeatedArray::kBlock / sizeof(u32),
                  [&](size_t k) { return k < 3 ? first[k] : u32(k * 0x9E3779B9); });
  // Refused for the image before the tables are asked for: the record is all that is allocated.
  Stream stream;
  zeb_core_fail_allocation(2);
  EXPECT_EQ(__qlxNewStreamEx(&stream.handle, QLX_BRNG_SOBOL, kSeeds, seeds.get<u32>()),
            QLX_NO_MEMORY);
  EXPECT_EQ(zeb_core_fail_allocation(0), 1);
}

// Generates n values of T into r.
template <class T>
using Output = std::function<QlxStatus(StreamState* stream, i32 n, T* r)>;

// One call of `n` values into an array whose pages repeat one block must leave that block as the
// last values of calls of a block each would: each place of it was last written by one of them.
// A routine that keeps intermediate words in the output before it turns them into variates reads
// back what other places wrote over them, and is held only to its status and to the array's end.
template <class T>
void expect_one_call_of(i32 n, bool keeps_words_in_output, Output<T> output) {
  SCOPED_TRACE(testing::Message() << n << " values of " << sizeof(T) << " bytes");
  const RepeatedArray r(size_t(n) * sizeof(T));
  if (!r.mapped()) GTEST_SKIP() << "the system cannot map one block many times";
  Stream stream(QLX_BRNG_PHILOX4X32X10, {7, 11});
  const Stream copy(stream);
  ASSERT_EQ(output(stream, n, r.get<T>()), QLX_OK);
  if (keeps_words_in_output) return;

  constexpr i32 kBlock = RepeatedArray::kBlock / sizeof(T);
  std::vector<T> last(kBlock);
  for (i32 done = 0; done < n;) {
    const i32 count = std::min(kBlock, n - done);
    ASSERT_EQ(output(copy, count, last.data()), QLX_OK);
    done += count;
  }
  // Element k falls on place k mod kBlock, and so does the copy's element k among its last ones.
  EXPECT_TRUE(r.holds<T>(kBlock, [&](size_t k) { return last[k]; }));
}

// Seconds each: a fault for every page of 8 or 16 GiB.
TEST(Limits, DISABLED_CallsOfTheMostVariates) {
  const AllocationLimit limit(1 << 28);
  expect_one_call_of<u32>(INT_MAX, false, [](StreamState* stream, i32 n, u32* r) {
    return _qlxiRngUniformBits(QLX_METHOD_DEFAULT, stream, n, r);
  });
  expect_one_call_of<u64>(INT_MAX, false, [](StreamState* stream, i32 n, u64* r) {
    return _qlxiRngUniformBits64(QLX_METHOD_DEFAULT, stream, n, r);
  });
  expect_one_call_of<i32>(INT_MAX - 1, false, [](StreamState* stream, i32 n, i32* r) {
    return _qlxiRngUniform(QLX_METHOD_DEFAULT, stream, n, r, INT_MIN, INT_MAX);
  });
  expect_one_call_of<double>(INT_MAX, true, [](StreamState* stream, i32 n, double* r) {
    return _qlxdRngUniform(QLX_METHOD_DEFAULT, stream, n, r, -1, 3);
  });
  expect_one_call_of<float>(INT_MAX, true, [](StreamState* stream, i32 n, float* r) {
    return _qlxsRngGaussian(QLX_GAUSSIAN_INVERSE, stream, n, r, 0, 1);
  });
}

// The largest vectors that the check lets through, n·dimen = 2^31 - 1 or just below it, with a
// diagonal T of zeros: every number is its component of the mean, whatever was drawn.
TEST(Limits, DISABLED_GaussianVectorsOfTheMostNumbers) {
  const AllocationLimit limit(1 << 28);
  for (const auto& [n, dimen] : {std::pair{1, INT_MAX}, {3, INT_MAX / 3}}) {
    SCOPED_TRACE(testing::Message() << n << " vectors of " << dimen);
    const RepeatedArray r(size_t(n) * dimen * sizeof(double)), a(size_t(dimen) * sizeof(double)),
        t(size_t(dimen) * sizeof(double));
    if (!r.mapped() || !a.mapped() || !t.mapped())
      GTEST_SKIP() << "the system cannot map one block many times";
    const auto mean = [](size_t k) { return double(k % 8) - 3.5; };
    a.fill<double>(8, mean);
    t.fill<double>(1, [](size_t) { return 0.0; });
    Stream stream(QLX_BRNG_PHILOX4X32X10, {5});
    ASSERT_EQ(_qlxdRngGaussianMV(QLX_GAUSSIAN_INVERSE, stream, n, r.get<double>(), dimen,
                                 QLX_MATRIX_DIAGONAL, a.get<double>(), t.get<double>()),
              QLX_OK);
    // The last vector is longer than a block, so it wrote every place last: element k is its
    // component k - (n - 1)·dimen.
    const size_t shift = size_t(n - 1) * dimen % 8;
    EXPECT_TRUE(r.holds<double>(8, [&](size_t k) { return mean((k + 8 - shift) % 8); }));
  }
}

}  // namespace
}  // namespace zeb::test
