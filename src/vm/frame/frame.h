// The frame of every vector function: from a kernel to its dispatch tables and entry names.
#pragma once

#include "platform/symbols.h"
#include "simd/classify.h"
#include "simd/convert.h"
#include "simd/gather.h"
#include "simd/polynomial.h"
#include "vm/frame/block_loops.h"
#include "vm/frame/plans.h"
#include "vm/frame/settle.h"
#include "vm/frame/tails.h"

namespace zeb::vm {

// Opaque to its caller, so that no arithmetic can move across the environment's guards.
template <class K, Layout kLayout, class C, class... Parameters>
[[gnu::noipa]] void walk(const C& call, Environment& environment, Parameters... parameters) {
  if constexpr (std::is_constructible_v<K, Mode, Parameters...>) {
    Walk<K, C>(K(environment.mode(), parameters...), call, environment).template run<kLayout>();
  } else {
    Walk<K, C>(K(parameters...), call, environment).template run<kLayout>();
  }
}

// One call of kernel K, in its environment.
template <class K, Layout kLayout>
void run(const auto& call, auto... parameters) {
  Environment environment(K::kX87, K::kVariant);
  walk<K, kLayout>(call, environment, parameters...);
}

// Slot kSlot of the unit function's table, to which its strided form hands the calls whose
// increments are all 1. The call goes through the table, as any other caller's would.
template <auto& kUnitTable, int kSlot>
struct UnitSlot {
  static void call(auto... arguments) { kUnitTable[kSlot](arguments...); }
};

// The one of two tables whose elements are of type T's precision.
template <class T>
constexpr auto& of_precision(auto& for_float, auto& for_double) {
  if constexpr (kIsFloat<Part<T>>) {
    return for_float;
  } else {
    return for_double;
  }
}

// The hand-over of a strided call whose increments are all 1 to the unit form, through Unit, a
// UnitSlot, with the unit form's arguments. Whether the call has gone there.
template <class Unit>
bool handed_over(const auto& call, auto... unit_arguments) {
  if (!call.has_unit_increments()) return false;
  Unit::call(unit_arguments...);
  return true;
}

// The slot of a kernel's own accuracy where it fills several: HA, else LA.
template <class K, class La, class Ha>
constexpr int kOwnSlot = std::same_as<K, Ha>   ? ARQ_SLOT_HA
                         : std::same_as<K, La> ? ARQ_SLOT_LA
                                               : ARQ_SLOT_EP;

// Kernel K as a function of each shape. The type of a table's slots selects the one that is used.
// The strided forms hand over through Unit, a UnitSlot, unless K says otherwise.
template <class K, const char* kName, class Unit = void, class A = typename K::Argument,
          class R = typename K::Result>
struct Shapes {
  static void call(i32 n, const A* a, R* r) {
    run<K, Layout::kUnit>(UnaryCall<A, R>{kName, n, {{a}}, {{r}}});
  }
  static void call(i32 n, const A* a, i32 inca, R* r, i32 incr) {
    const UnaryCall<A, R> call{kName, n, {{a, inca}}, {{r, incr}}};
    if (handed_over(call, n, a, r)) return;
    run<StridedForm<K>, Layout::kStrided>(call);
  }

  static void call(i32 n, const A* a, const A* b, R* r) {
    run<K, Layout::kUnit>(BinaryCall<A>{kName, n, {{a}, {b}}, {{r}}});
  }
  static void call(i32 n, const A* a, i32 inca, const A* b, i32 incb, R* r, i32 incr) {
    const BinaryCall<A> call{kName, n, {{a, inca}, {b, incb}}, {{r, incr}}};
    if (handed_over(call, n, a, b, r)) return;
    run<StridedForm<K>, Layout::kStrided>(call);
  }

  static void call(i32 n, const A* a, R* r1, R* r2) {
    run<K, Layout::kUnit>(TwoResultCall<A>{kName, n, {{a}}, {{r1}, {r2}}});
  }
  static void call(i32 n, const A* a, i32 inca, R* r1, i32 incr1, R* r2, i32 incr2) {
    const TwoResultCall<A> call{kName, n, {{a, inca}}, {{r1, incr1}, {r2, incr2}}};
    if (handed_over(call, n, a, r1, r2)) return;
    run<StridedForm<K>, Layout::kStrided>(call);
  }

  static void call(i32 n, const A* a, A b, R* r) {
    run<K, Layout::kUnit>(UnaryCall<A, R>{kName, n, {{a}}, {{r}}}, b);
  }
  static void call(i32 n, const A* a, i32 inca, A b, R* r, i32 incr) {
    const UnaryCall<A, R> call{kName, n, {{a, inca}}, {{r, incr}}};
    if (handed_over(call, n, a, b, r)) return;
    run<StridedForm<K>, Layout::kStrided>(call, b);
  }

 private:
  // Whether the call has gone to the unit slot.
  static bool handed_over(const auto& call, auto... arguments) {
    if constexpr (K::kHandsOver) {
      static_assert(!std::is_void_v<Unit>, "the strided form needs the unit function's slot");
      return vm::handed_over<Unit>(call, arguments...);
    }
    return false;
  }
};

template <class Function>
using ArqDispatchTable = Function* const[3];

// The core library finds the costs right behind the kernels.
template <class Function>
struct DispatchPair {
  ArqDispatchTable<Function> kernels;
  ArqCostTable costs;
};

template <class Function>
DispatchPair<Function> pair_for(ArqDispatchTable<Function>& table);

}  // namespace zeb::vm

// The named kernels of a table, the table and its costs.
#define ZEB_VM_DEFINE_TABLE(name, la, ha, ep, ...)                                          \
  using name##Slot = std::remove_extent_t<decltype(zeb_arq_kernel_##name##_ttab)>;          \
  constexpr name##Slot zeb_arq_kernel_##name##_LA = la, zeb_arq_kernel_##name##_HA = ha,    \
                       zeb_arq_kernel_##name##_EP = ep;                                     \
  [[gnu::used]] constexpr decltype(pair_for(zeb_arq_kernel_##name##_ttab)) name##_pair asm( \
      #name "_pair") = {                                                                    \
      {zeb_arq_kernel_##name##_LA, zeb_arq_kernel_##name##_HA, zeb_arq_kernel_##name##_EP}, \
      {__VA_ARGS__}};                                                                       \
  ZEB_EXPORT_VIEW("zeb_arq_kernel_" #name "_ttab", #name "_pair", "40");                    \
  ZEB_EXPORT_VIEW("zeb_arq_kernel_" #name "_ctab", #name "_pair+24", "16");

// The same, with entries that jump through the slots.
#define ZEB_VM_DEFINE_NAMES(name, la_suffix, ep_suffix, ...)      \
  ZEB_VM_DEFINE_TABLE(name, __VA_ARGS__)                          \
  ZEB_EXPORT_JUMP("_arq" #name "_" #la_suffix, #name "_pair");    \
  ZEB_EXPORT_JUMP("_arq" #name, #name "_pair+8");                 \
  ZEB_EXPORT_JUMP("_arq" #name "_" #ep_suffix, #name "_pair+16"); \
  ZEB_EXPORT_ALIAS("_arq" #name "_HA", "_arq" #name);

// One table from three plain functions and their costs, in the order LA, HA, EP.
#define ZEB_VM_TABLE(t, name, ...) ZEB_VM_NAMED_##t(ZEB_VM_DEFINE_NAMES, name, __VA_ARGS__)

// Kernel K in a slot of table t##name or its strided form, with the unit slot of its accuracy.
#define ZEB_VM_SLOT(t, name, kernel, la, ha) \
  (Shapes<kernel, t##name##_name,            \
          UnitSlot<zeb_arq_kernel_##t##name##_ttab, kOwnSlot<kernel, la, ha>>>::call)

// A function and its strided form from three kernels and their costs, in the order LA, HA, EP. A
// cost is the float that both forms' _ctab export for the slot: the time per element of its kernel
// beside other functions' kernels, in no unit of time. The core library reads the costs to choose
// among functions and accuracies; nothing in the module reads them. Slots that share a kernel share
// its cost. They are part of the function, as its names are, and no tool writes them:
// docs/writing-a-kernel.md says how a new function's are found from its benchmark. Each kernel is
// one argument, so one whose template arguments hold a comma is named by an alias first.
#define ZEB_VM_FUNCTION(t, name, la, ha, ep, ...)                                                 \
  constexpr char t##name##_name[] = "v" #t #name;                                                 \
  ZEB_VM_BOTH_TABLES(t, name, ZEB_VM_SLOT(t, name, la, la, ha), ZEB_VM_SLOT(t, name, ha, la, ha), \
                     ZEB_VM_SLOT(t, name, ep, la, ha), __VA_ARGS__)                               \
  ZEB_VM_PLANS(t, name, la, ha, ep)

#define ZEB_VM_BOTH_TABLES(t, name, ...) \
  ZEB_VM_TABLE(t, name, __VA_ARGS__)     \
  ZEB_VM_TABLE(t, name##I, __VA_ARGS__)

// The same where one kernel serves every accuracy.
#define ZEB_VM_ONE_KERNEL(t, name, kernel, cost) \
  ZEB_VM_FUNCTION(t, name, kernel, kernel, kernel, cost, cost, cost)
