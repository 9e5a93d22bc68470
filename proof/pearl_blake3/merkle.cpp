// Chunk trees, multi-leaf proofs and their checks.
#include "proof/pearl_blake3/merkle.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "proof/platform/par.h"

namespace pearl_blake3::merkle {
namespace {

using hasher::Blake3Hasher;
using platform::Error;
using platform::ok_status;

using u128 = unsigned __int128;
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

uint64_t saturate(u128 v) { return v > kU64Max ? kU64Max : static_cast<uint64_t>(v); }

bool contains(const std::vector<uint64_t>& sorted, uint64_t x) {
  return std::binary_search(sorted.begin(), sorted.end(), x);
}

// The next level's node set: every index halved, still ascending and distinct.
std::vector<uint64_t> parents_of(const std::vector<uint64_t>& nodes) {
  std::vector<uint64_t> up;
  up.reserve(nodes.size());
  for (uint64_t x : nodes) {
    if (up.empty() || up.back() != x / 2) up.push_back(x / 2);
  }
  return up;
}

uint64_t half_up(uint64_t n) { return n / 2 + n % 2; }

std::vector<uint64_t> sorted_unique(std::vector<uint64_t> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The largest power of two strictly below n (n >= 2).
uint64_t largest_power_of_two_below(uint64_t n) {
  uint64_t p = 1;
  while (p <= (n - 1) / 2) p *= 2;
  return p;
}

}  // namespace

std::vector<uint8_t> pad_to_chunk_boundary(Bytes data) {
  std::vector<uint8_t> out(data.begin(), data.end());
  out.resize((data.size() + CHUNK_LEN - 1) / CHUNK_LEN * CHUNK_LEN, 0);
  return out;
}

Status for_each_sibling(const std::vector<uint64_t>& leaves, uint64_t num_leaves,
                        const std::function<Status(NodePos)>& visit) {
  std::vector<uint64_t> nodes = leaves;
  uint64_t n = num_leaves;
  for (unsigned level = 0; n > 1; ++level) {
    for (uint64_t x : nodes) {
      const uint64_t s = x ^ 1;  // x - 1 for odd x, x + 1 for even x
      // Both halves known, or x is the unpaired last node carried up.
      if (contains(nodes, s) || s >= n) continue;
      LX_TRY_STATUS(visit(NodePos{level, s}));
    }
    nodes = parents_of(nodes);
    n = half_up(n);
  }
  return ok_status();
}

// ---- MerkleTree ----

MerkleTree::MerkleTree(std::vector<uint8_t> data, const Key& key) : data_(std::move(data)), key_(key) {
  const Blake3Hasher h = Blake3Hasher::with_key(key_);
  if (data_.empty()) {
    layers_.emplace_back();
    return;
  }
  if (data_.size() <= CHUNK_LEN) {
    // A single chunk's root is its keyed hash (with the ROOT flag), not its chunk value.
    layers_.push_back({h.hash(data_)});
    return;
  }
  layers_.push_back(h.hash_chunks(data_));
  while (layers_.back().size() >= 3) layers_.push_back(h.combine_layer(layers_.back()));
  const auto& top = layers_.back();
  layers_.push_back({h.root_cv(top[0], top[1])});
}

Cv MerkleTree::root() const {
  if (layers_.back().empty()) return Cv{};
  return layers_.back().front();
}

Result<MerkleProof> MerkleTree::get_multileaf_proof(const std::vector<uint64_t>& indices) const {
  if (indices.empty()) return Error("leaf_indices must be non-empty");
  std::vector<uint64_t> leaves = sorted_unique(indices);
  if (leaves.back() >= num_leaves()) return Error("leaf index out of bounds");

  MerkleProof proof;
  proof.leaf_indices = leaves;
  proof.leaf_data.resize(leaves.size());
  for (size_t i = 0; i < leaves.size(); ++i) {
    Chunk& chunk = proof.leaf_data[i];
    chunk.fill(0);
    const uint64_t off = leaves[i] * CHUNK_LEN;
    if (off < data_.size()) {
      std::memcpy(chunk.data(), data_.data() + off, std::min<uint64_t>(CHUNK_LEN, data_.size() - off));
    }
  }
  LX_TRY_STATUS(for_each_sibling(leaves, num_leaves(), [&](NodePos pos) -> Status {
    proof.siblings.push_back(layers_[pos.level][pos.index]);
    return ok_status();
  }));
  proof.total_leaves = num_leaves();
  proof.root = root();
  return proof;
}

std::vector<uint64_t> MerkleTree::compute_leaf_indices_from_rows(const std::vector<uint64_t>& rows,
                                                                 uint64_t /*num_rows*/,
                                                                 uint64_t row_len) {
  std::vector<uint64_t> chunks;
  if (row_len == 0) return chunks;
  for (uint64_t r : rows) {
    const uint64_t first = saturate(u128{r} * row_len / CHUNK_LEN);
    const uint64_t last = saturate((u128{r} + 1) * row_len - 1) / CHUNK_LEN;
    for (uint64_t c = first; c <= last; ++c) chunks.push_back(c);
  }
  return sorted_unique(std::move(chunks));
}

// ---- MerkleProof ----

Status MerkleProof::sanity_check() const {
  if (leaf_indices.empty()) return Error("leaf_indices must be non-empty");
  if (leaf_indices.size() != leaf_data.size())
    return Error("leaf_indices and leaf_data must have the same length");
  for (size_t i = 1; i < leaf_indices.size(); ++i) {
    if (leaf_indices[i - 1] >= leaf_indices[i]) return Error("leaf_indices must be sorted and unique");
  }
  return ok_status();
}

std::vector<Cv> MerkleProof::leaf_hashes(const Key& key) const {
  const Blake3Hasher h = Blake3Hasher::with_key(key);
  const size_t n = std::min(leaf_indices.size(), leaf_data.size());
  std::vector<Cv> out(n);
  platform::par::for_each_index(n, [&](size_t i) { out[i] = h.chunk_cv(leaf_data[i], leaf_indices[i]); });
  return out;
}

std::optional<Cv> MerkleProof::compute_root(const Key& key) const {
  // Unsorted, repeated or unpaired leaves could stand in for each other: refuse them.
  if (!sanity_check().ok()) return std::nullopt;
  const Blake3Hasher h = Blake3Hasher::with_key(key);
  uint64_t n = total_leaves;
  // A leaf past the end of the tree would be passed over by the merges below and
  // could make a proof "verify" without it: refuse it.
  for (uint64_t x : leaf_indices) {
    if (x >= n) return std::nullopt;
  }
  const std::vector<Cv> hashes = leaf_hashes(key);
  std::map<uint64_t, Cv> known;
  for (size_t i = 0; i < hashes.size(); ++i) known.emplace(leaf_indices[i], hashes[i]);

  size_t next = 0;
  auto take_sibling = [&]() -> std::optional<Cv> {
    if (next >= siblings.size()) return std::nullopt;
    return siblings[next++];
  };

  if (n == 1) {
    if (!siblings.empty()) return std::nullopt;
    for (size_t i = 0; i < leaf_indices.size() && i < leaf_data.size(); ++i) {
      if (leaf_indices[i] == 0) return h.hash(leaf_data[i]);
    }
    return std::nullopt;
  }
  for (;;) {
    if (n <= 2) {
      std::optional<Cv> left, right;
      if (auto it = known.find(0); it != known.end()) left = it->second; else left = take_sibling();
      if (!left) return std::nullopt;
      if (auto it = known.find(1); it != known.end()) right = it->second; else right = take_sibling();
      if (!right) return std::nullopt;
      if (next != siblings.size()) return std::nullopt;
      return h.root_cv(*left, *right);
    }
    std::map<uint64_t, Cv> up;
    for (auto it = known.begin(); it != known.end(); ++it) {
      const uint64_t x = it->first;
      if (x % 2 == 1) {
        if (known.count(x - 1)) continue;  // merged with its left neighbour already
        auto s = take_sibling();
        if (!s) return std::nullopt;
        up.emplace(x / 2, h.parent_cv(*s, it->second));
      } else if (auto right = known.find(x + 1); right != known.end()) {
        up.emplace(x / 2, h.parent_cv(it->second, right->second));
      } else if (x + 1 >= n) {
        up.emplace(x / 2, it->second);  // unpaired last node, carried up
      } else {
        auto s = take_sibling();
        if (!s) return std::nullopt;
        up.emplace(x / 2, h.parent_cv(it->second, *s));
      }
    }
    known = std::move(up);
    n = half_up(n);
  }
}

bool MerkleProof::verify(const Key& key) const {
  const auto computed = compute_root(key);
  return computed && *computed == root;
}

Result<std::vector<uint8_t>> MerkleProof::extract_bytes(uint64_t offset, uint64_t size) const {
  const size_t leaves = std::min(leaf_data.size(), leaf_indices.size());
  // A repeated leaf would be counted twice below and cover bytes that no leaf holds.
  for (size_t i = 1; i < leaves; ++i) {
    if (leaf_indices[i - 1] >= leaf_indices[i]) return Error("leaf_indices must be sorted and unique");
  }
  const u128 end = u128{offset} + size;
  // The leaves can cover at most their own bytes: a larger request fails before
  // anything is allocated for it.
  if (u128{size} > u128{leaves} * CHUNK_LEN) return Error("Not all required bytes covered by leaves");
  std::vector<uint8_t> out(size, 0);
  uint64_t covered = 0;
  for (size_t i = 0; i < leaves; ++i) {
    const u128 c = u128{leaf_indices[i]} * CHUNK_LEN;
    const u128 lo = std::max<u128>(c, offset);
    const u128 hi = std::min<u128>(c + CHUNK_LEN, end);
    if (lo >= hi) continue;
    const auto n = static_cast<size_t>(hi - lo);
    std::memcpy(out.data() + static_cast<size_t>(lo - offset), leaf_data[i].data() + static_cast<size_t>(lo - c), n);
    covered += n;
  }
  if (covered != size) return Error("Not all required bytes covered by leaves");
  return out;
}

std::vector<SiblingRange> MerkleProof::compute_sibling_ranges(uint64_t padded_len) const {
  std::vector<SiblingRange> ranges;
  if (leaf_indices.empty() || siblings.empty()) return ranges;
  std::vector<uint64_t> nodes = sorted_unique(leaf_indices);
  uint64_t n = padded_len / CHUNK_LEN + (padded_len % CHUNK_LEN != 0);
  size_t cursor = 0;
  for (unsigned level = 0; n >= 2 && !nodes.empty() && cursor < siblings.size(); ++level) {
    const u128 span = u128{CHUNK_LEN} << level;
    for (uint64_t x : nodes) {
      if (x % 2 == 0 && !(x + 1 < n)) continue;
      const uint64_t s = x ^ 1;
      if (contains(nodes, s) || cursor >= siblings.size()) continue;
      const uint64_t start = saturate(u128{s} * span);
      const uint64_t end = std::min(padded_len, saturate((u128{s} + 1) * span));
      ranges.push_back(SiblingRange{start, end, siblings[cursor++]});
    }
    nodes = parents_of(nodes);
    n = half_up(n);
  }
  return ranges;
}

Result<Cv> MerkleProof::compute_cv(uint64_t start, uint64_t end, const std::vector<SiblingRange>& ranges,
                                   const Key& key) const {
  if (start >= end || start % CHUNK_LEN != 0 || (end - start) % CHUNK_LEN != 0)
    return Error("chaining value range must be chunk-aligned and non-empty");
  for (const SiblingRange& r : ranges) {
    if (r.start == start && r.end == end) return r.cv;
  }
  const Blake3Hasher h = Blake3Hasher::with_key(key);
  if (end - start == CHUNK_LEN) {
    LX_TRY_ASSIGN(std::vector<uint8_t> bytes, extract_bytes(start, CHUNK_LEN));
    return h.chunk_cv(bytes, start / CHUNK_LEN);
  }
  const uint64_t mid = start + largest_power_of_two_below((end - start) / CHUNK_LEN) * CHUNK_LEN;
  LX_TRY_ASSIGN(Cv left, compute_cv(start, mid, ranges, key));
  LX_TRY_ASSIGN(Cv right, compute_cv(mid, end, ranges, key));
  return h.parent_cv(left, right);
}

// ---- byte form ----

void MerkleProof::encode(platform::encoding::Writer& w) const {
  w.put_len(leaf_data.size());
  for (const Chunk& c : leaf_data) {
    w.put_len(c.size());
    w.put_bytes(c.data(), c.size());
  }
  w.put_len(leaf_indices.size());
  for (uint64_t x : leaf_indices) w.put<uint64_t>(x);
  w.put<uint64_t>(total_leaves);
  w.put_bytes(root.data(), root.size());
  w.put_len(siblings.size());
  for (const Cv& s : siblings) w.put_bytes(s.data(), s.size());
}

Result<MerkleProof> MerkleProof::decode(platform::encoding::Reader& r) {
  MerkleProof p;
  LX_TRY_ASSIGN(size_t chunks, r.get_len(sizeof(uint64_t) + CHUNK_LEN));
  p.leaf_data.resize(chunks);
  for (Chunk& c : p.leaf_data) {
    LX_TRY_ASSIGN(uint64_t len, r.get<uint64_t>());
    if (len != CHUNK_LEN) return Error("leaf data must be CHUNK_LEN bytes");
    LX_TRY_STATUS(r.get_bytes(c.data(), c.size()));
  }
  LX_TRY_ASSIGN(size_t indices, r.get_len(sizeof(uint64_t)));
  p.leaf_indices.resize(indices);
  for (uint64_t& x : p.leaf_indices) {
    LX_TRY_ASSIGN(x, r.get<uint64_t>());
  }
  LX_TRY_ASSIGN(p.total_leaves, r.get<uint64_t>());
  LX_TRY_STATUS(r.get_bytes(p.root.data(), p.root.size()));
  LX_TRY_ASSIGN(size_t sibs, r.get_len(hasher::kCvLen));
  p.siblings.resize(sibs);
  for (Cv& s : p.siblings) LX_TRY_STATUS(r.get_bytes(s.data(), s.size()));
  return p;
}

}  // namespace pearl_blake3::merkle
