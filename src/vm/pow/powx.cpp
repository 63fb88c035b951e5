// Powx: a^b with one b for all elements. A few exponents become products or go to other functions;
// the rest take vector paths like those of Pow.
//
// Largest errors in ulp, and where the sweep found them:
//   sPowx HA 1.10 at (0x1.ff7076p-1, -0x1.3c4c76p+16)
//   sPowx LA 8.81 at (0x1.faf626p-1, 0x1.83cf9ap+12)
//   sPowx EP 10.8 bits, by the product x^4 and its reciprocal, at (-0x1.b3fac8p+24, -0x1p+2)
//   dPowx HA 1.24 at (0x1.0020b95c98002p+0, 0x1.5a72005537b4ep+20)
//   dPowx LA 5.71 at (-0x1.b39d556fc60dcp-88, 0x1.2p+3), the bound in closed form of the products
//     for b = 9, which the search does not reach
//   dPowx EP 26.0 bits at (0x1.ff7d9bade345ap-1, -0x1.540bf4f2fe2f9p+19)
#include "vm/pow/special_values.h"
#include "vm/pow/vector_power.h"

namespace zeb::vm {
namespace {

// ---- Any exponent ----

constexpr int kDoublingsLimit = 1022;

// Cheaper than that of Pow: r_hi is so short that it adds to the coarse part exactly, and the
// product is not renormalised. Forced inline, as the paths of Pow are.
[[gnu::always_inline]] inline Lanes<f32x4> float_la(f32x4 x, f32x4 y) {
  const LnTerms terms(x, 0x7FFFC000);
  // Between 1 - 2^-7 and 1 + 2^-6 the logarithm is so small that r_lo belongs to its first part.
  const i32x4 far = top_word_outside(x, 0x3F7E0001, 0x3F81FFFF);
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
    if constexpr (kSlot == ARQ_SLOT_LA) return long_power<exp2_from_node_la, kDoublingsLimit>(x, y);
    if constexpr (kSlot == ARQ_SLOT_HA) return long_power<exp2_from_node_ha, kDoublingsLimit>(x, y);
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

// The shortcut that hands the call to another function, in the precision T.
#define ZEB_TO(name)                                                                          \
  by_precision<T>(                                                                            \
      forward<float, kLayout, zeb_arq_kernel_s##name##_ttab, zeb_arq_kernel_s##name##I_ttab>, \
      forward<double, kLayout, zeb_arq_kernel_d##name##_ttab, zeb_arq_kernel_d##name##I_ttab>)

template <class T, Layout kLayout, int kFactors>
void multiply_and_invert(const UnaryCall<T>& call, int slot) {
  multiply<T, kLayout, kFactors>(call, slot);
  UnaryCall<T> inversion = on_results(call);
  // With increment 0 there is one result, which must be inverted once.
  if (call.results[0].increment == 0) inversion.n = std::min<i64>(call.n, 1);
  ZEB_TO(Inv)(inversion, slot);
}

// Sets of slots.
constexpr u32 kOnlyEP = 1 << ARQ_SLOT_EP, kNotHA = kOnlyEP | 1 << ARQ_SLOT_LA,
              kAlways = kNotHA | 1 << ARQ_SLOT_HA;

template <class T>
struct Shortcut {
  T exponent;
  u32 slots;
  void (*take)(const UnaryCall<T>& call, int slot);
  // For the plans: the factors of the product taken, if any, and the function that then takes the
  // call or its results.
  int factors = -1;
  std::string_view then = {};
};

// The shortcut that hands the call to function `name`.
#define ZEB_FORWARD(name) ZEB_TO(name), -1, #name

template <class T, Layout kLayout>
constexpr Shortcut<T> kShortcuts[] = {
    {0, kAlways, fill<T, kLayout>, 0},
    {-T{0}, kAlways, fill<T, kLayout>, 0},
    {1, kAlways, multiply<T, kLayout, 1>, 1},
    {2, kAlways, multiply<T, kLayout, 2>, 2},
    {3, kNotHA, multiply<T, kLayout, 3>, 3},
    {4, kNotHA, multiply<T, kLayout, 4>, 4},
    {5, kNotHA, multiply<T, kLayout, 5>, 5},
    {6, kNotHA, multiply<T, kLayout, 6>, 6},
    {7, kNotHA, multiply<T, kLayout, 7>, 7},
    {8, kNotHA, multiply<T, kLayout, 8>, 8},
    {9, kNotHA, multiply<T, kLayout, 9>, 9},
    {-1, kAlways, ZEB_FORWARD(Inv)},
    {-2, kNotHA, multiply_and_invert<T, kLayout, 2>, 2, "Inv"},
    {-3, kNotHA, multiply_and_invert<T, kLayout, 3>, 3, "Inv"},
    {-4, kNotHA, multiply_and_invert<T, kLayout, 4>, 4, "Inv"},
    {0.5, kAlways, ZEB_FORWARD(Sqrt)},
    {-0.5, kAlways, ZEB_FORWARD(InvSqrt)},
    {T{1} / 3, kOnlyEP, ZEB_FORWARD(Cbrt)},
    {T{-1} / 3, kOnlyEP, ZEB_FORWARD(InvCbrt)},
    {T{2} / 3, kOnlyEP, ZEB_FORWARD(Pow2o3)},
    {1.5, kAlways, ZEB_FORWARD(Pow3o2)},
};

#undef ZEB_FORWARD
#undef ZEB_TO

// Encodings are compared, because the caller's floating-point environment is still in force.
template <int kSlot, Layout kLayout, class T>
void powx(const UnaryCall<T>& call, T b) {
  for (const Shortcut<T>& shortcut : kShortcuts<T, kLayout>) {
    if (bits(b) == bits(shortcut.exponent) && (shortcut.slots & 1 << kSlot)) {
      return shortcut.take(call, kSlot);
    }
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

// The routes of the exponents that no shortcut takes.
constexpr char sPowx_name[] = "vsPowx", dPowx_name[] = "vdPowx";
template <class T>
using GeneralLa = General<T, ARQ_SLOT_LA>;
template <class T>
using GeneralHa = General<T, ARQ_SLOT_HA>;
template <class T>
using GeneralEp = General<T, ARQ_SLOT_EP>;
ZEB_VM_PLANS(s, Powx, GeneralLa<float>, GeneralHa<float>, GeneralEp<float>)
ZEB_VM_PLANS(d, Powx, GeneralLa<double>, GeneralHa<double>, GeneralEp<double>)

// The routes of the shortcuts, in the slots that take them: "vdPowx LA unit, b = 3: ..." with the
// route of the product, or "vdPowx HA unit, b = 0.5: to vdSqrt".
template <class T>
constexpr PlanText<32768> shortcut_plans(std::string_view name) {
  PlanText<32768> text;
  constexpr std::string_view kAccuracies[] = {"LA", "HA", "EP"};
  const std::string_view type = name.substr(0, 2);
  for (const Shortcut<T>& shortcut : kShortcuts<T, Layout::kUnit>) {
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
              describe_route<Product<T, kCount>, UnaryCall<T>, Layout::kUnit>(text);
            } else {
              describe_route<Product<T, kCount>, UnaryCall<T>, Layout::kStrided>(text);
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
