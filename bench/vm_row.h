// One line of the benchmarks for a vector function: its three accuracies on 4096 elements, and
// baselines on the same arguments.
//   row(VM(dExp), {-700, 700}).sleef(Sleef_expd2_u10sse2).libm(exp);
// A SLEEF function given by its SSE2 form brings its wider forms that this processor runs.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "beside_old.h"
#include "harness.h"
#include "plain_calls.h"
#include "rounds.h"
#include "short_calls.h"
#include "simd/lanes.h"
#include "sleef_forms.h"
#include "zeb/vm.h"

#define VM(name) #name, zeb_arq_kernel_##name##_ttab

namespace zeb::bench {

inline constexpr int kElements = 4096;

// Arguments, or both parts of complex ones, are spread evenly over this.
struct Interval {
  double low, high;
};

template <class T>
std::vector<T> spread(Interval interval, unsigned seed, int count = kElements) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> draw(interval.low, interval.high);
  std::vector<T> elements(count);
  for (T& element : elements) {
    if constexpr (std::is_floating_point_v<T>) {
      element = draw(random);
    } else {
      element.re = draw(random), element.im = draw(random);
    }
  }
  return elements;
}

// A function from one or two elements of type A to one or two of type R.
template <class A, class R, int kArguments>
class VectorRow {
 public:
  template <class Kernel>
  VectorRow(const std::string& name, Kernel* const* table, Interval a, Interval b)
      : comparison_("vm/" + name, kElements), a_(a), b_(b) {
    const char* const labels[] = {"LA", "HA", "EP"};
    std::vector<int> slots;
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      if (slot != ARQ_SLOT_HA && table[slot] == table[ARQ_SLOT_HA]) continue;
      comparison_.ours(labels[slot], on_arrays(table[slot]));
      slots.push_back(slot);
    }
    // The tables of zPowx take the address of b, in the strided form too.
    time_beside_old(name, table, slots, calls_in_both<Kernel>(name == "zPowx"));
    name_ = name;
    unit_table_ = table;
    if constexpr (kTimedShort) {
      each_place([this]<int kPlace> {
        ours_in_loops_[kPlace] = [](const void* unit, Calls calls, int count, int n,
                                    Arrays& arrays) {
          Kernel* const form = static_cast<Kernel* const*>(unit)[ARQ_SLOT_HA];
          in_loops<kPlace>(calls, count, n, arrays, [form](int n, const A* x, const A* y, R* r) {
            call_unit(form, n, x, y, r);
          });
        };
      });
    }
  }

  // A baseline with the parameters of the function itself.
  VectorRow& loop(const std::string& label, auto kernel) {
    comparison_.baseline(label, on_arrays(kernel));
    return *this;
  }

  // A baseline that takes one element's arguments and returns its result, or a struct of two.
  VectorRow& each(const std::string& label, auto f) {
    if constexpr (kTimedShort && std::same_as<decltype(one_element(f, A{}, A{})), R>) {
      if (label == "libm") time_short_calls(name_, unit_table_, short_calls(f));
    }
    return in_steps<A>(label, f);
  }

  // A baseline on registers.
  VectorRow& lanes(const std::string& label, auto f) { return in_steps<Vec<A>>(label, f); }

  VectorRow& sleef(auto sse2) {
    lanes("SLEEF SSE2", sse2);
    for (const SleefForm& form : wider_sleef_forms(reinterpret_cast<SleefKey>(sse2))) {
      comparison_.baseline(form.label,
                           with_arrays([loop = form.loop](const A* a, const A* b, R* r) {
                             loop(kElements, a, b, r);
                           }));
    }
    return *this;
  }
  VectorRow& libm(std::conditional_t<kArguments == 1, R(A), R(A, A)>* f) { return each("libm", f); }

 private:
  // Short calls are timed for real functions of real results.
  static constexpr bool kTimedShort = std::floating_point<A> && std::same_as<A, R>;

  struct Arrays {
    std::vector<A> a, b;
    std::vector<R> r = std::vector<R>(2 * kElements);
  };

  Prepare with_arrays(auto work) const {
    return [work, a = a_, b = b_] {
      return [work, arrays = Arrays{spread<A>(a, 1), spread<A>(b, 2)}]() mutable {
        work(arrays.a.data(), arrays.b.data(), arrays.r.data());
        keep(arrays);
      };
    };
  }

  Prepare on_arrays(auto kernel) const {
    return with_arrays(
        [kernel](const A* a, const A* b, R* r) { call_unit(kernel, kElements, a, b, r); });
  }

  // The strided form of a unit kernel's parameters.
  template <class Kernel>
  struct StridedOf;
  template <class X, class Y>
  struct StridedOf<void (*)(int32_t, const X*, Y*)> {
    using Type = void (*)(int32_t, const X*, int32_t, Y*, int32_t);
    static void call(Type f, Shape s, const X* a, const X*, Y* r) {
      f(s.n, a, s.increment, r, s.increment);
    }
  };
  template <class T>
  struct StridedOf<void (*)(int32_t, const T*, T*, T*)> {
    using Type = void (*)(int32_t, const T*, int32_t, T*, int32_t, T*, int32_t);
    static void call(Type f, Shape s, const T* a, const T*, T* r) {
      f(s.n, a, s.increment, r, s.increment, r + 1, s.increment);
    }
  };
  template <class T>
  struct StridedOf<void (*)(int32_t, const T*, const T*, T*)> {
    using Type = void (*)(int32_t, const T*, int32_t, const T*, int32_t, T*, int32_t);
    static void call(Type f, Shape s, const T* a, const T* b, T* r) {
      f(s.n, a, s.increment, b, s.increment, r, s.increment);
    }
  };
  template <class T, class B>
  struct StridedOf<void (*)(int32_t, const T*, B, T*)> {
    using Type = void (*)(int32_t, const T*, int32_t, B, T*, int32_t);
    static void call(Type f, Shape s, const T* a, const T* b, T* r) {
      f(s.n, a, s.increment, b[0], r, s.increment);
    }
  };

  // Both modules' form on the same arguments, for each place of the arrays (at most kPlaces). A
  // strided call's two results interleave.
  template <class Kernel>
  MakeCalls calls_in_both(bool scalar_by_address) const {
    return [a = a_, b = b_, scalar_by_address](std::array<Tables, 2> modules, int slot, Shape shape,
                                               int places) {
      const auto arrays = placed_arrays(a, b, shape.n * shape.increment, places);
      std::vector<Work> works;
      each_place([&]<int kPlace> {
        if (kPlace >= places) return;
        for (const Tables& module : modules) {
          works.push_back(one_call<Kernel, kPlace>(module, slot, shape, arrays, scalar_by_address));
        }
      });
      return works;
    };
  }

  // Calls `from_place.template operator()<kPlace>()` for each place of the arrays in turn, so that
  // each place's calls are compiled apart and come from call sites of their own. A short call's
  // time can hang on where the caller's calls lie against the form's own branches, which the
  // branch predictors tell apart by the low bits of their addresses, as it can on where its
  // arrays lie: a placement that meets a form's moves the rounds of its own place alone.
  static void each_place(auto from_place) {
    [&]<int... kPlace>(std::integer_sequence<int, kPlace...>) {
      (from_place.template operator()<kPlace>(), ...);
    }
    (std::make_integer_sequence<int, kPlaces>());
  }

  // Where a call's arguments and results start in their arrays, in elements.
  struct Offsets {
    int arguments, results;
  };

  static constexpr Offsets offsets_of(int place) {
    static_assert(kPlaceBytes % sizeof(R) == 0 && kArgumentBytes % sizeof(A) == 0);
    return {place * int(kArgumentBytes / sizeof(A)), place * int(kPlaceBytes / sizeof(R))};
  }

  // Arrays for each of `places` places of a call whose arrays span `count` elements.
  static std::shared_ptr<Arrays> placed_arrays(Interval a, Interval b, int count, int places) {
    const Offsets end = offsets_of(places);
    const int arguments = count + end.arguments;
    return std::make_shared<Arrays>(Arrays{spread<A>(a, 1, arguments), spread<A>(b, 2, arguments),
                                           std::vector<R>(2 * count + end.results)});
  }

  // One call of the form in these tables, on its place in the arrays, from a call site of that
  // place's own (`each_place` says why).
  template <class Kernel, int kPlace>
  static Work one_call(Tables tables, int slot, Shape shape, std::shared_ptr<Arrays> arrays,
                       bool scalar_by_address) {
    using Strided = StridedOf<Kernel*>;
    Kernel* const unit = static_cast<Kernel* const*>(tables.unit)[slot];
    // A call of unit increments alone may come without the strided table.
    const auto strided =
        tables.strided ? static_cast<const typename Strided::Type*>(tables.strided)[slot] : nullptr;
    return [arrays, unit, strided, shape, scalar_by_address] {
      constexpr Offsets offsets = offsets_of(kPlace);
      const A *x = arrays->a.data() + offsets.arguments, *y = arrays->b.data() + offsets.arguments;
      R* r = arrays->r.data() + offsets.results;
      if (shape.increment != 1 && scalar_by_address) {
        using ByAddress = void (*)(int32_t, const A*, int32_t, const A*, R*, int32_t);
        const auto by_address = reinterpret_cast<ByAddress>(reinterpret_cast<void (*)()>(strided));
        by_address(shape.n, x, shape.increment, y, r, shape.increment);
      } else if (shape.increment != 1) {
        Strided::call(strided, shape, x, y, r);
      } else {
        call_unit(unit, shape.n, x, y, r);
      }
      keep(*arrays);
    };
  }

  // A unit form's call, or a baseline's of the same parameters.
  static void call_unit(auto unit, int n, const A* x, const A* y, R* r) {
    if constexpr (requires { unit(n, x, r); }) {
      unit(n, x, r);
    } else if constexpr (kArguments == 1) {
      unit(n, x, r, r + n);
    } else if constexpr (requires { unit(n, x, y, r); }) {
      unit(n, x, y, r);
    } else {
      unit(n, x, y[0], r);
    }
  }

  static auto one_element(auto f, A x, [[maybe_unused]] A y) {
    if constexpr (kArguments == 1) {
      return f(x);
    } else {
      return f(x, y);
    }
  }

  // `count` calls of n elements in plain loops, on a place of the arrays that holds the elements
  // of up to kPlainCalls. Each place's loops are code of their own, so that their calls lie apart.
  template <int kPlace>
  static void in_loops(Calls calls, int count, int n, Arrays& arrays, auto call) {
    constexpr Offsets offsets = offsets_of(kPlace);
    const int chunks = std::min(count, kPlainCalls);
    const A *x = arrays.a.data() + offsets.arguments, *y = arrays.b.data() + offsets.arguments;
    R* r = arrays.r.data() + offsets.results;
    if (calls == Calls::kIndependent) {
      plain_calls<Calls::kIndependent>(count, chunks, n, x, y, r, call);
    } else {
      plain_calls<Calls::kChained>(count, chunks, n, x, y, r, call);
    }
  }

  // For each place of the arrays, the high-accuracy form of each module's table and then f called
  // for each element, in plain loops of short calls from that place's call sites.
  MakeShortCalls short_calls(auto f) const {
    return [f, a = a_, b = b_, ours = ours_in_loops_](const std::vector<const void*>& tables, int n,
                                                      Calls calls, int count) {
      const auto arrays = placed_arrays(a, b, std::min(count, kPlainCalls) * n, kPlaces);
      std::vector<Work> works;
      each_place([&]<int kPlace> {
        for (const void* table : tables) {
          works.push_back(
              [=, ours = ours[kPlace]] { ours(table, calls, count, n, *arrays), keep(*arrays); });
        }
        const auto each = [f](int n, const A* x, const A* y, R* r) {
          for (int i = 0; i < n; ++i) r[i] = one_element(f, x[i], y[i]);
        };
        works.push_back([=] { in_loops<kPlace>(calls, count, n, *arrays, each), keep(*arrays); });
      });
      return works;
    };
  }

  template <class Step>
  VectorRow& in_steps(const std::string& label, auto f) {
    comparison_.baseline(label, with_arrays([f](const A* a, const A* b, R* r) {
                           const auto read = [](const A* source) {
                             Step step;
                             std::memcpy(&step, source, sizeof step);
                             return step;
                           };
                           auto* out = reinterpret_cast<char*>(r);
                           for (int i = 0; i < kElements; i += sizeof(Step) / sizeof(A)) {
                             const auto result = [&] {
                               if constexpr (kArguments == 1) {
                                 return f(read(a + i));
                               } else {
                                 return f(read(a + i), read(b + i));
                               }
                             }();
                             std::memcpy(out, &result, sizeof result);
                             out += sizeof result;
                           }
                         }));
    return *this;
  }

  Comparison comparison_;
  Interval a_, b_;
  std::string name_;
  const void* unit_table_;
  // Our form's loops of short calls, for each place of the arrays.
  std::array<std::function<void(const void*, Calls, int, int, Arrays&)>, kPlaces> ours_in_loops_;
};

template <class A, class R>
VectorRow<A, R, 1> row(const char* name, void (*const* table)(int, const A*, R*), Interval a) {
  return {name, table, a, a};
}

template <class T>
VectorRow<T, T, 1> row(const char* name, void (*const* table)(int, const T*, T*, T*), Interval a) {
  return {name, table, a, a};
}

// For a scalar second argument, give an interval of one point.
template <class T, class B>
VectorRow<T, T, 2> row(const char* name, void (*const* table)(int, const T*, B, T*), Interval a,
                       Interval b) {
  return {name, table, a, b};
}

}  // namespace zeb::bench
