// The series and tables of the natural logarithm, shared by Ln, Log1p and the inverse hyperbolics.
#pragma once

#include "vm/explog/log_reduction.h"
#include "vm/tables/ln_pair_table.h"
#include "vm/tables/ln_pair_table_f32.h"
#include "vm/tables/ln_table.h"

namespace zeb::vm {

// ln 2 as the tables of pairs split it: both products with an exponent are exact.
template <class T>
inline constexpr HiLo<T> kLn2OfPairTable =
    by_precision<T>(HiLo{0x1.62e4p-1f, 0x1.7f7cp-20f}, HiLo{0x1.62e42fefap-1, 0x1.cf79abc9ep-40});

// ln(1 + r) - r for |r| < 2^-9, highest degree first and down to r².
inline constexpr double kLnSeries[] = {0x1.9999cacdb4d0ap-3, -0x1.0000148058ee1p-2,
                                       0x1.55555555543c5p-2, -0x1.ffffffffff81fp-2};

inline f64x2 ln_tail(f64x2 r) { return (r * r) * in_pairs(r, kLnSeries); }
inline f64x2 rough_ln_tail(f64x2 r) { return (r * r) * horner(r, kLnSeries[2], kLnSeries[3]); }

// The same for |r| < 2^-7.
inline f32x4 ln_tail(f32x4 r) { return (r * r) * horner(r, 0x1.555672p-2f, -0x1.00006cp-1f); }

// k ln 2 - ln c in two parts.
template <RealVector V>
HiLo<V> coarse_ln(const ReciprocalReduction<V>& reduced) {
  return reduced.coarse_log(*by_precision<V>(&ArqSLogTableHiLo, &ArqDLogTableHiLo),
                            kLn2OfPairTable<Scalar<V>>);
}

// k ln 2 - ln c + rest, in one part throughout.
inline f64x2 folded_ln(const ReciprocalReduction<f64x2>& reduced, f64x2 rest) {
  return reduced.folded_exponent() * kLn2<double> + (reduced.look_up(ArqDLogTable) + rest);
}

// For a CentredReduction, likewise down to f².
inline constexpr float kCentredLnLA[] = {
    -0x1.36d444p-3f, 0x1.5b70d6p-3f, -0x1.5126bp-3f, 0x1.95f702p-3f,
    -0x1.000c3ap-2f, 0x1.555dcep-2f, -0.5f};
inline constexpr float kCentredLnEP[] = {0x1.c25266p-3f, -0x1.11d1fcp-2f, 0x1.54e2cp-2f, -0.5f};

}  // namespace zeb::vm
