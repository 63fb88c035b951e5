// Elements so far apart that their offsets, counted in parts, do not fit 32 bits.
#include <gtest/gtest.h>

#include <cstring>

#include "support/address_space.h"
#include "support/vm_function.h"

namespace zeb::test {
namespace {

// Element 4 starts 4 · 2^29 = 2^31 elements in, which is 2^31 parts for a real operand and 2^32
// for a complex one, so even one-part operands pass the largest signed 32-bit offset.
constexpr int kCount = 5, kIncrement = 1 << 29;

// Elements kIncrement apart, in an address range of which only the pages of the elements exist.
class FarArray {
 public:
  // A failed reservation or page leaves range_ null, which ends the loop and makes mapped() false;
  // callers must check that before set or get.
  FarArray(bool is_float, int parts)
      : part_size_(is_float ? sizeof(float) : sizeof(double)), parts_(parts) {
    range_ = reserve_range(kCount * step());
    for (int i = 0; i < kCount && mapped(); ++i) {
      if (!make_usable(element(i), part_size_ * parts_)) unmap();
    }
  }
  ~FarArray() { unmap(); }

  bool mapped() const { return range_ != nullptr; }
  Operand operand() const { return {range_, kIncrement}; }

  void set(int i, const Numbers& parts) const {
    for (int p = 0; p < parts_; ++p) (is_float() ? put<float> : put<double>)(part(i, p), parts[p]);
  }

  Numbers get(int i) const {
    Numbers parts(parts_);
    for (int p = 0; p < parts_; ++p)
      parts[p] = (is_float() ? take<float> : take<double>)(part(i, p));
    return parts;
  }

 private:
  // In bytes. The product is taken in size_t, since a double complex step is 16 · 2^29 bytes, 8
  // GiB, and the whole range 40 GiB.
  size_t step() const { return part_size_ * parts_ * size_t{kIncrement}; }
  char* element(int i) const { return static_cast<char*>(range_) + i * step(); }
  char* part(int i, int p) const { return element(i) + p * part_size_; }
  bool is_float() const { return part_size_ == sizeof(float); }

  template <class T>
  static void put(char* at, double value) {
    // Narrows to float first where T is float, so that exactly part_size_ bytes are written.
    const T part = static_cast<T>(value);
    std::memcpy(at, &part, sizeof part);
  }
  template <class T>
  static double take(const char* at) {
    T part;
    std::memcpy(&part, at, sizeof part);
    return part;
  }
  // Clearing range_ keeps the destructor from releasing again what a failed constructor gave up.
  void unmap() {
    if (mapped()) release_range(range_, kCount * step());
    range_ = nullptr;
  }

  size_t part_size_;
  int parts_;
  void* range_;
};

void expect_far_elements(const Function& f) {
  const FarArray arguments(f.is_float, f.argument_parts), results(f.is_float, f.result_parts);
  // The skip returns from this helper alone, so the caller's loop still goes on to the next
  // function.
  if (!arguments.mapped() || !results.mapped()) GTEST_SKIP() << "the address space is limited";
  const Numbers element = f.argument_parts == 2 ? Numbers{3, 4} : Numbers{0.5};
  for (int i = 0; i < kCount; ++i) arguments.set(i, element);

  // Both argument operands share one array, so zMul squares 3 + 4i.
  f.invoke({ARQ_SLOT_HA,
            true,
            kCount,
            {arguments.operand(), arguments.operand()},
            {results.operand(), results.operand()}});
  // The reference is a single element held close together, with the argument repeated for
  // two-argument functions: {3, 4, 3, 4} for zMul. It takes the strided form too, since the
  // results must be equal exactly.
  Numbers both = element;
  if (f.arguments == 2) both.insert(both.end(), element.begin(), element.end());
  const Numbers expected = evaluate(f, both, {.strided = true});
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(results.get(i), expected) << f.name << " " << i;
}

TEST(ComplexFunctions, ReachElementsBeyond32BitOffsets) {
  for (const Function& f : {VM(cAdd), VM(cConj), VM(cLn), VM(cSqrt), VM(cCIS), VM(cAbs), VM(zConj),
                            VM(zMul), VM(zLn), VM(zSqrt), VM(zCIS), VM(zArg)}) {
    expect_far_elements(f);
  }
}

}  // namespace
}  // namespace zeb::test
