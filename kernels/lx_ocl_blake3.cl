// BLAKE3 compression for the preparation kernels: one 64-byte block into an
// 8-word chaining value, plus the keyed single-block hash that the noise
// streams and index pairs are drawn from. Joined in front of lx_ocl_merkle.cl
// and lx_ocl_prep.cl into one program; the guard keeps it to one copy when the
// other files pull it in for a stand-alone build.
#ifndef LX_OCL_BLAKE3_CL
#define LX_OCL_BLAKE3_CL

// Keys, seeds and matrix bytes are read as little-endian words.
#ifndef __ENDIAN_LITTLE__
#error "the preparation kernels need a little-endian device"
#endif

#define LX_B3_CHUNK_START 1u
#define LX_B3_CHUNK_END 2u
#define LX_B3_PARENT 4u
#define LX_B3_ROOT 8u
#define LX_B3_KEYED_HASH 16u

#define LX_B3_IV0 0x6A09E667u
#define LX_B3_IV1 0xBB67AE85u
#define LX_B3_IV2 0x3C6EF372u
#define LX_B3_IV3 0xA54FF53Au

#define LX_B3_G(a, b, c, d, x, y)            \
  do {                                       \
    a = a + b + (x);                         \
    d = rotate(d ^ a, 16u);                  \
    c = c + d;                               \
    b = rotate(b ^ c, 20u);                  \
    a = a + b + (y);                         \
    d = rotate(d ^ a, 24u);                  \
    c = c + d;                               \
    b = rotate(b ^ c, 25u);                  \
  } while (0)

// rotate() turns left; BLAKE3 rotates right by 16, 12, 8 and 7.

// One round with the message words picked by the round's schedule, so no
// permutation copies are needed and every index is a compile-time constant.
#define LX_B3_ROUND(m, s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, \
                    s13, s14, s15)                                            \
  do {                                                                        \
    LX_B3_G(v0, v4, v8, v12, m[s0], m[s1]);                                   \
    LX_B3_G(v1, v5, v9, v13, m[s2], m[s3]);                                   \
    LX_B3_G(v2, v6, v10, v14, m[s4], m[s5]);                                  \
    LX_B3_G(v3, v7, v11, v15, m[s6], m[s7]);                                  \
    LX_B3_G(v0, v5, v10, v15, m[s8], m[s9]);                                  \
    LX_B3_G(v1, v6, v11, v12, m[s10], m[s11]);                                \
    LX_B3_G(v2, v7, v8, v13, m[s12], m[s13]);                                 \
    LX_B3_G(v3, v4, v9, v14, m[s14], m[s15]);                                 \
  } while (0)

// cv = first 8 words of compress(cv, block, counter, len, flags). For a block
// flagged ROOT those 8 words are also the first 32 bytes of the output, so the
// same call gives roots and digests.
inline void lx_b3_compress(uint cv[8], const uint m[16], ulong counter,
                           uint block_len, uint flags) {
  uint v0 = cv[0], v1 = cv[1], v2 = cv[2], v3 = cv[3];
  uint v4 = cv[4], v5 = cv[5], v6 = cv[6], v7 = cv[7];
  uint v8 = LX_B3_IV0, v9 = LX_B3_IV1, v10 = LX_B3_IV2, v11 = LX_B3_IV3;
  uint v12 = (uint)counter, v13 = (uint)(counter >> 32), v14 = block_len,
       v15 = flags;
  LX_B3_ROUND(m, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  LX_B3_ROUND(m, 2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8);
  LX_B3_ROUND(m, 3, 4, 10, 12, 13, 2, 7, 14, 6, 5, 9, 0, 11, 15, 8, 1);
  LX_B3_ROUND(m, 10, 7, 12, 9, 14, 3, 13, 15, 4, 0, 11, 2, 5, 8, 1, 6);
  LX_B3_ROUND(m, 12, 13, 9, 11, 15, 10, 14, 8, 7, 2, 5, 3, 0, 1, 6, 4);
  LX_B3_ROUND(m, 9, 14, 11, 5, 8, 12, 15, 1, 13, 3, 0, 10, 2, 6, 4, 7);
  LX_B3_ROUND(m, 11, 15, 5, 0, 1, 9, 8, 6, 14, 10, 2, 12, 3, 4, 7, 13);
  cv[0] = v0 ^ v8;  cv[1] = v1 ^ v9;   cv[2] = v2 ^ v10;  cv[3] = v3 ^ v11;
  cv[4] = v4 ^ v12; cv[5] = v5 ^ v13;  cv[6] = v6 ^ v14;  cv[7] = v7 ^ v15;
}

// Parent node of two chaining values under the key (PARENT, plus ROOT for the
// last merge of a tree).
inline void lx_b3_parent(uint out[8], const uint left[8], const uint right[8],
                         const uint key[8], int is_root) {
  uint block[16];
  for (int i = 0; i < 8; ++i) {
    block[i] = left[i];
    block[8 + i] = right[i];
    out[i] = key[i];
  }
  uint flags = LX_B3_PARENT | LX_B3_KEYED_HASH | (is_root ? LX_B3_ROOT : 0u);
  lx_b3_compress(out, block, 0, 64u, flags);
}

// Keyed BLAKE3 of one 64-byte message: a single-block chunk that is the root.
inline void lx_b3_keyed_block_hash(uint out[8], const uint key[8],
                                   const uint block[16]) {
  for (int i = 0; i < 8; ++i) out[i] = key[i];
  lx_b3_compress(out, block, 0, 64u,
                 LX_B3_CHUNK_START | LX_B3_CHUNK_END | LX_B3_ROOT |
                     LX_B3_KEYED_HASH);
}

inline void lx_b3_load_key(uint key[8], __global const uint* src) {
  for (int i = 0; i < 8; ++i) key[i] = src[i];
}

#endif  // LX_OCL_BLAKE3_CL
