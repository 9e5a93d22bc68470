// Four-lane Goldilocks arithmetic and Poseidon2 with 256-bit integer vectors.
// This unit alone is compiled with -mavx2; it uses no standard-library
// templates, so no AVX2-compiled inline copy can be shared with other units.
// The scalar reference is reached only through miner.h's out-of-line calls.
#include <immintrin.h>

#include <cstring>

#include "host/quantus/simd_avx2.h"

namespace qpow {
namespace {

using u64 = std::uint64_t;
using v4 = __m256i;

// Hashes four nonces at once, one per 64-bit lane, and searches nonce ranges that way. The field
// routines work modulo p = 2^64 - 2^32 + 1 and accept any 64-bit representative; canonical brings
// values below p before they are stored as bytes or compared. avx_hash4_impl needs one midstate
// common to its four nonces, so avx2_search_range feeds it groups with the same prefix and uses
// scalar_step at a prefix change and for the last few nonces. Two self-tests hold the lanes
// against the scalar functions.
constexpr int kLanes = 4;
constexpr int kTailBytes = 32;
constexpr u64 kSign = 0x8000000000000000ULL;

inline v4 splat(u64 x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }

// AVX2 compares 64-bit lanes only as signed numbers: flip the sign bits first.
inline v4 gt_unsigned(v4 a, v4 b) {
  // Each result lane is all ones or all zeros, a mask that callers AND with a correction. Example:
  // 2^63 against 1 becomes 0 against a negative number, so the mask is set.
  const v4 sign = splat(kSign);
  return _mm256_cmpgt_epi64(_mm256_xor_si256(a, sign), _mm256_xor_si256(b, sign));
}

// 2^64 is congruent to 2^32 - 1, so a lost carry is repaired by adding eps. The repair can itself
// wrap when both inputs are near 2^64, hence the second one. With a = b = 2^64 - 1, s is 2^64 - 2,
// s1 wraps to 2^32 - 3, and the result is 2^33 - 4.
inline v4 add(v4 a, v4 b) {
  const v4 eps = splat(kEpsilon);
  const v4 s = _mm256_add_epi64(a, b);
  const v4 s1 = _mm256_add_epi64(s, _mm256_and_si256(gt_unsigned(a, s), eps));
  return _mm256_add_epi64(s1, _mm256_and_si256(gt_unsigned(s, s1), eps));
}

// Folds hi * 2^64 + lo with 2^64 = 2^32 - 1 and 2^96 = -1 modulo p: the upper half of hi is
// subtracted, the lower half is added times 2^32 - 1.
inline v4 reduce(v4 hi, v4 lo) {
  const v4 eps = splat(kEpsilon);
  const v4 hh = _mm256_srli_epi64(hi, 32);
  v4 t = _mm256_sub_epi64(lo, hh);
  // A borrow added 2^64, worth eps, so eps comes off again. After a borrow t is at least 2^64 -
  // 2^32 + 1, so this cannot borrow twice.
  t = _mm256_sub_epi64(t, _mm256_and_si256(gt_unsigned(hh, lo), eps));
  const v4 hl = _mm256_and_si256(hi, eps);
  // Shift and subtract give hl * (2^32 - 1), at most 2^64 - 2^33 + 1; after a wrap u is low enough
  // that adding eps cannot wrap again.
  const v4 u = _mm256_add_epi64(t, _mm256_sub_epi64(_mm256_slli_epi64(hl, 32), hl));
  return _mm256_add_epi64(u, _mm256_and_si256(gt_unsigned(t, u), eps));
}

// 64 x 64 -> 128 bits from four 32 x 32 multiplies (AVX2 has no wider one).
inline v4 mul(v4 a, v4 b) {
  const v4 lo32 = splat(kEpsilon);
  const v4 a_hi = _mm256_srli_epi64(a, 32);
  const v4 b_hi = _mm256_srli_epi64(b, 32);
  const v4 ll = _mm256_mul_epu32(a, b);
  const v4 lh = _mm256_mul_epu32(a, b_hi);
  const v4 hl = _mm256_mul_epu32(a_hi, b);
  const v4 hh = _mm256_mul_epu32(a_hi, b_hi);
  // Three terms below 2^32 fit in 34 bits. The low half of mid becomes the upper half of lo, the
  // rest carries into hi.
  const v4 mid = _mm256_add_epi64(_mm256_add_epi64(_mm256_and_si256(lh, lo32), _mm256_and_si256(hl, lo32)),
                                  _mm256_srli_epi64(ll, 32));
  const v4 lo = _mm256_or_si256(_mm256_and_si256(ll, lo32), _mm256_slli_epi64(mid, 32));
  const v4 hi = _mm256_add_epi64(_mm256_add_epi64(hh, _mm256_srli_epi64(lh, 32)),
                                 _mm256_add_epi64(_mm256_srli_epi64(hl, 32), _mm256_srli_epi64(mid, 32)));
  return reduce(hi, lo);
}

inline v4 square(v4 a) {
  const v4 lo32 = splat(kEpsilon);
  const v4 a_hi = _mm256_srli_epi64(a, 32);
  const v4 ll = _mm256_mul_epu32(a, a);
  const v4 lh = _mm256_mul_epu32(a, a_hi);
  const v4 hh = _mm256_mul_epu32(a_hi, a_hi);
  // Both cross products are equal, so one multiply is saved. They are doubled as halves because 2
  // * lh could lose its top bit.
  const v4 lh_lo = _mm256_and_si256(lh, lo32);
  const v4 mid = _mm256_add_epi64(_mm256_add_epi64(lh_lo, lh_lo), _mm256_srli_epi64(ll, 32));
  const v4 lo = _mm256_or_si256(_mm256_and_si256(ll, lo32), _mm256_slli_epi64(mid, 32));
  const v4 lh_hi = _mm256_srli_epi64(lh, 32);
  const v4 hi = _mm256_add_epi64(_mm256_add_epi64(hh, _mm256_add_epi64(lh_hi, lh_hi)), _mm256_srli_epi64(mid, 32));
  return reduce(hi, lo);
}

inline v4 sbox(v4 x) {
  const v4 x2 = square(x);
  const v4 x4 = square(x2);
  return mul(mul(x4, x2), x);
}

// Adding eps modulo 2^64 subtracts p, and once is enough because 2^64 < 2p: p becomes 0 and 2^64 -
// 1 becomes 2^32 - 2.
inline v4 canonical(v4 x) {
  const v4 above = gt_unsigned(x, splat(kModulus - 1));
  return _mm256_add_epi64(x, _mm256_and_si256(above, splat(kEpsilon)));
}

// Multiplies by the circulant matrix with first row 2, 3, 1, 1, so (1, 0, 0, 0) gives (2, 1, 1,
// 3). x[3] and x[1] must be written first, while x[0] and x[2] still hold their inputs.
inline void m4(v4* x) {
  const v4 t01 = add(x[0], x[1]);
  const v4 t23 = add(x[2], x[3]);
  const v4 t0123 = add(t01, t23);
  const v4 t01123 = add(t0123, x[1]);
  const v4 t01233 = add(t0123, x[3]);
  x[3] = add(t01233, add(x[0], x[0]));
  x[1] = add(t01123, add(x[2], x[2]));
  x[0] = add(t01123, t01);
  x[2] = add(t01233, t23);
}

inline void external_layer(v4* s) {
  m4(s);
  m4(s + 4);
  m4(s + 8);
  for (int i = 0; i < 4; ++i) {
    const v4 c = add(add(s[i], s[4 + i]), s[8 + i]);
    s[i] = add(s[i], c);
    s[4 + i] = add(s[4 + i], c);
    s[8 + i] = add(s[8 + i], c);
  }
}

inline void internal_layer(v4* s) {
  v4 sum = s[0];
  // The sum has to cover the old state, so it is finished before the next loop overwrites any
  // element.
  for (int i = 1; i < kWidth; ++i) sum = add(sum, s[i]);
  for (int i = 0; i < kWidth; ++i) s[i] = add(mul(splat(MDS_DIAG[i]), s[i]), sum);
}

inline void full_round(v4* s, const u64* rc) {
  for (int i = 0; i < kWidth; ++i) s[i] = sbox(add(s[i], splat(rc[i])));
  external_layer(s);
}

void avx_permute(v4* s) {
  external_layer(s);
  for (int r = 0; r < kFullRoundsHalf; ++r) full_round(s, RC_INITIAL + kWidth * r);
  for (int r = 0; r < kPartialRounds; ++r) {
    s[0] = sbox(add(s[0], splat(RC_INTERNAL[r])));
    internal_layer(s);
  }
  for (int r = 0; r < kFullRoundsHalf; ++r) full_round(s, RC_TERMINAL + kWidth * r);
}

inline u64 le32(const std::uint8_t* p) {
  return static_cast<u64>(p[0]) | static_cast<u64>(p[1]) << 8 | static_cast<u64>(p[2]) << 16 |
         static_cast<u64>(p[3]) << 24;
}

inline void store_le64(std::uint8_t* out, u64 v) {
  for (int b = 0; b < 8; ++b) out[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

// Writes elements 0..3 of every lane, canonical, as 32 bytes per lane.
inline void squeeze4(const v4* s, std::uint8_t* outputs, int offset) {
  // Indexed by element, then lane; the write loop swaps the two. Small field elements have two
  // 64-bit forms, so unreduced values could make equal hashes differ in bytes.
  alignas(32) u64 lanes[4][kLanes];
  for (int e = 0; e < 4; ++e) _mm256_store_si256(reinterpret_cast<v4*>(lanes[e]), canonical(s[e]));
  for (int k = 0; k < kLanes; ++k) {
    for (int e = 0; e < 4; ++e) store_le64(outputs + k * kHashBytes + offset + 8 * e, lanes[e][k]);
  }
}

void avx_hash4_impl(const u64* midstate, const std::uint8_t* tails, const std::uint8_t* target,
                    std::uint8_t* outputs) {
  alignas(32) v4 s[kWidth];
  for (int i = 0; i < kRate; ++i) {
    // The intrinsic takes the highest lane first, so tail 3 leads and lane k receives tail k.
    const v4 words = _mm256_set_epi64x(static_cast<long long>(le32(tails + 3 * kTailBytes + 4 * i)),
                                       static_cast<long long>(le32(tails + 2 * kTailBytes + 4 * i)),
                                       static_cast<long long>(le32(tails + 1 * kTailBytes + 4 * i)),
                                       static_cast<long long>(le32(tails + 4 * i)));
    s[i] = add(splat(midstate[i]), words);
  }
  for (int i = kRate; i < kWidth; ++i) s[i] = splat(midstate[i]);
  avx_permute(s);
  // The second block is the same for all nonces: 1 added to elements 0 and 1.
  s[0] = add(s[0], splat(1));
  s[1] = add(s[1], splat(1));
  avx_permute(s);
  squeeze4(s, outputs, 0);
  bool pending[kLanes];
  bool any = false;
  for (int k = 0; k < kLanes; ++k) {
    // Equality must stay pending, because the second 32 bytes then decide. The filler cannot
    // change a verdict: a rejected lane is already above the target in its first half.
    pending[k] = std::memcmp(outputs + k * kHashBytes, target, 32) <= 0;
    if (!pending[k]) std::memset(outputs + k * kHashBytes + 32, 0xff, 32);
    any = any || pending[k];
  }
  if (!any) return;
  avx_permute(s);
  std::uint8_t second[kLanes * kHashBytes];
  squeeze4(s, second, 0);
  for (int k = 0; k < kLanes; ++k) {
    if (pending[k]) std::memcpy(outputs + k * kHashBytes + 32, second + k * kHashBytes, 32);
  }
}

// The scalar per-nonce step: a fresh midstate when the prefix changed, then
// one hash with early rejection.
inline bool scalar_step(const std::uint8_t* mining_hash, const std::uint8_t* nonce, const std::uint8_t* target,
                        u64* mid, std::uint8_t* prefix, std::uint8_t* hash) {
  // mid and prefix must change together, since the four-lane path reuses mid for nonces that match
  // prefix.
  if (std::memcmp(nonce, prefix, kPrefixBytes) != 0) {
    nonce_midstate(mining_hash, nonce, mid);
    std::memcpy(prefix, nonce, kPrefixBytes);
  }
  return finish_nonce_hash(mid, nonce, target, hash);
}

inline void found(SearchResult& r, const std::uint8_t* nonce, const std::uint8_t* hash, u64 hashes) {
  r.found = 1;
  std::memcpy(r.nonce, nonce, kNonceBytes);
  std::memcpy(r.hash, hash, kHashBytes);
  r.hashes = hashes;
}

u64 xorshift(u64& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

}  // namespace

namespace detail {

void avx2_hash4(const u64 midstate[kWidth], const std::uint8_t tails[4 * 32], const std::uint8_t target[kTargetBytes],
                std::uint8_t outputs[4 * kHashBytes]) {
  avx_hash4_impl(midstate, tails, target, outputs);
}

SearchResult avx2_search_range(const std::uint8_t mining_hash[kMiningHashBytes], const std::uint8_t start[kNonceBytes],
                               u64 count, const std::uint8_t target[kTargetBytes]) {
  SearchResult result;
  std::memset(&result, 0, sizeof(result));
  std::uint8_t nonce[kNonceBytes];
  std::memcpy(nonce, start, kNonceBytes);
  u64 mid[kWidth];
  nonce_midstate(mining_hash, nonce, mid);
  std::uint8_t prefix[kPrefixBytes];
  std::memcpy(prefix, nonce, kPrefixBytes);
  u64 hashes = 0;
  u64 processed = 0;
  std::uint8_t slots[kLanes][kNonceBytes];
  std::uint8_t tails[kLanes * kTailBytes];
  std::uint8_t outputs[kLanes * kHashBytes];
  std::uint8_t hash[kHashBytes];
  // processed never exceeds count, so the unsigned difference cannot wrap; a count of 0 skips both
  // loops.
  while (count - processed >= kLanes) {
    int filled = 0;
    // Example: the tail is ff bytes ending in fd. The group stops at filled = 3, and fd, fe and ff
    // are hashed singly over three passes. The next nonce has a new prefix and stops at filled =
    // 0; scalar_step then refreshes mid and full groups can resume.
    for (; filled < kLanes; ++filled) {
      if (std::memcmp(nonce, prefix, kPrefixBytes) != 0) break;
      std::memcpy(slots[filled], nonce, kNonceBytes);
      nonce_increment(nonce);
    }
    if (filled < kLanes) {
      // A carry reached byte 31 inside the group: this nonce alone, then regroup.
      if (filled > 0) std::memcpy(nonce, slots[0], kNonceBytes);
      ++hashes;
      if (scalar_step(mining_hash, nonce, target, mid, prefix, hash)) {
        found(result, nonce, hash, hashes);
        return result;
      }
      nonce_increment(nonce);
      ++processed;
      continue;
    }
    for (int k = 0; k < kLanes; ++k) std::memcpy(tails + k * kTailBytes, slots[k] + kPrefixBytes, kTailBytes);
    avx_hash4_impl(mid, tails, target, outputs);
    hashes += kLanes;
    // Lanes are in nonce order, so the lowest winner is reported, while hashes already counts the
    // whole group. A winner was pending, so its second half is real, not filler.
    for (int k = 0; k < kLanes; ++k) {
      if (std::memcmp(outputs + k * kHashBytes, target, kHashBytes) < 0) {
        found(result, slots[k], outputs + k * kHashBytes, hashes);
        return result;
      }
    }
    processed += kLanes;
  }
  for (; processed < count; ++processed) {
    ++hashes;
    if (scalar_step(mining_hash, nonce, target, mid, prefix, hash)) {
      found(result, nonce, hash, hashes);
      return result;
    }
    nonce_increment(nonce);
  }
  result.hashes = hashes;
  return result;
}

int avx2_test_field() {
  u64 x = 0x9e3779b97f4a7c15ULL;
  constexpr int kRounds = 400;
  for (int round = 0; round < kRounds; ++round) {
    alignas(32) u64 a[kLanes];
    alignas(32) u64 b[kLanes];
    for (int k = 0; k < kLanes; ++k) {
      a[k] = xorshift(x);
      b[k] = xorshift(x);
    }
    const v4 va = _mm256_load_si256(reinterpret_cast<const v4*>(a));
    const v4 vb = _mm256_load_si256(reinterpret_cast<const v4*>(b));
    alignas(32) u64 sum[kLanes];
    alignas(32) u64 prod[kLanes];
    alignas(32) u64 pow7[kLanes];
    _mm256_store_si256(reinterpret_cast<v4*>(sum), canonical(add(va, vb)));
    _mm256_store_si256(reinterpret_cast<v4*>(prod), canonical(mul(va, vb)));
    _mm256_store_si256(reinterpret_cast<v4*>(pow7), canonical(sbox(va)));
    // Counts one round only: a failure returns 1 to 12, not a total over all rounds.
    int bad = 0;
    for (int k = 0; k < kLanes; ++k) {
      bad += sum[k] != gl_canonical(gl_add(a[k], b[k]));
      bad += prod[k] != gl_canonical(gl_mul(a[k], b[k]));
      bad += pow7[k] != gl_canonical(gl_sbox(a[k]));
    }
    if (bad != 0) return bad;
  }
  return 0;
}

int avx2_test_hash_parity() {
  std::uint8_t mining_hash[kMiningHashBytes];
  std::memset(mining_hash, 0x07, sizeof(mining_hash));
  std::uint8_t nonces[kLanes][kNonceBytes];
  std::memset(nonces[0], 0, kNonceBytes);
  // The last byte runs from 0x10 to 0x13, so no carry reaches the prefix and one midstate fits all
  // four nonces.
  nonces[0][kNonceBytes - 1] = 0x10;
  for (int k = 1; k < kLanes; ++k) {
    std::memcpy(nonces[k], nonces[k - 1], kNonceBytes);
    nonce_increment(nonces[k]);
  }
  u64 mid[kWidth];
  nonce_midstate(mining_hash, nonces[0], mid);
  std::uint8_t tails[kLanes * kTailBytes];
  for (int k = 0; k < kLanes; ++k) std::memcpy(tails + k * kTailBytes, nonces[k] + kPrefixBytes, kTailBytes);
  std::uint8_t target[kTargetBytes];
  // No hash can exceed this target, so every lane gets its second half computed and compared.
  std::memset(target, 0xff, sizeof(target));
  std::uint8_t outputs[kLanes * kHashBytes];
  avx_hash4_impl(mid, tails, target, outputs);
  int bad = 0;
  for (int k = 0; k < kLanes; ++k) {
    std::uint8_t expect[kHashBytes];
    get_nonce_hash(mining_hash, nonces[k], expect);
    bad += std::memcmp(expect, outputs + k * kHashBytes, kHashBytes) != 0;
  }
  return bad;
}

}  // namespace detail
}  // namespace qpow
