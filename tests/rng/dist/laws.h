// Every method of every scalar distribution, in each range of parameters that has an algorithm of
// its own, with what its variates must obey.
#pragma once

#include <functional>
#include <limits>
#include <string>

#include "support/distributions.h"
#include "support/streams.h"

namespace zeb::test {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

using Values = std::vector<double>;

// Fills the vector and returns the status.
using Draw = std::function<QlxStatus(StreamState*, Values&)>;

template <class T, class... Parameters>
Draw draw_with(QlxStatus (*entry)(i32, StreamState*, i32, T*, Parameters...), i32 method,
               auto... parameters) {
  return [=](StreamState* stream, Values& values) {
    std::vector<T> r(values.size());
    const QlxStatus status =
        entry(method, stream, r.size(), r.data(), static_cast<Parameters>(parameters)...);
    if (status == QLX_OK) values.assign(r.begin(), r.end());
    return status;
  };
}

inline Values sample(const Draw& draw, StreamState* stream, size_t n) {
  Values values(n);
  EXPECT_EQ(draw(stream, values), QLX_OK);
  return values;
}

struct Law {
  std::string name;
  Draw draw;
  std::function<double(double)> cdf;
  double lower, upper;       // of the support
  std::string distribution;  // Gaussian, as rng.h names it
  Method method;
  std::string point;  // the entry and its parameters: rows of one point differ in the method alone
};

const std::vector<Law>& laws();

// More than any test needs, so that an endless loop becomes a failure.
inline constexpr size_t kPlenty = 1 << 20;

// An abstract stream that repeats the given uniform numbers, and fails after `limit` of them.
template <class T>
class Scripted : NonCopyable {
 public:
  explicit Scripted(std::vector<T> numbers, size_t limit = kPlenty)
      : numbers_(std::move(numbers)), limit_(limit) {
    if constexpr (std::is_same_v<T, float>) {
      __qlxsNewAbstractStream(&stream_.handle, 1, &slot_.number, 0, 1, refill);
    } else {
      __qlxdNewAbstractStream(&stream_.handle, 1, &slot_.number, 0, 1, refill);
    }
  }

  operator StreamState*() const { return stream_; }
  size_t consumed() const { return consumed_; }

 private:
  // The buffer is one number, and leads the callback to its owner.
  struct Slot {
    T number;
    Scripted* owner;
  };

  static i32 refill(StreamState*, i32*, T* buffer, i32*, i32*, i32*) {
    Scripted& self = *reinterpret_cast<Slot*>(buffer)->owner;
    if (self.consumed_ == self.limit_) return 0;
    *buffer = self.numbers_[self.consumed_++ % self.numbers_.size()];
    return 1;
  }

  std::vector<T> numbers_;
  size_t limit_, consumed_ = 0;
  Slot slot_ = {0, this};
  Stream stream_;
};

// Draws from whichever abstract stream has the distribution's type of number.
inline QlxStatus draw_from_script(const Draw& draw, const Values& numbers, Values& values,
                                  size_t limit = kPlenty) {
  const QlxStatus status = draw(Scripted<double>(numbers, limit), values);
  if (status != QLX_WRONG_NUMBER_TYPE) return status;
  return draw(Scripted<float>({numbers.begin(), numbers.end()}, limit), values);
}

}  // namespace zeb::test
