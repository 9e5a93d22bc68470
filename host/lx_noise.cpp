// Job key, bound roots, the noise-seed chain and the effective seed.
#include <blake3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/lx_blake3_digest.h"
#include "host/lx_noise.h"
#include "host/lx_pearl_config.h"

namespace {

// The salts come from the build as 64 hex digits (checked at configure time).
static_assert(sizeof(LX_SEED_SALT_A_HEX) == 2 * kPearlSeedBytes + 1, "salt A: 64 hex digits");
static_assert(sizeof(LX_SEED_SALT_B_HEX) == 2 * kPearlSeedBytes + 1, "salt B: 64 hex digits");
constexpr auto kSaltA = pearl_seed_from_hex(LX_SEED_SALT_A_HEX);
constexpr auto kSaltB = pearl_seed_from_hex(LX_SEED_SALT_B_HEX);

void bind_root(const uint8_t root[32], int32_t dim, const uint8_t salt[32], uint8_t out[32]) {
  uint8_t block[kPearlHashBlockBytes] = {};
  std::memcpy(block, root, kPearlDigestBytes);
  const uint32_t d = static_cast<uint32_t>(dim);
  for (int i = 0; i < 4; ++i) block[32 + i] = static_cast<uint8_t>(d >> (8 * i));
  blake3_digest64(block, salt, out);
}

// BLAKE3 (plain) of two 32-byte values side by side.
void chain(const uint8_t first[32], const uint8_t second[32], uint8_t out[32]) {
  uint8_t block[kPearlHashBlockBytes];
  std::memcpy(block, first, 32);
  std::memcpy(block + 32, second, 32);
  blake3_digest64(block, nullptr, out);
}

void b_seed_from_root(const uint8_t job_key[32], const uint8_t bt_root[32], int n, int salted,
                      uint8_t out[32]) {
  uint8_t r_b[32];
  if (salted) {
    pearl_bind_root_b(bt_root, n, r_b);
  } else {
    std::memcpy(r_b, bt_root, 32);
  }
  chain(job_key, r_b, out);
}

}  // namespace

const uint8_t PEARL_SEED_SALT_A[kPearlSeedBytes] = {
    kSaltA[0],  kSaltA[1],  kSaltA[2],  kSaltA[3],  kSaltA[4],  kSaltA[5],  kSaltA[6],
    kSaltA[7],  kSaltA[8],  kSaltA[9],  kSaltA[10], kSaltA[11], kSaltA[12], kSaltA[13],
    kSaltA[14], kSaltA[15], kSaltA[16], kSaltA[17], kSaltA[18], kSaltA[19], kSaltA[20],
    kSaltA[21], kSaltA[22], kSaltA[23], kSaltA[24], kSaltA[25], kSaltA[26], kSaltA[27],
    kSaltA[28], kSaltA[29], kSaltA[30], kSaltA[31]};
const uint8_t PEARL_SEED_SALT_B[kPearlSeedBytes] = {
    kSaltB[0],  kSaltB[1],  kSaltB[2],  kSaltB[3],  kSaltB[4],  kSaltB[5],  kSaltB[6],
    kSaltB[7],  kSaltB[8],  kSaltB[9],  kSaltB[10], kSaltB[11], kSaltB[12], kSaltB[13],
    kSaltB[14], kSaltB[15], kSaltB[16], kSaltB[17], kSaltB[18], kSaltB[19], kSaltB[20],
    kSaltB[21], kSaltB[22], kSaltB[23], kSaltB[24], kSaltB[25], kSaltB[26], kSaltB[27],
    kSaltB[28], kSaltB[29], kSaltB[30], kSaltB[31]};

int32_t g_pearl_cutlass_fused = 0;
int32_t g_pearl_contiguous_tiles = 0;
int32_t g_pearl_contiguous_tile_mr = 8;
int32_t g_pearl_contiguous_tile_w = 16;

void pearl_set_cutlass_fused(int flag) { g_pearl_cutlass_fused = flag != 0 ? 1 : 0; }
void pearl_set_contiguous_tiles(int flag) { g_pearl_contiguous_tiles = flag != 0 ? 1 : 0; }

void pearl_set_contiguous_tile_shape(int height, int width) {
  g_pearl_contiguous_tile_mr = (height == 4 || height == 16) ? height : 8;
  pearl_set_contiguous_tile_width(width);
}

int pearl_set_contiguous_tile_width(int width) {
  g_pearl_contiguous_tile_w = width == 8 ? 8 : 16;
  return g_pearl_contiguous_tile_w;
}

const uint8_t* pearl_job_key_config() {
  if (g_pearl_cutlass_fused) return PEARL_CUTLASS_CONFIG;
  if (!g_pearl_contiguous_tiles) return PEARL_SCATTERED_CONFIG;
  const bool narrow = g_pearl_contiguous_tile_w == 8;
  switch (g_pearl_contiguous_tile_mr) {
    case 4:
      return narrow ? PEARL_CONTIGUOUS_4x8_CONFIG : PEARL_CONTIGUOUS_CONFIG;
    case 16:
      return narrow ? PEARL_CONTIGUOUS_8x8_CONFIG : PEARL_CONTIGUOUS_16x16_CONFIG;
    default:
      return narrow ? PEARL_CONTIGUOUS_8x8_CONFIG : PEARL_CONTIGUOUS_CONFIG;
  }
}

void pearl_job_key(const uint8_t* header, size_t header_len, uint8_t out[32]) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, header, header_len);
  blake3_hasher_update(&h, pearl_job_key_config(), kPearlConfigBytes);
  blake3_hasher_finalize(&h, out, kPearlDigestBytes);
}

void pearl_bind_root_a(const uint8_t root[32], int32_t m, uint8_t out[32]) {
  bind_root(root, m, PEARL_SEED_SALT_A, out);
}

void pearl_bind_root_b(const uint8_t root[32], int32_t n, uint8_t out[32]) {
  bind_root(root, n, PEARL_SEED_SALT_B, out);
}

void pearl_b_noise_seed_from_bt(const uint8_t job_key[32], const int8_t* bt, int n, int k,
                                int salted, uint8_t out[32]) {
  const size_t len = pearl_matrix_bytes(n, k);
  uint8_t root[32];
  if (pearl_keyed_matrix_digest_chunks(bt, len, pearl_chunk_padded_len(len), job_key, root) != 0) {
    std::fprintf(stderr, "pearl_b_noise_seed_from_bt: digest failed\n");
    std::exit(1);
  }
  b_seed_from_root(job_key, root, n, salted, out);
}

void pearl_a_noise_seed_from_a(const uint8_t job_key[32], const uint8_t b_seed[32],
                               const int8_t* a, int m, int k, int salted, uint8_t out[32]) {
  uint8_t root[32];
  pearl_keyed_digest_int8(a, pearl_matrix_bytes(m, k), job_key, root);
  pearl_a_noise_seed_from_hash(b_seed, root, m, salted, out);
  if (m > 65535) {
    std::printf("[gen]   commitment seeds done (A-only)\n");
    std::fflush(stdout);
  }
}

void pearl_a_noise_seed_from_hash(const uint8_t b_seed[32], const uint8_t a_root[32], int m,
                                  int salted, uint8_t out[32]) {
  uint8_t r_a[32];
  if (salted) {
    pearl_bind_root_a(a_root, m, r_a);
  } else {
    std::memcpy(r_a, a_root, 32);
  }
  chain(b_seed, r_a, out);
}

void pearl_derive_noise_seeds(const uint8_t job_key[32], const uint8_t a_root[32],
                              const uint8_t bt_root[32], int m, int n, int salted,
                              uint8_t b_seed_out[32], uint8_t a_seed_out[32]) {
  uint8_t b_seed[32];
  b_seed_from_root(job_key, bt_root, n, salted, b_seed);
  pearl_a_noise_seed_from_hash(b_seed, a_root, m, salted, a_seed_out);
  std::memcpy(b_seed_out, b_seed, 32);
}

void pearl_commitment_seeds(const uint8_t job_key[32], const int8_t* a, const int8_t* bt, int m,
                            int n, int k, int salted, uint8_t b_seed_out[32],
                            uint8_t a_seed_out[32]) {
  uint8_t a_root[32], bt_root[32];
  pearl_keyed_digest_int8(a, pearl_matrix_bytes(m, k), job_key, a_root);
  pearl_keyed_digest_int8(bt, pearl_matrix_bytes(n, k), job_key, bt_root);
  pearl_derive_noise_seeds(job_key, a_root, bt_root, m, n, salted, b_seed_out, a_seed_out);
  if (m > 65535) {
    std::printf("[gen]   commitment seeds done\n");
    std::fflush(stdout);
  }
}

int pearl_effective_seed(const uint8_t* seed, int seed_len, uint64_t nonce, uint8_t* out,
                         int out_cap) {
  if (seed == nullptr || out == nullptr || seed_len <= 0 || out_cap <= 0) return -1;
  if (nonce == 0) {
    if (out_cap < seed_len) return -1;
    std::memcpy(out, seed, static_cast<size_t>(seed_len));
    return seed_len;
  }
  if (seed_len > kPearlEffectiveSeedMaxLen || out_cap < static_cast<int>(kPearlDigestBytes)) {
    return -1;
  }
  uint8_t buf[kPearlEffectiveSeedMaxLen + 8];
  std::memcpy(buf, seed, static_cast<size_t>(seed_len));
  for (int i = 0; i < 8; ++i) buf[seed_len + i] = static_cast<uint8_t>(nonce >> (8 * i));
  blake3_digest(buf, static_cast<size_t>(seed_len) + 8, nullptr, out);
  return static_cast<int>(kPearlDigestBytes);
}
