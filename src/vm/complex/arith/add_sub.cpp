// Complex Add and Sub: one IEEE operation on each part. HA differs from EP only in its reports.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them (a quicker look of
// 300 arguments a piece, for the floats):
//   cAdd HA, LA, EP 0.71 at (0x1.cp-6, -0x1.b1bab2p+1, 0x1.ff9966p+1, -0x1.9b2bep+0)
//   cSub HA, LA, EP 0.71 at (0x1.fp-9, -0x1.6eb8a4p+1, -0x1.ff239ep+0, 0x1.037a68p-2)
//   zAdd HA, LA, EP 0.71 at (-0x1.8635b18bf07f8p+629, 0x1.bf863b4e7f8fp+628, -0x1.724758p+597,
//     0x1.23c3daf6c5ff6p+627)
//   zSub HA, LA, EP 0.71 at (-0x1.4acf7fe2fdd8ap+774, -0x1.d7fffffffff8fp+726, 0x1.43df6a9ep+752,
//     -0x1.7dc8e47789cf4p+774)
#include "vm/complex/parts.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

// Of two NaNs, that of a is passed on.
constexpr auto kAdd = [](auto a, auto b) { return ordered_add(a, b); };
constexpr auto kSub = [](auto a, auto b) { return a - b; };

template <class T, auto kOperation, class V = Vec<Part<T>>>
struct EP : Kernel<T> {
  static constexpr bool kInterleaved = true;
  static constexpr TailLoop kTail = TailLoop::kSingles;
  static constexpr bool kTailAlone = true;

  static Interleaved<V> compute(Interleaved<V> a, Interleaved<V> b) {
    return {kOperation(a.low, b.low), kOperation(a.high, b.high)};
  }
};

template <class T, auto kOperation, class V = Vec<Part<T>>>
struct HA : EP<T, kOperation> {
  static Lanes<Interleaved<V>> compute(Interleaved<V> a, Interleaved<V> b) {
    const Interleaved<V> result = EP<T, kOperation>::compute(a, b);
    return {result, with_part_not_finite(result)};
  }

  static ArqStatus special(T a, T b, const T& result) {
    const bool inherited = has_infinite_part(a) || has_infinite_part(b);
    return has_infinite_part(result) && !inherited ? ARQ_OVERFLOW : ARQ_OK;
  }
};

// The HA kernels test each unit block once: a slice of one block, side by side, rather than two
// blocks at once and a test of both.
template <class K>
using OneBlockAtOnce = WithRegistersAtOnce<K, K::kBlock / kWidthOf<K>>;

// The double EP kernels store each register of a unit block as soon as it is made; their strided
// blocks keep the frame's slices.
template <class K>
struct UnitStoredRegisterByRegister : WithRegistersAtOnce<K, 1> {
  using Strided = K;
};

using C = ComplexFloat;
using Z = ComplexDouble;

// Elements in a block of the unit and of the strided form.
using FloatAddHA = OneBlockAtOnce<WithBlocks<HA<C, kAdd>, 8, 4>>;
using FloatAddEP = WithBlocks<EP<C, kAdd>, 16, 2>;
using FloatSubHA = OneBlockAtOnce<WithBlocks<HA<C, kSub>, 8, 4>>;
using FloatSubEP = WithBlocks<EP<C, kSub>, 32, 2>;
using DoubleAddHA = OneBlockAtOnce<WithBlocks<HA<Z, kAdd>, 4>>;
using DoubleAddEP = UnitStoredRegisterByRegister<WithBlocks<EP<Z, kAdd>, 4>>;
using DoubleSubHA = OneBlockAtOnce<WithBlocks<HA<Z, kSub>, 4>>;
using DoubleSubEP = UnitStoredRegisterByRegister<WithBlocks<EP<Z, kSub>, 4>>;

}  // namespace

ZEB_VM_FUNCTION(c, Add, FloatAddHA, FloatAddHA, FloatAddEP, 3.989f, 3.989f, 1.645f)
ZEB_VM_FUNCTION(c, Sub, FloatSubHA, FloatSubHA, FloatSubEP, 3.995f, 3.995f, 1.633f)
ZEB_VM_FUNCTION(z, Add, DoubleAddHA, DoubleAddHA, DoubleAddEP, 8.77f, 8.77f, 7.44f)
ZEB_VM_FUNCTION(z, Sub, DoubleSubHA, DoubleSubHA, DoubleSubEP, 11.239f, 11.239f, 7.44f)

}  // namespace zeb::vm
