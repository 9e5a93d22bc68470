// Keyed BLAKE3 chunk tree of a matrix on the device: chunk chaining values,
// the sub-root of every 256-chunk block, and the reduction of the block
// sub-roots to the root. The tree is BLAKE3's own: neighbours are paired left
// to right level by level and a lone last node is carried up unchanged, which
// makes every 256-chunk block (and every run of 256 blocks) an aligned subtree.
#ifndef LX_OCL_BLAKE3_CL
#include "lx_ocl_blake3.cl"
#endif

#ifndef LX_MERKLE_GROUP
#define LX_MERKLE_GROUP 256
#endif

#define LX_CHUNK_LEN 1024

// Reduces the count values in nodes[0..count) of the work-group to one value in
// nodes[0]. With final set, the last merge carries the ROOT flag. Every
// work-item of the group must call it.
inline void lx_merkle_reduce_local(__local uint* nodes, int count,
                                   const uint key[8], int final_merge) {
  const int lid = (int)get_local_id(0);
  for (int stride = 1; stride < LX_MERKLE_GROUP; stride <<= 1) {
    // Nodes at this level: ceil(count / stride); when only two remain, the
    // merge below is the last one of the tree.
    const int level_nodes = (count + stride - 1) / stride;
    const int pair = 2 * stride;
    if (level_nodes >= 2 && (lid % pair) == 0 && lid + stride < count) {
      uint left[8], right[8], out[8];
      for (int i = 0; i < 8; ++i) {
        left[i] = nodes[lid * 8 + i];
        right[i] = nodes[(lid + stride) * 8 + i];
      }
      lx_b3_parent(out, left, right, key, final_merge && level_nodes == 2);
      for (int i = 0; i < 8; ++i) nodes[lid * 8 + i] = out[i];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
  }
}

// Chaining value of chunk t: 16 blocks under the key, counter t.
inline void lx_chunk_cv(uint cv[8], __global const uchar* data, ulong data_len,
                        ulong t, const uint key[8]) {
  const ulong start = t * (ulong)LX_CHUNK_LEN;
  for (int i = 0; i < 8; ++i) cv[i] = key[i];
  const int whole = start + LX_CHUNK_LEN <= data_len;
  __global const uint* words = (__global const uint*)(data + start);
  for (int b = 0; b < 16; ++b) {
    uint block[16];
    if (whole) {
      for (int i = 0; i < 16; ++i) block[i] = words[b * 16 + i];
    } else {
      for (int i = 0; i < 16; ++i) {
        uint w = 0;
        for (int e = 0; e < 4; ++e) {
          const ulong at = start + (ulong)(b * 64 + i * 4 + e);
          const uint byte = at < data_len ? (uint)data[at] : 0u;
          w |= byte << (8 * e);
        }
        block[i] = w;
      }
    }
    uint flags = LX_B3_KEYED_HASH;
    if (b == 0) flags |= LX_B3_CHUNK_START;
    if (b == 15) flags |= LX_B3_CHUNK_END;
    lx_b3_compress(cv, block, t, 64u, flags);
  }
}

// One work-item per chunk, one work-group of 256 per block: the sub-root of
// block g goes to roots[8g .. 8g+7]. Bytes past data_len read as zero up to
// padded_len (chunks * 1024).
__kernel __attribute__((reqd_work_group_size(LX_MERKLE_GROUP, 1, 1)))
void ocl_keyed_chunk_roots(__global const uchar* data, ulong data_len,
                           ulong padded_len, __global const uint* key_words,
                           __global uint* roots, int chunks) {
  __local uint nodes[LX_MERKLE_GROUP * 8];
  const int lid = (int)get_local_id(0);
  const int group = (int)get_group_id(0);
  const ulong t = get_global_id(0);
  uint key[8];
  lx_b3_load_key(key, key_words);
  const ulong limit = data_len < padded_len ? data_len : padded_len;
  if (t < (ulong)chunks) {
    uint cv[8];
    lx_chunk_cv(cv, data, limit, t, key);
    for (int i = 0; i < 8; ++i) nodes[lid * 8 + i] = cv[i];
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  const int first = group * LX_MERKLE_GROUP;
  const int left = chunks - first;
  const int count = left < LX_MERKLE_GROUP ? left : LX_MERKLE_GROUP;
  lx_merkle_reduce_local(nodes, count, key, 0);
  if (lid == 0)
    for (int i = 0; i < 8; ++i) roots[group * 8 + i] = nodes[i];
}

// Work-group g merges sub-roots 256g .. 256g+255 (fewer in the last group) and
// leaves the value in slot 256g, the one slot no other group reads. With final
// set (one group) the value is the root, in slot 0.
__kernel __attribute__((reqd_work_group_size(LX_MERKLE_GROUP, 1, 1)))
void ocl_compute_blake_mt(__global const uint* key_words, __global uint* roots,
                          int count, int final_merge) {
  __local uint nodes[LX_MERKLE_GROUP * 8];
  const int lid = (int)get_local_id(0);
  const int group = (int)get_group_id(0);
  const int first = group * LX_MERKLE_GROUP;
  const int left = count - first;
  const int n = left < LX_MERKLE_GROUP ? left : LX_MERKLE_GROUP;
  uint key[8];
  lx_b3_load_key(key, key_words);
  if (lid < n)
    for (int i = 0; i < 8; ++i) nodes[lid * 8 + i] = roots[(first + lid) * 8 + i];
  barrier(CLK_LOCAL_MEM_FENCE);
  lx_merkle_reduce_local(nodes, n, key, final_merge);
  if (lid == 0)
    for (int i = 0; i < 8; ++i) roots[first * 8 + i] = nodes[i];
}

// Merges the group values that ocl_compute_blake_mt left in slots 0, 256, 512,
// ... into the root, in slot 0.
__kernel __attribute__((reqd_work_group_size(LX_MERKLE_GROUP, 1, 1)))
void ocl_reduce_roots(__global const uint* key_words, __global uint* roots,
                      int count) {
  __local uint nodes[LX_MERKLE_GROUP * 8];
  const int lid = (int)get_local_id(0);
  const int n = count < LX_MERKLE_GROUP ? count : LX_MERKLE_GROUP;
  uint key[8];
  lx_b3_load_key(key, key_words);
  if (lid < n)
    for (int i = 0; i < 8; ++i)
      nodes[lid * 8 + i] = roots[lid * LX_MERKLE_GROUP * 8 + i];
  barrier(CLK_LOCAL_MEM_FENCE);
  lx_merkle_reduce_local(nodes, n, key, 1);
  if (lid == 0)
    for (int i = 0; i < 8; ++i) roots[i] = nodes[i];
}
