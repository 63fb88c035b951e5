#include "support/vm_function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "simd/classify.h"
#include "simd/environment.h"

namespace zeb::test {

namespace {

constexpr int kPayloadShift = Ieee<double>::kFractionBits - Ieee<float>::kFractionBits;

// Conversions by the processor would quiet a NaN, and raise flags.
u32 to_float_bits(double x) {
  if (!is_nan(x)) return bits(static_cast<float>(x));
  const u32 payload = (bits(x) & Ieee<double>::kFractionMask) >> kPayloadShift;
  return (sign_bit(x) ? Ieee<float>::kSignBit : 0) | Ieee<float>::kExponentMask | payload;
}

// An array of n elements at some increment, in a buffer that is otherwise filled with a marker.
// The buffer's memory is reused from call to call, as large arrays mapped afresh for each call
// cost more than the call.
class Storage {
 public:
  // The vector's memory, and so element 0, lies on a multiple of 16 bytes, unless `off_the_line`
  // moves the array by one part.
  Storage(std::vector<u8>& bytes, bool is_float, int parts, int n, int increment, bool off_the_line)
      : part_size_(is_float ? 4 : 8),
        element_size_(parts * part_size_),
        n_(n),
        increment_(increment),
        bytes_(bytes) {
    bytes_.assign((2 * kMargin + n * std::abs(increment) + 1) * element_size_, kMarker);
    origin_ = &bytes_[(kMargin + (increment < 0 ? n * -increment : 0)) * element_size_ +
                      (off_the_line ? part_size_ : 0)];
  }

  Operand operand() { return {place(0, 0), increment_}; }

  // Copies of a constant size, which the compiler makes moves.
  void set(int i, int part, double x) {
    if (part_size_ == 4) {
      const u32 encoding = to_float_bits(x);
      std::memcpy(place(i, part), &encoding, 4);
    } else {
      std::memcpy(place(i, part), &x, 8);
    }
  }

  double get(int i, int part) {
    if (part_size_ == 4) {
      u32 encoding;
      std::memcpy(&encoding, place(i, part), 4);
      return float_from_bits(encoding);
    }
    double x;
    std::memcpy(&x, place(i, part), 8);
    return x;
  }

  // Erases the elements, to see whether anything else was written: whether the first byte is the
  // marker and each of the others equals the one before it, which one comparison of the buffer with
  // itself shifted finds fast.
  bool only_elements_were_written() {
    for (int i = 0; i < n_; ++i) std::memset(place(i, 0), kMarker, element_size_);
    return bytes_[0] == kMarker &&
           !std::memcmp(bytes_.data(), bytes_.data() + 1, bytes_.size() - 1);
  }

 private:
  static constexpr int kMargin = 5;
  static constexpr u8 kMarker = 0xA5;

  u8* place(int i, int part) {
    return origin_ + (i * increment_) * element_size_ + part * part_size_;
  }

  int part_size_, element_size_, n_, increment_;
  std::vector<u8>& bytes_;
  u8* origin_;  // element 0
};

// The memory of the arguments and the results of a thread's calls.
thread_local std::vector<u8> argument_bytes[2], result_bytes[2];

unsigned flags_raised;

void call_once(const Function& f, std::span<const double> numbers, Form form, Numbers& results) {
  const int n = numbers.size() / f.argument_numbers();
  const int inca = form.strided ? form.argument_increment : 1;
  const int incr = form.strided ? form.result_increment : 1;
  // An operand that the function does not have holds no elements.
  const auto storage = [&](std::vector<u8>& bytes, int parts, bool is_used, int increment) {
    return Storage(bytes, f.is_float, parts, is_used ? n : 0, increment, form.off_the_line);
  };
  Storage a[] = {storage(argument_bytes[0], f.argument_parts, true, inca),
                 storage(argument_bytes[1], f.argument_parts, f.arguments == 2, inca)};
  Storage r[] = {storage(result_bytes[0], f.result_parts, true, incr),
                 storage(result_bytes[1], f.result_parts, f.results == 2, incr)};
  const double* next = numbers.data();
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < f.argument_numbers(); ++k) {
      a[k / f.argument_parts].set(i, k % f.argument_parts, *next++);
    }
  }

  const std::array<Storage*, 2> out{form.in_place ? &a[0] : &r[0], &r[1]};
  const Invocation invocation{form.slot,
                              form.strided,
                              n,
                              {a[0].operand(), a[1].operand()},
                              {out[0]->operand(), out[1]->operand()}};
  const u32 control = read_mxcsr() & ~kAllFlags;
  const u16 x87_control = read_x87_control();
  write_mxcsr(control);
  f.invoke(invocation);
  flags_raised |= read_mxcsr() & kAllFlags;
  EXPECT_TRUE((read_mxcsr() & ~kAllFlags) == control && read_x87_control() == x87_control)
      << f.name << form.text() << " changed a control word";

  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < f.result_numbers(); ++k) {
      results.push_back(out[k / f.result_parts]->get(i, k % f.result_parts));
    }
  }
  EXPECT_TRUE(out[0]->only_elements_were_written() && out[1]->only_elements_were_written())
      << f.name << form.text() << " wrote outside its " << n << " elements";
}

// The numbers of the leading elements that one call can serve.
size_t first_run(const Function& f, std::span<const double> numbers) {
  if (!f.second_argument_is_scalar || numbers.empty()) return numbers.size();
  const auto scalar = [&](size_t at) { return &numbers[at + f.argument_parts]; };
  size_t end = 0;
  while (end < numbers.size() && !std::memcmp(scalar(end), scalar(0), 8 * f.argument_parts)) {
    end += f.argument_numbers();
  }
  return end;
}

std::vector<ArqErrorRecord> collected_reports;

int32_t collect(ArqErrorRecord* record) {
  collected_reports.push_back(*record);
  return 1;
}

}  // namespace

double float_from_bits(uint32_t encoding) {
  const float x = from_bits(encoding);
  if (!is_nan(x)) return x;
  const u64 payload = u64{encoding & Ieee<float>::kFractionMask} << kPayloadShift;
  return from_bits(u64{sign_bit(x)} << 63 | Ieee<double>::kExponentMask | payload);
}

double double_from_bits(uint64_t encoding) { return from_bits(encoding); }

std::string Form::text() const {
  constexpr const char* kSlots[] = {" LA", " HA", " EP"};
  return std::string(kSlots[slot]) + (strided ? " strided" : "") + (in_place ? " in place" : "") +
         (off_the_line ? " off the line" : "");
}

Numbers evaluate(const Function& function, const Numbers& arguments, Form form) {
  Numbers results;
  results.reserve(arguments.size() / function.argument_numbers() * function.result_numbers());
  std::span<const double> rest = arguments;
  do {
    const size_t count = first_run(function, rest);
    call_once(function, rest.first(count), form, results);
    rest = rest.subspan(count);
  } while (!rest.empty());
  return results;
}

Outcome observe(const Function& function, const Numbers& arguments, Form form, ArqMode mode) {
  const ScopedMode restore(0);
  const ArqErrorCallback callback = _arqSetErrorCallBack(collect);
  _arqSetMode(mode);
  _arqClearErrStatus();
  collected_reports.clear();
  flags_raised = 0;
  Numbers results = evaluate(function, arguments, form);
  _arqSetErrorCallBack(callback);
  return {std::move(results), collected_reports, _arqClearErrStatus(), flags_raised};
}

bool same_number(double x, double y) { return bits(x) == bits(y) || (is_nan(x) && is_nan(y)); }

std::string to_text(const Numbers& numbers) {
  std::string text;
  for (const double x : numbers) {
    char one[80];
    if (is_nan(x)) {
      std::snprintf(one, sizeof one, "NaN %016llX", static_cast<unsigned long long>(bits(x)));
    } else {
      std::snprintf(one, sizeof one, "%a = %.17g", x, x);
    }
    text += (text.empty() ? "" : ", ") + std::string(one);
  }
  return "(" + text + ")";
}

}  // namespace zeb::test
