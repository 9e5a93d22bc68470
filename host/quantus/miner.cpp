// Scalar quantus hash and range search. The field words come from the proof library's
// one Goldilocks word arithmetic; the AVX2 unit, compiled with other instruction-set
// flags, keeps its own lane arithmetic and never includes that header, so no inline copy
// built for AVX2 can be shared with this unit.
#include "host/quantus/miner.h"

#include <cstring>

#include "proof/snark/field/goldilocks_word.h"

namespace qpow {

namespace word = snark_field::goldilocks_word;
// miner.h repeats these two constants so that it need not include the word header; the build stops
// if the copies differ.
static_assert(kModulus == word::kOrder && kEpsilon == word::kEpsilon);

namespace {

using u64 = std::uint64_t;
using word::add;
using word::canonical;
using word::mul;
using word::reduce128;

inline u64 dbl(u64 x) { return add(x, x); }

// x^7 in four multiplications. 7 shares no factor with p - 1, so the map is one-to-one on the
// field.
inline u64 sbox(u64 x) {
  const u64 x2 = mul(x, x);
  const u64 x3 = mul(x, x2);
  const u64 x4 = mul(x2, x2);
  return mul(x4, x3);
}

// Circulant (2, 3, 1, 1) with additions and doublings only.
inline void m4(u64* x) {
  const u64 t01 = add(x[0], x[1]);
  const u64 t23 = add(x[2], x[3]);
  const u64 t0123 = add(t01, t23);
  const u64 t01123 = add(t0123, x[1]);
  const u64 t01233 = add(t0123, x[3]);
  // x[3] and x[1] are written first because they still need the old x[0] and x[2]. The input (1,
  // 0, 0, 0) gives (2, 1, 1, 3).
  x[3] = add(t01233, dbl(x[0]));
  x[1] = add(t01123, dbl(x[2]));
  x[0] = add(t01123, t01);
  x[2] = add(t01233, t23);
}

// Mixes each block of four, then adds to every word the sum of its column across the three blocks:
// a column 1, 2, 3 has the sum 6 and becomes 7, 8, 9.
inline void external_layer(u64* s) {
  m4(s);
  m4(s + 4);
  m4(s + 8);
  for (int i = 0; i < 4; ++i) {
    const u64 c = add(add(s[i], s[4 + i]), s[8 + i]);
    s[i] = add(s[i], c);
    s[4 + i] = add(s[4 + i], c);
    s[8 + i] = add(s[8 + i], c);
  }
}

// Each word becomes its diagonal entry times itself plus the sum of all twelve, so the sum must be
// complete before any word is changed.
inline void internal_layer(u64* s) {
  // One reduction for the whole sum: at most 11 carries of 2^64 == epsilon.
  u64 sum = 0;
  u64 carries = 0;
  for (int i = 0; i < kWidth; ++i) {
    sum += s[i];
    // An unsigned sum that wrapped is smaller than the word just added.
    carries += sum < s[i];
  }
  u64 folded = sum + carries * kEpsilon;
  // The product is below 2^36, so if this addition wraps, the remainder is small and adding the
  // one missing epsilon cannot wrap again.
  if (folded < sum) folded += kEpsilon;
  for (int i = 0; i < kWidth; ++i) s[i] = add(mul(MDS_DIAG[i], s[i]), folded);
}

inline void full_round(u64* s, const u64* rc) {
  for (int i = 0; i < kWidth; ++i) s[i] = sbox(add(s[i], rc[i]));
  external_layer(s);
}

// One linear layer, four full rounds, 22 partial rounds that put only s[0] through the S-box, then
// four full rounds. Each full round takes the next twelve constants of its table.
inline void permute_inline(u64* s) {
  external_layer(s);
  for (int r = 0; r < kFullRoundsHalf; ++r) full_round(s, RC_INITIAL + kWidth * r);
  for (int r = 0; r < kPartialRounds; ++r) {
    s[0] = sbox(add(s[0], RC_INTERNAL[r]));
    internal_layer(s);
  }
  for (int r = 0; r < kFullRoundsHalf; ++r) full_round(s, RC_TERMINAL + kWidth * r);
}

// Bytes are widened before the shift so that a high top byte cannot turn negative. Four bytes stay
// below 2^32, so the word is already canonical; bytes 1, 2, 0, 0 give 513.
inline u64 le32(const std::uint8_t* p) {
  return static_cast<u64>(p[0]) | static_cast<u64>(p[1]) << 8 | static_cast<u64>(p[2]) << 16 |
         static_cast<u64>(p[3]) << 24;
}

// Adds 32 bytes to the eight rate words; s[8] to s[11] change only through the permutation.
inline void absorb8(u64* s, const std::uint8_t* bytes32) {
  for (int i = 0; i < kRate; ++i) s[i] = add(s[i], le32(bytes32 + 4 * i));
}

inline void squeeze4(const u64* s, std::uint8_t* out32) {
  for (int i = 0; i < 4; ++i) {
    // A residue can have two 64-bit forms, such as 5 and p + 5, and only the canonical one gives a
    // unique byte string.
    const u64 v = canonical(s[i]);
    for (int b = 0; b < 8; ++b) out32[8 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
}

inline void midstate_inline(const std::uint8_t* mining_hash, const std::uint8_t* nonce, u64* s) {
  // Storing the first block equals absorbing it into an all-zero state.
  for (int i = 0; i < kRate; ++i) s[i] = le32(mining_hash + 4 * i);
  for (int i = kRate; i < kWidth; ++i) s[i] = 0;
  permute_inline(s);
  absorb8(s, nonce);
  permute_inline(s);
  for (int i = 0; i < kWidth; ++i) s[i] = canonical(s[i]);
}

// Sponge steps 3 and 4 and the first squeeze; returns false when the first 32
// bytes already exceed the target, so the last permutation is skipped.
inline bool finish_inline(const u64* midstate, const std::uint8_t* nonce, const std::uint8_t* target,
                          std::uint8_t* hash) {
  u64 s[kWidth];
  // Works on a copy, so the caller can use the same midstate for the next nonce.
  std::memcpy(s, midstate, sizeof(s));
  absorb8(s, nonce + kPrefixBytes);
  permute_inline(s);
  // The closing block adds 1 to the first two words; get_nonce_hash must do exactly the same or
  // the two paths disagree.
  s[0] = add(s[0], 1);
  s[1] = add(s[1], 1);
  permute_inline(s);
  squeeze4(s, hash);
  // Only a larger first half is rejected here. Equal halves go on, because bytes 32..63 then
  // decide.
  if (std::memcmp(hash, target, 32) > 0) return false;
  permute_inline(s);
  squeeze4(s, hash + 32);
  return std::memcmp(hash, target, kHashBytes) < 0;
}

}  // namespace

u64 gl_add(u64 a, u64 b) { return add(a, b); }
u64 gl_reduce128(u64 hi, u64 lo) { return reduce128(hi, lo); }
u64 gl_mul(u64 a, u64 b) { return mul(a, b); }
u64 gl_sbox(u64 x) { return sbox(x); }
u64 gl_canonical(u64 x) { return canonical(x); }

void permute(u64 state[kWidth]) { permute_inline(state); }

// The whole sponge in one pass, without a target or an early exit, so the hash is complete for a
// nonce that is no share as well. It must match nonce_midstate followed by finish_nonce_hash.
void get_nonce_hash(const std::uint8_t mining_hash[kMiningHashBytes], const std::uint8_t nonce[kNonceBytes],
                    std::uint8_t out[kHashBytes]) {
  u64 s[kWidth];
  for (int i = 0; i < kRate; ++i) s[i] = le32(mining_hash + 4 * i);
  for (int i = kRate; i < kWidth; ++i) s[i] = 0;
  permute_inline(s);
  absorb8(s, nonce);
  permute_inline(s);
  absorb8(s, nonce + kPrefixBytes);
  permute_inline(s);
  s[0] = add(s[0], 1);
  s[1] = add(s[1], 1);
  permute_inline(s);
  squeeze4(s, out);
  permute_inline(s);
  squeeze4(s, out + 32);
}

void nonce_midstate(const std::uint8_t mining_hash[kMiningHashBytes], const std::uint8_t nonce[kNonceBytes],
                    u64 out[kWidth]) {
  midstate_inline(mining_hash, nonce, out);
}

bool finish_nonce_hash(const u64 midstate[kWidth], const std::uint8_t nonce[kNonceBytes],
                       const std::uint8_t target[kTargetBytes], std::uint8_t hash[kHashBytes]) {
  return finish_inline(midstate, nonce, target, hash);
}

bool is_share(const std::uint8_t hash[kHashBytes], const std::uint8_t target[kTargetBytes]) {
  return std::memcmp(hash, target, kHashBytes) < 0;
}

void nonce_increment(std::uint8_t nonce[kNonceBytes]) {
  for (int i = static_cast<int>(kNonceBytes) - 1; i >= 0; --i) {
    // A byte that becomes 0 has wrapped and carries into the one before it: 00 ff becomes 01 00.
    if (++nonce[i] != 0) return;
  }
}

void nonce_add(std::uint8_t nonce[kNonceBytes], u64 n) {
  u64 carry = n;
  for (int i = static_cast<int>(kNonceBytes) - 1; i >= 0 && carry != 0; --i) {
    const u64 sum = static_cast<u64>(nonce[i]) + (carry & 0xff);
    nonce[i] = static_cast<std::uint8_t>(sum);
    // The carry holds the unadded rest of n plus the overflow of this byte. Adding 257 to 00 ff:
    // 255 + 1 leaves 0 and carry 2, giving 02 00.
    carry = (carry >> 8) + (sum >> 8);
  }
}

// Tries count nonces upward from start and stops at the first share. A count of 0 returns the
// zeroed result.
SearchResult search_range_scalar(const std::uint8_t mining_hash[kMiningHashBytes],
                                 const std::uint8_t start[kNonceBytes], u64 count,
                                 const std::uint8_t target[kTargetBytes]) {
  SearchResult result{};
  std::uint8_t nonce[kNonceBytes];
  std::memcpy(nonce, start, kNonceBytes);
  u64 mid[kWidth];
  midstate_inline(mining_hash, nonce, mid);
  std::uint8_t prefix[kPrefixBytes];
  std::memcpy(prefix, nonce, kPrefixBytes);
  std::uint8_t hash[kHashBytes];
  for (u64 i = 0; i < count; ++i) {
    // The midstate covers nonce bytes 0..31, so it holds until the counter carries out of byte 32;
    // using the old one after that would give wrong hashes.
    if (std::memcmp(nonce, prefix, kPrefixBytes) != 0) {
      midstate_inline(mining_hash, nonce, mid);
      std::memcpy(prefix, nonce, kPrefixBytes);
    }
    // Set before the test so that the winning nonce counts: a share at the third nonce reports 3.
    result.hashes = i + 1;
    if (finish_inline(mid, nonce, target, hash)) {
      result.found = 1;
      std::memcpy(result.nonce, nonce, kNonceBytes);
      std::memcpy(result.hash, hash, kHashBytes);
      return result;
    }
    nonce_increment(nonce);
  }
  return result;
}

}  // namespace qpow
