// Prints a digest of what each method of each scalar distribution draws.
#include <gtest/gtest.h>

#include "digest/digest.h"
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

}  // namespace
}  // namespace zeb::test
