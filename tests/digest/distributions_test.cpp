// Prints a digest of what each method of each scalar distribution draws, and of the multivariate
// normal vectors, whose products go through the core's BLAS and yet agree bit for bit.
#include <gtest/gtest.h>

#include "digest/digest.h"
#include "platform/blas.h"
#include "rng/dist/laws.h"

namespace zeb::test {
namespace {

TEST(Digest, Distributions) {
  int number = 0;
  for (const Law& law : laws()) {
    Stream stream(QLX_BRNG_MT19937, {5});
    Values values(500);
    Digest digest;
    digest.add(law.draw(stream, values));
    digest.add_all(values);
    digest.print(std::to_string(number++) + "-" + law.name);
  }
}

// Of orders on either side of where the product takes the core's routine for large triangles, by
// rows and packed. The triangle has 1 on its diagonal and -1 / 2 below it.
template <class T>
void print_gaussian_mv(i32 dimen, i32 storage) {
  const auto draw = for_type<T>(_qlxsRngGaussianMV, _qlxdRngGaussianMV);
  std::vector<T> mean(dimen, 2), triangle, r(500 * dimen);
  // By rows, or the lower triangle column by column.
  const bool packed = storage == QLX_MATRIX_PACKED;
  for (i32 i = 0; i < dimen; ++i) {
    for (i32 k = packed ? i : 0; k < dimen; ++k) {
      const i32 row = packed ? k : i, column = packed ? i : k;
      triangle.push_back(row == column ? 1 : row > column ? T(-0.5) : 0);
    }
  }
  Stream stream(QLX_BRNG_MT19937, {5});
  Digest digest;
  digest.add(draw(QLX_GAUSSIAN_BOX_MULLER, stream, 500, r.data(), dimen, storage, mean.data(),
                  triangle.data()));
  digest.add_all(r);
  digest.print((sizeof(T) == 4 ? "sGaussianMV-" : "dGaussianMV-") + std::to_string(dimen) + "-" +
               std::to_string(storage));
}

TEST(Digest, GaussianMV) {
  for (const i32 dimen : {3, 12}) {
    for (const i32 storage : {QLX_MATRIX_FULL, QLX_MATRIX_PACKED}) {
      print_gaussian_mv<float>(dimen, storage);
      print_gaussian_mv<double>(dimen, storage);
    }
  }
}

}  // namespace
}  // namespace zeb::test
