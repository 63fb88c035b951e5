// Two ways to evaluate p(F) s, after Haramoto, Matsumoto, Nishimura, Panneton and L'Ecuyer.
#include "rng/generators/jump.h"

#include <bit>

#include "platform/memory.h"

namespace zeb::rng {
namespace {

// The remainder p = x^n mod P.
struct Remainder {
  const u32* words;
  i32 degree;

  u32 bit(i32 i) const { return words[i / 32] >> i % 32 & 1; }
};

// An array of the generator's records.
class States {
 public:
  States(i64 count, i32 size) : bytes_(count * size), size_(size) {}
  explicit operator bool() const { return bool(bytes_); }
  StreamState* operator[](i64 i) const {
    return reinterpret_cast<StreamState*>(&bytes_[i * size_]);
  }

 private:
  Scratch<u8> bytes_;
  i32 size_;
};

void step(const JumpStateOps& ops, StreamState* state, i32 times) {
  for (i32 i = 0; i < times; ++i) ops.step(state);
}

// Horner's rule for the coefficients from x^first down.
void finish_by_horner(const JumpStateOps& ops, Remainder p, i32 first, const StreamState* s,
                      StreamState* sum) {
  for (i32 i = first; i >= 0; --i) {
    ops.step(sum);
    if (p.bit(i)) ops.add(sum, s, 0);
  }
}

StreamState* evaluate_by_horner(const JumpStateOps& ops, Remainder p, const StreamState* s,
                                const States& scratch) {
  ops.copy(scratch[0], s, 0);
  finish_by_horner(ops, p, p.degree - 1, s, scratch[0]);
  return scratch[0];
}

// A window is a set bit and the seven below it, which index a table of states.
constexpr i32 kIndexBits = 7, kTableSize = 1 << kIndexBits;
constexpr i32 kSum = kTableSize, kTerm = kTableSize + 1, kWindowStates = kTableSize + 2;

// Entry v becomes (x^7 + v)(F) s. The entries are visited in the order of a Gray code, so that
// each is the one before it plus a single term.
void fill_table(const JumpStateOps& ops, const StreamState* s, const States& states) {
  ops.copy(states[0], s, 0);
  step(ops, states[0], kIndexBits);
  for (u32 j = 1, previous = 0; j < kTableSize; ++j) {
    const i32 changed_bit = kIndexBits - 1 - std::countr_zero(j);
    const u32 v = previous ^ 1 << changed_bit;
    ops.copy(states[kTerm], s, 0);
    step(ops, states[kTerm], changed_bit);
    ops.copy(states[v], states[previous], 0);
    ops.add(states[v], states[kTerm], 0);
    previous = v;
  }
}

StreamState* evaluate_by_window(const JumpStateOps& ops, Remainder p, const StreamState* s,
                                const States& states) {
  fill_table(ops, s, states);
  StreamState* sum = states[kSum];
  ops.zero(sum);
  i32 i = p.degree;
  while (i >= kIndexBits) {
    ops.step(sum);
    if (!p.bit(i--)) continue;
    u32 v = 0;
    for (i32 k = 0; k < kIndexBits; ++k) v = v << 1 | p.bit(i--);
    step(ops, sum, kIndexBits);
    ops.add(sum, states[v], 0);
  }
  finish_by_horner(ops, p, i, s, sum);
  return sum;
}

// evaluate(ops, p, s, scratch) returns the one of its scratch states that holds p(F) s.
QlxStatus jump(StreamState* stream, const LinearGenerator& generator, u64 count, i32 state_count,
               auto evaluate) {
  const auto& [ops, state_size, nwords, exponents] = generator;
  i32 k = 0;
  if (count == 0 || !ops.prologue(stream, &count, &k)) return QLX_OK;

  const Scratch<u32> words(2 * i64{nwords});
  const States scratch(state_count, state_size);
  if (!words || !scratch) return QLX_NO_MEMORY;
  const i32 degree = exponents.back();
  const QlxStatus status =
      __qlxPolyRem(count, degree, exponents.size(), exponents.data(), nwords, words.get());
  if (status != QLX_OK) return status;

  Remainder p = {words.get(), degree - 1};
  while (!p.bit(p.degree)) --p.degree;  // x does not divide P, so p is not zero
  ops.store(stream, evaluate(ops, p, stream, scratch), k);
  return QLX_OK;
}

}  // namespace

QlxStatus jump_by_horner(StreamState* stream, const LinearGenerator& generator, u64 count) {
  return jump(stream, generator, count, 1, evaluate_by_horner);
}

QlxStatus jump_by_window(StreamState* stream, const LinearGenerator& generator, u64 count) {
  return jump(stream, generator, count, kWindowStates, evaluate_by_window);
}

}  // namespace zeb::rng

using namespace zeb;

// The degree is also the last exponent.
QlxStatus __qlx_SkipAheadHorner(StreamState* stream, QlxJumpZero* zero, QlxJumpAdd* add,
                                QlxJumpCopy* copy, QlxJumpStep* step, QlxJumpStore* store,
                                QlxJumpPrologue* prologue, u64 nskip, i32 nwords, i32 /*degree*/,
                                i32 state_size, i32 nterms, const u32* exponents) {
  const rng::JumpStateOps ops = {zero, add, copy, step, store, prologue};
  return rng::jump_by_horner(stream, {ops, state_size, nwords, {exponents, size_t(nterms)}}, nskip);
}

QlxStatus __qlx_SkipAheadSWin(StreamState* stream, QlxJumpZero* zero, QlxJumpAdd* add,
                              QlxJumpCopy* copy, QlxJumpStep* step, QlxJumpStore* store,
                              QlxJumpPrologue* prologue, u64 nskip, i32 nwords, i32 /*degree*/,
                              i32 state_size, i32 nterms, const u32* exponents) {
  const rng::JumpStateOps ops = {zero, add, copy, step, store, prologue};
  return rng::jump_by_window(stream, {ops, state_size, nwords, {exponents, size_t(nterms)}}, nskip);
}
