// The keyed chunk tree of a matrix. Chunk chaining values come from the
// library's many-input SIMD hasher in batches; parents are paired level by level
// from the left (a lone last node is carried up), which builds BLAKE3's own tree,
// until a short level is left for the stack merge and the root compression.
#include "host/lx_blake3_digest.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "blake3_raw/blake3_raw.h"

namespace {

namespace raw = blake3_raw;

constexpr size_t kCvBytes = raw::kOutBytes;
// Levels at most this long are merged by the stack walk of pearl_root_from_chunk_cvs.
constexpr size_t kStackMergeLevel = 64;
// Chunks per task of the parallel chunk pass (1 MiB of input).
constexpr size_t kChunksPerTask = 1024;
// Parents per task of a parallel level; shorter levels run on one thread.
constexpr size_t kParentsPerTask = 4096;
// Room for the merge stack: one entry per level of a 2^63-chunk tree and the one being pushed.
constexpr int kMaxStack = 64;

const uint8_t kZeroChunk[raw::kChunkBytes] = {};

std::unique_ptr<uint8_t[]> alloc_bytes(size_t n) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]);
}

// Chaining values of chunks [first, last) of the padded matrix into cvs (indexed by chunk).
void chunk_cvs(const uint8_t* mat, size_t len, const uint32_t key[8], size_t first, size_t last,
               uint8_t* cvs) {
  const size_t whole = mat != nullptr ? len / raw::kChunkBytes : 0;  // chunks fully inside the matrix
  const uint8_t* inputs[raw::kSimdDegree];
  size_t t = first;
  while (t < last) {
    size_t n;
    uint8_t partial[raw::kChunkBytes];
    if (t < whole) {
      n = std::min({raw::kSimdDegree, last - t, whole - t});
      for (size_t i = 0; i < n; ++i) inputs[i] = mat + (t + i) * raw::kChunkBytes;
    } else if (mat != nullptr && t * raw::kChunkBytes < len) {
      const size_t have = len - t * raw::kChunkBytes;
      std::memcpy(partial, mat + t * raw::kChunkBytes, have);
      std::memset(partial + have, 0, raw::kChunkBytes - have);
      n = 1;
      inputs[0] = partial;
    } else {
      n = std::min(raw::kSimdDegree, last - t);
      for (size_t i = 0; i < n; ++i) inputs[i] = kZeroChunk;
    }
    blake3_hash_many(inputs, n, raw::kBlocksPerChunk, key, t, true, KEYED_HASH, CHUNK_START,
                     CHUNK_END, cvs + t * kCvBytes);
    t += n;
  }
}

// Parents [first, last) of the pairs of `in` into `out`.
void parent_cvs(const uint8_t* in, const uint32_t key[8], size_t first, size_t last, uint8_t* out) {
  const uint8_t* inputs[raw::kSimdDegree];
  for (size_t p = first; p < last;) {
    const size_t n = std::min(raw::kSimdDegree, last - p);
    for (size_t i = 0; i < n; ++i) inputs[i] = in + (p + i) * 2 * kCvBytes;
    blake3_hash_many(inputs, n, 1, key, 0, false, PARENT | KEYED_HASH, 0, 0, out + p * kCvBytes);
    p += n;
  }
}

size_t div_up(size_t a, size_t b) { return (a + b - 1) / b; }

// One tree level: the parents of neighbouring pairs, the lone last node carried up.
size_t reduce_level(const uint8_t* in, size_t count, const uint32_t key[8], uint8_t* out,
                    int threads) {
  const size_t pairs = count / 2;
  const size_t tasks = div_up(pairs, kParentsPerTask);
  if (threads > 1 && tasks > 1) {
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (size_t task = 0; task < tasks; ++task) {
      parent_cvs(in, key, task * kParentsPerTask, std::min(pairs, (task + 1) * kParentsPerTask),
                 out);
    }
  } else {
    parent_cvs(in, key, 0, pairs, out);
  }
  if (count % 2 != 0) std::memcpy(out + pairs * kCvBytes, in + (count - 1) * kCvBytes, kCvBytes);
  return pairs + count % 2;
}

int keyed_chunk_digest(const void* mat_v, size_t len, size_t padded_len, const uint8_t* key,
                       uint8_t out[32], int threads) {
  if (padded_len == 0 || padded_len % raw::kChunkBytes != 0) return -1;
  const auto* mat = static_cast<const uint8_t*>(mat_v);
  if (padded_len == raw::kChunkBytes) {
    uint8_t chunk[raw::kChunkBytes] = {};
    if (mat != nullptr) std::memcpy(chunk, mat, std::min(len, raw::kChunkBytes));
    blake3_digest(chunk, sizeof chunk, key, out);
    return 0;
  }
  if (key == nullptr) return -1;  // the chunk tree is keyed by construction
  uint32_t key_words[8];
  raw::load_words(key, key_words);

  const size_t chunks = padded_len / raw::kChunkBytes;
  auto cvs = alloc_bytes(chunks * kCvBytes);
  auto next = alloc_bytes(div_up(chunks, 2) * kCvBytes);
  if (!cvs || !next) return -1;

  const size_t tasks = div_up(chunks, kChunksPerTask);
  if (threads > 1 && tasks > 1) {
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (size_t task = 0; task < tasks; ++task) {
      chunk_cvs(mat, len, key_words, task * kChunksPerTask,
                std::min(chunks, (task + 1) * kChunksPerTask), cvs.get());
    }
  } else {
    chunk_cvs(mat, len, key_words, 0, chunks, cvs.get());
  }

  size_t count = chunks;
  while (count > kStackMergeLevel) {
    count = reduce_level(cvs.get(), count, key_words, next.get(), threads);
    std::swap(cvs, next);
  }
  return pearl_root_from_chunk_cvs(cvs.get(), static_cast<int>(count), key, out);
}

// One parent compression of left || right; with ROOT in the flags its output is the digest.
void compress_parent(const uint32_t key[8], const uint8_t left[32], const uint8_t right[32],
                     uint8_t flags, uint8_t out[32]) {
  uint8_t block[raw::kBlockBytes];
  std::memcpy(block, left, kCvBytes);
  std::memcpy(block + kCvBytes, right, kCvBytes);
  if (flags & ROOT) {
    uint8_t xof[raw::kBlockBytes];
    blake3_compress_xof(key, block, raw::kBlockBytes, 0, flags, xof);
    std::memcpy(out, xof, kCvBytes);
    return;
  }
  uint32_t cv[8];
  std::memcpy(cv, key, sizeof cv);
  blake3_compress_in_place(cv, block, raw::kBlockBytes, 0, flags);
  raw::store_words(cv, out);
}

}  // namespace

void blake3_digest(const void* data, size_t len, const uint8_t* key, uint8_t out[32]) {
  blake3_hasher h;
  if (key != nullptr) {
    blake3_hasher_init_keyed(&h, key);
  } else {
    blake3_hasher_init(&h);
  }
  blake3_hasher_update(&h, data, len);
  blake3_hasher_finalize(&h, out, kPearlDigestBytes);
}

void blake3_digest64(const uint8_t block[64], const uint8_t* key, uint8_t out[32]) {
  blake3_digest(block, raw::kBlockBytes, key, out);
}

int pearl_keyed_matrix_digest_chunks(const void* mat, size_t len, size_t padded_len,
                                     const uint8_t* key, uint8_t out[32]) {
  return keyed_chunk_digest(mat, len, padded_len, key, out, 1);
}

int pearl_keyed_matrix_digest_chunks_mt(const void* mat, size_t len, size_t padded_len,
                                        const uint8_t* key, uint8_t out[32], int threads) {
  if (threads <= 0) threads = omp_get_max_threads();
  return keyed_chunk_digest(mat, len, padded_len, key, out, threads);
}

int pearl_keyed_chunk_cvs(const void* mat, size_t len, size_t padded_len, const uint8_t* key,
                          uint8_t* cvs) {
  if (padded_len == 0 || padded_len % raw::kChunkBytes != 0 || key == nullptr || cvs == nullptr) {
    return -1;
  }
  uint32_t key_words[8];
  raw::load_words(key, key_words);
  chunk_cvs(static_cast<const uint8_t*>(mat), len, key_words, 0, padded_len / raw::kChunkBytes, cvs);
  return 0;
}

int pearl_root_from_chunk_cvs(const uint8_t* cvs, int count, const uint8_t* key,
                              uint8_t out[32]) {
  if (count < 2 || cvs == nullptr || key == nullptr) return -1;
  uint32_t key_words[8];
  raw::load_words(key, key_words);
  uint8_t stack[kMaxStack][kCvBytes];
  int depth = 0;
  for (int i = 0; i < count; ++i) {
    std::memcpy(stack[depth++], cvs + static_cast<size_t>(i) * kCvBytes, kCvBytes);
    const uint32_t taken = static_cast<uint32_t>(i) + 1;
    if (taken == static_cast<uint32_t>(count)) break;
    // A complete subtree closes for every trailing zero bit of the count taken so far.
    while (depth > __builtin_popcount(taken)) {
      compress_parent(key_words, stack[depth - 2], stack[depth - 1], PARENT | KEYED_HASH,
                      stack[depth - 2]);
      --depth;
    }
  }
  while (depth > 2) {
    compress_parent(key_words, stack[depth - 2], stack[depth - 1], PARENT | KEYED_HASH,
                    stack[depth - 2]);
    --depth;
  }
  compress_parent(key_words, stack[0], stack[1], PARENT | KEYED_HASH | ROOT, out);
  return 0;
}

void pearl_keyed_matrix_digest(const void* bytes, size_t len, const uint8_t key[32],
                               uint8_t out[32]) {
  if (pearl_keyed_matrix_digest_chunks(bytes, len, len, key, out) == 0) return;
  blake3_digest(bytes, len, key, out);
}

void pearl_keyed_digest_int8(const void* mat, size_t len, const uint8_t key[32], uint8_t out[32]) {
  const size_t padded = pearl_chunk_padded_len(len);
  if (pearl_keyed_matrix_digest_chunks(mat, len, padded, key, out) != 0) {
    std::fprintf(stderr, "pearl_keyed_digest_int8: digest failed pad=%zu\n", padded);
    std::exit(1);
  }
}
