// The abstract generators, which deliver the caller's own numbers from a ring buffer and call back
// when it runs dry. There is one for each type of number.
#include "rng/generators/generator.h"
#include "rng/stream.h"

namespace zeb::rng {
namespace {

template <class T>
using AbstractRefillCallback = i32 (*)(StreamState*, i32* size, T* buffer, i32* min, i32* max,
                                       i32* start);

template <class T>
struct Interval {
  T lower, upper;
};

template <>
struct Interval<u32> {};

template <class T>
struct AbstractState : StreamState {
  static constexpr bool kIsReal = std::is_floating_point_v<T>;

  i32 size;
  i32 pos;   // of the next entry to deliver
  i32 used;  // entries delivered and not yet refilled
  Interval<T> interval;
  T* buffer;
  AbstractRefillCallback<T> callback;

  // In place of seeds come pointers: to the size, the buffer, to both ends if real, the callback.
  void seed(Seeds seeds) {
    const u32* next = seeds.data();
    const auto take = [&](auto& pointer) {
      std::memcpy(&pointer, next, sizeof pointer);
      next += sizeof pointer / sizeof *next;
    };
    const i32* given_size;
    take(given_size);
    take(buffer);
    if constexpr (kIsReal) {
      const T *lower, *upper;
      take(lower);
      take(upper);
      interval = {*lower, *upper};
    }
    take(callback);
    used = size = *given_size;
    pos = 0;
  }

  // The state holds addresses in the process that made the stream, so no image of it loads.
  bool is_sound() const { return false; }

  QlxStatus integers(i32 n, u32* r) {
    if constexpr (!kIsReal) return deliver(n, r, [](u32 x) { return x; });
    return QLX_WRONG_NUMBER_TYPE;
  }

  template <class Wanted>
  QlxStatus uniform(i32 n, Wanted* r, Wanted a, Wanted b) {
    if constexpr (std::is_same_v<Wanted, T>) {
      const T lower = interval.lower, factor = (b - a) / (interval.upper - lower);
      return deliver(n, r, [=](T x) { return (x - lower) * factor + a; });
    }
    return QLX_WRONG_NUMBER_TYPE;
  }

 private:
  // The callback may change what it is shown, within the buffer that the stream was given. The
  // state changes only if the whole request succeeds.
  QlxStatus deliver(i32 n, T* r, auto convert) {
    if (!buffer) return QLX_NULL_POINTER;
    if (n <= 0) return QLX_OK;
    i32 ring = size, next = pos, free = used;
    const auto take = [&](i32 ready) {
      const i32 count = std::min(n, ready);
      for (i32 i = 0; i < count; ++i) {
        *r++ = convert(buffer[next]);
        if (++next == ring) next = 0;
      }
      n -= count;
      free += count;
    };

    take(size - used);
    for (i32 start = next; n > 0;) {
      i32 min = std::min(free, n);
      const i32 written = callback(this, &ring, buffer, &min, &free, &start);
      if (ring < 1 || ring > size || free > size) return QLX_BAD_REFILL;
      if (written < 0 || written > free) return QLX_BAD_REFILL;
      if (written == 0) return QLX_EMPTY_REFILL;
      start = (i64{start} + written) % ring;
      next %= ring;
      free -= written;
      take(written);
    }
    pos = next;
    used = free;
    return QLX_OK;
  }
};

template <class T>
QlxStatus new_stream(StreamState** stream, i32 id, i32 n, T* buffer,
                     AbstractRefillCallback<T> callback, auto... ends) {
  if (n <= 0 || !buffer || !callback) return QLX_BAD_ARGUMENT;
  if (const QlxStatus status = allocate_stream(stream, id)) return status;
  const void* const pointers[] = {&n, buffer, &ends..., reinterpret_cast<void*>(callback)};
  return registration(id).properties().InitStream(QLX_INIT_SEED, *stream, 2 * std::size(pointers),
                                                  reinterpret_cast<const u32*>(pointers));
}

}  // namespace

ZEB_RNG_GENERATOR(iAbstract, AbstractState<u32>)
ZEB_RNG_GENERATOR(dAbstract, AbstractState<double>)
ZEB_RNG_GENERATOR(sAbstract, AbstractState<float>)

}  // namespace zeb::rng

using namespace zeb;

QlxStatus __qlxiNewAbstractStream(StreamState** stream, i32 n, u32* buffer,
                                  iAbstractRefillCallback callback) {
  return rng::new_stream(stream, QLX_BRNG_IABSTRACT, n, buffer, callback);
}

QlxStatus __qlxdNewAbstractStream(StreamState** stream, i32 n, double* buffer, double a, double b,
                                  dAbstractRefillCallback callback) {
  if (!(a < b)) return QLX_BAD_ARGUMENT;
  return rng::new_stream(stream, QLX_BRNG_DABSTRACT, n, buffer, callback, a, b);
}

QlxStatus __qlxsNewAbstractStream(StreamState** stream, i32 n, float* buffer, float a, float b,
                                  sAbstractRefillCallback callback) {
  if (!(a < b)) return QLX_BAD_ARGUMENT;
  return rng::new_stream(stream, QLX_BRNG_SABSTRACT, n, buffer, callback, a, b);
}
