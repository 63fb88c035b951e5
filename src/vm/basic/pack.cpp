// Pack and Unpack. They move bits in ascending order and leave the floating-point units alone.
#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

// With 32-bit integers the upper half of an argument's register holds anything.
i64 in_width(i64 value, i32 width) {
  // The cast keeps the low 32 bits and the return widens them with their sign: a register holding
  // 0x1FFFFFFFE gives -2, so negative increments survive.
  return width == ARQ_WIDTH_32 ? static_cast<i32>(value) : value;
}

// The three ways to select. Each calls move(position in the sparse array, position in the dense).
void by_increment(i64 n, i64 increment, i32 width, auto move) {
  // Both values are narrowed before the loop, and the position is then multiplied in 64 bits, so
  // 70000 * 70000 does not wrap. A negative increment steps down from the pointer as given, with
  // no shift of the start. A count of zero or less moves nothing.
  n = in_width(n, width);
  increment = in_width(increment, width);
#pragma GCC unroll 4
  for (i64 i = 0; i < n; ++i) move(i * increment, i);
}

void for_each_entry(i64 n, const void* list, i32 width, auto visit) {
  // Generic so that one loop serves both entry sizes. A 32-bit entry is widened with its sign when
  // it reaches the i64 parameter of visit.
  const auto scan = [&](const auto* entries, i64 count) {
#pragma GCC unroll 4
    for (i64 i = 0; i < count; ++i) visit(i, entries[i]);
  };
  if (width == ARQ_WIDTH_32) return scan(static_cast<const i32*>(list), in_width(n, width));
  scan(static_cast<const i64*>(list), n);
}

// The dense position advances only on a nonzero entry, whatever its value: the mask {0, 5, -1, 0}
// gives move(1, 0) and then move(2, 1). It never passes the sparse position, so packing an array
// onto itself in ascending order overwrites no element still to be read. Unpacking in place has no
// such guarantee.
void by_mask(i64 n, const void* mask, i32 width, auto move) {
  i64 dense = 0;
  for_each_entry(n, mask, width, [&](i64 i, i64 entry) {
    if (entry != 0) move(i, dense++);
  });
}

// Entries are zero-based sparse positions and may repeat or come in any order. When unpacking with
// a repeated index, the last entry wins.
void by_index(i64 n, const void* indices, i32 width, auto move) {
  for_each_entry(n, indices, width, [&](i64 i, i64 index) { move(index, i); });
}

template <class T>
auto packing(Array<const T> a, Array<T> y) {
  return [=](i64 sparse, i64 dense) { y.set(dense, a.get(sparse)); };
}

// The mirror of packing: elements of y that no move selects keep their old values.
template <class T>
auto unpacking(Array<const T> a, Array<T> y) {
  return [=](i64 sparse, i64 dense) { y.set(sparse, a.get(dense)); };
}

template <class T>
void PackI(i64 n, const T* a, i64 inca, T* y, i32 width) {
  by_increment(n, inca, width, packing<T>({a}, {y}));
}

template <class T>
void PackM(i64 n, const T* a, const void* mask, T* y, i32 width) {
  by_mask(n, mask, width, packing<T>({a}, {y}));
}

// The elements of d and c are both eight bytes, so the mask forms of both are one kernel each.
void PackM(i64 n, const double* a, const void* mask, double* y, i32 width) asm("zeb_vm_pack_m8");
void PackM(i64 n, const double* a, const void* mask, double* y, i32 width) {
  by_mask(n, mask, width, packing<double>({a}, {y}));
}
// An alias needs its target defined in the same translation unit under exactly this symbol, hence
// the asm label above in place of a mangled name. Being no templates, these two overloads are
// preferred to the template for their element types.
[[gnu::alias("zeb_vm_pack_m8")]] void PackM(i64 n, const ComplexFloat* a, const void* mask,
                                            ComplexFloat* y, i32 width);

template <class T>
void PackV(i64 n, const T* a, const void* indices, T* y, i32 width) {
  by_index(n, indices, width, packing<T>({a}, {y}));
}

template <class T>
void UnpackI(i64 n, const T* a, T* y, i64 incy, i32 width) {
  by_increment(n, incy, width, unpacking<T>({a}, {y}));
}

template <class T>
void UnpackM(i64 n, const T* a, T* y, const void* mask, i32 width) {
  by_mask(n, mask, width, unpacking<T>({a}, {y}));
}

void UnpackM(i64 n, const double* a, double* y, const void* mask,
             i32 width) asm("zeb_vm_unpack_m8");
void UnpackM(i64 n, const double* a, double* y, const void* mask, i32 width) {
  by_mask(n, mask, width, unpacking<double>({a}, {y}));
}
[[gnu::alias("zeb_vm_unpack_m8")]] void UnpackM(i64 n, const ComplexFloat* a, ComplexFloat* y,
                                                const void* mask, i32 width);

template <class T>
void UnpackV(i64 n, const T* a, T* y, const void* indices, i32 width) {
  by_index(n, indices, width, unpacking<T>({a}, {y}));
}

constexpr float kCost = 1111;

// Every slot takes the one kernel, which leaves the floating-point units alone.
constexpr PlanText<> pack_plans(std::string_view name) {
  PlanText text;
  for (const std::string_view accuracy : {"LA", "HA", "EP"}) {
    text << name << ' ' << accuracy << " unit: no environment; an element at a time, in order\n";
  }
  return text;
}

}  // namespace

// These entries are no plain jumps: they add the width.
#define ZEB_PACK_ENTRY(entry, name, slot, T, Third, Fourth)                      \
  extern "C" ZEB_API void entry(i32 n, const T* a, Third third, Fourth fourth) { \
    name##_pair.kernels[slot](n, a, third, fourth, ARQ_WIDTH_32);                \
  }

// The trailing arguments are the element type and the types of the two parameters after a. The HA
// name is an alias of the unsuffixed entry.
#define ZEB_PACK_NAMES(name, la, ep, kernel, ...)                        \
  ZEB_VM_DEFINE_TABLE(name, kernel, kernel, kernel, kCost, kCost, kCost) \
  ZEB_VM_PLAN_LINES(name, pack_plans("v" #name))                         \
  ZEB_PACK_ENTRY(_arq##name##_##la, name, ARQ_SLOT_LA, __VA_ARGS__)      \
  ZEB_PACK_ENTRY(_arq##name, name, ARQ_SLOT_HA, __VA_ARGS__)             \
  ZEB_PACK_ENTRY(_arq##name##_##ep, name, ARQ_SLOT_EP, __VA_ARGS__)      \
  ZEB_EXPORT_ALIAS("_arq" #name "_HA", "_arq" #name);

#define ZEB_PACK_FUNCTION(t, name, ...) ZEB_VM_NAMED_##t(ZEB_PACK_NAMES, name, name, __VA_ARGS__)

// The last two types follow the order of each kernel's parameters: packing takes its selector
// before y, unpacking takes y first.
#define ZEB_PACK_FUNCTIONS(t, T)                   \
  ZEB_PACK_FUNCTION(t, PackI, T, i32, T*)          \
  ZEB_PACK_FUNCTION(t, PackM, T, const i32*, T*)   \
  ZEB_PACK_FUNCTION(t, PackV, T, const i32*, T*)   \
  ZEB_PACK_FUNCTION(t, UnpackI, T, T*, i32)        \
  ZEB_PACK_FUNCTION(t, UnpackM, T, T*, const i32*) \
  ZEB_PACK_FUNCTION(t, UnpackV, T, T*, const i32*)

ZEB_PACK_FUNCTIONS(s, float)
ZEB_PACK_FUNCTIONS(d, double)
ZEB_PACK_FUNCTIONS(c, ComplexFloat)
ZEB_PACK_FUNCTIONS(z, ComplexDouble)

}  // namespace zeb::vm
