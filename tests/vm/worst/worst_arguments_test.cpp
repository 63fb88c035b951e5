// The arguments at which the sweep's aimed search found the largest errors that docs/accuracy.md
// publishes, for the figures that it raised, most beside the edges of the rows of tables. None may
// come out worse than the page, and each reaches its figure, so that a change to a kernel that
// moves its worst shows here and calls for a sweep of that function.
#include <cpuid.h>
#include <mpc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/vm_errors.h"
#include "vm/complex/arith/powx.h"
#include "vm/erf/references.h"

namespace zeb::test {
namespace {

struct WorstCase {
  Function function;
  Reference reference;
  int slot;
  Numbers arguments;
  double figure;        // as the page gives it, to hundredths
  bool reached = true;  // false where the figure is a bound in closed form, above what was found
};

// Exact references of the functions that MPFR has no single call for, at the result's precision
// or, for the powers, from a square or cube at 112 bits.
void reciprocal(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) { mpfr_ui_div(r, 1, x, rounding); }
void cosine_in_degrees(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_cosu(r, x, 360, rounding);
}
void tangent_in_degrees(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_tanu(r, x, 360, rounding);
}
void two_thirds_power(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  Big square;
  mpfr_sqr(square, x, rounding);
  mpfr_cbrt(r, square, rounding);
}
void three_halves_power(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  Big cube;
  mpfr_pow_ui(cube, x, 3, rounding);
  mpfr_sqrt(r, cube, rounding);
}
void exact_cis(mpc_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_sin_cos(mpc_imagref(r), mpc_realref(r), x, rounding);
}
// The largest error of the slot over its plain and strided forms.
double error_at(const WorstCase& worst) {
  const AccuracyRow row{.function = worst.function,
                        .reference = worst.reference,
                        .regions = {},
                        .bounds = all_slots(HUGE_VAL)};
  Errors errors;
  measure(row, worst.arguments, errors);
  return std::max(errors[worst.slot].error, errors[worst.slot + 3].error);
}

// Pow, Powr and Powx give the same bits where Powx takes no shortcut, and each takes the others'
// worst arguments too.
const WorstCase kWorstCases[] = {
    {VM(cAbs), mpc_abs, ARQ_SLOT_HA, {-0x1.1f597ep-26, 0x1.aeceb2p-30}, 0.65},
    {VM(cAbs), mpc_abs, ARQ_SLOT_LA, {0x1.6e1c16p+1, -0x1.0f140cp+1}, 1.42},
    {VM(cArg), mpc_arg, ARQ_SLOT_HA, {0x1.947bbp+5, 0x1.3ade16p+6}, 0.88},
    // Parts of nearly equal size.
    {VM(cArg), mpc_arg, ARQ_SLOT_LA, {0x1.89bb66p-91, 0x1.777cbep-91}, 3.68},
    {VM(cAtan), mpc_atan, ARQ_SLOT_HA, {0x1.00071p-11, -0x1.322ae2p+0}, 0.71},
    {VM(cAtan), mpc_atan, ARQ_SLOT_LA, {0x1.00071p-11, -0x1.322ae2p+0}, 0.71},
    {VM(cAtan), mpc_atan, ARQ_SLOT_EP, {0x1.00071p-11, -0x1.322ae2p+0}, 0.71},
    {VM(cAtanh), mpc_atanh, ARQ_SLOT_HA, {0x1.33e5dap+0, 0x1.ffffcep-14}, 0.71},
    {VM(cAtanh), mpc_atanh, ARQ_SLOT_LA, {0x1.33e5dap+0, 0x1.ffffcep-14}, 0.71},
    {VM(cAtanh), mpc_atanh, ARQ_SLOT_EP, {0x1.33e5dap+0, 0x1.ffffcep-14}, 0.71},
    {VM(cCos), mpc_cos, ARQ_SLOT_HA, {-0x1.ec7708p+13, 0x1.2d733ep+6}, 0.71},
    {VM(cCos), mpc_cos, ARQ_SLOT_LA, {-0x1.ec7708p+13, 0x1.2d733ep+6}, 0.71},
    {VM(cCos), mpc_cos, ARQ_SLOT_EP, {-0x1.ec7708p+13, 0x1.2d733ep+6}, 0.71},
    {VM(cExp), mpc_exp, ARQ_SLOT_HA, {-0x1.ffc5c4p-10, -0x1.faae48p-1}, 0.79},
    {VM(cExp), mpc_exp, ARQ_SLOT_LA, {-0x1.ab3b24p-13, -0x1.f0fcb6p+1}, 1.91},
    {VM(cExp), mpc_exp, ARQ_SLOT_EP, {-0x1.ab3b24p-13, -0x1.f0fcb6p+1}, 1.91},
    {VM(cLn), mpc_log, ARQ_SLOT_HA, {0x1.0006dp+0, 0x1.002c62p-14}, 0.93},
    // Parts of nearly equal size.
    {VM(cLn), mpc_log, ARQ_SLOT_LA, {0x1.feb746p-2, 0x1.ef9c56p-2}, 3.85},
    {VM(cPow),
     mpc_pow,
     ARQ_SLOT_HA,
     {-0x1.c4319ep+16, -0x1.62bdccp+0, -0x1.152ce2p+3, -0x1.b9271cp-2},
     0.71},
    {VM(cPow),
     mpc_pow,
     ARQ_SLOT_LA,
     {-0x1.c4319ep+16, -0x1.62bdccp+0, -0x1.152ce2p+3, -0x1.b9271cp-2},
     0.71},
    {VM(cPow),
     mpc_pow,
     ARQ_SLOT_EP,
     {-0x1.c4319ep+16, -0x1.62bdccp+0, -0x1.152ce2p+3, -0x1.b9271cp-2},
     0.71},
    {VM(cSin), mpc_sin, ARQ_SLOT_HA, {0x1.6129cep+35, -0x1.38faep+6}, 0.71},
    {VM(cSin), mpc_sin, ARQ_SLOT_LA, {0x1.6129cep+35, -0x1.38faep+6}, 0.71},
    {VM(cSin), mpc_sin, ARQ_SLOT_EP, {0x1.6129cep+35, -0x1.38faep+6}, 0.71},
    {VM(cTan), mpc_tan, ARQ_SLOT_HA, {-0x1.b6da6ep-8, 0x1.0001a6p-8}, 0.71},
    {VM(cTan), mpc_tan, ARQ_SLOT_LA, {-0x1.b6da6ep-8, 0x1.0001a6p-8}, 0.71},
    {VM(cTan), mpc_tan, ARQ_SLOT_EP, {-0x1.b6da6ep-8, 0x1.0001a6p-8}, 0.71},
    {VM(cTanh), mpc_tanh, ARQ_SLOT_HA, {0x1.00199ap-4, 0x1.9be6ep-4}, 0.71},
    {VM(cTanh), mpc_tanh, ARQ_SLOT_LA, {0x1.00199ap-4, 0x1.9be6ep-4}, 0.71},
    {VM(cTanh), mpc_tanh, ARQ_SLOT_EP, {0x1.00199ap-4, 0x1.9be6ep-4}, 0.71},
    {VM(cSqrt), mpc_sqrt, ARQ_SLOT_HA, {0x1.b6d138p-87, -0x1.f55f7ep+91}, 0.73},
    // The plain forms; the strided ones divide where these refine an estimate.
    {VM(cSqrt), mpc_sqrt, ARQ_SLOT_LA, {0x1.f673c2p-5, -0x1.0f7c36p-122}, 3.34},
    {VM(cSqrt), mpc_sqrt, ARQ_SLOT_EP, {0x1.f673c2p-5, -0x1.0f7c36p-122}, 3.34},
    {VM(dAcos), mpfr_acos, ARQ_SLOT_HA, {0x1.382843fcf0185p-1}, 0.85},
    {VM(dAcosh), mpfr_acosh, ARQ_SLOT_LA, {0x1.00007f909fdb9p+0}, 3.65},
    {VM(dAcosh), mpfr_acosh, ARQ_SLOT_EP, {0x1.00007f909fdb9p+0}, 3.65},
    {VM(dAcospi), mpfr_acospi, ARQ_SLOT_LA, {0x1.ffd8d0e0677bfp-1}, 3.50},
    {VM(dAcospi), mpfr_acospi, ARQ_SLOT_HA, {-0x1.000000636e5ebp-1}, 0.83},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_HA, {0x1.00093b3aeed6cp-1}, 0.88},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_LA, {0x1.02b7934563ce7p-1}, 3.03},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_HA, {-0x1.000000908bf9dp-9}, 0.86},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_LA, {0x1.fffec143494a3p-12}, 3.56},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_EP, {0x1.fffec143494a3p-12}, 3.56},
    {VM(dAsinpi), mpfr_asinpi, ARQ_SLOT_HA, {-0x1.000040b9b6fdp-1}, 0.99},
    {VM(dAtan), mpfr_atan, ARQ_SLOT_HA, {0x1.be3f34b750eb2p-2}, 0.69},
    {VM(dAtan), mpfr_atan, ARQ_SLOT_LA, {0x1.00000a9dfe35p-3}, 2.63},
    {VM(dAtan2), mpfr_atan2, ARQ_SLOT_LA, {-0x1.91d822a9b1dc2p+2, 0x1.9180bf2fd21fep+2}, 3.80},
    {VM(dAtan2), mpfr_atan2, ARQ_SLOT_LA, {-0x1.ba6ba96710131p+1, 0x1.ba3ad69f2f3e1p+1}, 3.94},
    {VM(dAtan2pi), mpfr_atan2pi, ARQ_SLOT_LA, {-0x1.e929e22bf80c7p+0, 0x1.ffffffffcc723p+0}, 4.09},
    {VM(dAtan2pi), mpfr_atan2pi, ARQ_SLOT_LA, {-0x1.fb029a77e647p-75, 0x1.fffffffff6317p-75}, 4.37},
    {VM(dAtanh), mpfr_atanh, ARQ_SLOT_LA, {0x1.fffeeec796f6p-13}, 3.58},
    {VM(dAtanpi), mpfr_atanpi, ARQ_SLOT_LA, {0x1.fa4f86aa53af5p-1}, 3.40},
    {VM(dCdfNorm), exact_cdf, ARQ_SLOT_HA, {-0x1.2c37ff2855a0cp+5}, 0.79},
    {VM(dCdfNorm), exact_cdf, ARQ_SLOT_LA, {-0x1.0907fffea022bp+5}, 1.87},
    {VM(dCdfNormInv), quantile<exact_erfc_inv>, ARQ_SLOT_LA, {0x1.c0000002bb1b8p-6}, 2.71},
    {VM(dCos), mpfr_cos, ARQ_SLOT_LA, {0x1.23fc95df41a21p+20}, 3.83},
    {VM(dCosd), cosine_in_degrees, ARQ_SLOT_LA, {-0x1.364c5fc44d3f8p+2}, 2.98},
    {VM(dCosh), mpfr_cosh, ARQ_SLOT_LA, {0x1.1fb69803ea32bp+3}, 1.52},
    {VM(dCosh), mpfr_cosh, ARQ_SLOT_EP, {0x1.1fb69803ea32bp+3}, 1.52},
    {VM(dDiv), mpfr_div, ARQ_SLOT_LA, {-0x1.fedaf33274da2p+47, 0x1.feeeab5eb9aa8p+1020}, 2.99},
    {VM(dErf), mpfr_erf, ARQ_SLOT_LA, {-0x1.00000bc8304aep-8}, 2.55},
    {VM(dErfc), mpfr_erfc, ARQ_SLOT_HA, {0x1.a8cffffff22dep+4}, 0.83},
    {VM(dErfc), mpfr_erfc, ARQ_SLOT_LA, {0x1.a8cffffff22dep+4}, 0.83},
    {VM(dErfc), mpfr_erfc, ARQ_SLOT_EP, {0x1.a8cffffff22dep+4}, 0.83},
    {VM(dErfcInv), kErfcInvReference, ARQ_SLOT_LA, {0x1.c0e897c0c36cap-3}, 2.49},
    {VM(dErfInv), kErfInvReference, ARQ_SLOT_LA, {-0x1.8fff2689d3474p-1}, 1.96},
    {VM(dExp), mpfr_exp, ARQ_SLOT_LA, {0x1.a565f620d398fp+5}, 3.20},
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_HA, {0x0.6fdb79ed3b6d8p-1022, 0x0.8e5a6da5f8da6p-1022}, 0.93},
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_HA, {0x1.fffb5fda0c688p+699, -0x1.134a0042fb643p+693}, 1.00},
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_LA, {-0x1.8fffffe7a4e28p-4, 0x1.24230e786b56dp-4}, 2.11},
    {VM(dInv), reciprocal, ARQ_SLOT_LA, {-0x1.013ea2e7ce628p+1020}, 1.74},
    {VM(dInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_LA, {0x1.000003a61fd82p+254}, 1.78},
    {VM(dInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_EP, {0x1.000003a61fd82p+254}, 1.78},
    {VM(dLn), mpfr_log, ARQ_SLOT_HA, {0x1.ff8037e0cbd34p-1}, 0.75},
    {VM(dLog10), mpfr_log10, ARQ_SLOT_HA, {0x1.ff6f880eb6ab1p-1}, 0.52},
    {VM(dLog10), mpfr_log10, ARQ_SLOT_LA, {0x1.00201689ae42dp+0}, 2.10},
    {VM(dLog10), mpfr_log10, ARQ_SLOT_EP, {0x1.00201689ae42dp+0}, 2.10},
    {VM(dLog1p), mpfr_log1p, ARQ_SLOT_LA, {0x1.fffff843c1cp-12}, 2.59},
    {VM(dLog2), mpfr_log2, ARQ_SLOT_LA, {0x1.002102caec42cp+0}, 2.09},
    {VM(dPow), mpfr_pow, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    {VM(dPow), mpfr_pow, ARQ_SLOT_LA, {0x1.002091d26062ap+0, 0x1.53914f34e424ap+20}, 1.66},
    {VM(dPow2o3), two_thirds_power, ARQ_SLOT_HA, {0x1.000125510873dp+955}, 0.54},
    {VM(dPow2o3), two_thirds_power, ARQ_SLOT_LA, {-0x1.d80afefec8d29p+467}, 1.55},
    {VM(dPow3o2), three_halves_power, ARQ_SLOT_LA, {0x1.8ffff03801b39p-54}, 2.70},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_LA, {0x1.002091d26062ap+0, 0x1.53914f34e424ap+20}, 1.66},
    {VM(dPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    // |y log2 x| about 1021.95: beyond the end of Pow's vector path, within that of Powx.
    {VM(dPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.0020b95c98002p+0, 0x1.5a72005537b4ep+20}, 1.24},
    // The bound of the products for b = 9; the search finds less.
    {VM(dPowx), mpfr_pow, ARQ_SLOT_LA, {-0x1.b39d556fc60dcp-88, 0x1.2p+3}, 5.71, false},
    {VM(dSin), mpfr_sin, ARQ_SLOT_LA, {0x1.b6263cf5107acp+21}, 3.80},
    {VM(dSinCos), mpfr_sin_cos, ARQ_SLOT_LA, {0x1.c5eb39588faa2p+19}, 3.83},
    {VM(dSinpi), mpfr_sinpi, ARQ_SLOT_LA, {0x1.92ae08bb37b9p+14}, 3.42},
    {VM(dSqrt), mpfr_sqrt, ARQ_SLOT_LA, {0x1.fde1ff16a0cffp+789}, 2.24},
    {VM(dTan), mpfr_tan, ARQ_SLOT_LA, {-0x1.9a19a6d4ab4c1p+13}, 3.73},
    {VM(dTand), tangent_in_degrees, ARQ_SLOT_LA, {-0x1.dbdc2657212e1p+6}, 3.41},
    {VM(dTanpi), mpfr_tanpi, ARQ_SLOT_LA, {0x1.60000f2408274p+1}, 3.95},
    {VM(sAtan2), mpfr_atan2, ARQ_SLOT_HA, {-0x1.40f778p+73, 0x1.9cef7cp+72}, 0.87},
    {VM(sAtan2), mpfr_atan2, ARQ_SLOT_LA, {0x1.f0daf6p-1, 0x1.ffff9cp-1}, 3.84},
    {VM(sAtan2pi), mpfr_atan2pi, ARQ_SLOT_HA, {0x1.440c62p-100, -0x1.8b7bc8p-101}, 0.84},
    {VM(sAtan2pi), mpfr_atan2pi, ARQ_SLOT_LA, {-0x1.da99e2p-109, 0x1.dd73dp-109}, 3.28},
    {VM(sDiv), mpfr_div, ARQ_SLOT_EP, {-0x1.31ef7cp-43, -0x1.31effep+5}, 5290.78},
    {VM(sHypot), mpfr_hypot, ARQ_SLOT_HA, {-0x1.2f2d16p-1, -0x1.1f01bep+2}, 0.65},
    {VM(sHypot), mpfr_hypot, ARQ_SLOT_LA, {0x1.08176ep+1, 0x1.742524p+1}, 1.42},
    {VM(sPow), mpfr_pow, ARQ_SLOT_HA, {0x1.ff7076p-1, -0x1.3c4c76p+16}, 1.10},
    {VM(sPow), mpfr_pow, ARQ_SLOT_LA, {0x1.020446p+0, 0x1.ddfe32p+12}, 3.66},
    {VM(sPow), mpfr_pow, ARQ_SLOT_EP, {0x1.55deccp+0, -0x1.20c1dap+8}, 2154.99},
    {VM(sPowr), mpfr_powr, ARQ_SLOT_HA, {0x1.44d78p-132, -0x1.e2302cp-1}, 1.54},
    {VM(sPowr), mpfr_powr, ARQ_SLOT_LA, {0x1.020446p+0, 0x1.ddfe32p+12}, 3.66},
    {VM(sPowr), mpfr_powr, ARQ_SLOT_EP, {0x1.55deccp+0, -0x1.20c1dap+8}, 2154.99},
    {VM(sPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.ff7076p-1, -0x1.3c4c76p+16}, 1.10},
    {VM(sPowx), mpfr_pow, ARQ_SLOT_LA, {0x1.faf626p-1, 0x1.83cf9ap+12}, 8.81},
    // A modulus just below 2^389, where the ulp halves.
    {VM(zAbs), mpc_abs, ARQ_SLOT_HA, {0x1.fff8e7dbaf0c6p+388, -0x1.54ea00a93ec38p+382}, 1.00},
    {VM(zAbs), mpc_abs, ARQ_SLOT_LA, {0x1.ef51b8b6cad81p+4, 0x1.b0c3ffa540e03p-4}, 2.04},
    {VM(zAdd),
     mpc_add,
     ARQ_SLOT_HA,
     {-0x1.8635b18bf07f8p+629, 0x1.bf863b4e7f8fp+628, -0x1.724758p+597, 0x1.23c3daf6c5ff6p+627},
     0.71},
    {VM(zAdd),
     mpc_add,
     ARQ_SLOT_LA,
     {-0x1.8635b18bf07f8p+629, 0x1.bf863b4e7f8fp+628, -0x1.724758p+597, 0x1.23c3daf6c5ff6p+627},
     0.71},
    {VM(zAdd),
     mpc_add,
     ARQ_SLOT_EP,
     {-0x1.8635b18bf07f8p+629, 0x1.bf863b4e7f8fp+628, -0x1.724758p+597, 0x1.23c3daf6c5ff6p+627},
     0.71},
    {VM(zArg), mpc_arg, ARQ_SLOT_LA, {0x1.288c9949e4afcp+1, 0x1.2902f879ed6dp+1}, 3.80},
    {VM(zCIS), exact_cis, ARQ_SLOT_LA, {-0x1.e787c8acc8ed8p-4}, 3.70},
    {VM(zExp), mpc_exp, ARQ_SLOT_HA, {0x1.e93e2b15c4728p+7, -0x1.5cb749e6ae06ep+2}, 0.73},
    {VM(zExp), mpc_exp, ARQ_SLOT_LA, {-0x1.997d1d6383e89p-21, -0x1.8aab104de913ep+55}, 1.89},
    {VM(zExp), mpc_exp, ARQ_SLOT_EP, {-0x1.997d1d6383e89p-21, -0x1.8aab104de913ep+55}, 1.89},
    {VM(zLn), mpc_log, ARQ_SLOT_HA, {-0x1.f1454f51421bep-5, -0x1.87e81dffdc65dp-4}, 0.90},
    {VM(zLn), mpc_log, ARQ_SLOT_LA, {-0x1.f1454f51421bep-5, -0x1.87e81dffdc65dp-4}, 0.90},
    // |b| |ln a| about 525, where the rounding of b ln a to double is magnified.
    {double_powx(),
     mpc_pow,
     ARQ_SLOT_HA,
     {0x1.2e2444645c79fp+54, 0x1.931b24d1d25b4p+41, 0x1.3ba16237e16cbp+3, -0x1.3bd87234cedcep+3},
     1157.95},
    {VM(zSub),
     mpc_sub,
     ARQ_SLOT_HA,
     {-0x1.4acf7fe2fdd8ap+774, -0x1.d7fffffffff8fp+726, 0x1.43df6a9ep+752, -0x1.7dc8e47789cf4p+774},
     0.71},
    {VM(zSub),
     mpc_sub,
     ARQ_SLOT_LA,
     {-0x1.4acf7fe2fdd8ap+774, -0x1.d7fffffffff8fp+726, 0x1.43df6a9ep+752, -0x1.7dc8e47789cf4p+774},
     0.71},
    {VM(zSub),
     mpc_sub,
     ARQ_SLOT_EP,
     {-0x1.4acf7fe2fdd8ap+774, -0x1.d7fffffffff8fp+726, 0x1.43df6a9ep+752, -0x1.7dc8e47789cf4p+774},
     0.71},
};

// The searches that found these arguments ran on AMD processors. Many kernels start from the
// processor's estimates of reciprocals and inverse square roots, which other makers compute
// otherwise, so that elsewhere their arguments give other errors: none may pass its figure, but
// they need not reach it.
bool has_the_searches_estimates() {
  unsigned level, vendor[3];
  __cpuid(0, level, vendor[0], vendor[2], vendor[1]);
  return std::memcmp(vendor, "AuthenticAMD", sizeof vendor) == 0;
}

TEST(WorstArguments, ReachThePublishedFiguresAndNoMore) {
  const bool to_be_reached = has_the_searches_estimates();
  for (const WorstCase& worst : kWorstCases) {
    const double error = error_at(worst);
    SCOPED_TRACE(worst.function.name + Form{worst.slot}.text());
    EXPECT_LE(error, worst.figure + 0.005);
    if (worst.reached && to_be_reached) {
      EXPECT_GT(error, worst.figure - 0.01);
    }
  }
}

// The page writer holds every kernel's file to the page: each inexact figure stated once, with the
// argument where it was found, which is the one above where this file names the function and
// accuracy. It names what disagrees on the standard error.
#ifndef _WIN32
TEST(WorstArguments, KernelFilesStateThePagesFiguresAndTheseArguments) {
  const std::string check = "python3 -B '" ZEB_SOURCE_DIR "/tools/reports/accuracy.py' --check";
  EXPECT_EQ(std::system(check.c_str()), 0);
}
#endif

}  // namespace
}  // namespace zeb::test
