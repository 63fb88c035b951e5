// The arguments at which the sweep's aimed search found the largest errors that docs/accuracy.md
// publishes, for the figures that it raised, most beside the edges of the rows of tables, and those
// of every figure that the page gives as correct bits, whose error in ulps the page's bits are
// rounded down from. None may come out worse than the page, and each reaches its figure, so that a
// change to a kernel that moves its worst shows here and calls for a sweep of that function. The
// kernel's file states each of these figures at the same argument, as tools/reports/accuracy.py
// --check holds it (the test `accuracy` of tests/vm runs it).
#include <cpuid.h>
#include <mpc.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/vm_errors.h"
#include "support/vm_sweep.h"
#include "vm/complex/arith/powx.h"
#include "vm/erf/references.h"
#include "vm/root/references.h"

namespace zeb::test {
namespace {

// The makers whose processors a search ran on. Many kernels start from the processor's estimates of
// reciprocals and inverse square roots, which makers compute otherwise, so that one argument gives
// other errors on another maker's processors.
enum class Maker { kAmd, kIntel };

// One row of the table below: a function at one accuracy, one element of its arguments and the
// error known there. Rows are filled by position, so a new field belongs at the end, with a
// default, or every row shifts. The two defaults fit most rows, which stop at the figure; a row
// found on Intel has to spell out `reached` as well, even where it is true, to get to the maker.
struct WorstCase {
  // Besides being what is run, the function gives the name by which page_figure gathers the rows
  // that share one published figure. Rows of one function must therefore carry the same name, and
  // a row under another name would be held to a page figure of its own.
  Function function;
  // The exact function that the results are judged by. MPFR's and MPC's own functions stand here
  // directly where their signature allows; the wrappers below and the references of the included
  // headers fill in for the rest. It must take the same arguments in the same order as the
  // function, since both are given the one list.
  Reference reference;
  // The slot of the plain form only. error_at adds 3 to reach the strided form of the same
  // accuracy, so a strided slot in a row would make it look three places too far.
  int slot;
  // The numbers of a single element, in the order of the function's parameters: one for a real
  // function of one argument, two for a complex number or a pair of reals, and four for two
  // complex numbers, each with its real part first. They are written in hexadecimal because a
  // worst argument is a matter of its last bits, and a neighbour may have quite another error.
  Numbers arguments;
  // In ulps. Rounding up is what lets the test ask for an error no greater than the figure with no
  // slack: an error of 0.7032 is written 0.71. From 100 ulp the cases give the nearest hundredth
  // instead, which may lie below the error, and above_figure makes up for that.
  double figure;  // the error there on the maker's processors, rounded up to hundredths
  // false where the figure is above what was found: a bound in closed form, or a search's figure
  // known to fewer digits than hundredths
  bool reached = true;
  // Decides where the row's own figure is tested, not whether the row runs: on other processors
  // the argument is still measured and held to the page. It stands last because few rows need it.
  Maker found_on = Maker::kAmd;
};

// Exact references of the functions that MPFR has no single call for, at the result's precision
// or, for the powers, from a square or cube at 112 bits.
void reciprocal(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) { mpfr_ui_div(r, 1, x, rounding); }
// E1(x) = -Ei(-x).
void exponential_integral(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  // The result variable doubles as the temporary, so no further variable is needed, and x itself
  // stays untouched. This step loses nothing as long as r has at least as many bits as x.
  mpfr_neg(r, x, rounding);
  // The one step here that truly rounds. For a positive x the value is negative: at x = 1 it is
  // about -0.2194, and E1(1) is 0.2194.
  mpfr_eint(r, r, rounding);
  // Flips the sign in place, which is exact as the precision stays the same. Rounding to nearest
  // treats both signs alike, so rounding before this negation gives the same result as rounding
  // after it.
  mpfr_neg(r, r, rounding);
}
// ln |Γ(x)|.
void log_gamma(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  // mpfr_lgamma reports the sign of Γ apart from the logarithm, through a pointer that a plain
  // reference has no place for. That extra parameter is why this wrapper exists. The sign is
  // dropped, since the function under test returns the logarithm of the absolute value alone: at
  // the dLGamma rows' argument, about -4.99, Γ is negative and its logarithm is still real.
  int sign;
  mpfr_lgamma(r, &sign, x, rounding);
}
// mpfr_sinu takes the length of a full turn, here 360, and so computes sin(2πx/360) with one
// rounding at the end. Multiplying by π/180 first would round the angle before the sine saw it,
// and a reference that carries such an error cannot judge the last bits of a result. At 30 degrees
// the sine is exactly 0.5.
void sine_in_degrees(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_sinu(r, x, 360, rounding);
}
// The turn of 360 matters most beside the zeros of the cosine. At 90 degrees the result is exactly
// zero, while the cosine of π/2 rounded to a double is about 6e-17, and close to 90 the relative
// error of an angle converted first would grow in the same way.
void cosine_in_degrees(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_cosu(r, x, 360, rounding);
}
// The tangent has both zeros and poles at whole numbers of degrees, so an angle rounded in radians
// would go wrong at both. At 90 degrees the pole would turn into a large finite number, about
// 1.6e16 for π/2 rounded to a double, and at 180 the zero into a small nonzero one.
void tangent_in_degrees(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_tanu(r, x, 360, rounding);
}
// Computes x^(2/3) as the cube root of x squared. Squaring first settles the sign, so negative
// arguments, which the table has too, give the positive result: -8 goes to 64 and then to 4. The
// general power function would not do, as 2/3 has no exact binary value and a negative base with a
// fractional exponent gives NaN.
void two_thirds_power(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  // Needs a variable of its own, as r has only the precision of the result. The square of a 53-bit
  // number takes at most 106 bits, so at 112 bits it is exact and the cube root is the only step
  // that rounds.
  Big square;
  // The square leaves the range of a double long before the result does: for the row near 2^955 it
  // is near 2^1910, and the cube root brings it back to about 2^637. It therefore has to stay in
  // MPFR's format, whose exponents reach much further.
  mpfr_sqr(square, x, rounding);
  // Rounds to the precision of r, the first and only time for a double or float argument.
  mpfr_cbrt(r, square, rounding);
}
// Computes x^(3/2) as the square root of x cubed: 4 goes to 64 and then to 8. A negative x has a
// negative cube, whose square root is NaN, as it should be for a power that is not real there.
void three_halves_power(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  Big cube;
  // The cube of a 24-bit number fits in 72 bits and is exact here. That of a 53-bit number may
  // need 159 bits and is rounded to the 112 of the variable, an error of at most about 2^-112 of
  // its value, far below the last bit of a double.
  mpfr_pow_ui(cube, x, 3, rounding);
  // Taking the root last halves the relative error that the cube brought in. The other order, the
  // cube of a rounded root, would triple the error of the root instead.
  mpfr_sqrt(r, cube, rounding);
}
// The function under test takes a real angle and returns cos x + i sin x, and MPC is given no part
// in computing it: the two parts of the complex result are written as two plain MPFR numbers. That
// is why the parameter is an MPFR rounding mode, not one of MPC's, which hold a mode for each
// part. At x = 0 the result is 1 + 0i.
void exact_cis(mpc_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  // mpfr_sin_cos stores the sine through its first parameter and the cosine through its second, so
  // the imaginary part has to come first. Swapped, the call would still compile and would give sin
  // x + i cos x. One call also reduces the angle once for both.
  mpfr_sin_cos(mpc_imagref(r), mpc_realref(r), x, rounding);
}
// Multiplies a by the conjugate of b: for a = 1 + 2i and b = 3 + 4i, (1 + 2i)(3 - 4i) = 11 + 2i.
// The arguments do not commute: exchanged, the result is the conjugate, 11 - 2i, so the order has
// to match that of the function under test.
void product_by_conjugate(mpc_ptr r, mpc_srcptr a, mpc_srcptr b, mpc_rnd_t rounding) {
  // Holds the conjugate in r until the product replaces it, so r must not be the same variable as
  // a, whose value would be gone before the multiplication. Only a sign changes here, and nothing
  // is rounded as long as r is as precise as b.
  mpc_conj(r, b, rounding);
  // r is both an operand and the result, which MPC allows. Each part of the product is rounded
  // once, from the exact sum of its two products, so that cancellation between them costs the
  // reference nothing.
  mpc_mul(r, a, r, rounding);
}
// The largest error of the slot over its plain and strided forms.
double error_at(const WorstCase& worst) {
  // Dresses the case up as a row of the sweep, so that the error is measured by the same code that
  // the sweep uses. The regions stay empty, as the one element comes from the case, and the bounds
  // are infinite, so that no error can exceed them: the judgement is left to the test below, which
  // knows the figures.
  const AccuracyRow row{.function = worst.function,
                        .reference = worst.reference,
                        .regions = {},
                        .bounds = all_slots(HUGE_VAL)};
  // A fresh collection for every call. The largest error of an earlier case must not carry over
  // into this one, where it would hide an argument that no longer reaches its figure.
  Errors errors;
  // Runs on the case's single element; what it leaves in errors is read by slot on the next line.
  measure(row, worst.arguments, errors);
  // Slots 0 to 2 are the plain forms and 3 to 5 the strided ones in the same order, as the last
  // test's lines show with 0 for LA and 3 for LA strided. The two forms may compute differently,
  // as the table says of cSqrt, whose 3.34 comes from the plain one. Taking the larger holds both
  // to the upper limit, while it is enough for one of them to reach the figure.
  return std::max(errors[worst.slot].error, errors[worst.slot + 3].error);
}

// Pow, Powr and Powx give the same bits where Powx takes no shortcut, and each takes the others'
// worst arguments too.
const WorstCase kWorstCases[] = {
    {VM(cAbs), mpc_abs, ARQ_SLOT_HA, {-0x1.1f597ep-26, 0x1.aeceb2p-30}, 0.65},
    {VM(cAbs), mpc_abs, ARQ_SLOT_HA, {-0x1.1ecd5ep+1, -0x1.9152f6p-3}, 0.66},
    {VM(cAbs), mpc_abs, ARQ_SLOT_LA, {0x1.6e1c16p+1, -0x1.0f140cp+1}, 1.42},
    // A climb from Hypot's worst, swapped: the same kernel.
    {VM(cAbs), mpc_abs, ARQ_SLOT_LA, {-0x1.010c38p-34, -0x1.6c70f2p-34}, 1.43},
    {VM(cAbs), mpc_abs, ARQ_SLOT_EP, {-0x1.ee9ecap-31, -0x1.a5bb7p-35}, 4156.88},
    {VM(cArg), mpc_arg, ARQ_SLOT_HA, {0x1.947bbp+5, 0x1.3ade16p+6}, 0.88},
    // Parts of nearly equal size.
    {VM(cArg), mpc_arg, ARQ_SLOT_LA, {0x1.89bb66p-91, 0x1.777cbep-91}, 3.68},
    // Atan2's worst, swapped: the same kernel.
    {VM(cArg), mpc_arg, ARQ_SLOT_LA, {0x1.ffff9cp-1, 0x1.f0daf6p-1}, 3.84},
    {VM(cArg), mpc_arg, ARQ_SLOT_EP, {0x1.f95efp-37, 0x1.f95edcp-64}, 3774.87},
    {VM(cAtan), mpc_atan, ARQ_SLOT_HA, {0x1.00071p-11, -0x1.322ae2p+0}, 0.71},
    {VM(cAtan), mpc_atan, ARQ_SLOT_LA, {0x1.00071p-11, -0x1.322ae2p+0}, 0.71},
    {VM(cAtan), mpc_atan, ARQ_SLOT_EP, {0x1.00071p-11, -0x1.322ae2p+0}, 0.71},
    {VM(cAtanh), mpc_atanh, ARQ_SLOT_HA, {0x1.33e5dap+0, 0x1.ffffcep-14}, 0.71},
    {VM(cAtanh), mpc_atanh, ARQ_SLOT_LA, {0x1.33e5dap+0, 0x1.ffffcep-14}, 0.71},
    {VM(cAtanh), mpc_atanh, ARQ_SLOT_EP, {0x1.33e5dap+0, 0x1.ffffcep-14}, 0.71},
    {VM(cCIS), exact_cis, ARQ_SLOT_EP, {0x1.fbd944p+12}, 1268.42},
    {VM(cCos), mpc_cos, ARQ_SLOT_HA, {-0x1.ec7708p+13, 0x1.2d733ep+6}, 0.71},
    {VM(cCos), mpc_cos, ARQ_SLOT_LA, {-0x1.ec7708p+13, 0x1.2d733ep+6}, 0.71},
    {VM(cCos), mpc_cos, ARQ_SLOT_EP, {-0x1.ec7708p+13, 0x1.2d733ep+6}, 0.71},
    {VM(cExp), mpc_exp, ARQ_SLOT_HA, {-0x1.ffc5c4p-10, -0x1.faae48p-1}, 0.79},
    {VM(cExp), mpc_exp, ARQ_SLOT_LA, {0x1.4c9f1ap+3, 0x1.2b7682p+13}, 1.94},
    {VM(cExp), mpc_exp, ARQ_SLOT_EP, {0x1.4c9f1ap+3, 0x1.2b7682p+13}, 1.94},
    {VM(cLn), mpc_log, ARQ_SLOT_HA, {0x1.0006dp+0, 0x1.002c62p-14}, 0.93},
    {VM(cLn), mpc_log, ARQ_SLOT_HA, {0x1.34381p+0, -0x1.d0a1e8p-2}, 0.95},
    // Parts of nearly equal size.
    {VM(cLn), mpc_log, ARQ_SLOT_LA, {0x1.feb746p-2, 0x1.ef9c56p-2}, 3.85},
    {VM(cLn), mpc_log, ARQ_SLOT_EP, {0x1.00001p+0, 0x1.ffeec2p-15}, 3772.19},
    // EP keeps the infinity of a product of parts that overflows, for which the judge takes 2^128,
    // where the exact part is far below it and the modulus just below 2^129: just short of 2^23
    // ulp.
    {VM(cMul),
     mpc_mul,
     ARQ_SLOT_EP,
     {-0x1.a07f02p+63, 0x1.a10442p+63, -0x1.3ab39cp+64, 0x1.3a4eeep+64},
     8388595.22},
    {VM(cMulByConj),
     product_by_conjugate,
     ARQ_SLOT_EP,
     {0x1.f99a92p+63, 0x1.00756p+64, -0x1.033d12p+64, 0x1.fefa4cp+63},
     8386853.23},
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
    {VM(cSqrt), mpc_sqrt, ARQ_SLOT_LA, {-0x1.f600b4p-109, 0x1.92995p-111}, 3.36},
    {VM(cSqrt), mpc_sqrt, ARQ_SLOT_EP, {-0x1.f600b4p-109, 0x1.92995p-111}, 3.36},
    {VM(dAcos), mpfr_acos, ARQ_SLOT_HA, {0x1.382843fcf0185p-1}, 0.85},
    {VM(dAcos), mpfr_acos, ARQ_SLOT_LA, {0x1.fc2207e52d528p-1}, 2.23},
    {VM(dAcos), mpfr_acos, ARQ_SLOT_EP, {0x1.f07f0007ff377p-1}, 4853368.96},
    {VM(dAcosh), mpfr_acosh, ARQ_SLOT_LA, {0x1.00007f909fdb9p+0}, 3.66},
    {VM(dAcosh), mpfr_acosh, ARQ_SLOT_EP, {0x1.00007f909fdb9p+0}, 3.66},
    {VM(dAcosh), mpfr_acosh, ARQ_SLOT_LA, {0x1.00007f8193781p+0}, 3.68},
    {VM(dAcosh), mpfr_acosh, ARQ_SLOT_EP, {0x1.00007f8193781p+0}, 3.68},
    {VM(dAcosh), mpfr_acosh, ARQ_SLOT_HA, {0x1.4d0a762125249p+1}, 0.90},
    {VM(dAcospi), mpfr_acospi, ARQ_SLOT_LA, {0x1.ffd8d0e0677bfp-1}, 3.50},
    {VM(dAcospi), mpfr_acospi, ARQ_SLOT_HA, {-0x1.000000636e5ebp-1}, 0.83},
    {VM(dAcospi), mpfr_acospi, ARQ_SLOT_EP, {0x1.f6468007ff628p-1}, 4564366.95},
    {VM(dAdd), mpfr_add, ARQ_SLOT_HA, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dAdd), mpfr_add, ARQ_SLOT_LA, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dAdd), mpfr_add, ARQ_SLOT_EP, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_HA, {0x1.00093b3aeed6cp-1}, 0.88},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_HA, {0x1.00010d228405fp-1}, 0.89},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_LA, {0x1.02b7934563ce7p-1}, 3.03},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_LA, {0x1.04c82f8a9d7e3p-1}, 3.05},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_LA, {0x1.05c2e12ba0172p-1}, 3.07},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_EP, {0x1.0000007e517bcp-1}, 4740081.27},
    // Intel's inverse-root estimate is coarser, and the series of the root path, cut short for
    // AMD's, leaves more of it: 5.04e6 ulp was found in EP, and 6.42e6 for Asinpi.
    {VM(dAsin), mpfr_asin, ARQ_SLOT_HA, {-0x1.0000d5cd56d08p-1}, 0.91, true, Maker::kIntel},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_LA, {0x1.0001dfb8e57ffp-1}, 3.36, true, Maker::kIntel},
    {VM(dAsin), mpfr_asin, ARQ_SLOT_EP, {-0x1.0000007e3524ap-1}, 5050000.00, false, Maker::kIntel},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_HA, {-0x1.000000908bf9dp-9}, 0.86},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_LA, {0x1.fffec143494a3p-12}, 3.56},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_EP, {0x1.fffec143494a3p-12}, 3.56},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_LA, {-0x1.ffff6ec3d9423p-12}, 3.57},
    {VM(dAsinh), mpfr_asinh, ARQ_SLOT_EP, {-0x1.ffff6ec3d9423p-12}, 3.57},
    {VM(dAsinpi), mpfr_asinpi, ARQ_SLOT_HA, {-0x1.000040b9b6fdp-1}, 0.99},
    {VM(dAsinpi), mpfr_asinpi, ARQ_SLOT_LA, {-0x1.6359c29aef9c7p-1}, 3.94},
    {VM(dAsinpi), mpfr_asinpi, ARQ_SLOT_LA, {-0x1.0337496c8b9b1p-1}, 4.01},
    {VM(dAsinpi), mpfr_asinpi, ARQ_SLOT_EP, {-0x1.0000007782501p-1}, 6035258.87},
    {VM(dAsinpi), mpfr_asinpi, ARQ_SLOT_HA, {-0x1.0000b5a6387bbp-1}, 1.01, true, Maker::kIntel},
    {VM(dAsinpi), mpfr_asinpi, ARQ_SLOT_LA, {-0x1.0000b679897d1p-1}, 4.39, true, Maker::kIntel},
    {VM(dAsinpi),
     mpfr_asinpi,
     ARQ_SLOT_EP,
     {-0x1.0000007e42261p-1},
     6430000.00,
     false,
     Maker::kIntel},
    {VM(dAtan), mpfr_atan, ARQ_SLOT_HA, {0x1.be3f34b750eb2p-2}, 0.69},
    {VM(dAtan), mpfr_atan, ARQ_SLOT_LA, {0x1.00000a9dfe35p-3}, 2.63},
    {VM(dAtan), mpfr_atan, ARQ_SLOT_EP, {-0x1.ffffff3a0301ep-19}, 21649339.34},
    {VM(dAtan2), mpfr_atan2, ARQ_SLOT_LA, {-0x1.91d822a9b1dc2p+2, 0x1.9180bf2fd21fep+2}, 3.80},
    {VM(dAtan2), mpfr_atan2, ARQ_SLOT_LA, {-0x1.ba6ba96710131p+1, 0x1.ba3ad69f2f3e1p+1}, 3.94},
    {VM(dAtan2), mpfr_atan2, ARQ_SLOT_LA, {-0x1.1988831e3ccc8p+2, 0x1.1957d20d5336cp+2}, 4.07},
    // A ratio of the parts just above 1, where the quotient is just above -1, at any scale.
    {VM(dAtan2), mpfr_atan2, ARQ_SLOT_LA, {-0x1.ba2d34bb95eb5p-28, 0x1.b9c0a755c0fccp-28}, 4.35},
    {VM(dAtan2),
     mpfr_atan2,
     ARQ_SLOT_EP,
     {-0x1.0fffff96bc025p-37, 0x1.1000000007b4ap-16},
     21835964.81},
    {VM(dAtan2pi), mpfr_atan2pi, ARQ_SLOT_LA, {-0x1.e929e22bf80c7p+0, 0x1.ffffffffcc723p+0}, 4.09},
    {VM(dAtan2pi), mpfr_atan2pi, ARQ_SLOT_LA, {-0x1.fb029a77e647p-75, 0x1.fffffffff6317p-75}, 4.37},
    {VM(dAtan2pi),
     mpfr_atan2pi,
     ARQ_SLOT_LA,
     {-0x1.f362e8c24e7d4p+655, 0x1.f362eab1a44d1p+655},
     4.39},
    {VM(dAtan2pi),
     mpfr_atan2pi,
     ARQ_SLOT_HA,
     {-0x1.3571335edb35dp+175, 0x1.75879ec08dc75p+176},
     0.77},
    {VM(dAtan2pi), mpfr_atan2pi, ARQ_SLOT_HA, {0x1.a5d27c1a0c77fp-18, 0x1.fd30d57bc32e2p-17}, 0.80},
    {VM(dAtan2pi),
     mpfr_atan2pi,
     ARQ_SLOT_EP,
     {0x1.ab41b0988234fp-174, 0x1.1000000036837p+394},
     21835965.60},
    {VM(dAtanh), mpfr_atanh, ARQ_SLOT_LA, {0x1.fffeeec796f6p-13}, 3.58},
    {VM(dAtanh), mpfr_atanh, ARQ_SLOT_HA, {0x1.ffffad736d301p-13}, 0.72},
    {VM(dAtanh), mpfr_atanh, ARQ_SLOT_EP, {-0x1.ffd00438a0ce1p-13}, 264426.47},
    {VM(dAtanpi), mpfr_atanpi, ARQ_SLOT_LA, {0x1.fa4f86aa53af5p-1}, 3.40},
    {VM(dAtanpi), mpfr_atanpi, ARQ_SLOT_LA, {-0x1.fffff65f64fe7p-1}, 3.46},
    {VM(dAtanpi), mpfr_atanpi, ARQ_SLOT_HA, {-0x1.07b7f9b5bee0ep-1021}, 0.75},
    {VM(dAtanpi), mpfr_atanpi, ARQ_SLOT_EP, {0x1.921fb5443fdf5p-52}, 21780412.47},
    {VM(dCbrt), mpfr_cbrt, ARQ_SLOT_HA, {-0x1.0fffd9a6c04e9p+44}, 0.52},
    {VM(dCbrt), mpfr_cbrt, ARQ_SLOT_LA, {-0x1.b769ec2f5d135p+43}, 1.50},
    {VM(dCbrt), mpfr_cbrt, ARQ_SLOT_EP, {-0x1.b769ec2f5d135p+43}, 1.50},
    {VM(dCdfNorm), exact_cdf, ARQ_SLOT_HA, {-0x1.2c37ff2855a0cp+5}, 0.79},
    {VM(dCdfNorm), exact_cdf, ARQ_SLOT_LA, {-0x1.0907fffea022bp+5}, 1.87},
    {VM(dCdfNorm), exact_cdf, ARQ_SLOT_EP, {-0x1.292fffffffdf5p+5}, 2958237.14},
    {VM(dCdfNormInv), quantile<exact_erfc_inv>, ARQ_SLOT_LA, {0x1.c0000002bb1b8p-6}, 2.71},
    {VM(dCdfNormInv), quantile<exact_erfc_inv>, ARQ_SLOT_HA, {0x1.3f311af3ba8c8p-2}, 0.51},
    {VM(dCdfNormInv), quantile<exact_erfc_inv>, ARQ_SLOT_EP, {0x1.7fffffffffb07p-1}, 45115758.39},
    {VM(dCos), mpfr_cos, ARQ_SLOT_LA, {0x1.23fc95df41a21p+20}, 3.83},
    {VM(dCos), mpfr_cos, ARQ_SLOT_HA, {0x1.da7db135931bcp+15}, 0.51},
    {VM(dCos), mpfr_cos, ARQ_SLOT_EP, {-0x1.c122206f76511p-5}, 61423119.61},
    {VM(dCosd), cosine_in_degrees, ARQ_SLOT_LA, {-0x1.364c5fc44d3f8p+2}, 2.98},
    {VM(dCosd), cosine_in_degrees, ARQ_SLOT_LA, {-0x1.1479b96ad6fd8p+2}, 2.99},
    {VM(dCosd), cosine_in_degrees, ARQ_SLOT_HA, {0x1.6697ffff8057p+6}, 0.51},
    {VM(dCosd), cosine_in_degrees, ARQ_SLOT_EP, {0x1.921572e56b8fp+1}, 61423107.81},
    {VM(dCosh), mpfr_cosh, ARQ_SLOT_LA, {0x1.1fb69803ea32bp+3}, 1.52},
    {VM(dCosh), mpfr_cosh, ARQ_SLOT_EP, {0x1.1fb69803ea32bp+3}, 1.52},
    {VM(dCosh), mpfr_cosh, ARQ_SLOT_HA, {0x1.1779a1a61e8fdp-9}, 0.76},
    {VM(dCospi), mpfr_cospi, ARQ_SLOT_HA, {0x1.76020000edc23p+6}, 0.51},
    {VM(dCospi), mpfr_cospi, ARQ_SLOT_LA, {0x1.ac181491084abp+6}, 3.14},
    {VM(dCospi), mpfr_cospi, ARQ_SLOT_EP, {-0x1.6a1811debfd4ap+14}, 61423107.77},
    {VM(dDiv), mpfr_div, ARQ_SLOT_LA, {-0x1.fedaf33274da2p+47, 0x1.feeeab5eb9aa8p+1020}, 2.99},
    {VM(dDiv), mpfr_div, ARQ_SLOT_HA, {-0x1.7657867003cfap-1009, 0x1.8p+16}, 0.50},
    {VM(dDiv), mpfr_div, ARQ_SLOT_EP, {-0x1.31efffffd2018p+286, 0x1.31effffffaae5p+492}, 282598.88},
    {VM(dErf), mpfr_erf, ARQ_SLOT_LA, {-0x1.00000bc8304aep-8}, 2.55},
    {VM(dErf), mpfr_erf, ARQ_SLOT_HA, {0x1.c57e8ee5988b7p-17}, 0.78},
    {VM(dErf), mpfr_erf, ARQ_SLOT_EP, {0x1.c5bfffc49bee1p-9}, 314667.86},
    {VM(dErfc), mpfr_erfc, ARQ_SLOT_HA, {0x1.a8cffffff22dep+4}, 0.83},
    {VM(dErfc), mpfr_erfc, ARQ_SLOT_LA, {0x1.a8cffffff22dep+4}, 0.83},
    {VM(dErfc), mpfr_erfc, ARQ_SLOT_EP, {0x1.a8cffffff22dep+4}, 0.83},
    {VM(dErfcInv), kErfcInvReference, ARQ_SLOT_LA, {0x1.c0e897c0c36cap-3}, 2.50},
    {VM(dErfcInv), kErfcInvReference, ARQ_SLOT_EP, {0x1.000000000009dp-1}, 63803317.57},
    {VM(dErfInv), kErfInvReference, ARQ_SLOT_LA, {-0x1.8fff2689d3474p-1}, 1.96},
    {VM(dErfInv), kErfInvReference, ARQ_SLOT_HA, {-0x1.fffffffffd012p-2}, 0.51},
    {VM(dErfInv), kErfInvReference, ARQ_SLOT_EP, {-0x1.ffffffffffc51p-2}, 63803317.76},
    {VM(dExp), mpfr_exp, ARQ_SLOT_LA, {0x1.a565f620d398fp+5}, 3.20},
    {VM(dExp), mpfr_exp, ARQ_SLOT_HA, {0x1.e0f849e04ef02p+7}, 0.53},
    {VM(dExp), mpfr_exp, ARQ_SLOT_EP, {0x1.587e27cf1257fp+9}, 29718585.99},
    {VM(dExp10), mpfr_exp10, ARQ_SLOT_HA, {0x1.33f374d5a6c3p+8}, 0.53},
    {VM(dExp10), mpfr_exp10, ARQ_SLOT_LA, {0x1.33f374d5a6c3p+8}, 0.53},
    {VM(dExp10), mpfr_exp10, ARQ_SLOT_EP, {0x1.33f374d5a6c3p+8}, 0.53},
    {VM(dExp2), mpfr_exp2, ARQ_SLOT_HA, {-0x1.ff02d875a022ep+9}, 0.76},
    {VM(dExp2), mpfr_exp2, ARQ_SLOT_LA, {-0x1.ff02d875a022ep+9}, 0.76},
    {VM(dExp2), mpfr_exp2, ARQ_SLOT_EP, {-0x1.ff02d875a022ep+9}, 0.76},
    {VM(dExpInt1), exponential_integral, ARQ_SLOT_HA, {0x1.0471269bc249p+0}, 0.67},
    {VM(dExpInt1), exponential_integral, ARQ_SLOT_LA, {0x1.0471269bc249p+0}, 0.67},
    {VM(dExpInt1), exponential_integral, ARQ_SLOT_EP, {0x1.3605ac4c7a2d8p+3}, 1865202.86},
    {VM(dExpInt1), exponential_integral, ARQ_SLOT_EP, {0x1.3fffffe595f09p+3}, 1916388.35},
    {VM(dExpm1), mpfr_expm1, ARQ_SLOT_HA, {-0x1.00030f15fa2adp-10}, 0.62},
    {VM(dExpm1), mpfr_expm1, ARQ_SLOT_LA, {0x1.7ff3ed57b8c3cp-9}, 2.96},
    {VM(dExpm1), mpfr_expm1, ARQ_SLOT_EP, {0x1.62e42ff0d5e7dp-9}, 5189141.35},
    {VM(dFdim), mpfr_dim, ARQ_SLOT_HA, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dFdim), mpfr_dim, ARQ_SLOT_LA, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dFdim), mpfr_dim, ARQ_SLOT_EP, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_HA, {0x0.6fdb79ed3b6d8p-1022, 0x0.8e5a6da5f8da6p-1022}, 0.93},
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_HA, {0x1.fffb5fda0c688p+699, -0x1.134a0042fb643p+693}, 1.00},
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_LA, {-0x1.8fffffe7a4e28p-4, 0x1.24230e786b56dp-4}, 2.12},
    // A climb from complex Abs's worst, swapped: the same kernel.
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_LA, {-0x1.8fffffe7ffc4fp-4, 0x1.24230e786b5bbp-4}, 2.15},
    {VM(dHypot), mpfr_hypot, ARQ_SLOT_EP, {-0x1.0002799ef8be4p-5, 0x1.ef41eb4228389p+0}, 366092.73},
    {VM(dInv), reciprocal, ARQ_SLOT_LA, {-0x1.013ea2e7ce628p+1020}, 1.74},
    {VM(dInv), reciprocal, ARQ_SLOT_LA, {-0x1.005e00ff78a3p+1020}, 1.75},
    {VM(dInv), reciprocal, ARQ_SLOT_HA, {0x1.fffffffffffffp-1022}, 0.50},
    {VM(dInv), reciprocal, ARQ_SLOT_EP, {-0x1.31effffff9762p+1019}, 236470.18},
    {VM(dInvCbrt), inverse_cube_root, ARQ_SLOT_HA, {0x0.f94000c9af21dp-1022}, 1.01},
    {VM(dInvCbrt), inverse_cube_root, ARQ_SLOT_LA, {0x1.00000006e6a0dp-302}, 3.51},
    {VM(dInvCbrt), inverse_cube_root, ARQ_SLOT_EP, {0x1.00000006e6a0dp-302}, 3.51},
    {VM(dInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_LA, {0x1.000003a61fd82p+254}, 1.78},
    {VM(dInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_EP, {0x1.000003a61fd82p+254}, 1.78},
    {VM(dInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_HA, {0x1.00011e5bef14ap-394}, 0.53},
    {VM(dLGamma), log_gamma, ARQ_SLOT_HA, {-0x1.3f77a51071826p+2}, 0.52},
    {VM(dLGamma), log_gamma, ARQ_SLOT_LA, {-0x1.3f77a51071826p+2}, 0.52},
    {VM(dLGamma), log_gamma, ARQ_SLOT_EP, {-0x1.3f77a51071826p+2}, 0.52},
    {VM(dLn), mpfr_log, ARQ_SLOT_HA, {0x1.ff8037e0cbd34p-1}, 0.75},
    {VM(dLn), mpfr_log, ARQ_SLOT_LA, {0x1.001fff79b8f84p+0}, 1.59},
    {VM(dLn), mpfr_log, ARQ_SLOT_EP, {0x1.003ffffffffffp+0}, 2861216015.74},
    {VM(dLog10), mpfr_log10, ARQ_SLOT_HA, {0x1.ff6f880eb6ab1p-1}, 0.52},
    {VM(dLog10), mpfr_log10, ARQ_SLOT_LA, {0x1.00201689ae42dp+0}, 2.10},
    {VM(dLog10), mpfr_log10, ARQ_SLOT_EP, {0x1.00201689ae42dp+0}, 2.10},
    {VM(dLog1p), mpfr_log1p, ARQ_SLOT_LA, {0x1.fffff843c1cp-12}, 2.59},
    {VM(dLog1p), mpfr_log1p, ARQ_SLOT_HA, {-0x1.ffbff848af273p-11}, 0.75},
    {VM(dLog1p), mpfr_log1p, ARQ_SLOT_EP, {-0x1.ffc00554b3419p-11}, 2094697.56},
    {VM(dLog2), mpfr_log2, ARQ_SLOT_LA, {0x1.002102caec42cp+0}, 2.09},
    {VM(dLog2), mpfr_log2, ARQ_SLOT_HA, {0x1.ff609827a632bp-1}, 0.51},
    {VM(dLog2), mpfr_log2, ARQ_SLOT_EP, {0x1.ff6fff00003dbp-1}, 2425570.65},
    {VM(dMul), mpfr_mul, ARQ_SLOT_HA, {0x0.00000000000fep-1022, -0x1.9p+2}, 0.50},
    {VM(dMul), mpfr_mul, ARQ_SLOT_LA, {0x0.00000000000fep-1022, -0x1.9p+2}, 0.50},
    {VM(dMul), mpfr_mul, ARQ_SLOT_EP, {0x0.00000000000fep-1022, -0x1.9p+2}, 0.50},
    {VM(dPow), mpfr_pow, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    {VM(dPow), mpfr_pow, ARQ_SLOT_LA, {0x1.002091d26062ap+0, 0x1.53914f34e424ap+20}, 1.66},
    // Beside |y log2 x| = 1000, where the vector path of Pow and Powr ends.
    {VM(dPow), mpfr_pow, ARQ_SLOT_HA, {0x1.002035e498517p+0, 0x1.58648f03874d6p+20}, 1.25},
    {VM(dPow), mpfr_pow, ARQ_SLOT_LA, {0x1.00208937fc601p+0, 0x1.54ed57c8584p+20}, 1.67},
    {VM(dPow), mpfr_pow, ARQ_SLOT_EP, {0x1.ff7d8ef700a31p-1, -0x1.53eacb99338bfp+19}, 65699420.32},
    {VM(dPow2o3), two_thirds_power, ARQ_SLOT_HA, {0x1.000125510873dp+955}, 0.54},
    {VM(dPow2o3), two_thirds_power, ARQ_SLOT_LA, {-0x1.d80afefec8d29p+467}, 1.55},
    {VM(dPow2o3), two_thirds_power, ARQ_SLOT_EP, {0x1.0000000001401p-1004}, 11777548.11},
    {VM(dPow3o2), three_halves_power, ARQ_SLOT_LA, {0x1.8ffff03801b39p-54}, 2.70},
    {VM(dPow3o2), three_halves_power, ARQ_SLOT_LA, {0x1.9248dcab3110bp-46}, 2.77},
    {VM(dPow3o2), three_halves_power, ARQ_SLOT_HA, {0x1.fefffffffffffp-717}, 1.00},
    {VM(dPow3o2), three_halves_power, ARQ_SLOT_EP, {0x1.391fffffe9c82p-15}, 373039.79},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_LA, {0x1.002091d26062ap+0, 0x1.53914f34e424ap+20}, 1.66},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_HA, {0x1.002035e498517p+0, 0x1.58648f03874d6p+20}, 1.25},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_LA, {0x1.00208937fc601p+0, 0x1.54ed57c8584p+20}, 1.67},
    {VM(dPowr),
     mpfr_powr,
     ARQ_SLOT_EP,
     {0x1.ff738a13c1b8ep-1, -0x1.3922339dfbd0bp+19},
     66129979.50},
    {VM(dPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    // |y log2 x| about 1021.95: beyond the end of Pow's vector path, within that of Powx.
    {VM(dPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.0020b95c98002p+0, 0x1.5a72005537b4ep+20}, 1.24},
    {VM(dPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.00203f768a802p+0, 0x1.5f8f572ce9505p+20}, 1.27},
    // The bound of the products for b = 9; the search finds less.
    {VM(dPowx), mpfr_pow, ARQ_SLOT_LA, {-0x1.b39d556fc60dcp-88, 0x1.2p+3}, 5.71, false},
    // b = -4 where the power is subnormal, near overflow: the search's worst, and the bound in
    // closed form there.
    {VM(dPowx), mpfr_pow, ARQ_SLOT_LA, {0x1.00032d88d5f5ap-256, -0x1p+2}, 6.48},
    {VM(dPowx), mpfr_pow, ARQ_SLOT_LA, {0x1.00032d88d5f5ap-256, -0x1p+2}, 6.50, false},
    {VM(dPowx), mpfr_pow, ARQ_SLOT_EP, {0x1.ff7d9bade345ap-1, -0x1.540bf4f2fe2f9p+19}, 65697289.61},
    {VM(dSin), mpfr_sin, ARQ_SLOT_LA, {0x1.b6263cf5107acp+21}, 3.80},
    {VM(dSin), mpfr_sin, ARQ_SLOT_HA, {0x1.e43f4225731ddp+15}, 0.51},
    {VM(dSin), mpfr_sin, ARQ_SLOT_LA, {-0x1.042b35714ea09p+17}, 3.81},
    {VM(dSin), mpfr_sin, ARQ_SLOT_EP, {-0x1.2a1589ad82ca1p+2}, 61423119.57},
    {VM(dSinCos), mpfr_sin_cos, ARQ_SLOT_LA, {0x1.c5eb39588faa2p+19}, 3.83},
    {VM(dSinCos), mpfr_sin_cos, ARQ_SLOT_LA, {0x1.c5eb395f4a7edp+19}, 3.84},
    {VM(dSinCos), mpfr_sin_cos, ARQ_SLOT_HA, {0x1.f1ac2926dd7dep+15}, 0.51},
    {VM(dSinCos), mpfr_sin_cos, ARQ_SLOT_EP, {0x1.d90bc8ea88a65p+17}, 61423119.56},
    {VM(dSind), sine_in_degrees, ARQ_SLOT_HA, {-0x1.674bfda403b79p+7}, 0.51},
    {VM(dSind), sine_in_degrees, ARQ_SLOT_LA, {-0x1.7bb689426d163p+6}, 2.89},
    {VM(dSind), sine_in_degrees, ARQ_SLOT_LA, {-0x1.927e11cc09ebap+9}, 2.95},
    {VM(dSind), sine_in_degrees, ARQ_SLOT_EP, {-0x1.bedbd41f238c1p+8}, 61423107.73},
    {VM(dSinh), mpfr_sinh, ARQ_SLOT_HA, {0x1.bc8c618e1bba5p-4}, 0.88},
    {VM(dSinh), mpfr_sinh, ARQ_SLOT_LA, {-0x1.deb5493fa44fcp-9}, 2.14},
    {VM(dSinh), mpfr_sinh, ARQ_SLOT_EP, {-0x1.deb5493fa44fcp-9}, 2.14},
    {VM(dSinpi), mpfr_sinpi, ARQ_SLOT_LA, {0x1.92ae08bb37b9p+14}, 3.42},
    {VM(dSinpi), mpfr_sinpi, ARQ_SLOT_HA, {-0x0.31aeafc9e057cp-1022}, 0.75},
    {VM(dSinpi), mpfr_sinpi, ARQ_SLOT_LA, {-0x1.a4fb7529109eep+7}, 3.45},
    {VM(dSinpi), mpfr_sinpi, ARQ_SLOT_LA, {0x1.041269c4d3525p+5}, 3.50},
    {VM(dSinpi), mpfr_sinpi, ARQ_SLOT_EP, {-0x1.6f7109141a31p+3}, 61423107.74},
    {VM(dSqr), mpfr_sqr, ARQ_SLOT_HA, {0x1.fffffffffffep-515}, 0.50},
    {VM(dSqr), mpfr_sqr, ARQ_SLOT_LA, {0x1.fffffffffffep-515}, 0.50},
    {VM(dSqr), mpfr_sqr, ARQ_SLOT_EP, {0x1.fffffffffffep-515}, 0.50},
    {VM(dSqrt), mpfr_sqrt, ARQ_SLOT_LA, {0x1.fde1ff16a0cffp+789}, 2.24},
    {VM(dSqrt), mpfr_sqrt, ARQ_SLOT_HA, {0x1.ffe202c18c0dep+537}, 0.53},
    {VM(dSqrt), mpfr_sqrt, ARQ_SLOT_EP, {0x1.f9605072a97aep+33}, 274486.99},
    {VM(dSub), mpfr_sub, ARQ_SLOT_HA, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dSub), mpfr_sub, ARQ_SLOT_LA, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dSub), mpfr_sub, ARQ_SLOT_EP, {0x0.00000000000acp-1022, -0x1.f826a406c3776p-1019}, 0.50},
    {VM(dTan), mpfr_tan, ARQ_SLOT_LA, {-0x1.9a19a6d4ab4c1p+13}, 3.73},
    {VM(dTan), mpfr_tan, ARQ_SLOT_LA, {0x1.04c0908a5b331p+7}, 3.82},
    {VM(dTan), mpfr_tan, ARQ_SLOT_LA, {0x1.81a1685cf76abp+9}, 3.93},
    {VM(dTan), mpfr_tan, ARQ_SLOT_HA, {0x1.67e57cdd4dc54p+15}, 0.55},
    {VM(dTan), mpfr_tan, ARQ_SLOT_EP, {0x1.be796c8636202p+15}, 198962.20},
    {VM(dTand), tangent_in_degrees, ARQ_SLOT_LA, {-0x1.dbdc2657212e1p+6}, 3.41},
    {VM(dTand), tangent_in_degrees, ARQ_SLOT_HA, {0x1.ca537cfe99cd4p-1002}, 0.66},
    {VM(dTand), tangent_in_degrees, ARQ_SLOT_LA, {0x1.d0001562ad022p+22}, 3.48},
    {VM(dTand), tangent_in_degrees, ARQ_SLOT_EP, {-0x1.8414c00000006p+11}, 42227013.30},
    {VM(dTanh), mpfr_tanh, ARQ_SLOT_HA, {-0x1.f4474d6199331p-4}, 0.76},
    {VM(dTanh), mpfr_tanh, ARQ_SLOT_LA, {-0x1.0005e837a63aap-2}, 2.18},
    {VM(dTanh), mpfr_tanh, ARQ_SLOT_EP, {-0x1.0005e837a63aap-2}, 2.18},
    {VM(dTanpi), mpfr_tanpi, ARQ_SLOT_LA, {0x1.60000f2408274p+1}, 3.96},
    {VM(dTanpi), mpfr_tanpi, ARQ_SLOT_LA, {0x1.8ffffff0fd202p+2}, 3.97},
    {VM(dTanpi), mpfr_tanpi, ARQ_SLOT_HA, {-0x0.31aeafc9e057cp-1022}, 0.75},
    {VM(dTanpi), mpfr_tanpi, ARQ_SLOT_EP, {0x1.45f306dc16d46p-18}, 1355639.54},
    {VM(dTGamma), mpfr_gamma, ARQ_SLOT_HA, {-0x1.9000032f04abep+3}, 0.52},
    {VM(dTGamma), mpfr_gamma, ARQ_SLOT_LA, {-0x1.9000032f04abep+3}, 0.52},
    {VM(dTGamma), mpfr_gamma, ARQ_SLOT_EP, {-0x1.9000032f04abep+3}, 0.52},
    {VM(sAcos), mpfr_acos, ARQ_SLOT_HA, {-0x1.1054d8p-1}, 0.80},
    {VM(sAcos), mpfr_acos, ARQ_SLOT_LA, {0x1.16010ep-1}, 2.51},
    {VM(sAcos), mpfr_acos, ARQ_SLOT_EP, {0x1.fffc02p-1}, 532.47},
    {VM(sAcosh), mpfr_acosh, ARQ_SLOT_HA, {0x1.4d9b92p+1}, 0.91},
    {VM(sAcosh), mpfr_acosh, ARQ_SLOT_LA, {0x1.01c752p+0}, 3.21},
    {VM(sAcosh), mpfr_acosh, ARQ_SLOT_EP, {0x1.06ff84p+0}, 2299.74},
    {VM(sAcospi), mpfr_acospi, ARQ_SLOT_HA, {0x1.ed2d4ep-2}, 0.79},
    {VM(sAcospi), mpfr_acospi, ARQ_SLOT_LA, {0x1.6c701ep-1}, 3.36},
    {VM(sAcospi), mpfr_acospi, ARQ_SLOT_EP, {0x1.fff624p-1}, 531.56},
    {VM(sAdd), mpfr_add, ARQ_SLOT_HA, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sAdd), mpfr_add, ARQ_SLOT_LA, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sAdd), mpfr_add, ARQ_SLOT_EP, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sAsin), mpfr_asin, ARQ_SLOT_HA, {-0x1.10e37ep-1}, 0.78},
    {VM(sAsin), mpfr_asin, ARQ_SLOT_LA, {0x1.0499e6p-1}, 3.07},
    {VM(sAsin), mpfr_asin, ARQ_SLOT_EP, {-0x1.00001ap-1}, 535.24},
    {VM(sAsinh), mpfr_asinh, ARQ_SLOT_HA, {0x1.6baf1ep-4}, 0.75},
    {VM(sAsinh), mpfr_asinh, ARQ_SLOT_LA, {0x1.ff9f5ep-4}, 2.16},
    {VM(sAsinh), mpfr_asinh, ARQ_SLOT_EP, {0x1.cda00ap-3}, 1468.23},
    {VM(sAsinpi), mpfr_asinpi, ARQ_SLOT_HA, {0x1.902752p-125}, 0.79},
    {VM(sAsinpi), mpfr_asinpi, ARQ_SLOT_LA, {0x1.2a5884p-1}, 3.98},
    {VM(sAsinpi), mpfr_asinpi, ARQ_SLOT_EP, {0x1.00000ep-1}, 681.05},
    {VM(sAtan), mpfr_atan, ARQ_SLOT_HA, {0x1.8021e8p-2}, 0.83},
    {VM(sAtan), mpfr_atan, ARQ_SLOT_LA, {0x1.018e16p+0}, 2.82},
    {VM(sAtan), mpfr_atan, ARQ_SLOT_EP, {-0x1.ffffc2p-53}, 3771.00},
    {VM(sAtan2), mpfr_atan2, ARQ_SLOT_HA, {-0x1.40f778p+73, 0x1.9cef7cp+72}, 0.87},
    {VM(sAtan2), mpfr_atan2, ARQ_SLOT_HA, {-0x1.381152p+1, 0x1.90d798p+0}, 0.88},
    {VM(sAtan2), mpfr_atan2, ARQ_SLOT_LA, {0x1.f0daf6p-1, 0x1.ffff9cp-1}, 3.84},
    {VM(sAtan2), mpfr_atan2, ARQ_SLOT_EP, {0x1.c02ab2p-71, 0x1.c031d8p-34}, 3774.74},
    {VM(sAtan2pi), mpfr_atan2pi, ARQ_SLOT_HA, {0x1.440c62p-100, -0x1.8b7bc8p-101}, 0.84},
    {VM(sAtan2pi), mpfr_atan2pi, ARQ_SLOT_LA, {-0x1.da99e2p-109, 0x1.dd73dp-109}, 3.28},
    {VM(sAtan2pi), mpfr_atan2pi, ARQ_SLOT_LA, {0x1.fee964p+115, 0x1.003ad6p+116}, 3.29},
    {VM(sAtan2pi), mpfr_atan2pi, ARQ_SLOT_EP, {0x1.836ac4p+18, 0x1.ed4654p+29}, 3774.95},
    {VM(sAtanh), mpfr_atanh, ARQ_SLOT_HA, {0x1.e65ab4p-11}, 0.58},
    {VM(sAtanh), mpfr_atanh, ARQ_SLOT_LA, {0x1.f85d44p-5}, 2.10},
    {VM(sAtanh), mpfr_atanh, ARQ_SLOT_EP, {0x1.c74c8cp-4}, 1468.35},
    {VM(sAtanpi), mpfr_atanpi, ARQ_SLOT_HA, {0x1.394734p-125}, 1.00},
    {VM(sAtanpi), mpfr_atanpi, ARQ_SLOT_LA, {0x1.fe7414p-1}, 3.61},
    {VM(sAtanpi), mpfr_atanpi, ARQ_SLOT_EP, {0x1.921fb2p-12}, 3773.10},
    {VM(sCbrt), mpfr_cbrt, ARQ_SLOT_HA, {0x1.7fda9cp-127}, 0.52},
    {VM(sCbrt), mpfr_cbrt, ARQ_SLOT_LA, {0x1.b014f4p-124}, 2.86},
    {VM(sCbrt), mpfr_cbrt, ARQ_SLOT_EP, {0x1p-124}, 354.84},
    {VM(sCdfNorm), exact_cdf, ARQ_SLOT_HA, {-0x1.9e7dd8p+3}, 0.84},
    {VM(sCdfNorm), exact_cdf, ARQ_SLOT_LA, {-0x1.2c3c6p+3}, 1.60},
    {VM(sCdfNorm), exact_cdf, ARQ_SLOT_EP, {-0x1.897fecp+3}, 179.76},
    {VM(sCdfNormInv), quantile<exact_erfc_inv>, ARQ_SLOT_HA, {0x1.419014p-2}, 0.51},
    {VM(sCdfNormInv), quantile<exact_erfc_inv>, ARQ_SLOT_LA, {0x1.af683p-6}, 2.90},
    {VM(sCdfNormInv), quantile<exact_erfc_inv>, ARQ_SLOT_EP, {0x1.3fffe8p-2}, 829.75},
    {VM(sCos), mpfr_cos, ARQ_SLOT_HA, {0x1.14438ap+13}, 0.61},
    {VM(sCos), mpfr_cos, ARQ_SLOT_LA, {0x1.d1476ep+6}, 2.52},
    {VM(sCos), mpfr_cos, ARQ_SLOT_EP, {0x1.e24f64p+9}, 2536.28},
    {VM(sCosd), cosine_in_degrees, ARQ_SLOT_HA, {0x1.6edcb8p+1}, 0.51},
    {VM(sCosd), cosine_in_degrees, ARQ_SLOT_LA, {0x1.c5c4bp+2}, 2.25},
    {VM(sCosd), cosine_in_degrees, ARQ_SLOT_EP, {0x1.3cde46p+5}, 2691.52},
    {VM(sCosh), mpfr_cosh, ARQ_SLOT_HA, {0x1.30ea92p+6}, 0.58},
    {VM(sCosh), mpfr_cosh, ARQ_SLOT_LA, {0x1.004336p+3}, 1.85},
    {VM(sCosh), mpfr_cosh, ARQ_SLOT_EP, {0x1.fe293p+2}, 380.61},
    {VM(sCospi), mpfr_cospi, ARQ_SLOT_HA, {0x1.ff0e7cp-7}, 0.51},
    {VM(sCospi), mpfr_cospi, ARQ_SLOT_LA, {0x1.0b0538p-5}, 2.13},
    {VM(sCospi), mpfr_cospi, ARQ_SLOT_EP, {0x1.c223c2p-3}, 2692.35},
    {VM(sDiv), mpfr_div, ARQ_SLOT_EP, {-0x1.31ef7cp-43, -0x1.31effep+5}, 5290.79},
    {VM(sErf), mpfr_erf, ARQ_SLOT_HA, {0x1.c02de4p-7}, 0.79},
    {VM(sErf), mpfr_erf, ARQ_SLOT_LA, {0x1.c373e6p-9}, 1.93},
    {VM(sErf), mpfr_erf, ARQ_SLOT_EP, {0x1.c00012p-6}, 276.91},
    {VM(sErfInv), kErfInvReference, ARQ_SLOT_HA, {0x1.fb1b84p-2}, 0.51},
    {VM(sErfInv), kErfInvReference, ARQ_SLOT_LA, {0x1.e10702p-2}, 3.08},
    {VM(sErfInv), kErfInvReference, ARQ_SLOT_EP, {0x1.ffffc2p-2}, 1078.36},
    {VM(sErfc), kErfcReference, ARQ_SLOT_EP, {0x1.0e7ff8p+3}, 404.45},
    {VM(sErfcInv), kErfcInvReference, ARQ_SLOT_EP, {0x1.00002p-1}, 1078.25},
    {VM(sExp), mpfr_exp, ARQ_SLOT_HA, {0x1.3bef32p+6}, 0.57},
    {VM(sExp), mpfr_exp, ARQ_SLOT_LA, {-0x1.79109ap+2}, 2.94},
    {VM(sExp), mpfr_exp, ARQ_SLOT_EP, {0x1.3d7624p+6}, 2168.90},
    {VM(sExp10), mpfr_exp10, ARQ_SLOT_HA, {0x1.20fbe4p+5}, 0.56},
    {VM(sExp10), mpfr_exp10, ARQ_SLOT_LA, {0x1.20fbe4p+5}, 0.56},
    {VM(sExp10), mpfr_exp10, ARQ_SLOT_EP, {0x1.20fbe4p+5}, 0.56},
    {VM(sExp2), mpfr_exp2, ARQ_SLOT_HA, {-0x1.003d76p-7}, 0.62},
    {VM(sExp2), mpfr_exp2, ARQ_SLOT_LA, {-0x1.003d76p-7}, 0.62},
    {VM(sExp2), mpfr_exp2, ARQ_SLOT_EP, {-0x1.003d76p-7}, 0.62},
    {VM(sExpInt1), exponential_integral, ARQ_SLOT_HA, {0x1.00011ap+0}, 0.66},
    {VM(sExpInt1), exponential_integral, ARQ_SLOT_LA, {0x1.00011ap+0}, 0.66},
    {VM(sExpInt1), exponential_integral, ARQ_SLOT_EP, {0x1.0f1a5p-2}, 181.09},
    {VM(sExpm1), mpfr_expm1, ARQ_SLOT_HA, {0x1.d1384ep+5}, 0.57},
    {VM(sExpm1), mpfr_expm1, ARQ_SLOT_LA, {0x1.5c24bap+6}, 2.62},
    {VM(sExpm1), mpfr_expm1, ARQ_SLOT_EP, {0x1.62e47ap-7}, 283.70},
    {VM(sFdim), mpfr_dim, ARQ_SLOT_HA, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sFdim), mpfr_dim, ARQ_SLOT_LA, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sFdim), mpfr_dim, ARQ_SLOT_EP, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sHypot), mpfr_hypot, ARQ_SLOT_HA, {-0x1.2f2d16p-1, -0x1.1f01bep+2}, 0.65},
    {VM(sHypot), mpfr_hypot, ARQ_SLOT_LA, {0x1.08176ep+1, 0x1.742524p+1}, 1.42},
    {VM(sHypot), mpfr_hypot, ARQ_SLOT_LA, {-0x1.6d2838p-34, -0x1.010c36p-34}, 1.43},
    {VM(sHypot), mpfr_hypot, ARQ_SLOT_EP, {0x1.ef525ep-61, -0x1.28dd16p-70}, 4156.88},
    {VM(sInv), reciprocal, ARQ_SLOT_HA, {0x1.f8646ep-126}, 0.50},
    {VM(sInv), reciprocal, ARQ_SLOT_LA, {0x1.f8646ep-126}, 0.50},
    {VM(sInv), reciprocal, ARQ_SLOT_EP, {0x1.0d2ffep-126}, 4762.28},
    {VM(sInvCbrt), inverse_cube_root, ARQ_SLOT_HA, {0x1.1fed26p-126}, 0.52},
    {VM(sInvCbrt), inverse_cube_root, ARQ_SLOT_LA, {0x1.0011c6p-126}, 1.61},
    {VM(sInvCbrt), inverse_cube_root, ARQ_SLOT_EP, {0x1.00002ep-126}, 889.67},
    {VM(sInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_HA, {0x1.1543acp-126}, 0.98},
    {VM(sInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_LA, {0x1.0570e6p-126}, 2.63},
    {VM(sInvSqrt), mpfr_rec_sqrt, ARQ_SLOT_EP, {0x1.0570e6p-126}, 2.63},
    {VM(sLn), mpfr_log, ARQ_SLOT_HA, {0x1.556f9p+0}, 0.98},
    {VM(sLn), mpfr_log, ARQ_SLOT_LA, {0x1.c3fd74p-1}, 3.97},
    {VM(sLn), mpfr_log, ARQ_SLOT_EP, {0x1.8ebf86p-1}, 1567.74},
    {VM(sLog10), mpfr_log10, ARQ_SLOT_HA, {0x1.00902p+0}, 0.78},
    {VM(sLog10), mpfr_log10, ARQ_SLOT_LA, {0x1.555cb4p+0}, 2.63},
    {VM(sLog10), mpfr_log10, ARQ_SLOT_EP, {0x1.5555dcp+0}, 995.73},
    {VM(sLog1p), mpfr_log1p, ARQ_SLOT_HA, {0x1.001566p-9}, 0.63},
    {VM(sLog1p), mpfr_log1p, ARQ_SLOT_LA, {0x1.55a5f6p-2}, 2.11},
    {VM(sLog1p), mpfr_log1p, ARQ_SLOT_EP, {-0x1.c501e8p-3}, 1567.74},
    {VM(sLog2), mpfr_log2, ARQ_SLOT_HA, {0x1.00b052p+0}, 0.68},
    {VM(sLog2), mpfr_log2, ARQ_SLOT_LA, {0x1.556ceap+0}, 2.62},
    {VM(sLog2), mpfr_log2, ARQ_SLOT_EP, {0x1.172b32p+0}, 893.54},
    {VM(sMul), mpfr_mul, ARQ_SLOT_HA, {0x1p-149, -0x1.93baa4p+21}, 0.50},
    {VM(sMul), mpfr_mul, ARQ_SLOT_LA, {0x1p-149, -0x1.93baa4p+21}, 0.50},
    {VM(sMul), mpfr_mul, ARQ_SLOT_EP, {0x1p-149, -0x1.93baa4p+21}, 0.50},
    {VM(sPow), mpfr_pow, ARQ_SLOT_HA, {0x1.ff7076p-1, -0x1.3c4c76p+16}, 1.10},
    {VM(sPow), mpfr_pow, ARQ_SLOT_LA, {0x1.020446p+0, 0x1.ddfe32p+12}, 3.67},
    {VM(sPow), mpfr_pow, ARQ_SLOT_LA, {0x1.020212p+0, -0x1.033402p+13}, 3.74},
    {VM(sPow), mpfr_pow, ARQ_SLOT_EP, {0x1.55deccp+0, -0x1.20c1dap+8}, 2154.99},
    {VM(sPow2o3), two_thirds_power, ARQ_SLOT_HA, {0x1.101f42p-125}, 0.54},
    {VM(sPow2o3), two_thirds_power, ARQ_SLOT_LA, {0x1.49b248p-125}, 2.12},
    {VM(sPow2o3), two_thirds_power, ARQ_SLOT_EP, {0x1.6a0336p-125}, 843.25},
    {VM(sPow3o2), three_halves_power, ARQ_SLOT_HA, {0x1.e75b1ep-85}, 0.77},
    {VM(sPow3o2), three_halves_power, ARQ_SLOT_LA, {0x1.df2ed8p-67}, 2.93},
    {VM(sPow3o2), three_halves_power, ARQ_SLOT_EP, {0x1.391ffep-67}, 4151.36},
    {VM(sPowr), mpfr_powr, ARQ_SLOT_HA, {0x1.44d78p-132, -0x1.e2302cp-1}, 1.54},
    {VM(sPowr), mpfr_powr, ARQ_SLOT_LA, {0x1.020446p+0, 0x1.ddfe32p+12}, 3.67},
    {VM(sPowr), mpfr_powr, ARQ_SLOT_LA, {0x1.020212p+0, -0x1.033402p+13}, 3.74},
    {VM(sPowr), mpfr_powr, ARQ_SLOT_EP, {0x1.55deccp+0, -0x1.20c1dap+8}, 2154.99},
    {VM(sPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.ff7076p-1, -0x1.3c4c76p+16}, 1.10},
    {VM(sPowx), mpfr_pow, ARQ_SLOT_LA, {0x1.faf626p-1, 0x1.83cf9ap+12}, 8.81},
    // Just beyond 1 + 2^-6, where low accuracy's logarithm leaves its near-one form.
    {VM(sPowx), mpfr_pow, ARQ_SLOT_LA, {0x1.046ff8p+0, -0x1.b94fb4p+11}, 9.30},
    {VM(sPowx), mpfr_pow, ARQ_SLOT_EP, {-0x1.b3fac8p+24, -0x1p+2}, 4762.58},
    {VM(sSin), mpfr_sin, ARQ_SLOT_HA, {0x1.d044bep+12}, 0.61},
    {VM(sSin), mpfr_sin, ARQ_SLOT_LA, {0x1.22851p+8}, 2.59},
    {VM(sSin), mpfr_sin, ARQ_SLOT_EP, {0x1.fbd944p+12}, 2524.73},
    {VM(sSinCos), mpfr_sin_cos, ARQ_SLOT_HA, {0x1.d044bep+12}, 0.61},
    {VM(sSinCos), mpfr_sin_cos, ARQ_SLOT_LA, {0x1.194614p+13}, 2.87},
    {VM(sSinCos), mpfr_sin_cos, ARQ_SLOT_EP, {0x1.fbd944p+12}, 2524.73},
    {VM(sSind), sine_in_degrees, ARQ_SLOT_HA, {0x1.5ba6e4p+6}, 0.51},
    {VM(sSind), sine_in_degrees, ARQ_SLOT_LA, {0x1.4ba3b4p+6}, 2.11},
    {VM(sSind), sine_in_degrees, ARQ_SLOT_EP, {0x1.92b45cp+5}, 2680.35},
    {VM(sSinh), mpfr_sinh, ARQ_SLOT_HA, {0x1.48867ap+0}, 0.73},
    {VM(sSinh), mpfr_sinh, ARQ_SLOT_LA, {0x1.88cbc4p-2}, 2.03},
    {VM(sSinh), mpfr_sinh, ARQ_SLOT_EP, {0x1.fffffep-13}, 1079.17},
    {VM(sSinpi), mpfr_sinpi, ARQ_SLOT_HA, {0x1.bef812p-2}, 0.51},
    {VM(sSinpi), mpfr_sinpi, ARQ_SLOT_LA, {0x1.45f3ep-9}, 2.14},
    {VM(sSinpi), mpfr_sinpi, ARQ_SLOT_EP, {0x1.1f1872p-2}, 2691.90},
    {VM(sSqr), mpfr_sqr, ARQ_SLOT_HA, {0x1.44dp+5}, 0.50},
    {VM(sSqr), mpfr_sqr, ARQ_SLOT_LA, {0x1.44dp+5}, 0.50},
    {VM(sSqr), mpfr_sqr, ARQ_SLOT_EP, {0x1.44dp+5}, 0.50},
    {VM(sSqrt), mpfr_sqrt, ARQ_SLOT_HA, {0x1.ffd2c2p-125}, 0.75},
    {VM(sSqrt), mpfr_sqrt, ARQ_SLOT_LA, {0x1.df2fcep-125}, 2.23},
    {VM(sSqrt), mpfr_sqrt, ARQ_SLOT_EP, {0x1.df2ffep-125}, 4156.38},
    {VM(sSub), mpfr_sub, ARQ_SLOT_HA, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sSub), mpfr_sub, ARQ_SLOT_LA, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sSub), mpfr_sub, ARQ_SLOT_EP, {0x1p-149, -0x1.aa713ep-125}, 0.50},
    {VM(sTan), mpfr_tan, ARQ_SLOT_HA, {0x1.f044b6p+1}, 0.94},
    {VM(sTan), mpfr_tan, ARQ_SLOT_LA, {0x1.d8ec76p+12}, 3.95},
    {VM(sTan), mpfr_tan, ARQ_SLOT_EP, {0x1.d8ec76p+12}, 3.95},
    {VM(sTand), tangent_in_degrees, ARQ_SLOT_HA, {0x1.1e3f2p+5}, 0.52},
    {VM(sTand), tangent_in_degrees, ARQ_SLOT_LA, {0x1.663556p+6}, 1.59},
    {VM(sTand), tangent_in_degrees, ARQ_SLOT_EP, {0x1.65988p+5}, 5.66},
    {VM(sTanh), mpfr_tanh, ARQ_SLOT_HA, {0x1.337f1cp+2}, 0.52},
    {VM(sTanh), mpfr_tanh, ARQ_SLOT_LA, {0x1.0daba4p+1}, 1.03},
    {VM(sTanh), mpfr_tanh, ARQ_SLOT_EP, {0x1.0daba4p+1}, 1.03},
    {VM(sTanpi), mpfr_tanpi, ARQ_SLOT_HA, {0x1.45444ep-126}, 0.97},
    {VM(sTanpi), mpfr_tanpi, ARQ_SLOT_LA, {0x1.fa6b02p-3}, 3.48},
    {VM(sTanpi), mpfr_tanpi, ARQ_SLOT_EP, {0x1.68df9cp-2}, 640.00},
    {VM(sTGamma), mpfr_gamma, ARQ_SLOT_HA, {-0x1.1f84e6p+0}, 0.51},
    {VM(sTGamma), mpfr_gamma, ARQ_SLOT_LA, {-0x1.1f84e6p+0}, 0.51},
    {VM(sTGamma), mpfr_gamma, ARQ_SLOT_EP, {-0x1.1f84e6p+0}, 0.51},
    // A modulus just below 2^389, where the ulp halves.
    {VM(zAbs), mpc_abs, ARQ_SLOT_HA, {0x1.fff8e7dbaf0c6p+388, -0x1.54ea00a93ec38p+382}, 1.00},
    {VM(zAbs), mpc_abs, ARQ_SLOT_LA, {0x1.ef51b8b6cad81p+4, 0x1.b0c3ffa540e03p-4}, 2.04},
    // Hypot's worst, swapped: the same kernel.
    {VM(zAbs), mpc_abs, ARQ_SLOT_LA, {0x1.24230e786b5bbp-4, -0x1.8fffffe7ffc4fp-4}, 2.15},
    {VM(zAbs), mpc_abs, ARQ_SLOT_EP, {-0x1.e5958d1974485p+3, -0x1.ef5275c520029p+23}, 366092.70},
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
    // Atan2's worst, swapped: the same kernel.
    {VM(zArg), mpc_arg, ARQ_SLOT_LA, {0x1.ba3ad69f2f3e1p+1, -0x1.ba6ba96710131p+1}, 3.94},
    {VM(zArg), mpc_arg, ARQ_SLOT_LA, {0x1.1957d20d5336cp+2, -0x1.1988831e3ccc8p+2}, 4.07},
    {VM(zArg), mpc_arg, ARQ_SLOT_LA, {0x1.b9c0a755c0fccp-28, -0x1.ba2d34bb95eb5p-28}, 4.35},
    {VM(zArg), mpc_arg, ARQ_SLOT_EP, {0x1.100000000c66ep+776, -0x1.0fffff96bfddfp+43}, 21835964.47},
    // Just beyond where the core's logarithm of P/Q takes over from its series, and the same
    // element turned a right angle.
    {VM(zAtan), mpc_atan, ARQ_SLOT_HA, {0x1.0000000006a51p-7, -0x1.80cc8b8d17cb1p-7}, 0.73},
    {VM(zAtan), mpc_atan, ARQ_SLOT_LA, {0x1.0000000006a51p-7, -0x1.80cc8b8d17cb1p-7}, 0.73},
    {VM(zAtan), mpc_atan, ARQ_SLOT_EP, {0x1.0000000006a51p-7, -0x1.80cc8b8d17cb1p-7}, 0.73},
    {VM(zAtanh), mpc_atanh, ARQ_SLOT_HA, {0x1.80cc8b8d17cb1p-7, 0x1.0000000006a51p-7}, 0.73},
    {VM(zAtanh), mpc_atanh, ARQ_SLOT_LA, {0x1.80cc8b8d17cb1p-7, 0x1.0000000006a51p-7}, 0.73},
    {VM(zAtanh), mpc_atanh, ARQ_SLOT_EP, {0x1.80cc8b8d17cb1p-7, 0x1.0000000006a51p-7}, 0.73},
    {VM(zCIS), exact_cis, ARQ_SLOT_LA, {0x1.1ad5d78b493dfp+19}, 1.88},
    {VM(zCIS), exact_cis, ARQ_SLOT_EP, {-0x1.84168f54dbacap+0}, 30711613.51},
    {VM(zExp), mpc_exp, ARQ_SLOT_HA, {0x1.e93e2b15c4728p+7, -0x1.5cb749e6ae06ep+2}, 0.73},
    {VM(zExp), mpc_exp, ARQ_SLOT_LA, {-0x1.997d310a84e42p-21, -0x1.8aab104de913ep+55}, 1.90},
    {VM(zExp), mpc_exp, ARQ_SLOT_EP, {-0x1.997d310a84e42p-21, -0x1.8aab104de913ep+55}, 1.90},
    {VM(zLn), mpc_log, ARQ_SLOT_HA, {-0x1.f1454f51421bep-5, -0x1.87e81dffdc65dp-4}, 0.90},
    {VM(zLn), mpc_log, ARQ_SLOT_LA, {-0x1.f1454f51421bep-5, -0x1.87e81dffdc65dp-4}, 0.90},
    {VM(zLn), mpc_log, ARQ_SLOT_EP, {0x1.00000002a74p+0, 0x1.ffffff453fcdap-17}, 21780410.50},
    // Just beyond where the core's logarithm of |z|^2 takes over from log1p.
    {VM(zLog10), mpc_log10, ARQ_SLOT_HA, {0x1.03cc6dd89a325p+0, -0x1.5251f3b709ee6p-7}, 0.73},
    {VM(zLog10), mpc_log10, ARQ_SLOT_LA, {0x1.03cc6dd89a325p+0, -0x1.5251f3b709ee6p-7}, 0.73},
    {VM(zLog10), mpc_log10, ARQ_SLOT_EP, {0x1.03cc6dd89a325p+0, -0x1.5251f3b709ee6p-7}, 0.73},
    {VM(zMul),
     mpc_mul,
     ARQ_SLOT_HA,
     {-0x1.4ed550cadefa3p-768, 0x1.449bb250cb982p-731, 0x1.5685d0e8f2f1cp-305,
      0x0.e2425e73c81acp-1022},
     0.71},
    {VM(zMul),
     mpc_mul,
     ARQ_SLOT_LA,
     {-0x1.4ed550cadefa3p-768, 0x1.449bb250cb982p-731, 0x1.5685d0e8f2f1cp-305,
      0x0.e2425e73c81acp-1022},
     0.71},
    // The same as cMul's, just short of 2^52.
    {VM(zMul),
     mpc_mul,
     ARQ_SLOT_EP,
     {-0x1.b5015d115f2adp+512, -0x1.b39cf9744d289p+512, 0x1.2ce40baca7f74p+511,
      -0x1.2bede08f29e25p+511},
     4503553630551919.0},
    {VM(zMulByConj),
     product_by_conjugate,
     ARQ_SLOT_HA,
     {0x1.26455fd5faaa4p+95, -0x1.064c032491bd1p+31, -0x1.df89933fde5b2p+882,
      0x1.f3b55fbd43d79p+882},
     0.71},
    {VM(zMulByConj),
     product_by_conjugate,
     ARQ_SLOT_LA,
     {0x1.26455fd5faaa4p+95, -0x1.064c032491bd1p+31, -0x1.df89933fde5b2p+882,
      0x1.f3b55fbd43d79p+882},
     0.71},
    {VM(zMulByConj),
     product_by_conjugate,
     ARQ_SLOT_EP,
     {0x1.dcacdef694603p+511, -0x1.dbe3d3d07a76ap+511, -0x1.136cce38239e8p+512,
      0x1.12f87334920b6p+512},
     4503587362940708.5},
    // |b| |ln a| about 700, where the rounding of b ln a to double is magnified, with results
    // near 2^-1014 and 2^-1008.
    {VM(zPow),
     mpc_pow,
     ARQ_SLOT_HA,
     {0x1.e1f16e087bd25p+2, 0x1.1d1c266f16094p-3, -0x1.5c062a3fc69afp+8, 0x1.05a7ce9e2817bp+3},
     1720.42},
    {VM(zPow),
     mpc_pow,
     ARQ_SLOT_LA,
     {0x1.e1f16e087bd25p+2, 0x1.1d1c266f16094p-3, -0x1.5c062a3fc69afp+8, 0x1.05a7ce9e2817bp+3},
     1720.42},
    {VM(zPow),
     mpc_pow,
     ARQ_SLOT_EP,
     {0x1.e1f16e087bd25p+2, 0x1.1d1c266f16094p-3, -0x1.5c062a3fc69afp+8, 0x1.05a7ce9e2817bp+3},
     1720.42},
    {double_powx(),
     mpc_pow,
     ARQ_SLOT_HA,
     {0x1.fa6888826870dp+2, 0x1.97d0bddfca82ep-1, -0x1.5153878ea278fp+8, -0x1.e11664d9606f6p+2},
     1697.57},
    {double_powx(),
     mpc_pow,
     ARQ_SLOT_LA,
     {0x1.fa6888826870dp+2, 0x1.97d0bddfca82ep-1, -0x1.5153878ea278fp+8, -0x1.e11664d9606f6p+2},
     1697.57},
    {double_powx(),
     mpc_pow,
     ARQ_SLOT_EP,
     {0x1.fa6888826870dp+2, 0x1.97d0bddfca82ep-1, -0x1.5153878ea278fp+8, -0x1.e11664d9606f6p+2},
     1697.57},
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

// Whether the reciprocal estimates here are the rounded quotients themselves, as an emulator's may
// be: a maker's carry some 12 bits.
bool estimates_are_quotients() {
  // volatile makes the program read x at run time, so that the compiler can't work out the
  // quotient or the estimate beforehand and the processor's own instruction is what gets tested.
  // None of the three is a power of two, whose reciprocal is exact and could be met by a coarse
  // estimate too.
  for (volatile float x : {3.0f, 5.3f, 7.77f}) {
    // One mismatch settles it. An estimate good to about 12 bits may equal the 24-bit quotient by
    // chance for some argument, but hardly for all three, so agreement has to hold throughout
    // before the estimates count as quotients.
    if (_mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))) != 1.0f / x) return false;
  }
  // Reached only if all three estimates matched to the last bit.
  return true;
}

// The maker of this processor, unless its estimates are no maker's.
std::optional<Maker> maker_of_this_processor() {
  // Asked before the vendor, because an emulator may report a maker's name while its estimates are
  // not that maker's. With such estimates many kernels make other errors than the search saw, so
  // the cases' own figures say nothing there and only the page's limit can be tested.
  if (estimates_are_quotients()) return std::nullopt;
  // level receives the highest basic leaf of CPUID, which nothing here needs, but the macro wants
  // a place for it. The three words of vendor make up the 12 characters of the name.
  unsigned level, vendor[3];
  // The macro's outputs are EAX, EBX, ECX and EDX in that order, while the name reads EBX, EDX,
  // ECX. Hence the indices 0, 2, 1: on AMD's processors the words become "Auth", "enti" and "cAMD"
  // in memory. With 0, 1, 2 the last two would change places and neither comparison below could
  // match.
  __cpuid(0, level, vendor[0], vendor[2], vendor[1]);
  // The name fills the array with no terminating zero, so it is compared as 12 bytes, the size of
  // vendor, and the zero that ends the literal is left out. A string comparison would read on past
  // the array.
  if (std::memcmp(vendor, "AuthenticAMD", sizeof vendor) == 0) return Maker::kAmd;
  if (std::memcmp(vendor, "GenuineIntel", sizeof vendor) == 0) return Maker::kIntel;
  // Any other vendor counts as unknown, even one whose processors behave like one of these two,
  // since no figure in the table was found on it.
  return std::nullopt;
}

// What the page gives: the highest figure of the function and accuracy, whichever maker's.
double page_figure(const WorstCase& worst) {
  // Zero is below every figure, and a case from the table matches at least itself, so the result
  // is never less than the case's own figure. For a case that isn't in the table the answer could
  // stay 0.
  double highest = 0;
  // Goes through the whole table for each case, so the work grows with the square of the number of
  // rows. That is a few hundred comparisons a case, little beside measuring an error against a
  // reference of high precision.
  for (const WorstCase& other : kWorstCases) {
    // Neither the maker nor `reached` is asked. For dAsin in HA the rows are 0.88 and 0.89 on AMD
    // and 0.91 on Intel, so the page figure is 0.91 for all three. For dPowx in LA it is 6.50,
    // which is a bound and not an error that was met.
    if (other.function.name == worst.function.name && other.slot == worst.slot) {
      highest = std::max(highest, other.figure);
    }
  }
  return highest;
}

// What a failure says: the function and accuracy, the argument, the figures and the error found.
std::string told(const WorstCase& worst, double error) {
  // The fixed text takes 69 characters and the longest figures, with 16 digits before the point,
  // at most 21 each, so 160 leaves room to spare. An error of hundreds of digits would be cut
  // short by snprintf, which still ends the text with a zero.
  char figures[160];
  // The error gets four decimals and the figures two, as they are in the table, so that a near
  // miss can be seen: 0.7103 against 0.71, where two decimals would print the same number twice.
  std::snprintf(figures, sizeof figures,
                ": %.4f ulp found, where the case's figure is %.2f ulp and the page publishes %.2f",
                error, worst.figure, page_figure(worst));
  // The slot named is that of the case, the plain form, even where the larger error came from the
  // strided one, because error_at returns only the maximum of the two.
  return worst.function.name + Form{worst.slot}.text() + " at " + to_text(worst.arguments) +
         figures;
}

// The most that an error may lie above a figure that gives it: none below 100 ulp, where the page
// rounds errors up to hundredths, and half a hundredth above, where it gives correct bits and the
// case the error to the nearest hundredth.
double above_figure(double figure) { return figure < 100 ? 0 : 0.005; }

// No argument passes the page on any processor, and on the maker's where its search ran each comes
// out at its own figure, rounded up.
TEST(WorstArguments, ReachThePublishedFiguresAndNoMore) {
  // Found once for all cases. It is empty on an unknown vendor or where the estimates are the
  // quotients, and then the loop below tests the page's limit alone.
  const std::optional<Maker> maker = maker_of_this_processor();
  // Runs every row on every processor, those of the other maker included, since the page promises
  // its figures to all. The expectations don't stop the loop, so one run shows all the cases that
  // a change has moved.
  for (const WorstCase& worst : kWorstCases) {
    // Both are needed more than once, and the error is the costly part. The text from told, by
    // contrast, is put together only when an expectation fails.
    const double error = error_at(worst), page = page_figure(worst);
    // The wider of the two upper limits. On AMD the dAsin argument with figure 0.88 in HA may come
    // out here at up to 0.91, the page's figure, before its own figure is asked for below. An
    // error that is NaN fails as well, since it compares as less than nothing.
    EXPECT_LE(error, page + above_figure(page)) << told(worst, error) << ", above the page";
    // An empty optional differs from every maker, so an unknown processor leaves here for each
    // row. On Intel the rows marked with it go on, while those found on AMD have been held to the
    // page and are done.
    if (maker != worst.found_on) continue;
    // Each row is held to its own figure, not just to the highest of its function, so a case that
    // worsens shows even while the page still holds: the dAsin argument listed at 3.03 in LA may
    // not come out at 3.05, though the page has 3.36. For 4156.88 the limit is 4156.885.
    EXPECT_LE(error, worst.figure + above_figure(worst.figure))
        << told(worst, error) << ", above the case";
    // Beyond 2^50 a hundredth is below the spacing of the doubles, and the figure is the error.
    if (worst.reached) {
      // Errors rounded up to hundredths lie less than 0.01 below their figure, so 3.84 asks for at
      // least 3.83, and those rounded to the nearest lie closer still. For zMul's
      // 4503553630551919.0, just below 2^52, doubles are 0.5 apart: taking off 0.01 or adding
      // 0.005 rounds back to the figure, and the two limits together demand exactly that error.
      // Rows marked as not reached skip this, as a bound in closed form need not be met by any
      // argument.
      EXPECT_GE(error, worst.figure - 0.01)
          << told(worst, error) << ", so that the argument no longer reaches its figure";
    }
  }
}

// The cases above come from the sweep's lines of its worst elements, through the line that
// tools/reports/accuracy.py advises adding: each error must read back from its line to the bit, or
// a case pasted as advised misses its own argument's error, as 2369.026 printed in five digits gave
// 2369.00.
TEST(Sweep, WorstLinesCarryEachErrorWhole) {
  // Fixes the whole wording for a strided slot: 3 is LA strided, the arguments stand in
  // hexadecimal within parentheses, and the last parameter, being different from the error, adds
  // the ending about the aimed search. The round trips below rely on the words in front of the two
  // numbers.
  EXPECT_EQ(
      worst_line("zTest", 3, 2.5, {0x1p+0, -0x1.8p+1}, 1.25),
      "zTest worst LA strided 2.5 at (0x1p+0, -0x1.8p+1), raised by the aimed search from 1.25");
  // With both errors equal the search raised nothing, and the ending is left out. Slot 1 is the
  // plain HA, printed without a word for the form.
  EXPECT_EQ(worst_line("dTest", 1, 0.75, {0x1p-3}, 0.75), "dTest worst HA 0.75 at (0x1p-3)");
  // Chosen to need many digits. 1 + 2^-52 takes 17 significant ones, 1.0000000000000002, and would
  // read back as 1 from fewer than that. The last, 2^52 - 0.5, is the largest double that still
  // has a fraction, so a line that dropped the decimals would change it.
  for (const double error : {2369.0260479113, 2920678.2871, 0.50049999, 0x1.0000000000001p+0,
                             4503553630551919.0, 0x1.fffffffffffffp+51}) {
    // Two starting errors for each: a third, whose digits generally run on to the last bit, and
    // the very next double below, the smallest rise there can be. Both differ from the error, so
    // the ending with "from" has to appear each time; a comparison of the two with some tolerance,
    // or of shortened text, would lose it in the second case.
    for (const double of_pieces : {error / 3, std::nextafter(error, 0.0)}) {
      // Slot 0, the plain LA, so that "LA " stands directly before the error; the strided form
      // would put a word between them.
      const std::string line = worst_line("dTest", 0, error, {1}, of_pieces);
      // The added 3 and 5 step over "LA " and "from " to the first digit. The second search runs
      // from the end, where the starting error stands. If either text were absent, npos would wrap
      // round to offset 2 or 4, inside the name dTest, where strtod finds no number and returns 0,
      // so that the comparison fails instead of reading out of bounds.
      const size_t printed = line.find("LA ") + 3, raised = line.rfind("from ") + 5;
      // strtod stops at the blank before "at", so the rest of the line does no harm. The
      // comparison is for equality, not nearness, as a case pasted from the line has to give the
      // same double.
      EXPECT_EQ(std::strtod(line.c_str() + printed, nullptr), error) << line;
      // This number ends the line, so strtod reads up to the terminating zero. It must come back
      // whole too: where it is the next double below the error, a single lost digit could make
      // both numbers look the same.
      EXPECT_EQ(std::strtod(line.c_str() + raised, nullptr), of_pieces) << line;
    }
  }
}

}  // namespace
}  // namespace zeb::test
