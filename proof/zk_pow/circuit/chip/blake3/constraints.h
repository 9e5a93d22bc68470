// The BLAKE3 chip's constraints, written once against the evaluator: the eight half-G
// relations of a row pair (block 0 through blocks 1, 2, 3 to the next row's block 0),
// additions checked with small carries and XOR with rotation through the bit runs of
// the b and d words; the output-row equalities that let the XOR outputs read the
// compression output; and the initial-state check of a compression's first row. Every
// constraint is plain (no row filter), so the relations also hold from the last row to
// row 0. The base, extension and circuit instances run this code and emit the same
// constraints in the same order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "blake3_raw/blake3_raw.h"
#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::chip::blake3 {

// One state block as taken from a row: a and c words as values, b and d words as runs
// of 32 bits, least significant first.
template <class T>
struct Blake3StateView {
  std::array<T, 4> a;
  std::array<std::span<const T, 32>, 4> b;
  std::array<T, 4> c;
  std::array<std::span<const T, 32>, 4> d;
};

// The next 264 cells: a (4 values), b (4 runs of 32), c (4 values), d (4 runs of 32).
template <class T>
Blake3StateView<T> consume_blake3_state(utils::air_utils::RowView<T>& view) {
  const auto a = view.template consume_array<4>();
  const auto b = view.template consume_slices<4, 32>();
  const auto c = view.template consume_array<4>();
  const auto d = view.template consume_slices<4, 32>();
  return Blake3StateView<T>{a, b, c, d};
}

// The constants the chip's constraints share, requested once per row pair.
template <class T>
struct Blake3Constants {
  T one, two, two_32, two_33;
};

template <class E>
Blake3Constants<typename E::Value> blake3_constants(E& e) {
  Blake3Constants<typename E::Value> k;
  k.one = e.i32(1);
  k.two = e.i32(2);
  k.two_32 = e.u64(uint64_t{1} << 32);
  k.two_33 = e.u64(uint64_t{1} << 33);
  return k;
}

// Σ 2^i·bit_i of a run, by Horner from bit 31.
template <class E>
typename E::Value run_value(E& e, std::span<const typename E::Value, 32> run, typename E::Value two) {
  return e.polyval(std::span<const typename E::Value>(run), two);
}

// Σ 2^i·xor_bit(x_i, y_((i − r) mod 32)): the value of x XOR (y rotated left by r).
template <class E>
typename E::Value xor_value(E& e, std::span<const typename E::Value, 32> x, std::span<const typename E::Value, 32> y,
                            unsigned r, typename E::Value two) {
  std::array<typename E::Value, 32> bits{};
  for (size_t i = 0; i < 32; ++i) bits[i] = e.xor_bit(x[i], y[(i + 32 - r % 32) % 32]);
  return e.polyval(std::span<const typename E::Value>(bits), two);
}

// The value of the bitwise XOR of two runs.
template <class E>
typename E::Value xor_32(E& e, std::span<const typename E::Value, 32> x, std::span<const typename E::Value, 32> y,
                         typename E::Value two) {
  return xor_value(e, x, y, 0, two);
}

// y boolean, and where w = 1: z = x XOR (y rotated left by r), so y = (x XOR z) rotated
// right by r (and z is a 32-bit value).
template <class E>
void xor_32_shift_if(E& e, typename E::Value z, std::span<const typename E::Value, 32> x,
                     std::span<const typename E::Value, 32> y, typename E::Value w, unsigned r, typename E::Value two) {
  for (size_t i = 0; i < 32; ++i) e.constraint_bool(y[i]);
  const auto value = xor_value(e, x, y, r, two);
  e.constraint_eq_if(w, z, value);
}

// Words of a block that one half of one G function reads or writes.
template <class T>
struct GWords {
  T a;
  std::span<const T, 32> b;
  T c;
  std::span<const T, 32> d;
};

template <class T>
GWords<T> g_words(const Blake3StateView<T>& s, size_t ia, size_t ib, size_t ic, size_t id) {
  return {s.a[ia], s.b[ib], s.c[ic], s.d[id]};
}

// One half of one G function from `src` to `dst` with message word m: the first half
// (half = 0) rotates by 16 and 12, the second by 8 and 7. The a sum of three words
// carries 0, 1 or 2; the c sum of two carries 0 or 1.
template <class E>
void half_g(E& e, const GWords<typename E::Value>& src, typename E::Value m, int half,
            const GWords<typename E::Value>& dst, typename E::Value w, const Blake3Constants<typename E::Value>& k) {
  using T = typename E::Value;
  const unsigned r1 = half == 0 ? 16 : 8, r2 = half == 0 ? 12 : 7;
  const T vb = run_value(e, src.b, k.two);
  const T ab = e.add(src.a, vb);
  const T abm = e.add(ab, m);
  const T s = e.sub(abm, dst.a);
  const T s1 = e.sub(s, k.two_32);
  const T s2 = e.sub(s, k.two_33);
  const T ss1 = e.mul(s, s1);
  e.constraint(e.mul(ss1, s2));
  xor_32_shift_if(e, dst.a, src.d, dst.d, w, r1, k.two);
  const T vd = run_value(e, dst.d, k.two);
  const T cd = e.add(src.c, vd);
  const T t = e.sub(cd, dst.c);
  const T t1 = e.sub(t, k.two_32);
  e.constraint(e.mul(t, t1));
  xor_32_shift_if(e, dst.c, src.b, dst.b, w, r2, k.two);
}

template <class T>
struct Blake3Transition {
  std::array<T, 8> xor_outputs;
  Blake3StateView<T> block0;
};

// The round relations of a row pair: the local view stands at the first state block and
// moves past the four; `round_msg` holds the row's 16 message words, `next` the next
// row from its first state block. The XOR/rotation checks hold unless `output_flag` (the
// next row starts a compression); the output equalities hold where it does.
template <class E>
Blake3Transition<typename E::Value> blake3_eval_transition_constraints(E& e,
                                                                       utils::air_utils::RowView<typename E::Value>& local,
                                                                       std::span<const typename E::Value> round_msg,
                                                                       std::span<const typename E::Value> next,
                                                                       typename E::Value output_flag) {
  using T = typename E::Value;
  platform::check_range(0, 16, round_msg.size());
  const auto k = blake3_constants(e);
  const T w = e.sub(k.one, output_flag);
  const Blake3StateView<T> b0 = consume_blake3_state(local);
  const Blake3StateView<T> b1 = consume_blake3_state(local);
  const Blake3StateView<T> b2 = consume_blake3_state(local);
  const Blake3StateView<T> b3 = consume_blake3_state(local);
  utils::air_utils::RowView<T> next_view(next);
  const Blake3StateView<T> following = consume_blake3_state(next_view);
  const std::array<const Blake3StateView<T>*, 5> blocks = {&b0, &b1, &b2, &b3, &following};

  for (size_t step = 0; step < 4; ++step) {
    const auto& src = *blocks[step];
    const auto& dst = *blocks[step + 1];
    const bool diagonal = step >= 2;
    const int half = static_cast<int>(step % 2);
    for (size_t g = 0; g < 4; ++g) {
      const size_t ib = diagonal ? (g + 1) % 4 : g, ic = diagonal ? (g + 2) % 4 : g, id = diagonal ? (g + 3) % 4 : g;
      const size_t m = (diagonal ? 8 : 0) + 2 * g + static_cast<size_t>(half);
      half_g(e, g_words(src, g, ib, ic, id), round_msg[m], half, g_words(dst, g, ib, ic, id), w, k);
    }
  }

  for (size_t i = 0; i < 4; ++i) e.constraint_eq_if(output_flag, b0.a[i], run_value(e, b1.b[i], k.two));
  for (size_t i = 0; i < 4; ++i) e.constraint_eq_if(output_flag, b0.c[i], run_value(e, b1.d[i], k.two));

  std::array<T, 8> outputs{};
  for (size_t i = 0; i < 4; ++i) outputs[i] = xor_32(e, b1.b[i], b1.d[i], k.two);
  for (size_t i = 0; i < 4; ++i) outputs[4 + i] = xor_32(e, b0.b[i], b0.d[i], k.two);
  return Blake3Transition<T>{outputs, b0};
}

// The first row of a compression (first_row = 1) starts from the input CV, the IV words
// and the packed tweak, whose counter high, block length and flags fit 16, 7 and 8 bits.
template <class E>
void verify_init_state(E& e, const Blake3StateView<typename E::Value>& s, typename E::Value first_row,
                       std::span<const typename E::Value> cv, typename E::Value packed_tweak) {
  using T = typename E::Value;
  platform::check_range(0, 8, cv.size());
  const T two = e.i32(2);
  for (size_t i = 0; i < 4; ++i) {
    e.constraint_eq_if(first_row, s.a[i], cv[i]);
    const T iv = e.u64(blake3_raw::kIv[i]);
    e.constraint_eq_if(first_row, s.c[i], iv);
  }
  for (size_t i = 0; i < 4; ++i) e.constraint_eq_if(first_row, run_value(e, s.b[i], two), cv[4 + i]);
  // counter_low, counter_high, flags, block_len: d0[0..32), d1[0..16), d3[0..8), d2[0..7).
  std::array<T, 63> tweak_bits{};
  size_t at = 0;
  for (size_t i = 0; i < 32; ++i) tweak_bits[at++] = s.d[0][i];
  for (size_t i = 0; i < 16; ++i) tweak_bits[at++] = s.d[1][i];
  for (size_t i = 0; i < 8; ++i) tweak_bits[at++] = s.d[3][i];
  for (size_t i = 0; i < 7; ++i) tweak_bits[at++] = s.d[2][i];
  const T packed = e.polyval(std::span<const T>(tweak_bits), two);
  e.constraint_eq_if(first_row, packed, packed_tweak);
  for (size_t i = 16; i < 32; ++i) e.constraint(e.mul(first_row, s.d[1][i]));
  for (size_t i = 7; i < 32; ++i) e.constraint(e.mul(first_row, s.d[2][i]));
  for (size_t i = 8; i < 32; ++i) e.constraint(e.mul(first_row, s.d[3][i]));
}

}  // namespace zk_pow::circuit::chip::blake3
