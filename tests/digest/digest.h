// A digest of bytes, printed on a line that the comparison of the two systems reads, and the
// results that may differ between them by a bound, printed whole.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zeb::test {

class Digest {
 public:
  template <class T>
  void add(const T& value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (const unsigned char byte : bytes) hash_ = (hash_ ^ byte) * 0x100000001B3;  // FNV-1a
  }

  template <class T>
  void add_all(const std::vector<T>& values) {
    for (const T& value : values) add(value);
  }

  void print(const std::string& name) const {
    std::printf("digest %s %016" PRIx64 "\n", name.c_str(), hash_);
  }

 private:
  uint64_t hash_ = 0xCBF29CE484222325;
};

// A figure that a page states of results that rest on the core's linear algebra, which OpenBLAS
// does on Linux and plain loops do in the DLL, so that they round differently: the most by which
// each of the results may differ from the other system's, in ulps of its largest cell, and the name
// under which the comparison gathers the results that the figure bounds, which must reach it.
struct Figure {
  std::string name;
  double bound;
};

// The bits of each value of a result, and the figure that bounds it.
template <class T>
void print_within(const std::string& name, const Figure& figure, const std::vector<T>& values) {
  std::printf("within %s %s:%g %s", name.c_str(), figure.name.c_str(), figure.bound,
              sizeof(T) == 4 ? "float" : "double");
  for (const T value : values) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    std::printf(" %" PRIx64, bits);
  }
  std::printf("\n");
}

}  // namespace zeb::test
