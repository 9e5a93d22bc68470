// Pearl work primitives: the job key, the noise seeds of B and A (plain and salted),
// the per-nonce effective seed, the hash blocks and index pairs of the low-rank
// noise, the noisy-matrix builders and the host's random signals.
// Every function is pure but for the tile-layout flags (set once at start-up and
// worker initialisation, read-only afterwards) and the job-control cancellation
// poll of the builders; any thread may call them.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>

#include "host/lx_blake3_digest.h"
#include "host/lx_limits.h"

constexpr size_t kPearlSeedBytes = 32;
constexpr size_t kPearlLabelBytes = 32;
// Hash blocks of the noise: a 64-byte input, 32 bytes out.
constexpr size_t kPearlHashBlockBytes = 64;
// The longest seed pearl_effective_seed mixes with a nonce.
constexpr int kPearlEffectiveSeedMaxLen = 120;
// Largest rank the single-row functions take (they keep U on the stack).
constexpr int kPearlMaxRowRank = 512;
// The builders poll cancellation every this many rows, random A every this many elements.
constexpr int kPearlCancelRows = 256;
constexpr uint64_t kPearlCancelElements = 65536;

// 32 bytes from 64 hex digits known at compile time (build settings); the caller
// guarantees the length and the digits (checked at configure time).
constexpr std::array<uint8_t, kPearlSeedBytes> pearl_seed_from_hex(const char* hex) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
  };
  std::array<uint8_t, kPearlSeedBytes> out{};
  for (size_t i = 0; i < kPearlSeedBytes; ++i) {
    out[i] = static_cast<uint8_t>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
  }
  return out;
}

// Build settings: BLAKE3 keys binding the A root to m and the B^T root to n.
extern const uint8_t PEARL_SEED_SALT_A[kPearlSeedBytes];
extern const uint8_t PEARL_SEED_SALT_B[kPearlSeedBytes];
// "A_tensor" / "B_tensor", zero-padded to 32 bytes.
extern const uint8_t PEARL_SEED_LABEL_A[kPearlLabelBytes];
extern const uint8_t PEARL_SEED_LABEL_B[kPearlLabelBytes];

// Tile-layout state read by the job key.
extern int32_t g_pearl_cutlass_fused;       // 0 or 1
extern int32_t g_pearl_contiguous_tiles;    // 0 or 1
extern int32_t g_pearl_contiguous_tile_mr;  // 4, 8 or 16
extern int32_t g_pearl_contiguous_tile_w;   // 8 or 16

void pearl_set_cutlass_fused(int flag);
void pearl_set_contiguous_tiles(int flag);
// Height 4 and 16 are kept, anything else is 8; width 8 is kept, anything else is 16.
void pearl_set_contiguous_tile_shape(int height, int width);
int pearl_set_contiguous_tile_width(int width);

// The 52-byte configuration the tile-layout state selects for the job key.
const uint8_t* pearl_job_key_config();
// BLAKE3 (plain) of the header_len header bytes followed by that configuration.
void pearl_job_key(const uint8_t* header, size_t header_len, uint8_t out[32]);

// Keyed BLAKE3 (salt A or B) of root || dimension (u32 LE) || 28 zero bytes.
void pearl_bind_root_a(const uint8_t root[32], int32_t m, uint8_t out[32]);
void pearl_bind_root_b(const uint8_t root[32], int32_t n, uint8_t out[32]);

// The seed chain: B = BLAKE3(job key || R_B), A = BLAKE3(B || R_A), the roots bound
// to their dimensions first when `salted`. The functions that digest a matrix end
// the process with status 1 when the digest fails.
void pearl_b_noise_seed_from_bt(const uint8_t job_key[32], const int8_t* bt, int n, int k,
                                int salted, uint8_t out[32]);
void pearl_a_noise_seed_from_a(const uint8_t job_key[32], const uint8_t b_seed[32],
                               const int8_t* a, int m, int k, int salted, uint8_t out[32]);
void pearl_a_noise_seed_from_hash(const uint8_t b_seed[32], const uint8_t a_root[32], int m,
                                  int salted, uint8_t out[32]);
void pearl_derive_noise_seeds(const uint8_t job_key[32], const uint8_t a_root[32],
                              const uint8_t bt_root[32], int m, int n, int salted,
                              uint8_t b_seed_out[32], uint8_t a_seed_out[32]);
void pearl_commitment_seeds(const uint8_t job_key[32], const int8_t* a, const int8_t* bt, int m,
                            int n, int k, int salted, uint8_t b_seed_out[32],
                            uint8_t a_seed_out[32]);

// Nonce 0: the seed itself; any other nonce: BLAKE3(seed || nonce LE), 32 bytes
// (seed at most 120 bytes). Bytes written, or -1 on bad arguments or too little room.
int pearl_effective_seed(const uint8_t* seed, int seed_len, uint64_t nonce, uint8_t* out,
                         int out_cap);

// One hash block: keyed BLAKE3 of counter index + 1 (u32 LE at byte 4*w), the label
// at bytes 32-63 and zeros elsewhere.
void pearl_get_random_hash(uint32_t index, const uint8_t label[32], const uint8_t key[32], int w,
                           uint8_t out[32]);
// U[row]: r stream bytes of the seed's noise stream, each (b & 0x3F) - 16.
void generate_uniform_row(const uint8_t label[32], uint64_t row, int r, const uint8_t seed[32],
                          int8_t* out);
// The k index pairs (first, second, ...) of the noise, 2*k u32 values.
void generate_permutation_matrix(const uint8_t label[32], const uint8_t seed[32], int k, int r,
                                 uint32_t* out);
void pearl_build_perm_pairs_a(const uint8_t seed[32], int k, int r, uint32_t* out);
void pearl_build_perm_pairs_b(const uint8_t seed[32], int k, int r, uint32_t* out);

// 1 when r is a rank the builders take: a power of two of at least 32.
int pearl_rank_is_valid(int r);

// Noisy matrices: signal plus the rank-r noise of the seed, wrapping as int8.
// 0, or -1 for a bad rank, no memory or cancellation (polled every 256 rows; the
// rows before it stay written). A null B^T signal stands for zeros.
int pearl_build_noisy_a(int m, int k, int r, const uint8_t a_seed[32], const int8_t* a,
                        int8_t* out);
int pearl_build_noisy_b(int n, int k, int r, const uint8_t b_seed[32], const int8_t* bt,
                        int8_t* out);
int pearl_build_noisy_matrices(int m, int n, int k, int r, const uint8_t b_seed[32],
                               const uint8_t a_seed[32], const int8_t* a, const int8_t* bt,
                               int8_t* out_a, int8_t* out_bt);

// One noisy row from prebuilt pairs. Nothing is written when r exceeds 512 or the
// scratch cannot be allocated. The B form takes a null signal row as zeros.
void pearl_fuse_noise_row_a(uint64_t row, int k, int r, const uint8_t seed[32],
                            const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row);
void pearl_fuse_noise_row_b(uint64_t row, int k, int r, const uint8_t seed[32],
                            const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row);
// The same with caller scratch: r bytes for U and k bytes for the noise row.
// Returns the columns written (k), 0 on bad arguments.
int pearl_fuse_noise_row_a_buf(uint64_t row, int k, int r, const uint8_t seed[32],
                               const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row,
                               int8_t* u_scratch, int8_t* noise_scratch);
int pearl_fuse_noise_row_b_buf(uint64_t row, int k, int r, const uint8_t seed[32],
                               const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row,
                               int8_t* u_scratch, int8_t* noise_scratch);

// Random signal A: a splitmix stream of the XOR-folded seed, elements in [-64, 63].
// 0, or -1 when cancelled (polled every 65536 elements) or for a missing output.
int pearl_generate_random_a(const uint8_t* seed, int seed_len, int m, int k, int8_t* out);
// Host signals A and B^T from the extended output of BLAKE3("matrix_A" || seed) and
// BLAKE3("matrix_B" || seed), elements (b & 0x7F) - 64. 0, or -1 when cancelled.
int pearl_generate_ab(const uint8_t* seed, int seed_len, int m, int n, int k, int8_t* out_a,
                      int8_t* out_bt);
// Sets one element per column of `mat` from the seed's splitmix stream.
int pearl_perturb_random_a_one_per_col(const uint8_t* seed, int seed_len, int m, int k,
                                       int8_t* mat);
// Not supported: always -1.
int pearl_precompute_noise();
