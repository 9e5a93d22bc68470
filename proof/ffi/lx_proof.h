/* The proof library's flat C interface: build a pearl share's plain proof from
 * host matrices or device witnesses, name the 256 KiB blocks of A a tile's proof
 * needs, and check a proof text. Every output goes into caller-owned memory; an
 * error returns -1 and, when err is given, a truncated NUL-terminated text.
 * All four functions may be called from any thread, also concurrently. */
#ifndef LX_PROOF_H
#define LX_PROOF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes of one block of a witness: 256 chunks of 1024 bytes. */
#define LX_PROOF_BLOCK_BYTES 262144u
/* Bytes of one digest (sub-root or root). */
#define LX_PROOF_DIGEST_BYTES 32u

/* The partial witness of one matrix, all pointers borrowed for the call. */
typedef struct lx_matrix_witness {
  const uint8_t* sub_roots;      /* sub_root_count digests of 32 bytes, block order; may be NULL */
  size_t sub_root_count;         /* ignored when sub_roots is NULL */
  const uint8_t* block_data;     /* block_count blocks of 262144 bytes, back to back; may be NULL */
  const uint32_t* block_indices; /* the block index of each block; required with block_data */
  size_t block_count;            /* blocks at block_data; must not be 0 with block_data */
  const uint8_t* root;           /* 32-byte device root of the whole matrix; may be NULL */
} lx_matrix_witness;

/* Plain proof from host A (m x k, row-major) and host B^T (n x k; NULL stands for
 * an all-zero B^T). Writes the Base64 text and a NUL into out_b64. 0 or -1. */
int32_t lx_proof_build(const uint8_t* header, size_t header_len, const uint8_t* mining_config,
                       size_t mining_config_len, const int8_t* a, const int8_t* bt, int32_t m,
                       int32_t n, int32_t k, int32_t rank, int32_t t_rows, int32_t t_cols,
                       int32_t tile_layout, char* out_b64, size_t out_cap, char* err,
                       size_t err_cap);

/* The same proof from device witnesses of A and B^T (a B^T witness that holds
 * nothing stands for an all-zero B^T). 0 or -1. */
int32_t lx_proof_build_witness(const uint8_t* header, size_t header_len,
                               const uint8_t* mining_config, size_t mining_config_len,
                               const lx_matrix_witness* a_witness,
                               const lx_matrix_witness* bt_witness, int32_t m, int32_t n,
                               int32_t k, int32_t rank, int32_t t_rows, int32_t t_cols,
                               int32_t tile_layout, char* out_b64, size_t out_cap, char* err,
                               size_t err_cap);

/* The ascending block indices that the tile's rows of A (is_bt == 0) or of B^T
 * (otherwise) touch, written to out_indices. The count, or -1 (no error text). */
int32_t lx_proof_witness_blocks(int32_t tile_layout, int32_t is_bt, int32_t t_origin, int32_t dim,
                                int32_t k, uint32_t* out_indices, size_t out_cap);

/* Checks a proof text (need not be NUL-terminated) against the 76-byte header and
 * the 32-byte big-endian pool target. 0 when it passes, else -1.
 * A plain proof binds the tile, its rows and columns and both roots, and each tree's
 * leaf count to its matrix's size (m rows of A, n rows of B^T). It does not bind m and
 * n beyond the opened rows: a sibling's chaining value does not tell how many chunks
 * stand behind it, so m changed together with A's leaf count (or n with B^T's) still
 * verifies unless the tile opens its matrix's last chunks, and under certificate
 * version 3 each such size gives its own jackpot hash. A pool that assigns the sizes
 * compares them with the proof's. */
int32_t lx_proof_verify(const uint8_t* header, size_t header_len, const char* proof_b64,
                        size_t proof_len, const uint8_t* pool_target, uint32_t cert_version,
                        char* err, size_t err_cap);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* LX_PROOF_H */
