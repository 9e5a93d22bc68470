// Fused int8 GEMM + milestone XOR fold + jackpot test.
//
// A and B^T arrive in the coalesced layout: for each macro block and each k-group of
// four k values, the four bytes of every row of the block lie together, rows in
// order. Read as uint, row r of k-group g of a macro block is word g * MACRO + r.
// One work-item owns one MR x HASH_NR hash tile. After every k-block of KR values
// (a milestone) it XORs its accumulators into one word; words q and q + 16 combine
// into jackpot word q (J[q] = F[q+16] ^ rotl13(F[q])). The 16 words are hashed with
// keyed BLAKE3 (key: the attempt seed) and a hash not above the target wins.
//
// Dot-product paths, chosen by the host's defines:
//   CASE32_USE_BUILTIN_SUDOT4, CASE32_USE_BUILTIN_SDOT4, CASE32_USE_ASM_DOT: AMD GPUs;
//   cl_khr_integer_dot_product / CASE32_FORCE_DPI: the Khronos 4x8-bit dot product;
//   CASE32_NO_DPI: plain arithmetic, either per element on packed words
//   (CASE32_FORCE_PACKED) or by broadcasting one A byte over a vector of columns
//   (the default), accumulated in float lanes or in int lanes (CASE32_CPM_INT).
// The float lanes are exact: one k-block sums at most 128 products of magnitude
// 2^14, far below 2^24, and each k-block is added into int accumulators.

#ifndef MR
#define MR 8
#endif
#ifndef NR
#define NR 16
#endif
#ifndef HASH_NR
#define HASH_NR NR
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
#ifndef PP_MAX_MILESTONES
#define PP_MAX_MILESTONES 32
#endif
#ifndef CASE32_WI_ROWMAJOR
#define CASE32_WI_ROWMAJOR 0
#endif
#ifndef CASE32_USE_LDS
#define CASE32_USE_LDS 0
#endif
#ifndef CASE32_LDS_KG
#define CASE32_LDS_KG 8  // k-groups staged in local memory at a time
#endif

#define HNR HASH_NR
#define KG_PER_KB (KR / 4)
#define HASH_PER_MACRO_N (MACRO_N / HNR)
#define JACKPOT_WORDS 16

// ---- dot-product path -------------------------------------------------------
#if defined(CASE32_USE_BUILTIN_SUDOT4)
#define DOT4(a, b, c) __builtin_amdgcn_sudot4(true, as_int(a), true, as_int(b), (c), false)
#define CASE32_PACKED 1
#elif defined(CASE32_USE_BUILTIN_SDOT4)
#define DOT4(a, b, c) __builtin_amdgcn_sdot4(as_int(a), as_int(b), (c), false)
#define CASE32_PACKED 1
#elif defined(CASE32_USE_ASM_DOT)
#if !defined(__AMDGCN__)
#error "v_dot4c_i32_i8 needs an AMD GCN target"
#endif
inline int dot4_asm(uint a, uint b, int c) {
  __asm__ volatile("v_dot4c_i32_i8 %0, %1, %2" : "+v"(c) : "v"(a), "v"(b));
  return c;
}
#define DOT4(a, b, c) dot4_asm((a), (b), (c))
#define CASE32_PACKED 1
#elif !defined(CASE32_NO_DPI) && (defined(CASE32_FORCE_DPI) || defined(cl_khr_integer_dot_product))
#pragma OPENCL EXTENSION cl_khr_integer_dot_product : enable
#define DOT4(a, b, c) dot_acc_sat_4x8packed_ss_int((a), (b), (c))
#define CASE32_PACKED 1
#elif defined(CASE32_FORCE_PACKED)
inline int dot4_scalar(uint a, uint b, int c) {
  int ia = as_int(a), ib = as_int(b);
  return c + ((ia << 24) >> 24) * ((ib << 24) >> 24) + ((ia << 16) >> 24) * ((ib << 16) >> 24) +
         ((ia << 8) >> 24) * ((ib << 8) >> 24) + (ia >> 24) * (ib >> 24);
}
#define DOT4(a, b, c) dot4_scalar((a), (b), (c))
#define CASE32_PACKED 1
#else
#define CASE32_PACKED 0
#endif

// ---- lane vectors of one hash-tile row -------------------------------------
#if HNR == 8
typedef int8 intH;
typedef uint8 uintH;
typedef float8 floatH;
#define VLOADH vload8
#define CONVERT_FLOATH convert_float8
#define CONVERT_INTH convert_int8
#define AS_INTH as_int8
#define XOR_LANES(v) ((v).s0 ^ (v).s1 ^ (v).s2 ^ (v).s3 ^ (v).s4 ^ (v).s5 ^ (v).s6 ^ (v).s7)
#elif HNR == 16
typedef int16 intH;
typedef uint16 uintH;
typedef float16 floatH;
#define VLOADH vload16
#define CONVERT_FLOATH convert_float16
#define CONVERT_INTH convert_int16
#define AS_INTH as_int16
#define XOR_LANES(v)                                                                           \
  ((v).s0 ^ (v).s1 ^ (v).s2 ^ (v).s3 ^ (v).s4 ^ (v).s5 ^ (v).s6 ^ (v).s7 ^ (v).s8 ^ (v).s9 ^ \
   (v).sa ^ (v).sb ^ (v).sc ^ (v).sd ^ (v).se ^ (v).sf)
#else
#error "HASH_NR must be 8 or 16"
#endif

#if MR == 4
typedef int4 intM;
#define VLOADM vload4
#define VSTOREM vstore4
#define AS_INTM as_int4
#define CONVERT_FLOATM convert_float4
#elif MR == 8
typedef int8 intM;
#define VLOADM vload8
#define VSTOREM vstore8
#define AS_INTM as_int8
#define CONVERT_FLOATM convert_float8
#else
#error "MR must be 4 or 8"
#endif

#define BYTE0(x) (((x) << 24) >> 24)
#define BYTE1(x) (((x) << 16) >> 24)
#define BYTE2(x) (((x) << 8) >> 24)
#define BYTE3(x) ((x) >> 24)

// One k-group: Ap points at the MR words of the tile's rows, Bp at its HNR columns.
#if CASE32_PACKED
#define KG_STEP(Ap, Bp)                                  \
  do {                                                   \
    uint bw[HNR];                                        \
    for (int c = 0; c < HNR; ++c) bw[c] = (Bp)[c];       \
    for (int i = 0; i < MR; ++i) {                       \
      uint aw = (Ap)[i];                                 \
      for (int c = 0; c < HNR; ++c)                      \
        acc[i][c] = DOT4(aw, bw[c], acc[i][c]);          \
    }                                                    \
  } while (0)
#elif defined(CASE32_CPM_INT)
#define KG_STEP(Ap, Bp)                                                             \
  do {                                                                              \
    intH bi = AS_INTH(VLOADH(0, (Bp)));                                             \
    intH b0 = BYTE0(bi), b1 = BYTE1(bi), b2 = BYTE2(bi), b3 = BYTE3(bi);            \
    intM ai = AS_INTM(VLOADM(0, (Ap)));                                             \
    int a0[MR], a1[MR], a2[MR], a3[MR];                                             \
    VSTOREM(BYTE0(ai), 0, a0);                                                      \
    VSTOREM(BYTE1(ai), 0, a1);                                                      \
    VSTOREM(BYTE2(ai), 0, a2);                                                      \
    VSTOREM(BYTE3(ai), 0, a3);                                                      \
    for (int i = 0; i < MR; ++i)                                                    \
      acc[i] += a0[i] * b0 + a1[i] * b1 + a2[i] * b2 + a3[i] * b3;                  \
  } while (0)
#else
// The A bytes of the tile's rows are unpacked as whole vectors, then each one is
// broadcast over the columns.
#define KG_STEP(Ap, Bp)                                                             \
  do {                                                                              \
    intH bi = AS_INTH(VLOADH(0, (Bp)));                                             \
    floatH b0 = CONVERT_FLOATH(BYTE0(bi)), b1 = CONVERT_FLOATH(BYTE1(bi));          \
    floatH b2 = CONVERT_FLOATH(BYTE2(bi)), b3 = CONVERT_FLOATH(BYTE3(bi));          \
    intM ai = AS_INTM(VLOADM(0, (Ap)));                                             \
    float a0[MR], a1[MR], a2[MR], a3[MR];                                           \
    VSTOREM(CONVERT_FLOATM(BYTE0(ai)), 0, a0);                                      \
    VSTOREM(CONVERT_FLOATM(BYTE1(ai)), 0, a1);                                      \
    VSTOREM(CONVERT_FLOATM(BYTE2(ai)), 0, a2);                                      \
    VSTOREM(CONVERT_FLOATM(BYTE3(ai)), 0, a3);                                      \
    for (int i = 0; i < MR; ++i) {                                                  \
      part[i] = fma((floatH)(a0[i]), b0, part[i]);                                  \
      part[i] = fma((floatH)(a1[i]), b1, part[i]);                                  \
      part[i] = fma((floatH)(a2[i]), b2, part[i]);                                  \
      part[i] = fma((floatH)(a3[i]), b3, part[i]);                                  \
    }                                                                               \
  } while (0)
#endif

// ---- keyed BLAKE3 of one 64-byte block ---------------------------------------
#define B3_CHUNK_START 1u
#define B3_CHUNK_END 2u
#define B3_ROOT 8u
#define B3_KEYED_HASH 16u

#define B3_G(a, b, c, d, x, y)      \
  do {                              \
    v[a] = v[a] + v[b] + (x);       \
    v[d] = rotate(v[d] ^ v[a], 16u); \
    v[c] = v[c] + v[d];             \
    v[b] = rotate(v[b] ^ v[c], 20u); \
    v[a] = v[a] + v[b] + (y);       \
    v[d] = rotate(v[d] ^ v[a], 24u); \
    v[c] = v[c] + v[d];             \
    v[b] = rotate(v[b] ^ v[c], 25u); \
  } while (0)

__constant uint kB3Iv[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                            0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};
__constant uchar kB3Perm[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

// out = the root hash of the 64-byte message m under key (eight LE words each).
inline void blake3_keyed_block(const uint key[8], const uint msg[16], uint out[8]) {
  uint v[16];
  uint m[16];
  for (int i = 0; i < 16; ++i) m[i] = msg[i];
  for (int i = 0; i < 8; ++i) v[i] = key[i];
  for (int i = 0; i < 4; ++i) v[8 + i] = kB3Iv[i];
  v[12] = 0u;
  v[13] = 0u;
  v[14] = 64u;
  v[15] = B3_CHUNK_START | B3_CHUNK_END | B3_ROOT | B3_KEYED_HASH;
  for (int r = 0; r < 7; ++r) {
    B3_G(0, 4, 8, 12, m[0], m[1]);
    B3_G(1, 5, 9, 13, m[2], m[3]);
    B3_G(2, 6, 10, 14, m[4], m[5]);
    B3_G(3, 7, 11, 15, m[6], m[7]);
    B3_G(0, 5, 10, 15, m[8], m[9]);
    B3_G(1, 6, 11, 12, m[10], m[11]);
    B3_G(2, 7, 8, 13, m[12], m[13]);
    B3_G(3, 4, 9, 14, m[14], m[15]);
    uint t[16];
    for (int i = 0; i < 16; ++i) t[i] = m[kB3Perm[i]];
    for (int i = 0; i < 16; ++i) m[i] = t[i];
  }
  for (int i = 0; i < 8; ++i) out[i] = v[i] ^ v[i + 8];
}

// The hash as a 256-bit little-endian number is at most the target.
inline bool meets_target(const uint h[8], __global const uint* target) {
  for (int w = 7; w >= 0; --w) {
    uint t = target[w];
    if (h[w] != t) return h[w] < t;
  }
  return true;
}

__kernel void vero33_macro_gemm_xor(
    __global const uint* A, __global const uint* B, __global uint* aux, int n, int k_blocks,
    int milestone_step, int num_milestones, uint total_hash_tiles, int macro_rows, int macro_cols,
    int reserved_one, int first_macro, int reserved_zero, __global const uint* seed,
    __global const uint* target, __global volatile uint* found, __global int* t_rows,
    __global int* t_cols, int reserved_one_b, int slice_row0, int slice_rows) {
  const int q = first_macro + (int)get_group_id(0);
  const int mrow = q % macro_rows;
  const int mcol = q / macro_rows;
  const int lid = (int)get_local_id(0);
#if CASE32_WI_ROWMAJOR
  const int hr = slice_row0 + lid / HASH_PER_MACRO_N;
  const int hc = lid % HASH_PER_MACRO_N;
#else
  const int hr = slice_row0 + lid % slice_rows;
  const int hc = lid / slice_rows;
#endif
  const int kg_total = k_blocks * KG_PER_KB;
  __global const uint* Amac = A + (size_t)mrow * MACRO_M * kg_total;
  __global const uint* Bmac = B + (size_t)mcol * MACRO_N * kg_total;

#if CASE32_PACKED
  int acc[MR][HNR];
  for (int i = 0; i < MR; ++i)
    for (int c = 0; c < HNR; ++c) acc[i][c] = 0;
#else
  intH acc[MR];
  for (int i = 0; i < MR; ++i) acc[i] = (intH)(0);
#endif
  uint jw[JACKPOT_WORDS];
  for (int i = 0; i < JACKPOT_WORDS; ++i) jw[i] = 0u;

#if CASE32_USE_LDS
  __local uint lA[CASE32_LDS_KG * MACRO_M];
  __local uint lB[CASE32_LDS_KG * MACRO_N];
  const int lsize = (int)get_local_size(0);
#endif

  for (int s = 0; s < k_blocks; ++s) {
#if !CASE32_PACKED && !defined(CASE32_CPM_INT)
    floatH part[MR];
    for (int i = 0; i < MR; ++i) part[i] = (floatH)(0.0f);
#endif
#if CASE32_USE_LDS
    for (int g0 = 0; g0 < KG_PER_KB; g0 += CASE32_LDS_KG) {
      const int kg0 = s * KG_PER_KB + g0;
      barrier(CLK_LOCAL_MEM_FENCE);
      for (int x = lid; x < CASE32_LDS_KG * MACRO_M; x += lsize) lA[x] = Amac[kg0 * MACRO_M + x];
      for (int x = lid; x < CASE32_LDS_KG * MACRO_N; x += lsize) lB[x] = Bmac[kg0 * MACRO_N + x];
      barrier(CLK_LOCAL_MEM_FENCE);
      for (int g = 0; g < CASE32_LDS_KG; ++g) {
        __local const uint* Ap = lA + g * MACRO_M + hr * MR;
        __local const uint* Bp = lB + g * MACRO_N + hc * HNR;
        KG_STEP(Ap, Bp);
      }
    }
#else
    for (int g = 0; g < KG_PER_KB; ++g) {
      const int kg = s * KG_PER_KB + g;
      __global const uint* Ap = Amac + kg * MACRO_M + hr * MR;
      __global const uint* Bp = Bmac + kg * MACRO_N + hc * HNR;
      KG_STEP(Ap, Bp);
    }
#endif
    uint fold = 0u;
#if CASE32_PACKED
    for (int i = 0; i < MR; ++i)
      for (int c = 0; c < HNR; ++c) fold ^= (uint)acc[i][c];
#else
#if !defined(CASE32_CPM_INT)
    for (int i = 0; i < MR; ++i) acc[i] += CONVERT_INTH(part[i]);
#endif
    intH x = acc[0];
    for (int i = 1; i < MR; ++i) x ^= acc[i];
    fold = (uint)XOR_LANES(x);
#endif
    const int w = s & (JACKPOT_WORDS - 1);
    jw[w] = fold ^ rotate(jw[w], 13u);
  }

  uint key[8];
  for (int i = 0; i < 8; ++i) key[i] = seed[i];
  uint h[8];
  blake3_keyed_block(key, jw, h);
  if (meets_target(h, target)) {
    if (atomic_cmpxchg(found, 0u, 1u) == 0u) {
      *t_rows = (mrow * (MACRO_M / MR) + hr) * MR;
      *t_cols = (mcol * HASH_PER_MACRO_N + hc) * HNR;
    }
  }
}
