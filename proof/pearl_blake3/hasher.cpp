// BLAKE3 tree hashing on the library's compression functions. The installed
// library has no public subtree interface, so chunk and parent values are built
// here from its raw compressions and its many-input SIMD hashing.
#include "proof/pearl_blake3/hasher.h"

#include <algorithm>
#include <cstring>

#include "proof/platform/blake3_raw.h"
#include "proof/platform/par.h"

namespace pearl_blake3::hasher {
namespace {

using blake3_raw::kChunkEnd;
using blake3_raw::kChunkStart;
using blake3_raw::kIv;
using blake3_raw::kKeyedHash;
using blake3_raw::kParent;
using blake3_raw::kRoot;

constexpr size_t kBlocksPerChunk = CHUNK_LEN / kBlockLen;
// Above this size `hash` builds the tree on all cores; below it the library's
// one-thread hasher is faster than starting tasks.
constexpr size_t kParallelHashMin = size_t{4} << 20;
// Parent merges handed to one task of combine_layer.
constexpr size_t kPairsPerTask = 512;
// Inputs handed to one call of the many-input hashing.
constexpr size_t kManyBatch = 64;

static_assert(sizeof(Cv) == kCvLen, "chaining values must be packed back to back");

uint32_t load_le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

Cv store_words(const uint32_t words[8]) {
  Cv out;
  for (int i = 0; i < 8; ++i) {
    out[4 * i + 0] = static_cast<uint8_t>(words[i]);
    out[4 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(words[i] >> 16);
    out[4 * i + 3] = static_cast<uint8_t>(words[i] >> 24);
  }
  return out;
}

size_t chunk_count(size_t len) { return (len + CHUNK_LEN - 1) / CHUNK_LEN; }

}  // namespace

Blake3Hasher::Blake3Hasher() { std::memcpy(key_words_, kIv.data(), sizeof(key_words_)); }

Blake3Hasher Blake3Hasher::with_key(const Key& key) {
  Blake3Hasher h;
  for (int i = 0; i < 8; ++i) h.key_words_[i] = load_le32(key.data() + 4 * i);
  h.key_ = key;
  h.flags_ = kKeyedHash;
  return h;
}

Cv Blake3Hasher::hash(Bytes data) const {
  if (data.size() >= kParallelHashMin) {
    // The standard tree, built on the pool: same bytes as the library's hasher.
    std::vector<Cv> layer = hash_chunks(data);
    while (layer.size() > 2) layer = combine_layer(layer);
    return root_cv(layer[0], layer[1]);
  }
  blake3_hasher h;
  if (key_) {
    blake3_hasher_init_keyed(&h, key_->data());
  } else {
    blake3_hasher_init(&h);
  }
  blake3_hasher_update(&h, data.data(), data.size());
  Cv out;
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

Cv Blake3Hasher::chunk_cv(Bytes chunk, uint64_t chunk_index) const {
  const size_t len = std::min(chunk.size(), CHUNK_LEN);
  uint32_t cv[8];
  std::memcpy(cv, key_words_, sizeof(cv));
  // An empty chunk is still one (empty) block.
  const size_t blocks = len == 0 ? 1 : (len + kBlockLen - 1) / kBlockLen;
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t block[kBlockLen] = {};
    const size_t off = b * kBlockLen;
    const size_t take = std::min(kBlockLen, len - std::min(len, off));
    if (take > 0) std::memcpy(block, chunk.data() + off, take);
    uint8_t flags = flags_;
    if (b == 0) flags |= kChunkStart;
    if (b + 1 == blocks) flags |= kChunkEnd;
    blake3_compress_in_place(cv, block, static_cast<uint8_t>(take), chunk_index, flags);
  }
  return store_words(cv);
}

void Blake3Hasher::compress_parent(const Cv& left, const Cv& right, uint8_t extra_flags,
                                   Cv& out) const {
  uint8_t block[kBlockLen];
  std::memcpy(block, left.data(), kCvLen);
  std::memcpy(block + kCvLen, right.data(), kCvLen);
  uint32_t cv[8];
  std::memcpy(cv, key_words_, sizeof(cv));
  blake3_compress_in_place(cv, block, kBlockLen, 0, static_cast<uint8_t>(flags_ | kParent | extra_flags));
  out = store_words(cv);
}

Cv Blake3Hasher::parent_cv(const Cv& left, const Cv& right) const {
  Cv out;
  compress_parent(left, right, 0, out);
  return out;
}

Cv Blake3Hasher::root_cv(const Cv& left, const Cv& right) const {
  Cv out;
  compress_parent(left, right, kRoot, out);
  return out;
}

void Blake3Hasher::hash_chunks_into(Bytes data, uint64_t first_chunk, Cv* out) const {
  const size_t full = data.size() / CHUNK_LEN;
  const uint8_t* inputs[kManyBatch];
  for (size_t done = 0; done < full;) {
    const size_t batch = std::min(kManyBatch, full - done);
    for (size_t i = 0; i < batch; ++i) inputs[i] = data.data() + (done + i) * CHUNK_LEN;
    blake3_hash_many(inputs, batch, kBlocksPerChunk, key_words_, first_chunk + done, true, flags_,
                     kChunkStart, kChunkEnd, out[done].data());
    done += batch;
  }
  if (data.size() % CHUNK_LEN != 0) {
    // A partial last chunk is hashed over its real bytes only, never padded.
    out[full] = chunk_cv(data.subspan(full * CHUNK_LEN), first_chunk + full);
  }
}

size_t Blake3Hasher::combine_layer_into(const Cv* in, size_t n, Cv* out) const {
  const size_t pairs = n / 2;
  const uint8_t* inputs[kManyBatch];
  for (size_t done = 0; done < pairs;) {
    const size_t batch = std::min(kManyBatch, pairs - done);
    for (size_t i = 0; i < batch; ++i) inputs[i] = in[2 * (done + i)].data();
    blake3_hash_many(inputs, batch, 1, key_words_, 0, false, static_cast<uint8_t>(flags_ | kParent),
                     0, 0, out[done].data());
    done += batch;
  }
  if (n % 2 == 1) out[pairs] = in[n - 1];
  return pairs + n % 2;
}

std::vector<Cv> Blake3Hasher::hash_chunks(Bytes data) const {
  const size_t n = chunk_count(data.size());
  std::vector<Cv> out(n);
  platform::par::for_ranges(0, n, kChunksPerTask, [&](size_t lo, size_t hi) {
    const size_t end = std::min(data.size(), hi * CHUNK_LEN);
    hash_chunks_into(data.subspan(lo * CHUNK_LEN, end - lo * CHUNK_LEN), lo, out.data() + lo);
  });
  return out;
}

std::vector<Cv> Blake3Hasher::combine_layer(const std::vector<Cv>& layer) const {
  const size_t n = layer.size();
  std::vector<Cv> out((n + 1) / 2);
  const size_t pairs = n / 2;
  platform::par::for_ranges(0, pairs, kPairsPerTask, [&](size_t lo, size_t hi) {
    combine_layer_into(layer.data() + 2 * lo, 2 * (hi - lo), out.data() + lo);
  });
  if (n % 2 == 1) out.back() = layer.back();
  return out;
}

Cv Blake3Hasher::subtree_cv(Bytes data, uint64_t input_offset) const {
  const uint64_t first_chunk = input_offset / CHUNK_LEN;
  const size_t n = chunk_count(data.size());
  if (n <= 1) return chunk_cv(data, first_chunk);
  std::vector<Cv> a(n);
  std::vector<Cv> b((n + 1) / 2);
  hash_chunks_into(data, first_chunk, a.data());
  size_t count = n;
  while (count > 1) {
    count = combine_layer_into(a.data(), count, b.data());
    std::swap(a, b);
  }
  return a[0];
}

Cv blake3_digest(Bytes data, const std::optional<Key>& key) {
  return key ? Blake3Hasher::with_key(*key).hash(data) : Blake3Hasher().hash(data);
}

}  // namespace pearl_blake3::hasher
