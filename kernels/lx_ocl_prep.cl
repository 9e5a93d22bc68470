// Device preparation of the pearl matrices: the random signal, the index pairs
// and low-rank noise of A and B^T, and the noisy matrices written straight into
// the coalesced layouts the GEMM kernel reads (or, in the unfused kernels, as
// plain row- or column-major matrices). Noise values must equal the host's bit
// for bit; only the random signal is free.
#ifndef LX_OCL_BLAKE3_CL
#include "lx_ocl_blake3.cl"
#endif

// Register tile, k-block and macro block of the build (the host passes the
// layout in force); these defaults only let the file compile on its own.
#ifndef MR
#define MR 8
#endif
#ifndef NR
#define NR 16
#endif
#ifndef KR
#define KR 128
#endif
#ifndef MACRO_M
#define MACRO_M 128
#endif
#ifndef MACRO_N
#define MACRO_N 128
#endif
// Largest noise rank the kernels hold a uniform row for.
#ifndef R_RANK
#define R_RANK 128
#endif

#define LX_LABEL_A 0
#define LX_LABEL_B 1
// Word position of the counter in a hash block: 0 for noise rows, 1 for pairs.
#define LX_WORD_NOISE 0
#define LX_WORD_PAIRS 1

#define LX_GAMMA 0x9E3779B97F4A7C15UL
// Decorrelates the second matrix of the tests from the first.
#define LX_STREAM_MIX 0xD1B54A32D192ED03UL

// One keyed hash block: counter at word word_pos, the label "A_tensor" or
// "B_tensor" (zero-padded) in bytes 32..63, every other byte zero.
inline void lx_random_hash(uint out[8], const uint key[8], uint counter,
                           int word_pos, int label) {
  uint block[16];
  for (int i = 0; i < 16; ++i) block[i] = 0u;
  block[word_pos & 7] = counter;
  block[8] = label == LX_LABEL_B ? 0x65745F42u : 0x65745F41u;  // "B_te" / "A_te"
  block[9] = 0x726F736Eu;                                      // "nsor"
  lx_b3_keyed_block_hash(out, key, block);
}

// Uniform row i of the noise stream, masked to its six low bits (the offset of
// -16 cancels in every noise difference). rank is a multiple of 32, so row i
// starts at stream block i * rank / 32 + 1.
inline void lx_uniform_row(uchar u[R_RANK], const uint key[8], uint row,
                           int rank, int label) {
  const uint blocks = (uint)rank / 32u;
  for (uint b = 0; b < blocks; ++b) {
    uint h[8];
    lx_random_hash(h, key, row * blocks + b + 1u, LX_WORD_NOISE, label);
    for (int w = 0; w < 8; ++w) {
      const uint v = h[w] & 0x3F3F3F3Fu;
      u[b * 32 + w * 4 + 0] = (uchar)v;
      u[b * 32 + w * 4 + 1] = (uchar)(v >> 8);
      u[b * 32 + w * 4 + 2] = (uchar)(v >> 16);
      u[b * 32 + w * 4 + 3] = (uchar)(v >> 24);
    }
  }
}

// The uniform row of one matrix row straight from the seed buffer (the kernels
// that give each work-item a whole row).
inline void lx_uniform_row_of_seed(uchar u[R_RANK], __global const uint* seed,
                                   uint row, int rank, int label) {
  uint key[8];
  lx_b3_load_key(key, seed);
  lx_uniform_row(u, key, row, rank, label);
}

inline int lx_rank_ok(int rank) {
  return rank >= 32 && rank <= R_RANK && (rank & (rank - 1)) == 0;
}

inline uchar lx_noise_at(const uchar u[R_RANK], __global const uint* pairs,
                         int c) {
  return (uchar)(u[pairs[2 * c]] - u[pairs[2 * c + 1]]);
}

// Four noise bytes of columns c..c+3, byte c lowest.
inline uchar4 lx_noise4(const uchar u[R_RANK], __global const uint* pairs,
                        int c) {
  return (uchar4)(lx_noise_at(u, pairs, c), lx_noise_at(u, pairs, c + 1),
                  lx_noise_at(u, pairs, c + 2), lx_noise_at(u, pairs, c + 3));
}

inline char lx_random_int8(ulong s, ulong e) {
  ulong x = (s ^ (e * LX_GAMMA)) + LX_GAMMA;
  ulong z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9UL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBUL;
  z = z ^ (z >> 31);
  return (char)((int)((z >> 32) & 0x7F) - 64);
}

// Kernel 1. Values in [-64, 63]; stream 0 is the host's random A generator.
__kernel void ocl_gen_random_matrix(ulong seed, int stream, int count,
                                    __global char* out) {
  const ulong e = get_global_id(0);
  if (e >= (ulong)count) return;
  const ulong s = seed ^ ((ulong)stream * LX_STREAM_MIX);
  out[e] = lx_random_int8(s, e);
}

// Kernel 2. One work-item per 8 columns: one hash gives their 8 words.
__kernel void ocl_build_perm_pairs(int label, __global const uint* seed,
                                   int columns, int rank,
                                   __global uint* pairs) {
  const int group = (int)get_global_id(0);
  if (group * 8 >= columns) return;
  uint key[8], h[8];
  lx_b3_load_key(key, seed);
  lx_random_hash(h, key, (uint)group + 1u, LX_WORD_PAIRS, label);
  const uint mask = (uint)rank - 1u;
  for (int j = 0; j < 8; ++j) {
    const int c = group * 8 + j;
    if (c >= columns) break;
    const uint t = h[j];
    const uint first = t & mask;
    const uint second =
        first ^ ((uint)(((ulong)t * (ulong)mask) >> 32) + 1u);
    pairs[2 * c] = first;
    pairs[2 * c + 1] = second;
  }
}

// One k-block of one row in the coalesced layout: for each k-group the 4 bytes
// of all macro rows lie together, so work-item r of a group writes word r of
// each strip. out_words points at the first word of the macro block's k-block;
// sig_words at the row's first signal word of the k-block (or null).
inline void lx_pack_row_kblock(__global uint* out_words, int macro_rows,
                               int row_in_macro, __global const uint* sig_words,
                               const uchar u[R_RANK],
                               __global const uint* pairs, int k0) {
  for (int g = 0; g < KR / 4; ++g) {
    uchar4 v = lx_noise4(u, pairs, k0 + 4 * g);
    if (sig_words) v += as_uchar4(sig_words[g]);
    out_words[g * macro_rows + row_in_macro] = as_uint(v);
  }
}

// The uniform row of one matrix row, computed once per work-group: the
// work-items split its rank / 32 hash blocks and share the bytes.
inline void lx_uniform_row_shared(__local uchar* shared, uchar u[R_RANK],
                                  const uint key[8], uint row, int rank,
                                  int label, int active) {
  const int lid = (int)get_local_id(0);
  const int size = (int)get_local_size(0);
  const int blocks = rank / 32;
  for (int b = lid; active && b < blocks; b += size) {
    uint h[8];
    lx_random_hash(h, key, row * (uint)blocks + (uint)b + 1u, LX_WORD_NOISE,
                   label);
    for (int w = 0; w < 8; ++w) {
      const uint v = h[w] & 0x3F3F3F3Fu;
      for (int e = 0; e < 4; ++e) shared[b * 32 + w * 4 + e] = (uchar)(v >> (8 * e));
    }
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  for (int j = 0; active && j < rank; ++j) u[j] = shared[j];
}

// Both fused kernels: noisy rows (signal optional) of a matrix with `rows`
// rows into the coalesced layout of macro blocks of `macro` rows. When the
// work-group size divides the k-blocks, a work-group takes consecutive
// k-blocks of one row and computes that row's uniform bytes once; otherwise
// each work-item takes one (row, k-block) on its own.
inline void lx_fused_prepack(__global uint* packed, __global const uint* seed,
                             __global const uint* pairs,
                             __global const uchar* signal, int rows, int k,
                             int rank, int kblocks, int macro_blocks, int macro,
                             int label, __local uchar* shared) {
  if (!lx_rank_ok(rank) || kblocks * KR != k) return;
  uint key[8];
  lx_b3_load_key(key, seed);
  uchar u[R_RANK];
  const int size = (int)get_local_size(0);
  int row, s;
  if (kblocks % size == 0) {
    const int per_row = kblocks / size;
    const ulong group = get_group_id(0);
    row = (int)(group / (ulong)per_row);
    s = (int)(group % (ulong)per_row) * size + (int)get_local_id(0);
    const int active = row < rows && row < macro_blocks * macro;
    lx_uniform_row_shared(shared, u, key, (uint)row, rank, label, active);
    if (!active) return;
  } else {
    const ulong gid = get_global_id(0);
    const int row_in_macro = (int)(gid % (ulong)macro);
    const ulong rest = gid / (ulong)macro;
    s = (int)(rest % (ulong)kblocks);
    const int block = (int)(rest / (ulong)kblocks);
    row = block * macro + row_in_macro;
    if (block >= macro_blocks || row >= rows) return;
    lx_uniform_row(u, key, (uint)row, rank, label);
  }
  const int block = row / macro;
  const ulong kb_words = (ulong)macro * KR / 4;
  __global uint* out = packed + ((ulong)block * kblocks + s) * kb_words;
  __global const uint* sig =
      signal ? (__global const uint*)(signal + (ulong)row * k + (ulong)s * KR)
             : (__global const uint*)0;
  lx_pack_row_kblock(out, macro, row % macro, sig, u, pairs, s * KR);
}

// Kernel 6: noisy A = signal + noise (label A), in the packed A layout.
__kernel void ocl_fused_prepack_a(__global uint* packed, __global const uint* seed,
                                  __global const uint* pairs,
                                  __global const uchar* signal, int m, int k,
                                  int rank, int kblocks, int macro_blocks) {
  __local uchar shared[R_RANK];
  lx_fused_prepack(packed, seed, pairs, signal, m, k, rank, kblocks,
                   macro_blocks, MACRO_M, LX_LABEL_A, shared);
}

// Kernel 7: noisy B^T (noise alone unless the signal flag is set), in the
// packed B layout.
__kernel void ocl_fused_prepack_b(__global uint* packed, __global const uint* seed,
                                  __global const uint* pairs, int n, int k,
                                  int rank, int kblocks, int macro_blocks,
                                  int signal_flag,
                                  __global const uchar* signal) {
  __local uchar shared[R_RANK];
  lx_fused_prepack(packed, seed, pairs, signal_flag ? signal : 0, n, k, rank,
                   kblocks, macro_blocks, MACRO_N, LX_LABEL_B, shared);
}

// Kernel 8: row-major noisy matrix, one work-item per row.
__kernel void ocl_noisy_matrix_rowmajor(__global char* matrix,
                                        __global const uint* seed,
                                        __global const uint* pairs, int rows,
                                        int columns, int rank, int label,
                                        int add_signal,
                                        __global const char* signal,
                                        int stride) {
  const int r = (int)get_global_id(0);
  if (r >= rows || !lx_rank_ok(rank)) return;
  uchar u[R_RANK];
  lx_uniform_row_of_seed(u, seed, (uint)r, rank, label);
  __global char* out = matrix + (ulong)r * stride;
  __global const char* sig = signal + (ulong)r * columns;
  for (int c = 0; c < columns; ++c) {
    uchar v = lx_noise_at(u, pairs, c);
    if (add_signal) v += (uchar)sig[c];
    out[c] = (char)v;
  }
}

// Kernel 9: noisy A (label A, signal added) stored column-major.
__kernel void ocl_noisy_matrix_a_colmajor(__global char* matrix,
                                          __global const uint* seed,
                                          __global const uint* pairs, int rows,
                                          int columns, int rank,
                                          __global const char* signal,
                                          int stride) {
  const int r = (int)get_global_id(0);
  if (r >= rows || !lx_rank_ok(rank)) return;
  uchar u[R_RANK];
  lx_uniform_row_of_seed(u, seed, (uint)r, rank, LX_LABEL_A);
  __global const char* sig = signal + (ulong)r * columns;
  for (int c = 0; c < columns; ++c) {
    const uchar v = lx_noise_at(u, pairs, c) + (uchar)sig[c];
    matrix[(ulong)c * stride + r] = (char)v;
  }
}

// Kernel 10: noise alone, row v of length elements stored at v * stride.
__kernel void ocl_noisy_matrix_colmajor(__global char* matrix,
                                        __global const uint* seed,
                                        __global const uint* pairs,
                                        int vectors, int length, int rank,
                                        int label, int stride) {
  const int v = (int)get_global_id(0);
  if (v >= vectors || !lx_rank_ok(rank)) return;
  uchar u[R_RANK];
  lx_uniform_row_of_seed(u, seed, (uint)v, rank, label);
  __global char* out = matrix + (ulong)v * stride;
  for (int c = 0; c < length; ++c) out[c] = (char)lx_noise_at(u, pairs, c);
}

// Kernel 11: B (k x n) row-major from the noise of B^T, one work-item per
// column of B.
__kernel void ocl_noisy_matrix_b_rowmajor(__global char* matrix,
                                          __global const uint* seed,
                                          __global const uint* pairs, int rows,
                                          int columns, int rank, int stride) {
  const int i = (int)get_global_id(0);
  if (i >= columns || !lx_rank_ok(rank)) return;
  uchar u[R_RANK];
  lx_uniform_row_of_seed(u, seed, (uint)i, rank, LX_LABEL_B);
  for (int j = 0; j < rows; ++j)
    matrix[(ulong)j * stride + i] = (char)lx_noise_at(u, pairs, j);
}

// Kernel 12: zero the bytes columns .. stride-1 of every row.
__kernel void ocl_pad_rowmajor_row_tails(__global char* matrix, int rows,
                                         int columns, int stride) {
  const int r = (int)get_global_id(0);
  if (r >= rows) return;
  for (int c = columns; c < stride; ++c) matrix[(ulong)r * stride + c] = 0;
}

// Kernel 13: zero the bytes rows .. stride-1 of every column.
__kernel void ocl_pad_colmajor_col_tails(__global char* matrix, int columns,
                                         int rows, int stride) {
  const int c = (int)get_global_id(0);
  if (c >= columns) return;
  for (int r = rows; r < stride; ++r) matrix[(ulong)c * stride + r] = 0;
}

// Kernel 14: one hash block as the host's random-hash function builds it
// (counter index + 1), for the alignment spot check.
__kernel void ocl_test_get_random_hash(int index, __global const uint* key_words,
                                       int label, int word_pos,
                                       __global uint* out) {
  if (get_global_id(0) != 0) return;
  uint key[8], h[8];
  lx_b3_load_key(key, key_words);
  lx_random_hash(h, key, (uint)index + 1u, word_pos, label);
  for (int i = 0; i < 8; ++i) out[i] = h[i];
}
