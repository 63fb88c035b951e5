// The arithmetic of the multiplicative congruential generators.
#pragma once

#include "platform/types.h"

namespace zeb::rng {

// value modulo `modulus`, where a modulus of 0 stands for 2^32: the arithmetic of 32-bit words, the
// one larger modulus whose residues all fit in one.
constexpr u32 residue(u64 value, u32 modulus) {
  return modulus != 0 ? value % modulus : static_cast<u32>(value);
}

// By squaring, from the lowest bit of the exponent up.
template <class Word>
Word power(Word base, u64 exponent, auto multiply) {
  Word result = 1;
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = multiply(result, base);
    base = multiply(base, base);
  }
  return result;
}

// Moves x on by `steps` steps of x = a x.
template <class Word>
void skip_steps(Word& x, Word a, u64 steps, auto multiply) {
  x = multiply(power(a, steps, multiply), x);
}

// Moves x on by k steps, and makes each later step count for `stride`.
template <class Word>
void leapfrog_steps(Word& x, Word& a, u32 k, i32 stride, auto multiply) {
  skip_steps(x, a, k, multiply);
  a = power(a, stride, multiply);
}

// Zero would be the end of the sequence.
template <class Word>
Word nonzero(Word seed) {
  return seed != 0 ? seed : 1;
}

}  // namespace zeb::rng
