// Powx: a^b with one b for all elements. A few exponents become products or go to other functions;
// the rest take vector paths like those of Pow.
//
// Largest errors in ulp, and where the sweep found them:
//   sPowx HA 1.10 at (0x1.ff7076p-1, -0x1.3c4c76p+16)
//   sPowx LA 9.30 at (0x1.046ff8p+0, -0x1.b94fb4p+11), just beyond 1 + 2^-6, where the logarithm
//     leaves its near-one form
//   sPowx EP 10.7 bits, by the product x^4 and its reciprocal, at (-0x1.b3fac8p+24, -0x1p+2)
//   dPowx HA 1.27 at (0x1.00203f768a802p+0, 0x1.5f8f572ce9505p+20), beside the end of its vector
//     path, beyond that of Pow
//   dPowx LA 6.50 at (0x1.00032d88d5f5ap-256, -0x1p+2), the bound in closed form where b = -4
//     inverts a power rounded to a subnormal, for results near overflow; the search found 6.477
//     there
//   dPowx EP 26.0 bits at (0x1.ff7d9bade345ap-1, -0x1.540bf4f2fe2f9p+19)
//
// The products x · x · ... for b from 2 to 9 err by at most 5.71 in LA and EP, the bound in closed
// form for b = 9, where the search found 4.93 at (0x1.b6e8983686973p+20, 9). For b = -2, -3 and -4
// the product is rounded before Inv takes its reciprocal, and where it is subnormal its rounding
// weighs the most: LA and EP err by at most 4.50, 5.30 and 6.50 in double, 4.50, 5.13 and 6.50 in
// float, as results near overflow. The search found, in double, 4.498 at
// (0x1.00017ef6440cep-512, -2), 5.273 at (0x1.966703ecb3f16p-342, -3) and 6.477 at the argument
// above; in float, 4.433 at (-0x1.0087c6p-64, -2), 4.949 at (0x1.43c96cp-43, -3) and 6.184 at
// (0x1.010082p-32, -4). In flush mode such a power is zero.
#include "vm/pow/powx_paths.h"
#include "vm/pow/special_values.h"
#include "vm/pow/vector_power.h"

namespace zeb::vm {
namespace {

// ---- Any exponent ----

// Cheaper than that of Pow: r_hi is so short that it adds to the coarse part exactly, and the
// product is not renormalised. Forced inline, as the paths of Pow are.
[[gnu::always_inline]] inline Lanes<f32x4> float_la(f32x4 x, f32x4 y) {
  const LnTerms terms(x, 0x7FFFC000);
  // Near 1 the logarithm is so small that r_lo belongs to its first part.
  const auto [first_near, last_near] = kFloatNearOneEncodings;
  const i32x4 far = top_word_outside(x, first_near, last_near);
  const HiLo<f32x4> ln{(terms.coarse_hi + terms.r_hi) + where(~far, terms.r_lo),
                       terms.coarse_lo + where(far, terms.r_lo)};
  return exp_of_long_product(x, y, product_of_heads(ln, y));
}

// ln(1 + f) for a CentredReduction, from f^7 down to f².
constexpr float kCentredLnOfPowx[] = {0x1.566a18p-3f,  -0x1.84968cp-3f, 0x1.96c58p-3f,
                                      -0x1.fe1e1ep-3f, 0x1.555a06p-2f,  -0.5f};

template <class T, int kSlot>
struct General : Kernel<T> {
  static constexpr int kBlock = (kSlot == ARQ_SLOT_EP ? 8 : 4) * kLanes<T>;
  // Float EP computes its whole block at once, as Pow does.
  static constexpr int kRegistersAtOnce = kSlot == ARQ_SLOT_EP ? by_precision<T>(8, 4) : 4;

  T b;

  explicit General(T exponent) : b(exponent) {}

  // Forced inline, as the paths are: a call for each register would keep the registers of a block
  // from overlapping.
  [[gnu::always_inline]] Lanes<Vec<T>> compute(Vec<T> x) const {
    return vector_path(x, splat<Vec<T>>(b));
  }
  ArqStatus special(T x, T& result) const { return powx_special(x, b, result); }

  [[gnu::always_inline]] static Lanes<f32x4> vector_path(f32x4 x, f32x4 y) {
    if constexpr (kSlot == ARQ_SLOT_LA) return float_la(x, y);
    if constexpr (kSlot == ARQ_SLOT_HA) return widened_power(x, y);
    if constexpr (kSlot == ARQ_SLOT_EP) return rough_power<kCentredLnOfPowx>(x, y);
  }

  [[gnu::always_inline]] static Lanes<f64x2> vector_path(f64x2 x, f64x2 y) {
    if constexpr (kSlot == ARQ_SLOT_LA)
      return long_power<exp2_from_node_la, kPowxDoublingsLimit>(x, y);
    if constexpr (kSlot == ARQ_SLOT_HA)
      return long_power<exp2_from_node_ha, kPowxDoublingsLimit>(x, y);
    if constexpr (kSlot == ARQ_SLOT_EP) return short_power(x, y);
  }
};

// ---- Shortcuts ----

// x · x · ... from left to right. One factor is a plain copy, and none gives 1.
template <class T, int kFactors>
struct Product : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static Vec<T> compute(Vec<T> x) {
    Vec<T> product = kFactors == 0 ? splat<Vec<T>>(1) : x;
    unrolled<std::max(kFactors - 1, 0)>([&](int) { product *= x; });
    return product;
  }
};

template <class T, Layout kLayout, int kFactors>
void multiply(const UnaryCall<T>& call, int) {
  run<Product<T, kFactors>, kLayout>(call);
}

// The same call with the results as its arguments.
template <class T>
UnaryCall<T> on_results(UnaryCall<T> call) {
  call.arguments[0] = {call.results[0].base, call.results[0].increment};
  return call;
}

// The bases are never read.
template <class T, Layout kLayout>
void fill(const UnaryCall<T>& call, int slot) {
  multiply<T, kLayout, 0>(on_results(call), slot);
}

// The call goes to the other function's table of the same form, whose strided form hands it over
// as it would any other caller's.
template <class T, Layout kLayout, auto& kUnitTable, auto& kStridedTable>
void forward(const UnaryCall<T>& call, int slot) {
  const auto [a, inca] = call.arguments[0];
  const auto [r, incr] = call.results[0];
  if constexpr (kLayout == Layout::kUnit) {
    kUnitTable[slot](call.n, a, r);
  } else {
    kStridedTable[slot](call.n, a, inca, r, incr);
  }
}

// The call to the function that shortcut i names, in the precision T.
#define ZEB_TO(name)                                                                              \
  if constexpr (kName == #name) {                                                                 \
    by_precision<T>(                                                                              \
        forward<float, kLayout, zeb_arq_kernel_s##name##_ttab, zeb_arq_kernel_s##name##I_ttab>,   \
        forward<double, kLayout, zeb_arq_kernel_d##name##_ttab, zeb_arq_kernel_d##name##I_ttab>)( \
        call, slot);                                                                              \
  } else

template <class T, Layout kLayout, size_t kIndex>
void route(const UnaryCall<T>& call, int slot) {
  constexpr std::string_view kName = kShortcuts<T>[kIndex].then;
  ZEB_TO(Inv)
  ZEB_TO(Sqrt)
  ZEB_TO(InvSqrt)
  ZEB_TO(Cbrt)
  ZEB_TO(InvCbrt)
  ZEB_TO(Pow2o3)
  ZEB_TO(Pow3o2)
  static_assert(sizeof(T) == 0, "a shortcut names a function that it cannot route to");
}

#undef ZEB_TO

// Shortcut i, as its line of kShortcuts describes it.
template <class T, Layout kLayout, size_t kIndex>
void take(const UnaryCall<T>& call, int slot) {
  constexpr Shortcut<T> kShortcut = kShortcuts<T>[kIndex];
  if constexpr (kShortcut.factors < 0) {
    route<T, kLayout, kIndex>(call, slot);
  } else if constexpr (kShortcut.factors == 0) {
    fill<T, kLayout>(call, slot);
  } else {
    multiply<T, kLayout, kShortcut.factors>(call, slot);
    if constexpr (!kShortcut.then.empty()) {
      UnaryCall<T> on_products = on_results(call);
      // With increment 0 there is one result, which must be taken once.
      if (call.results[0].increment == 0) on_products.n = std::min<i64>(call.n, 1);
      route<T, kLayout, kIndex>(on_products, slot);
    }
  }
}

// Takes the call by the first shortcut for b in this slot, if there is one.
template <int kSlot, Layout kLayout, class T, size_t... kIndex>
bool by_shortcut(const UnaryCall<T>& call, T b, std::index_sequence<kIndex...>) {
  const auto taken = [&]<size_t kI>() {
    constexpr Shortcut<T> kShortcut = kShortcuts<T>[kI];
    if (bits(b) != bits(kShortcut.exponent) || !(kShortcut.slots & 1 << kSlot)) return false;
    take<T, kLayout, kI>(call, kSlot);
    return true;
  };
  return (taken.template operator()<kIndex>() || ...);
}

// Encodings are compared, because the caller's floating-point environment is still in force.
template <int kSlot, Layout kLayout, class T>
void powx(const UnaryCall<T>& call, T b) {
  if (by_shortcut<kSlot, kLayout>(call, b, std::make_index_sequence<std::size(kShortcuts<T>)>())) {
    return;
  }
  run<General<T, kSlot>, kLayout>(call, b);
}

template <int kSlot, class T>
void powx(i32 n, const T* a, T b, T* r) {
  powx<kSlot, Layout::kUnit>(UnaryCall<T>{by_precision<T>("vsPowx", "vdPowx"), n, {{a}}, {{r}}}, b);
}

template <class T, int kSlot>
using UnitPowx =
    UnitSlot<of_precision<T>(zeb_arq_kernel_sPowx_ttab, zeb_arq_kernel_dPowx_ttab), kSlot>;

template <int kSlot, class T>
void powx(i32 n, const T* a, i32 inca, T b, T* r, i32 incr) {
  const UnaryCall<T> call{by_precision<T>("vsPowx", "vdPowx"), n, {{a, inca}}, {{r, incr}}};
  if (handed_over<UnitPowx<T, kSlot>>(call, n, a, b, r)) return;
  powx<kSlot, Layout::kStrided>(call, b);
}

}  // namespace

ZEB_VM_TABLE(s, Powx, powx<ARQ_SLOT_LA>, powx<ARQ_SLOT_HA>, powx<ARQ_SLOT_EP>, 25.631f, 27.155f,
             11.024f)
ZEB_VM_TABLE(s, PowxI, powx<ARQ_SLOT_LA>, powx<ARQ_SLOT_HA>, powx<ARQ_SLOT_EP>, 25.631f, 27.155f,
             11.024f)
ZEB_VM_TABLE(d, Powx, powx<ARQ_SLOT_LA>, powx<ARQ_SLOT_HA>, powx<ARQ_SLOT_EP>, 51.056f, 55.182f,
             26.162f)
ZEB_VM_TABLE(d, PowxI, powx<ARQ_SLOT_LA>, powx<ARQ_SLOT_HA>, powx<ARQ_SLOT_EP>, 51.056f, 55.182f,
             26.162f)

// The plans of the exponents that no shortcut takes.
constexpr char sPowx_name[] = "vsPowx", dPowx_name[] = "vdPowx";
template <class T>
using GeneralLa = General<T, ARQ_SLOT_LA>;
template <class T>
using GeneralHa = General<T, ARQ_SLOT_HA>;
template <class T>
using GeneralEp = General<T, ARQ_SLOT_EP>;
ZEB_VM_PLANS(s, Powx, GeneralLa<float>, GeneralHa<float>, GeneralEp<float>)
ZEB_VM_PLANS(d, Powx, GeneralLa<double>, GeneralHa<double>, GeneralEp<double>)

// The plans of the shortcuts, in the slots that take them: "vdPowx LA unit, b = 3: ..." with the
// plans of the product, or the function it routes to, "vdPowx HA unit, b = 0.5: to vdSqrt".
template <class T>
constexpr PlanText<32768> shortcut_plans(std::string_view name) {
  PlanText<32768> text;
  constexpr std::string_view kAccuracies[] = {"LA", "HA", "EP"};
  const std::string_view type = name.substr(0, 2);
  for (const Shortcut<T>& shortcut : kShortcuts<T>) {
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      if (!(shortcut.slots & 1 << slot)) continue;
      for (const Layout layout : {Layout::kUnit, Layout::kStrided}) {
        const bool unit = layout == Layout::kUnit;
        text << name << ' ' << kAccuracies[slot] << (unit ? " unit" : " strided")
             << ", b = " << double(shortcut.exponent) << ": ";
        if (!unit) text << "increments of 1 to the unit form; ";
        if (shortcut.factors < 0) {
          text << "to " << type << shortcut.then << (unit ? "\n" : "I\n");
          continue;
        }
        [&]<int... kFactors>(std::integer_sequence<int, kFactors...>) {
          const auto product = [&]<int kCount>() {
            if (shortcut.factors != kCount) return;
            if (unit) {
              describe_plans<Product<T, kCount>, UnaryCall<T>, Layout::kUnit>(text);
            } else {
              describe_plans<Product<T, kCount>, UnaryCall<T>, Layout::kStrided>(text);
            }
          };
          (product.template operator()<kFactors>(), ...);
        }
        (std::make_integer_sequence<int, 10>());
        if (!shortcut.then.empty()) {
          text.length--;
          text << "; then its results to " << type << shortcut.then << (unit ? "\n" : "I\n");
        }
      }
    }
  }
  return text;
}

ZEB_VM_PLAN_LINES(sPowxShortcuts, shortcut_plans<float>("vsPowx"))
ZEB_VM_PLAN_LINES(dPowxShortcuts, shortcut_plans<double>("vdPowx"))

}  // namespace zeb::vm
