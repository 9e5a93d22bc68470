// libFuzzer target: hostile proof text and bytes through the strict Base64
// decoder, the plain-proof reader and the Merkle proof checks. Nothing may crash,
// hang or allocate without bound, and whatever reads must write back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "proof/platform/base64.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace {

using pearl_blake3::merkle::Key;
using pearl_blake3::merkle::MerkleProof;

void exercise(const MerkleProof& p) {
  Key key{};
  key[3] = 9;
  (void)p.sanity_check();
  (void)p.compute_root(key);
  const uint64_t padded = p.total_leaves > (uint64_t{1} << 40) ? uint64_t{1} << 50 : p.total_leaves * 1024;
  const auto ranges = p.compute_sibling_ranges(padded);
  if (ranges.size() > p.siblings.size()) std::abort();
  for (size_t i = 0; i < ranges.size() && i < 4; ++i) {
    (void)p.compute_cv(ranges[i].start & ~uint64_t{1023}, (ranges[i].end + 1023) & ~uint64_t{1023}, ranges, key);
  }
  if (!p.leaf_indices.empty()) {
    (void)p.compute_cv(0, 4096, ranges, key);
    (void)p.extract_bytes(p.leaf_indices[0] * 1024 + 100, 2000);
  }
}

namespace pp = zk_pow::ffi::plain_proof;

// A small valid proof (with MoE data) that the input mutates, so the fuzzer
// reaches the checks behind the reader rather than only its first refusal.
const std::vector<uint8_t>& seed_proof() {
  static const std::vector<uint8_t> bytes = [] {
    Key key{};
    key[3] = 9;
    std::vector<uint8_t> data(5 * 1024);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    pearl_blake3::merkle::MerkleTree tree(data, key);
    pp::PlainProof p;
    p.m = 5;
    p.n = 5;
    p.k = 1024;
    p.rank = 32;
    p.a = {tree.get_multileaf_proof({1, 3}).value(), {1, 3}};
    p.bt = {tree.get_multileaf_proof({4}).value(), {4}};
    p.moe = pp::MoEProofParams{2, 1, 1, {3, 5}, {0, 1}, tree.get_multileaf_proof({0}).value()};
    return p.serialize();
  }();
  return bytes;
}

// Input layout: one byte choosing the length to keep, then (offset u16, xor byte) patches.
std::vector<uint8_t> mutated_seed(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = seed_proof();
  if (size == 0) return bytes;
  if (data[0] < 32) bytes.resize(bytes.size() * data[0] / 32);
  for (size_t i = 1; i + 3 <= size && !bytes.empty(); i += 3) {
    const size_t off = (size_t{data[i]} | size_t{data[i + 1]} << 8) % bytes.size();
    bytes[off] ^= data[i + 2];
  }
  return bytes;
}

void check_bytes(const std::vector<uint8_t>& bytes) {
  auto proof = pp::PlainProof::deserialize_compat(bytes);
  if (!proof.ok()) return;
  // What reads must write back and read again as the same record.
  auto again = pp::PlainProof::deserialize(proof->serialize());
  if (!again.ok() || !(again.value() == proof.value())) std::abort();
  exercise(proof->a.proof);
  exercise(proof->bt.proof);
  if (proof->moe) exercise(proof->moe->routing_proof);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)platform::base64::decode_strict(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<uint8_t> raw(data, data + size);
  check_bytes(raw);
  check_bytes(mutated_seed(data, size));
  // Base64 of any bytes decodes back to them.
  auto decoded = platform::base64::decode_strict(platform::base64::encode(raw));
  if (!decoded.ok() || decoded.value() != raw) std::abort();
  return 0;
}
