// The native Poseidon permutation: the fast computation on raw words in locals.
#include "proof/snark/snark/hash/poseidon.h"

#include <emmintrin.h>

#include "proof/snark/field/goldilocks_word.h"

namespace snark::hash::poseidon {
namespace {

namespace word = snark_field::goldilocks_word;
using word::ProductSum;
using word::u128;
using word::u64;

constexpr size_t kInner = kWidth - 1;

inline u64 sbox(u64 x) {
  const u64 x2 = word::mul(x, x);
  const u64 x4 = word::mul(x2, x2);
  const u64 x3 = word::mul(x, x2);
  return word::mul(x4, x3);
}

// hi·2^64 + lo for hi < 2^32: hi·2^64 = hi·(2^32 - 1) (mod p), and a carry out of 64
// bits is one more 2^32 - 1.
inline u64 reduce_small_high(u64 hi, u64 lo) {
  u64 t = 0;
  const u64 carry = __builtin_add_overflow(lo, hi * word::kEpsilon, &t);
  return t + ((0 - carry) & word::kEpsilon);
}

// The circulant entries, each in both 64-bit lanes of an SSE2 register.
struct alignas(16) LanePair {
  u64 lane[2];
};
constexpr std::array<LanePair, kWidth> circ_lanes() {
  std::array<LanePair, kWidth> out{};
  for (size_t j = 0; j < kWidth; ++j) out[j] = {{POSEIDON_MDS_CIRC[j], POSEIDON_MDS_CIRC[j]}};
  return out;
}
alignas(16) constexpr std::array<LanePair, kWidth> kCircLanes = circ_lanes();

// The small-integer MDS layer. Each word x sits in one SSE2 register as (x, x >> 32);
// the 32 x 32 -> 64-bit lane products then give the circulant sums of the low halves (L)
// and of the high halves (H) of one output together, and the scalar multiplier is left
// to the S-boxes. L and H are sums of 13 products below 2^38, so below 2^42, and the
// output is L + H·2^32.
inline void mds_layer(u64 s[kWidth]) {
  __m128i halves[kWidth];
#pragma GCC unroll 12
  for (size_t i = 0; i < kWidth; ++i) {
    halves[i] = _mm_set_epi64x(static_cast<long long>(s[i] >> 32), static_cast<long long>(s[i]));
  }
#pragma GCC unroll 12
  for (size_t r = 0; r < kWidth; ++r) {
    __m128i acc = _mm_setzero_si128();
#pragma GCC unroll 12
    for (size_t j = 0; j < kWidth; ++j) {
      const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(&kCircLanes[j]));
      acc = _mm_add_epi64(acc, _mm_mul_epu32(halves[(r + j) % kWidth], c));
    }
    const u64 diag = POSEIDON_MDS_DIAG[r];
    const u64 l = static_cast<u64>(_mm_cvtsi128_si64(acc)) + (s[r] & word::kEpsilon) * diag;
    const u64 h = static_cast<u64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc))) + (s[r] >> 32) * diag;
    // L + H·2^32 = (H >> 32)·2^64 + (L + (H << 32)), with a possible carry.
    u64 low = 0;
    const u64 carry = __builtin_add_overflow(l, h << 32, &low);
    s[r] = reduce_small_high((h >> 32) + carry, low);
  }
}

inline void full_rounds(u64 s[kWidth], size_t first_round) {
  for (size_t r = first_round; r < first_round + kHalfFullRounds; ++r) {
#pragma GCC unroll 12
    for (size_t i = 0; i < kWidth; ++i) s[i] = sbox(word::add(s[i], POSEIDON_ROUND_CONSTANTS[kWidth * r + i]));
    mds_layer(s);
  }
}

inline void init_matrix_layer(u64 s[kWidth]) {
  u64 out[kWidth];
  out[0] = s[0];
#pragma GCC unroll 11
  for (size_t c = 1; c < kWidth; ++c) {
    ProductSum acc;
#pragma GCC unroll 11
    for (size_t r = 1; r < kWidth; ++r) acc.add(s[r], POSEIDON_FAST_INIT_MATRIX[kInner * (r - 1) + (c - 1)]);
    out[c] = acc.reduce();
  }
  for (size_t i = 0; i < kWidth; ++i) s[i] = out[i];
}

// The critical path runs from s[0] through its S-box to the next round's s[0]. The row
// products (and 25 times the round constant) are summed and reduced beside the S-box;
// after it only 25·x^7 is added: a 70-bit sum reduced with one small high part.
inline void partial_round(u64 s[kWidth], size_t k) {
  const u64* row = &POSEIDON_FAST_ROW_COEFFS[kInner * k];
  const u64* col = &POSEIDON_FAST_COLUMN_COEFFS[kInner * k];
  const u64 round_constant = POSEIDON_FAST_ROUND_CONSTANTS[k];
  ProductSum acc;
#pragma GCC unroll 11
  for (size_t i = 1; i < kWidth; ++i) acc.add(s[i], row[i - 1]);
  acc.add(round_constant, kMdsCorner);
  const u64 row_sum = acc.reduce();
  const u64 x7 = sbox(s[0]);
  const u128 first = static_cast<u128>(x7) * kMdsCorner + row_sum;
  const u64 s0 = word::add(x7, round_constant);
  // A product of two words plus a word stays below 2^128.
#pragma GCC unroll 11
  for (size_t i = 1; i < kWidth; ++i) s[i] = word::mul_add(s0, col[i - 1], s[i]);
  s[0] = reduce_small_high(static_cast<u64>(first >> 64), static_cast<u64>(first));
}

// A state's words in and out of a word array.
inline void load_words(const State<GoldilocksField>& state, u64 s[kWidth]) {
  for (size_t i = 0; i < kWidth; ++i) s[i] = state[i].value;
}
inline void store_words(const u64 s[kWidth], State<GoldilocksField>& state) {
  for (size_t i = 0; i < kWidth; ++i) state[i] = GoldilocksField{s[i]};
}

}  // namespace

namespace native {

void mds_layer(State<GoldilocksField>& state) {
  u64 s[kWidth];
  load_words(state, s);
  poseidon::mds_layer(s);
  store_words(s, state);
}

void fast_init_matrix_layer(State<GoldilocksField>& state) {
  u64 s[kWidth];
  load_words(state, s);
  init_matrix_layer(s);
  store_words(s, state);
}

void mds_partial_layer_fast(State<GoldilocksField>& state, size_t k) {
  const size_t round = platform::checked_index(k, kPartialRounds);
  const u64* row = &POSEIDON_FAST_ROW_COEFFS[kInner * round];
  const u64* col = &POSEIDON_FAST_COLUMN_COEFFS[kInner * round];
  u64 s[kWidth];
  load_words(state, s);
  ProductSum acc;
  acc.add(s[0], kMdsCorner);
  for (size_t i = 1; i < kWidth; ++i) acc.add(s[i], row[i - 1]);
  for (size_t i = 1; i < kWidth; ++i) s[i] = word::mul_add(s[0], col[i - 1], s[i]);
  s[0] = acc.reduce();
  store_words(s, state);
}

}  // namespace native

State<GoldilocksField> permute(const State<GoldilocksField>& input) {
  u64 s[kWidth];
  for (size_t i = 0; i < kWidth; ++i) s[i] = input[i].value;
  full_rounds(s, 0);
  for (size_t i = 0; i < kWidth; ++i) s[i] = word::add(s[i], POSEIDON_FAST_FIRST_CONSTANTS[i]);
  init_matrix_layer(s);
  for (size_t k = 0; k < kPartialRounds; ++k) partial_round(s, k);
  full_rounds(s, kHalfFullRounds + kPartialRounds);
  State<GoldilocksField> out;
  for (size_t i = 0; i < kWidth; ++i) out[i] = GoldilocksField{s[i]};
  return out;
}

}  // namespace snark::hash::poseidon

namespace snark::hash {

HashOut PoseidonHash::hash_no_pad(std::span<const GoldilocksField> inputs) {
  const PoseidonPermutation perm = absorb_no_pad<PoseidonPermutation>(inputs);
  HashOut out;
  for (size_t i = 0; i < NUM_HASH_OUT_ELTS; ++i) out.elements[i] = perm.squeeze()[i];
  return out;
}

}  // namespace snark::hash
