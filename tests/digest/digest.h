// A digest of bytes, printed on a line that the comparison of the two systems reads.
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

}  // namespace zeb::test
