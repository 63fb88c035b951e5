// CIS: cos x + i sin x. These are the kernels of SinCos, with their two results stored as one
// complex element and their reports dropped.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cCIS HA 0.40 at (-0x1.d1a602p+2)
//   cCIS LA 1.44 at (0x1.f1f266p+2)
//   cCIS EP 12.6 bits at (0x1.fbd944p+12)
//   zCIS HA 0.36 at (0x1.9374e995691c7p+38)
//   zCIS LA 1.88 at (0x1.1ad5d78b493dfp+19)
//   zCIS EP 27.1 bits at (-0x1.84168f54dbacap+0)
#include "vm/trig/sincos_kernels.h"

namespace zeb::vm {
namespace {

template <class SinCos, class T = typename SinCos::Argument, class V = Vec<T>>
struct Cis : Kernel<T, ComplexOf<T>> {
  static constexpr int kBlock = 4 * kLanes<T>;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Lanes<Complex<V>> as_complex(Lanes<Pair<V>> lanes) {
    const auto [sin, cos] = lanes.value;
    return {{cos, sin}, lanes.special_lanes};
  }

  static Lanes<Complex<V>> compute(V x) { return as_complex(SinCos::compute(x)); }

  static void special(T x, ComplexOf<T>& result) { SinCos::special(x, result.im, result.re); }
};

// For the kernels that have a vector path for large arguments.
template <class SinCos>
struct CisInTwoPasses : Cis<SinCos> {
  static auto compute_in_full(Vec<typename SinCos::Argument> x) {
    return Cis<SinCos>::as_complex(SinCos::compute_in_full(x));
  }
};

// Two registers at a time, as double SinCos in high accuracy takes them: four move many more values
// through the stack.
using DoubleHAInPairs = WithRegistersAtOnce<CisInTwoPasses<DoubleSinCosHA>, 2>;

}  // namespace

ZEB_VM_FUNCTION(c, CIS, CisInTwoPasses<FloatSinCosLA>, CisInTwoPasses<FloatSinCosHA>,
                CisInTwoPasses<FloatSinCosEP>, 14.19f, 21.182f, 12.74f)
ZEB_VM_FUNCTION(z, CIS, CisInTwoPasses<DoubleSinCosLA>, DoubleHAInPairs, Cis<DoubleSinCosEP>,
                41.046f, 46.213f, 30.808f)

}  // namespace zeb::vm
