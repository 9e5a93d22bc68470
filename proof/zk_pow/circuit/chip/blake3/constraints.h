// The BLAKE3 chip's constraints, written once against the evaluator: the sixteen half-G
// relations of a row pair (four G functions on each step from block 0 through blocks 1,
// 2, 3 to the next row's block 0),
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

template <class T>
using Run = std::span<const T, 32>;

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

// N Horner evaluations at x of `len` coefficients each (coeff(j, i): coefficient i of
// evaluation j), advanced in lockstep: each is polyval's chain of multiply-adds from the
// highest coefficient, and the N independent chains overlap in the processor (in a circuit
// they are the same multiply-adds in another order of creation).
template <size_t N, class E, class Coeff>
std::array<typename E::Value, N> polyval_lockstep(E& e, size_t len, const Coeff& coeff, typename E::Value x) {
  std::array<typename E::Value, N> acc{};
  for (size_t j = 0; j < N; ++j) acc[j] = coeff(j, len - 1);
  for (size_t i = len - 1; i-- > 0;)
    for (size_t j = 0; j < N; ++j) acc[j] = e.mad(acc[j], x, coeff(j, i));
  return acc;
}

// Σ 2^i·bit_i of each run.
template <size_t N, class E>
std::array<typename E::Value, N> run_values(E& e, const std::array<Run<typename E::Value>, N>& runs,
                                            typename E::Value two) {
  return polyval_lockstep<N>(e, 32, [&](size_t j, size_t i) { return runs[j][i]; }, two);
}

// Σ 2^i·xor_bit(x_i, y_((i − r) mod 32)) for each pair of runs: the value of x XOR (y
// rotated left by r).
template <size_t N, class E>
std::array<typename E::Value, N> xor_values(E& e, const std::array<Run<typename E::Value>, N>& x,
                                            const std::array<Run<typename E::Value>, N>& y, unsigned r,
                                            typename E::Value two) {
  std::array<std::array<typename E::Value, 32>, N> bits{};
  for (size_t j = 0; j < N; ++j)
    for (size_t i = 0; i < 32; ++i) bits[j][i] = e.xor_bit(x[j][i], y[j][(i + 32 - r % 32) % 32]);
  return polyval_lockstep<N>(e, 32, [&](size_t j, size_t i) { return bits[j][i]; }, two);
}

// The value of the bitwise XOR of two runs.
template <class E>
typename E::Value xor_32(E& e, Run<typename E::Value> x, Run<typename E::Value> y, typename E::Value two) {
  return xor_values<1>(e, std::array{x}, std::array{y}, 0, two)[0];
}

// y boolean, and where w = 1: z equals `xor_value`, the value of x XOR (y rotated left by
// r) (from xor_values), so y = (x XOR z) rotated right by r and z is a 32-bit value.
template <class E>
void xor_32_shift_if(E& e, typename E::Value z, Run<typename E::Value> y, typename E::Value w,
                     typename E::Value xor_value) {
  for (size_t i = 0; i < 32; ++i) e.constraint_bool(y[i]);
  e.constraint_eq_if(w, z, xor_value);
}

// Words of a block that one half of one G function reads or writes.
template <class T>
struct GWords {
  T a;
  Run<T> b;
  T c;
  Run<T> d;
};

template <class T>
GWords<T> g_words(const Blake3StateView<T>& s, size_t ia, size_t ib, size_t ic, size_t id) {
  return {s.a[ia], s.b[ib], s.c[ic], s.d[id]};
}

// The words of the four G functions of a step: columns (a_g, b_g, c_g, d_g) or diagonals
// (a_g, b_(g+1), c_(g+2), d_(g+3)), indices mod 4.
template <class T>
std::array<GWords<T>, 4> step_words(const Blake3StateView<T>& s, bool diagonal) {
  const size_t o = diagonal ? 1 : 0;
  auto at = [&](size_t g) { return g_words(s, g, (g + o) % 4, (g + 2 * o) % 4, (g + 3 * o) % 4); };
  return {at(0), at(1), at(2), at(3)};
}

// The four sums one half of one G function checks: the source b run's value, the XOR
// value the target d run must rotate to, the target d run's value, and the XOR value of
// the target b run.
template <class T>
struct HalfGSums {
  T b_value, d_xor, d_value, b_xor;
};

// The sums of the four halves of one step (half = 0 rotates by 16 and 12, 1 by 8 and 7):
// sixteen Horner chains in lockstep, the four kinds for the four G functions.
template <class E>
std::array<HalfGSums<typename E::Value>, 4> half_g_sums(E& e, const std::array<GWords<typename E::Value>, 4>& src,
                                                        const std::array<GWords<typename E::Value>, 4>& dst, int half,
                                                        typename E::Value two) {
  using T = typename E::Value;
  const unsigned r1 = half == 0 ? 16 : 8, r2 = half == 0 ? 12 : 7;
  // Chains 0..3 the source b values, 4..7 the d XOR values, 8..11 the target d values,
  // 12..15 the b XOR values.
  std::array<std::array<T, 32>, 4> d_xor_bits{}, b_xor_bits{};
  for (size_t g = 0; g < 4; ++g)
    for (size_t i = 0; i < 32; ++i) d_xor_bits[g][i] = e.xor_bit(src[g].d[i], dst[g].d[(i + 32 - r1) % 32]);
  for (size_t g = 0; g < 4; ++g)
    for (size_t i = 0; i < 32; ++i) b_xor_bits[g][i] = e.xor_bit(src[g].b[i], dst[g].b[(i + 32 - r2) % 32]);
  const auto v = polyval_lockstep<16>(
      e, 32,
      [&](size_t j, size_t i) {
        const size_t g = j % 4;
        switch (j / 4) {
          case 0:
            return src[g].b[i];
          case 1:
            return d_xor_bits[g][i];
          case 2:
            return dst[g].d[i];
          default:
            return b_xor_bits[g][i];
        }
      },
      two);
  std::array<HalfGSums<T>, 4> out{};
  for (size_t g = 0; g < 4; ++g) out[g] = {v[g], v[4 + g], v[8 + g], v[12 + g]};
  return out;
}

// One half of one G function from `src` to `dst` with message word m, on its sums: the a
// sum of three words carries 0, 1 or 2; d' is (d XOR a') rotated; the c sum of two words
// carries 0 or 1; b' is (b XOR c') rotated. The rotations are checked where w = 1.
template <class E>
void half_g(E& e, const GWords<typename E::Value>& src, typename E::Value m, const GWords<typename E::Value>& dst,
            typename E::Value w, const HalfGSums<typename E::Value>& sums, const Blake3Constants<typename E::Value>& k) {
  using T = typename E::Value;
  const T ab = e.add(src.a, sums.b_value);
  const T abm = e.add(ab, m);
  const T s = e.sub(abm, dst.a);
  const T s1 = e.sub(s, k.two_32);
  const T s2 = e.sub(s, k.two_33);
  const T ss1 = e.mul(s, s1);
  e.constraint(e.mul(ss1, s2));
  xor_32_shift_if(e, dst.a, dst.d, w, sums.d_xor);
  const T cd = e.add(src.c, sums.d_value);
  const T t = e.sub(cd, dst.c);
  const T t1 = e.sub(t, k.two_32);
  e.constraint(e.mul(t, t1));
  xor_32_shift_if(e, dst.c, dst.b, w, sums.b_xor);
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
    const auto from = step_words(src, diagonal), to = step_words(dst, diagonal);
    const auto sums = half_g_sums(e, from, to, half, k.two);
    for (size_t g = 0; g < 4; ++g) {
      const size_t m = (diagonal ? 8 : 0) + 2 * g + static_cast<size_t>(half);
      half_g(e, from[g], round_msg[m], to[g], w, sums[g], k);
    }
  }

  const auto b1_values = run_values<8>(e, {b1.b[0], b1.b[1], b1.b[2], b1.b[3], b1.d[0], b1.d[1], b1.d[2], b1.d[3]}, k.two);
  for (size_t i = 0; i < 4; ++i) e.constraint_eq_if(output_flag, b0.a[i], b1_values[i]);
  for (size_t i = 0; i < 4; ++i) e.constraint_eq_if(output_flag, b0.c[i], b1_values[4 + i]);

  const auto outputs = xor_values<8>(e, {b1.b[0], b1.b[1], b1.b[2], b1.b[3], b0.b[0], b0.b[1], b0.b[2], b0.b[3]},
                                     {b1.d[0], b1.d[1], b1.d[2], b1.d[3], b0.d[0], b0.d[1], b0.d[2], b0.d[3]}, 0, k.two);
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
  const auto b_values = run_values<4>(e, s.b, two);
  for (size_t i = 0; i < 4; ++i) e.constraint_eq_if(first_row, b_values[i], cv[4 + i]);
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
