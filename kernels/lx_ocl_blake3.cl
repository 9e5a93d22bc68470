// BLAKE3 compression for the preparation kernels: one 64-byte block into an
// 8-word chaining value, plus the keyed single-block hash that the noise
// streams and index pairs are drawn from. Joined in front of lx_ocl_merkle.cl
// and lx_ocl_prep.cl into one program; the guard keeps it to one copy when the
// other files pull it in for a stand-alone build.
#ifndef LX_OCL_BLAKE3_CL
#define LX_OCL_BLAKE3_CL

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

#define LX_B3_ROUND(m)                                                  \
  do {                                                                  \
    LX_B3_G(v0, v4, v8, v12, m[0], m[1]);                               \
    LX_B3_G(v1, v5, v9, v13, m[2], m[3]);                               \
    LX_B3_G(v2, v6, v10, v14, m[4], m[5]);                              \
    LX_B3_G(v3, v7, v11, v15, m[6], m[7]);                              \
    LX_B3_G(v0, v5, v10, v15, m[8], m[9]);                              \
    LX_B3_G(v1, v6, v11, v12, m[10], m[11]);                            \
    LX_B3_G(v2, v7, v8, v13, m[12], m[13]);                             \
    LX_B3_G(v3, v4, v9, v14, m[14], m[15]);                             \
  } while (0)

// The fixed message permutation between rounds, applied in place.
inline void lx_b3_permute(uint m[16]) {
  uint t[16];
  t[0] = m[2];   t[1] = m[6];   t[2] = m[3];   t[3] = m[10];
  t[4] = m[7];   t[5] = m[0];   t[6] = m[4];   t[7] = m[13];
  t[8] = m[1];   t[9] = m[11];  t[10] = m[12]; t[11] = m[5];
  t[12] = m[9];  t[13] = m[14]; t[14] = m[15]; t[15] = m[8];
  for (int i = 0; i < 16; ++i) m[i] = t[i];
}

// cv = first 8 words of compress(cv, block, counter, len, flags). For a block
// flagged ROOT those 8 words are also the first 32 bytes of the output, so the
// same call gives roots and digests.
inline void lx_b3_compress(uint cv[8], const uint block[16], ulong counter,
                           uint block_len, uint flags) {
  uint m[16];
  for (int i = 0; i < 16; ++i) m[i] = block[i];
  uint v0 = cv[0], v1 = cv[1], v2 = cv[2], v3 = cv[3];
  uint v4 = cv[4], v5 = cv[5], v6 = cv[6], v7 = cv[7];
  uint v8 = LX_B3_IV0, v9 = LX_B3_IV1, v10 = LX_B3_IV2, v11 = LX_B3_IV3;
  uint v12 = (uint)counter, v13 = (uint)(counter >> 32), v14 = block_len,
       v15 = flags;
  LX_B3_ROUND(m); lx_b3_permute(m);
  LX_B3_ROUND(m); lx_b3_permute(m);
  LX_B3_ROUND(m); lx_b3_permute(m);
  LX_B3_ROUND(m); lx_b3_permute(m);
  LX_B3_ROUND(m); lx_b3_permute(m);
  LX_B3_ROUND(m); lx_b3_permute(m);
  LX_B3_ROUND(m);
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
