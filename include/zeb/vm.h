/* Vector mathematics: r[i] = f(a[i]) for 0 <= i < n.
 *
 * Names. Each function exists for the element types s (float), d (double), c (ComplexFloat) or z
 * (ComplexDouble), in three accuracies. For Exp on floats and on doubles:
 *
 *   HA, high accuracy          _arqsExp, _arqsExp_HA    _arqdExp, _arqdExp_HA    about 1 ulp
 *   LA, low accuracy           _arqsExp_21              _arqdExp_50              about 4 ulp
 *   EP, enhanced performance   _arqsExp_11              _arqdExp_26              half the bits
 *
 * With I after its name (_arqdExpI, _arqdExpI_50) a function takes an increment after each array
 * and works on a[i * inca]; an increment may be negative or zero. The same kernels are in the
 * dispatch table zeb_arq_kernel_dExp_ttab, indexed by ARQ_SLOT_*, and zeb_arq_kernel_dExp_ctab
 * holds their relative costs per element.
 *
 * Arrays need no alignment. A result array may be an argument array, with the same increment, but
 * may not overlap one otherwise.
 *
 * Nothing is checked, and n <= 0 does nothing. A null array with n > 0 ends the process with a
 * segmentation fault (SIGSEGV; an access violation under Windows), and a short one is read or
 * written beyond its end.
 *
 * Floating point. Unless its comment says otherwise, a function computes with rounding to nearest
 * and all exceptions masked. The caller gets its control bits back, with the flags that were raised
 * added to its own. An element in error gets its IEEE result and is reported with a status, as the
 * thread's mode says. A NaN argument gives a NaN and is no error.
 */
#ifndef ZEB_VM_H
#define ZEB_VM_H

#include <stdint.h>

#include "zeb/export.h"
#include "zeb/vm_names.h"

ZEB_BEGIN_DECLS

typedef struct ComplexFloat {
  float re, im;
} ComplexFloat;

typedef struct ComplexDouble {
  double re, im;
} ComplexDouble;

/* ==== Modes. Each thread has its own. ==== */

/* A word of independent groups. It starts as the environment variable ARQ_MODE says, a list such as
 * "ARQ_LA,ARQ_ERRMODE_STDERR", and otherwise as ARQ_HA | ARQ_ERRMODE_DEFAULT. */
typedef uint32_t ArqMode;

enum {
  /* The accuracy that zeb_arq_kernel_GetTTableIndex() selects. */
  ARQ_ACCURACY_MASK = 0xF,
  ARQ_LA = 0x1,
  ARQ_HA = 0x2,
  ARQ_EP = 0x3,

  /* Set only by the environment, and read only by the core library. */
  ARQ_PRECISION_MASK = 0xF0,
  ARQ_DEFAULT_PRECISION = 0x00,
  ARQ_FLOAT_CONSISTENT = 0x10,
  ARQ_DOUBLE_CONSISTEN = 0x20,
  ARQ_RESTORE = 0x30,

  /* What a report does, besides storing the thread's status. */
  ARQ_ERRMODE_MASK = 0xFF00,
  ARQ_ERRMODE_IGNORE = 0x100,    /* alone: nothing */
  ARQ_ERRMODE_ERRNO = 0x200,     /* set errno */
  ARQ_ERRMODE_STDERR = 0x400,    /* print a message */
  ARQ_ERRMODE_EXCEPT = 0x800,    /* raise the x87 exception; it traps if enabled below */
  ARQ_ERRMODE_CALLBACK = 0x1000, /* call the thread's callback */
  ARQ_ERRMODE_NOERR = 0x2000,    /* alone: not even the status is stored */
  ARQ_ERRMODE_DEFAULT = ARQ_ERRMODE_ERRNO | ARQ_ERRMODE_EXCEPT | ARQ_ERRMODE_CALLBACK,

  /* Kept for the core library. */
  ARQ_CORE_MASK = 0x30000,

  /* Whether subnormal arguments and results count as zeros. Off unless the group is exactly ON.
   * docs/vector.md lists the functions and results that keep subnormals all the same. */
  ARQ_FLUSH_MASK = 0x3C0000,
  ARQ_FLUSH_ON = 0x280000,
  ARQ_FLUSH_OFF = 0x140000,

  ARQ_TRAP_MASK = 0xF000000,
  ARQ_TRAP_INVALID = 0x1000000,
  ARQ_TRAP_DIVBYZERO = 0x2000000,
  ARQ_TRAP_OVERFLOW = 0x4000000,
  ARQ_TRAP_UNDERFLOW = 0x8000000
};

/* Every service has two names: _arqSetMode is also zeb_arq_kernel_SetMode. */
#define ZEB_VM_SERVICE(result, name, parameters) \
  ZEB_API result _arq##name parameters;          \
  ZEB_API result zeb_arq_kernel_##name parameters;

/* Replaces the groups in which `mode` has a bit, so none can be cleared. Returns the old mode. */
ZEB_VM_SERVICE(ArqMode, SetMode, (ArqMode mode))
ZEB_VM_SERVICE(ArqMode, GetMode, (void))

/* The slots of a dispatch table (ArqDispatchTable: three kernels) and of its costs. */
enum { ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP };
typedef float ArqCostTable[3];

/* The slot for the thread's mode, or for a given one: the accuracy code less one, unchecked. */
ZEB_API int32_t zeb_arq_kernel_GetTTableIndex(void);
ZEB_API int32_t zeb_arq_kernel_GetTTableIndexM(int32_t ignored, ArqMode mode);

/* The processor level that the module needs: 3, for SSSE3. */
ZEB_API int dll_cpu_version(void);

/* ==== Errors ==== */

typedef int32_t ArqStatus;

enum {
  ARQ_BAD_POINTER = -2, /* these two are the core library's; no kernel reports them */
  ARQ_BAD_LENGTH = -1,
  ARQ_OK = 0,
  ARQ_DOMAIN_ERROR = 1,
  ARQ_SINGULARITY = 2,
  ARQ_OVERFLOW = 3,
  ARQ_UNDERFLOW = 4
};

/* One element in error, given to the callback during the report. Float values are widened exactly,
 * and the results are rounded back to float when they are stored. */
typedef struct ArqErrorRecord {
  ArqStatus code;
  /* The element's number in the call, counting from 0, and not its place in the array: with an
   * increment of 3, the elements at a[6] and a[15] are 2 and 5. Where an input base is set, the
   * elements from the base to the first argument array are added: with the base a, a call on a + 6
   * reports its elements 0 and 1 as 6 and 7, whatever its increments. */
  int32_t index;
  double arg1, arg2; /* a function of one argument gives it twice */
  double res1, res2; /* as stored; a function of one result gives it twice, and stores res1 */
  char name[64];     /* such as "vdExp", at most 47 characters and a NUL */
  int32_t name_length;
  double arg1_im, arg2_im, res1_im, res2_im; /* the imaginary parts; 0 for real elements */
} ArqErrorRecord;

/* Returns nonzero to end the report. With 0 the mode's other actions follow, and the record's
 * results, which the callback may have changed, become the element's. */
typedef int32_t (*ArqErrorCallback)(ArqErrorRecord* record);

/* The status of the thread's last report. Set and Clear return the old one. */
ZEB_VM_SERVICE(ArqStatus, SetErrStatus, (ArqStatus status))
ZEB_VM_SERVICE(ArqStatus, GetErrStatus, (void))
ZEB_VM_SERVICE(ArqStatus, ClearErrStatus, (void))

/* The thread's callback. Set and Clear return the old one, and adjust ARQ_ERRMODE_CALLBACK. */
ZEB_VM_SERVICE(ArqErrorCallback, SetErrorCallBack, (ArqErrorCallback callback))
ZEB_VM_SERVICE(ArqErrorCallback, GetErrorCallBack, (void))
ZEB_VM_SERVICE(ArqErrorCallback, ClearErrorCallBack, (void))

/* For callers that pass an array in chunks: reported indices count from `base`, unless it is null.
 * Returns `base`. */
ZEB_VM_SERVICE(const void*, SetInterfInputVectorPointer, (const void* base))

/* ==== Shapes of the argument lists, plain and strided ==== */

#define ZEB_VM_MIXED(t, A, R, name)                      \
  ZEB_VM_DECLARE(t, name, (int32_t n, const A* a, R* r), \
                 (int32_t n, const A* a, int32_t inca, R* r, int32_t incr))

#define ZEB_VM_UNARY(t, T, name) ZEB_VM_MIXED(t, T, T, name)

#define ZEB_VM_BINARY(t, T, name)                         \
  ZEB_VM_DECLARE(                                         \
      t, name, (int32_t n, const T* a, const T* b, T* r), \
      (int32_t n, const T* a, int32_t inca, const T* b, int32_t incb, T* r, int32_t incr))

#define ZEB_VM_TWO_RESULTS(t, T, name)                \
  ZEB_VM_DECLARE(                                     \
      t, name, (int32_t n, const T* a, T* r1, T* r2), \
      (int32_t n, const T* a, int32_t inca, T* r1, int32_t incr1, T* r2, int32_t incr2))

#define ZEB_VM_WITH_SCALAR(t, T, name)                        \
  ZEB_VM_DECLARE(t, name, (int32_t n, const T* a, T b, T* r), \
                 (int32_t n, const T* a, int32_t inca, T b, T* r, int32_t incr))

/* ==== Elementwise basics. All three accuracies are the same. ==== */

/* a + b, a - b, a * b and a * a, correctly rounded. Nothing is reported. */
ZEB_VM_REAL(ZEB_VM_BINARY, Add)
ZEB_VM_REAL(ZEB_VM_BINARY, Sub)
ZEB_VM_REAL(ZEB_VM_BINARY, Mul)
ZEB_VM_REAL(ZEB_VM_UNARY, Sqr)

/* |a|. With unit increments a NaN keeps its sign, and the caller's flush bits hold, not the mode's.
 */
ZEB_VM_REAL(ZEB_VM_UNARY, Abs)

/* Rounding to an integer: up, down, toward zero, to nearest with halves away from zero, and (Rint
 * and NearbyInt alike) to nearest with halves to even. Ceil is +0 between -1 and -0.5. */
ZEB_VM_REAL(ZEB_VM_UNARY, Ceil)
ZEB_VM_REAL(ZEB_VM_UNARY, Floor)
ZEB_VM_REAL(ZEB_VM_UNARY, Trunc)
ZEB_VM_REAL(ZEB_VM_UNARY, Round)
ZEB_VM_REAL(ZEB_VM_UNARY, Rint)
ZEB_VM_REAL(ZEB_VM_UNARY, NearbyInt)

/* The fractional part; the integer part in r1 and the fractional part in r2. All have a's sign. */
ZEB_VM_REAL(ZEB_VM_UNARY, Frac)
ZEB_VM_REAL(ZEB_VM_TWO_RESULTS, Modf)

/* The magnitude of a with the sign of b. */
ZEB_VM_REAL(ZEB_VM_BINARY, CopySign)

/* The neighbour of a toward b. ARQ_OVERFLOW or ARQ_UNDERFLOW if the step leads to an infinity, or
 * to a subnormal or zero. */
ZEB_VM_REAL(ZEB_VM_BINARY, NextAfter)

/* a - b if a > b, else +0. Nothing is reported, not even an overflow. */
ZEB_VM_REAL(ZEB_VM_BINARY, Fdim)

/* The larger or smaller value, or that of larger or smaller magnitude. One NaN gives the other
 * argument. Of two zeros Fmax and Fmin give b, MaxMag and MinMag a. */
ZEB_VM_REAL(ZEB_VM_BINARY, Fmax)
ZEB_VM_REAL(ZEB_VM_BINARY, Fmin)
ZEB_VM_REAL(ZEB_VM_BINARY, MaxMag)
ZEB_VM_REAL(ZEB_VM_BINARY, MinMag)

/* a - k * b exactly, k being a / b rounded to nearest (Remainder) or toward zero (Fmod). A zero b
 * is ARQ_DOMAIN_ERROR in Remainder, and an infinite a gives a NaN without a report; a zero b or an
 * infinite a is ARQ_SINGULARITY in Fmod. */
ZEB_VM_REAL(ZEB_VM_BINARY, Remainder)
ZEB_VM_REAL(ZEB_VM_BINARY, Fmod)

/* (scalea * a + shifta) / (scaleb * b + shiftb), to a few ulp in float and about 34 bits in double.
 * A zero denominator gives a NaN in float and an infinity in double. Nothing is reported. */
#define ZEB_VM_LINEAR_FRACTION(t, T, name)                                                        \
  ZEB_VM_DECLARE(                                                                                 \
      t, name, (int32_t n, const T* a, const T* b, T scalea, T shifta, T scaleb, T shiftb, T* r), \
      (int32_t n, const T* a, int32_t inca, const T* b, int32_t incb, T scalea, T shifta,         \
       T scaleb, T shiftb, T* r, int32_t incr))
ZEB_VM_REAL(ZEB_VM_LINEAR_FRACTION, LinearFrac)

/* Copies between a dense array and elements chosen by an increment (I), by the nonzero entries of a
 * mask of length n (M), or by a vector of indices (V). There are no strided forms.
 *
 *   PackI   y[i] = a[i * inca]     PackM   y[k++] = a[i]     PackV   y[i] = a[ia[i]]
 *   UnpackI y[i * incy] = a[i]     UnpackM y[i] = a[k++]     UnpackV y[iy[i]] = a[i]
 *
 * The kernels in the dispatch tables take the width of their integers as a fifth argument:
 * ARQ_WIDTH_32, or any other value for 64 bits. */
enum { ARQ_WIDTH_64 = 0, ARQ_WIDTH_32 = 1 };

#define ZEB_VM_PACK(t, T, name, Narrow, Wide)                                      \
  ZEB_VM_DECLARE_WRAPPED(t, name, (int32_t n, const T* a, Narrow selection, T* y), \
                         (int64_t n, const T* a, Wide selection, T* y, int32_t width))
#define ZEB_VM_UNPACK(t, T, name, Narrow, Wide)                                    \
  ZEB_VM_DECLARE_WRAPPED(t, name, (int32_t n, const T* a, T* y, Narrow selection), \
                         (int64_t n, const T* a, T* y, Wide selection, int32_t width))
#define ZEB_VM_PACK_AND_UNPACK(t, T)                        \
  ZEB_VM_PACK(t, T, PackI, int32_t, int64_t)                \
  ZEB_VM_PACK(t, T, PackM, const int32_t*, const void*)     \
  ZEB_VM_PACK(t, T, PackV, const int32_t*, const void*)     \
  ZEB_VM_UNPACK(t, T, UnpackI, int32_t, int64_t)            \
  ZEB_VM_UNPACK(t, T, UnpackM, const int32_t*, const void*) \
  ZEB_VM_UNPACK(t, T, UnpackV, const int32_t*, const void*)

ZEB_VM_PACK_AND_UNPACK(s, float)
ZEB_VM_PACK_AND_UNPACK(d, double)
ZEB_VM_PACK_AND_UNPACK(c, ComplexFloat)
ZEB_VM_PACK_AND_UNPACK(z, ComplexDouble)

/* ==== Roots, reciprocals and division ==== */

/* 1 / a and a / b; HA is correctly rounded. A zero divisor is ARQ_SINGULARITY, even in 0 / 0 (but
 * in double HA with unit increments only for a finite dividend); nothing else is reported. */
ZEB_VM_REAL(ZEB_VM_UNARY, Inv)
ZEB_VM_REAL(ZEB_VM_BINARY, Div)

/* The square root and its reciprocal, for a >= 0, else ARQ_DOMAIN_ERROR; InvSqrt of a zero is
 * ARQ_SINGULARITY. Even HA is not correctly rounded, and last bits may differ between processors.
 */
ZEB_VM_REAL(ZEB_VM_UNARY, Sqrt)
ZEB_VM_REAL(ZEB_VM_UNARY, InvSqrt)

/* sqrt(a * a + b * b) without undue overflow; infinite if either is. Nothing is reported. */
ZEB_VM_REAL(ZEB_VM_BINARY, Hypot)

/* The real cube root, its reciprocal and its square, for any a. InvCbrt of a zero is
 * ARQ_SINGULARITY. */
ZEB_VM_REAL(ZEB_VM_UNARY, Cbrt)
ZEB_VM_REAL(ZEB_VM_UNARY, InvCbrt)
ZEB_VM_REAL(ZEB_VM_UNARY, Pow2o3)

/* a * sqrt(a) for a >= 0, else ARQ_DOMAIN_ERROR. Overflow and underflow are silent. */
ZEB_VM_REAL(ZEB_VM_UNARY, Pow3o2)

/* ==== Powers ==== */

/* a to the power b, with the special values of C's pow: a^0 and 1^b are 1 even for a NaN, and a
 * negative a needs an integer b. ARQ_DOMAIN_ERROR for a finite a < 0 with a finite b that is no
 * integer (a NaN), and for a zero with b < 0 (an infinity). ARQ_OVERFLOW if finite arguments give
 * an infinity otherwise. Underflow is silent. In EP even a power such as 2^3 may be inexact. */
ZEB_VM_REAL(ZEB_VM_BINARY, Pow)

/* e^(b ln a), which is Pow for a > 0. Every a < 0, and -0 with a NaN, gives a NaN and
 * ARQ_DOMAIN_ERROR. 0^0, Inf^0, 1^Inf and all other powers with a NaN are NaNs, and a zero with
 * b < 0 gives +Inf, without a report. ARQ_OVERFLOW as in Pow. ARQ_UNDERFLOW for results below
 * 2^-1032, or in float 2^-136 (in HA only where b ln a <= -103.97210693359375 or a is subnormal).
 */
ZEB_VM_REAL(ZEB_VM_BINARY, Powr)

/* Pow with one exponent for all elements, but overflow is silent too, and reports do not hold b.
 * Some exponents take a shortcut:
 *
 *   0, 1, 2              1, a copy, a * a
 *   -1, 0.5, -0.5, 1.5   Inv, Sqrt, InvSqrt, Pow3o2
 *   3 to 9               in LA and EP, a * a * ... from left to right
 *   -2, -3, -4           in LA and EP, Inv of that product
 *   1/3, -1/3, 2/3       in EP, Cbrt, InvCbrt, Pow2o3
 *
 * Where that is another function, the values, statuses and the name in a report are its own, not
 * those of Pow: (-Inf)^0.5 is a NaN with ARQ_DOMAIN_ERROR, (-0)^0.5 is -0, a zero with b = -1 or
 * -0.5 gives an infinity of its sign with ARQ_SINGULARITY, and in EP a negative a has real roots,
 * so that (-8)^(1/3) is about -2. EP takes those three exponents as the true fractions, whose
 * powers differ from a^b for the float or double b by up to |ln a| / 6 ulps (|ln a| / 3 for 2/3).
 * The product for -2, -3 and -4 is rounded before Inv takes it: where it is subnormal, its rounding
 * alone may cost the result up to 4 ulps; where it is zero (in flush mode also where it would be
 * subnormal, as for results above 2^1022, or 2^126 in float) the result is an infinity with Inv's
 * ARQ_SINGULARITY; and where it overflows the result is 0, even if a^b is a subnormal. */
ZEB_VM_REAL(ZEB_VM_WITH_SCALAR, Powx)

/* ==== Exponentials and logarithms ==== */

/* e^a, 2^a and 10^a; -Inf gives +0. ARQ_OVERFLOW if a finite argument gives +Inf, and ARQ_UNDERFLOW
 * if it gives a subnormal or +0, even an exact one. Results are normal for
 *
 *            float              double
 *   Exp      -87.33 to 88.72    -708.39 to 709.78
 *   Exp2     -126 to below 128  -1022 to below 1024
 *   Exp10    -37.92 to 38.53    -307.65 to 308.25
 *
 * Exp2 and Exp10 are the same in all accuracies. Under ARQ_ERRMODE_NOERR, Exp gives +Inf and +0
 * without raising the overflow or underflow flag for them.
 *
 * In flush mode double Exp and Exp10, in every accuracy, give the least normal number with
 * ARQ_UNDERFLOW where the exact result lies below it by less than 2^-21 of it, as
 * docs/vector.md says: they form such a result from its leading bits and the rest, and flushing
 * drops only the rest. Float Exp and Exp10 and double Exp2 give +0 there. */
ZEB_VM_REAL(ZEB_VM_UNARY, Exp)
ZEB_VM_REAL(ZEB_VM_UNARY, Exp2)
ZEB_VM_REAL(ZEB_VM_UNARY, Exp10)

/* e^a - 1, accurate also near zero. ARQ_OVERFLOW as in Exp. */
ZEB_VM_REAL(ZEB_VM_UNARY, Expm1)

/* Logarithms to the bases e, 2 and 10. A zero gives -Inf and ARQ_SINGULARITY, and a < 0 gives a NaN
 * and ARQ_DOMAIN_ERROR. Log2 of a power of two is exact.
 *
 * With unit increments _arqdLn_26 has only 20.5 correct bits, its fewest, just below 1 + 2^-10,
 * computes with the caller's rounding whatever the mode, takes a subnormal argument as it is even
 * where the caller or the mode would flush it, and raises no flag in MXCSR for its errors. With
 * other increments it has 30 bits, follows the usual rules and reports as "vdLnI". */
ZEB_VM_REAL(ZEB_VM_UNARY, Ln)
ZEB_VM_REAL(ZEB_VM_UNARY, Log2)
ZEB_VM_REAL(ZEB_VM_UNARY, Log10)

/* ln(1 + a), accurate also near zero. -1 gives -Inf and ARQ_SINGULARITY, and a < -1 gives a NaN and
 * ARQ_DOMAIN_ERROR. */
ZEB_VM_REAL(ZEB_VM_UNARY, Log1p)

/* floor(log2 |a|), exactly. An infinity gives +Inf; a zero gives -Inf and ARQ_DOMAIN_ERROR. */
ZEB_VM_REAL(ZEB_VM_UNARY, Logb)

/* ==== Hyperbolic functions ==== */

/* ARQ_OVERFLOW for a finite |a| from 89.416 (float) or 710.476 (double) on. */
ZEB_VM_REAL(ZEB_VM_UNARY, Sinh)
ZEB_VM_REAL(ZEB_VM_UNARY, Cosh)

/* Defined for every a. Nothing is reported. */
ZEB_VM_REAL(ZEB_VM_UNARY, Tanh)

/* The inverses. Large arguments of Asinh and Acosh may raise the overflow and invalid flags
 * although their results are right. Asinh reports nothing. */
ZEB_VM_REAL(ZEB_VM_UNARY, Asinh)

/* The result is not negative. a < 1 gives a NaN and ARQ_DOMAIN_ERROR. */
ZEB_VM_REAL(ZEB_VM_UNARY, Acosh)

/* 1 and -1 give an infinity and ARQ_SINGULARITY; |a| > 1 gives a NaN and ARQ_DOMAIN_ERROR. */
ZEB_VM_REAL(ZEB_VM_UNARY, Atanh)

/* ==== Trigonometric functions ==== */

/* Of an angle in radians. Every finite argument keeps the full accuracy and has a finite result,
 * though those beyond 8256 in float or 65536 in double may take several times as long. An infinite
 * argument gives a NaN and ARQ_DOMAIN_ERROR. In EP a tiny argument need not give a or 1 exactly. */
ZEB_VM_REAL(ZEB_VM_UNARY, Sin)
ZEB_VM_REAL(ZEB_VM_UNARY, Cos)
ZEB_VM_REAL(ZEB_VM_UNARY, Tan)

/* The sine in r1 and the cosine in r2, either of which may be a; range and status as above. The
 * last bits may differ from those of Sin and Cos, and in LA and EP the cosine of a tiny nonzero
 * argument is just below 1. */
ZEB_VM_REAL(ZEB_VM_TWO_RESULTS, SinCos)

/* ==== Trigonometric functions in degrees and in multiples of pi ==== */

/* Sind(a) is the sine of a degrees and Sinpi(a) the sine of pi * a. Every finite argument is
 * reduced without error. An infinite one gives a NaN and ARQ_DOMAIN_ERROR; nothing else is
 * reported, not even an underflow.
 *
 * Multiples of a right angle give exactly 0, 1 or -1, except that float Sind in EP and double Sinpi
 * in LA fall just short of 1 and -1. A sine of zero has the sign of a; a cosine of zero is +0. */
ZEB_VM_REAL(ZEB_VM_UNARY, Sind)
ZEB_VM_REAL(ZEB_VM_UNARY, Cosd)
ZEB_VM_REAL(ZEB_VM_UNARY, Sinpi)
ZEB_VM_REAL(ZEB_VM_UNARY, Cospi)

/* Range and status as above. Zeros and poles have the sign of sine / cosine: Tand(180) is -0,
 * Tand(90) is +infinity and Tand(270) is -infinity. A pole is not reported, but raises the invalid
 * or the divide-by-zero flag. */
ZEB_VM_REAL(ZEB_VM_UNARY, Tand)
ZEB_VM_REAL(ZEB_VM_UNARY, Tanpi)

/* ==== Inverse trigonometric functions ==== */

/* In radians, within [-pi/2, pi/2] and [0, pi]. |a| > 1 gives a NaN and ARQ_DOMAIN_ERROR. In float
 * EP the arcsine of a tiny argument is 1.00003 a. */
ZEB_VM_REAL(ZEB_VM_UNARY, Asin)
ZEB_VM_REAL(ZEB_VM_UNARY, Acos)

/* In radians, within [-pi/2, pi/2], for every a. Nothing is reported. In EP the arctangent of a
 * tiny argument is a little smaller than a. */
ZEB_VM_REAL(ZEB_VM_UNARY, Atan)

/* The angle of the point with ordinate a and abscissa b, within [-pi, pi] and with the sign of a.
 * Two zeros give a zero if b is +0, and pi if it is -0. Nothing is reported. */
ZEB_VM_REAL(ZEB_VM_BINARY, Atan2)

/* Asin and Acos divided by pi, with the same domain and status. The arguments 1 and -1 have exact
 * results, but may raise the invalid flag. */
ZEB_VM_REAL(ZEB_VM_UNARY, Asinpi)
ZEB_VM_REAL(ZEB_VM_UNARY, Acospi)

/* Atan divided by pi. Nothing is reported. Only in HA is Atanpi(1) sure to be 0.25. */
ZEB_VM_REAL(ZEB_VM_UNARY, Atanpi)

/* Atan2 divided by pi. Two zeros, or in flush mode two subnormals, give a zero or 1 by the rule of
 * Atan2, and ARQ_DOMAIN_ERROR. */
ZEB_VM_REAL(ZEB_VM_BINARY, Atan2pi)

/* ==== Error, normal-distribution, gamma and exponential-integral functions ==== */

/* The error function. Nothing is reported. */
ZEB_VM_REAL(ZEB_VM_UNARY, Erf)

/* 1 - erf(a), accurate however small. A finite a above 10.054194450378418 (float), or from
 * 27.226017111108366 (double) on, gives +0 and ARQ_UNDERFLOW; subnormal results are not reported.
 * Below that float limit, where the rounded result is 2^-149, HA gives +0 above 10.0390625 and EP
 * from 10.046875 on, without a report. Doubles have one accuracy. */
ZEB_VM_REAL(ZEB_VM_UNARY, Erfc)

/* The inverse of Erf on (-1, 1). Either end gives an infinity and ARQ_SINGULARITY; beyond them is a
 * NaN and ARQ_DOMAIN_ERROR. */
ZEB_VM_REAL(ZEB_VM_UNARY, ErfInv)

/* The inverse of Erfc on (0, 2), with the same statuses at and beyond the ends. For doubles with
 * unit increments the caller's rounding holds, no flush mode applies, and a = 1 gives -0. With
 * other increments it gives +0, results for a up to about 2^-53 may differ by an ulp, and reports
 * name "vdErfcInvI". */
ZEB_VM_REAL(ZEB_VM_UNARY, ErfcInv)

/* The standard normal distribution function. A finite a below -14.170185089111328 (float) or
 * -38.485408335567335 (double) gives +0 and ARQ_UNDERFLOW; subnormal results are not reported.
 * Above those limits, where the rounded result is 2^-149 or 2^-1074, float HA and LA give +0 below
 * -14.1640625, and double EP at -38.485408335567328, without a report. */
ZEB_VM_REAL(ZEB_VM_UNARY, CdfNorm)

/* Its inverse on (0, 1), with the statuses of ErfInv at and beyond the ends. With unit increments
 * the caller's rounding holds and no flush mode applies. With other increments results for a up to
 * about 2^-24 or 2^-53 may differ slightly, and reports name "vsCdfNormInvI" or "vdCdfNormInvI". */
ZEB_VM_REAL(ZEB_VM_UNARY, CdfNormInv)

/* ln |Gamma(a)|, in one accuracy. The result is +infinity for zeros and negative integers
 * (ARQ_SINGULARITY), above 4.085e36 or 2.56e305 (ARQ_OVERFLOW) and for both infinities (no report).
 * Doubles ignore the flush mode. */
ZEB_VM_REAL(ZEB_VM_UNARY, LGamma)

/* Gamma(a), in one accuracy. Zeros are ARQ_SINGULARITY; negative integers and -infinity are
 * ARQ_DOMAIN_ERROR. ARQ_OVERFLOW from 35.04 (float) or 171.62 (double) on, and for |a| <= 2^-128 or
 * 2^-1024. ARQ_UNDERFLOW below -43 or -185; subnormal and zero results above are not reported. */
ZEB_VM_REAL(ZEB_VM_UNARY, TGamma)

/* The exponential integral E1(a), of exp(-t) / t from a to infinity; LA is the same as HA. Zeros
 * give +infinity and ARQ_SINGULARITY, negative arguments a NaN and ARQ_DOMAIN_ERROR. Underflow is
 * not reported. Doubles ignore the flush mode. */
ZEB_VM_REAL(ZEB_VM_UNARY, ExpInt1)

/* ==== Complex arithmetic and powers ====
 *
 * All take any arguments. The only status is ARQ_OVERFLOW, for an infinite part that comes from
 * finite arguments. LA is the same as HA, and EP reports nothing except in Pow and Powx. */

/* a + b and a - b, each part correctly rounded. An infinite part in either argument silences the
 * report for both parts of the result; a NaN does not. */
ZEB_VM_COMPLEX(ZEB_VM_BINARY, Add)
ZEB_VM_COMPLEX(ZEB_VM_BINARY, Sub)

/* a * b. In HA each part is within little more than half an ulp, however its two products cancel.
 * In EP a part keeps about 13 (float) or 32 (double) bits at worst while no product overflows or is
 * subnormal. Where one overflows the part is infinite, even if the other product brings it back
 * into range: (2^512 + 2^512 i) (2^512 + (2^512 - 2^459) i) is Inf + Inf i in EP, 2^971 + Inf i in
 * HA. A number with an infinite part is an infinity, even if the other is a NaN; times any number
 * but zero or a NaN it gives an infinity, which may have one NaN part. */
ZEB_VM_COMPLEX(ZEB_VM_BINARY, Mul)

/* a * conj(b), by the same rules, except that zMulByConj LA and HA with unit increments add up
 * the rounding errors of the products with roundings of their own: the error of a part is at most
 * half an ulp plus 2^-77 of the larger of its two products, so a part that nearly cancels may keep
 * few of its bits, such as 24 where it is 2^-55 of its products. They compute with the caller's
 * rounding and flush bits whatever the mode, and report an overflow only where no part of a or b
 * is zero: (10^200 i) * conj(1 + 10^200 i) is Inf + 10^200 i without a report. With other
 * increments it reports such an overflow, as "vzMulByConjI". */
ZEB_VM_COMPLEX(ZEB_VM_BINARY, MulByConj)

/* a / b, each part within little more than half an ulp. A zero divisor gives an infinity, or NaNs
 * in 0 / 0, and is not reported. A finite number over an infinity is zero.
 *
 * _arqcDiv_11 has about 11 correct bits, no rules for special values, and serves only where |b|^2
 * and |a| |b| are normal floats below 2^126. */
ZEB_VM_COMPLEX(ZEB_VM_BINARY, Div)

/* exp(b Ln(a)), in Powx with one b for all elements. There is one accuracy. Ln and exp are worked
 * out in 80 bits and rounded to nearest, and keep a subnormal double base or result; only the
 * product b Ln(a), taken in double, and in float the widening of a and b and the rounding of each
 * part to float, follow the caller's rounding and flush bits. So with b = 2 or i, whose product is
 * exact, a double result has the bits of rounding to nearest under every rounding. b Ln(a) is
 * rounded to double, so the error of a double result grows with |b| |Ln(a)|, to at most 5.42 |b|
 * |Ln(a)| + 1 ulp. 0^0 and 1^Inf are NaNs. An overflow is reported only if no part of a or b is
 * zero; a report of Powx gives a as both arguments.
 *
 * The kernels in the dispatch tables of zPowx take the address of b. */
ZEB_VM_COMPLEX(ZEB_VM_BINARY, Pow)
ZEB_VM_WITH_SCALAR(c, ComplexFloat, Powx)
ZEB_VM_DECLARE_WRAPPED(z, Powx,
                       (int32_t n, const ComplexDouble* a, ComplexDouble b, ComplexDouble* r),
                       (int32_t n, const ComplexDouble* a, const ComplexDouble* b,
                        ComplexDouble* r))
ZEB_VM_DECLARE_WRAPPED(z, PowxI,
                       (int32_t n, const ComplexDouble* a, int32_t inca, ComplexDouble b,
                        ComplexDouble* r, int32_t incr),
                       (int32_t n, const ComplexDouble* a, int32_t inca, const ComplexDouble* b,
                        ComplexDouble* r, int32_t incr))

/* ==== Complex modulus, argument and cis ====
 *
 * All take any argument and report nothing. Last bits of Abs and Arg may differ between processors.
 */

/* |a| without undue overflow or underflow; infinite if a part is, even beside a NaN. */
ZEB_VM_MIXED(c, ComplexFloat, float, Abs)
ZEB_VM_MIXED(z, ComplexDouble, double, Abs)

/* The angle of a in [-pi, pi], with the sign of a.im and the special values of Atan2(a.im, a.re).
 */
ZEB_VM_MIXED(c, ComplexFloat, float, Arg)
ZEB_VM_MIXED(z, ComplexDouble, double, Arg)

/* cos(a) + i sin(a), with the values of SinCos. An infinity gives NaNs. In LA and EP the cosine of
 * a tiny number other than zero is just below 1. */
ZEB_VM_MIXED(c, float, ComplexFloat, CIS)
ZEB_VM_MIXED(z, double, ComplexDouble, CIS)

/* ==== Complex elementary functions ====
 *
 * All take any argument and give the principal value, with the zeros, infinities and NaNs of C99
 * Annex G; on a branch cut the sign of a zero part chooses the side. Errors are in ulps of the
 * result's modulus. The only status is ARQ_OVERFLOW, from Exp, Sin, Cos, Sinh and Cosh, for an
 * infinite part that comes from an argument whose parts are both finite and not zero. Poles, such
 * as Ln(0) and Atanh(1), report nothing.
 *
 * Sqrt, Exp and Ln may differ in the last bit of a part between unit and other increments; float
 * Sqrt in LA and EP, whose strided forms divide where the unit ones refine the processor's
 * estimate of a reciprocal root, by up to 5 ulps of a part; and double Ln in EP, whose two forms
 * take an angle with |a.re| = |a.im|, from 2^-500 to below 2^500, to either side of the diagonal,
 * by up to 22 million ulps of the imaginary part there, each within the half of the bits that EP
 * keeps. Flushing follows the mode in Ln, in Exp and in Sqrt with other increments, but double Ln
 * with unit increments works out in 80 bits the elements with a part that is zero, subnormal,
 * infinite, NaN, below 2^-500 or from 2^500 on in magnitude, and keeps their subnormal parts and
 * results whatever the mode: in flush mode Ln(5e-324 i) is -744.44 + 1.5708 i with unit
 * increments and -Inf + 0 i with others. In the rest, and in zExp HA with unit increments, the
 * caller's rounding and flush bits hold. Under a directed rounding their errors, and those of the
 * other functions that keep the caller's rounding, grow beyond the figures given here for rounding
 * to nearest, as docs/accuracy.md gives them. The double-complex functions from Log10 on, worked
 * out in 80 bits, keep subnormals all the same and round to nearest, except that Tan and Tanh round
 * a part near 1 or -1 as the caller says: rounding down, a part may be -1 - 2^-52 or 1 + 2^-52,
 * outside [-1, 1], as Tanh(-0x1.26c1ea39b1945p+400 + 0x1.203c77f065f20p-2 i) has the real part
 * -0x1.0000000000001p+0; the real part of float Tanh may so be -1 - 2^-23.
 *
 * Some double elements are worked out in x87 arithmetic that rounds as the caller's x87 control
 * word says, not to nearest: in zExp LA and EP those whose real part exceeds about 708.4 in
 * magnitude or whose imaginary part is not finite; every element of zExpI HA and of zSqrtI; and
 * those of zLnI with a finite part below 2^-500 or from 2^500 on in magnitude. Rounding
 * toward zero there costs up to an ulp, and an overflow of zExp becomes DBL_MAX, which is not
 * reported. Those elements of zExp LA and EP, and all of zExpI HA, also ignore the flush mode: a
 * subnormal part counts as it is, and a subnormal result is kept. */

/* The conjugate. Only a sign bit changes. */
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Conj)

/* The root in the right half plane; the cut is the negative real axis. Under 1 ulp, but about 3 in
 * single-precision LA and EP. */
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Sqrt)

/* e^a. Under 1 ulp in HA, under 2 in LA and EP. */
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Exp)

/* ln|a| + i arg a, with the angle in [-pi, pi] and the cut on the negative real axis. Under 1 ulp
 * in HA and about 3 in single-precision LA; EP keeps half the bits. The real part stays accurate
 * near the unit circle. */
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Ln)

/* From here on the three accuracies are the same: each part is worked out in 80 bits and rounded,
 * to little more than half an ulp. */

/* Ln(a) / ln 10. */
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Log10)

/* The circular and hyperbolic functions. */
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Sin)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Cos)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Tan)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Sinh)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Cosh)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Tanh)

/* Their inverses. Asin, Acos and Atanh are cut along the real axis outside [-1, 1], Acosh along it
 * below 1, and Atan and Asinh along the imaginary axis outside [-i, i]. */
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Asin)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Acos)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Atan)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Asinh)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Acosh)
ZEB_VM_COMPLEX(ZEB_VM_UNARY, Atanh)

ZEB_END_DECLS

#endif
