/*
 * Converts a share's public parameters to and from their wire bytes and derives from them the
 * tile's index lists and the noise seeds. Writing and reading mirror each other: the shared core
 * first, then, when the configuration has a MoE part, a tail whose length depends on the expert
 * count and the number of outer indices. The header and the salted flag travel outside the bytes,
 * so a reader must supply the same ones or the seeds differ. Reading checks form and tile origin;
 * the full limits are left to sanity_check.
 */
#include "proof/zk_pow/api/public_params.h"

#include <cstring>
#include <string>

#include "proof/platform/encoding.h"
#include "proof/pearl_blake3/hasher.h"
#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/api/proof_utils.h"
#include "proof/zk_pow/api/public_params_core.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/api/seed_salts.h"

namespace zk_pow::api::proof {

using platform::Error;
using platform::Result;
using std::to_string;

// The member functions here use the class's constant and the core helpers use the namespace's, so
// the two must stay equal.
static_assert(PublicProofParams::kCoreWireBytes == kCoreWireBytes);

namespace {

constexpr size_t kRoutingEntryAlignment = 16;
// Skips the configuration and two roots: 52 + 32 + 32 = 116.
constexpr size_t kJackpotOffset = 116;

Digest32 read_digest(platform::encoding::Reader& r) {
  Digest32 d{};
  (void)r.get_bytes(d.data(), d.size());  // lengths are checked before any read
  return d;
}

}  // namespace

uint32_t MoEParams::expert_start_offset() const {
  // Offsets are cumulative ends, so with {10, 25, 40} expert 1 starts at 10 and expert 2 at 25.
  if (expert_idx == 0 || expert_idx > routing_offsets.size()) return 0;
  return routing_offsets[expert_idx - 1];
}

std::vector<uint32_t> PublicProofParams::a_inner_indices() const {
  return mining_config.rows_pattern.indices_with_offset(t_rows);
}

std::vector<uint32_t> PublicProofParams::a_rows_indices() const {
  // In the MoE form the inner indices are positions within the expert's routing region, and the
  // actual rows of A are listed in outer_indices.
  return moe ? moe->outer_indices : a_inner_indices();
}

std::vector<uint32_t> PublicProofParams::b_cols_indices() const {
  std::vector<uint32_t> cols = mining_config.cols_pattern.indices_with_offset(t_cols);
  // Experts' column blocks of width n lie side by side: with n = 1000, expert 2 adds 2000 to each
  // index.
  if (moe)
    for (uint32_t& c : cols) c += static_cast<uint32_t>(moe->expert_idx) * n;
  return cols;
}

uint32_t PublicProofParams::h() const { return mining_config.rows_pattern.size(); }
uint32_t PublicProofParams::w() const { return mining_config.cols_pattern.size(); }
uint32_t PublicProofParams::dot_product_length() const { return mining_config.dot_product_length(); }

std::optional<uint64_t> PublicProofParams::padded_routing_entries() const {
  if (!mining_config.moe) return std::nullopt;
  // Widened before multiplying so the product cannot wrap; top_k = 2 and m = 10 give 20 entries,
  // padded to 32.
  const uint64_t entries = static_cast<uint64_t>(mining_config.moe->top_k) * m;
  return (entries + kRoutingEntryAlignment - 1) / kRoutingEntryAlignment * kRoutingEntryAlignment;
}

Digest32 PublicProofParams::job_key() const { return proof_utils::job_key(header, mining_config.to_bytes()); }

CommitmentSeeds PublicProofParams::commitment_hash(const Digest32& job_key) const {
  Digest32 a_side = salted ? proof_utils::bind_root(hash_a, m, proof_utils::pearl_seed_salt_a()) : hash_a;
  const Digest32 b_side = salted ? proof_utils::bind_root(hash_b, n, proof_utils::pearl_seed_salt_b()) : hash_b;
  // Runs after the binding, so in salted mode the activations hash covers the bound A root, not
  // the raw one.
  if (moe) a_side = proof_utils::compute_hash_activations(a_side, moe->hash_routing, moe->routing_offsets, job_key);
  // seed_b must come first because seed_a hashes it; the A seed thus depends on both roots, the B
  // seed on the B root and job key alone.
  const Digest32 seed_b = proof_utils::hash_pair(job_key, b_side);
  const Digest32 seed_a = proof_utils::hash_pair(seed_b, a_side);
  CommitmentSeeds seeds{};
  std::memcpy(seeds.data(), seed_b.data(), 32);
  std::memcpy(seeds.data() + 32, seed_a.data(), 32);
  return seeds;
}

platform::Status PublicProofParams::sanity_check() const { return sanity_checks::public_params_sanity_check(*this); }

Result<std::vector<uint8_t>> PublicProofParams::to_wire_bytes() const {
  platform::encoding::Writer w;
  put_core_wire(w, *this);
  if (!moe && !mining_config.moe) return w.take();
  if (moe.has_value() != mining_config.moe.has_value())
    return Error("MoEParams presence must match mining_config.moe presence");
  // The count is written as a single byte, so this limit also keeps the cast below from
  // truncating.
  if (moe->outer_indices.size() > MoEParams::kMaxOuterIndices)
    return Error("outer_indices length " + to_string(moe->outer_indices.size()) + " exceeds max " +
                 to_string(MoEParams::kMaxOuterIndices));
  // The number of offsets is not written; a reader takes it from e in the configuration, so a
  // mismatch would shift the fields after them.
  if (moe->routing_offsets.size() != mining_config.moe->e)
    return Error("routing_offsets length " + to_string(moe->routing_offsets.size()) +
                 " must equal the number of experts " + to_string(mining_config.moe->e));
  if (moe->routing_offsets.size() > kMaxNumExperts)
    return platform::condition_failed("moe.routing_offsets.len() <= Self::MAX_NUM_EXPERTS",
                                      moe->routing_offsets.size(), kMaxNumExperts);
  w.put<uint16_t>(moe->expert_idx);
  for (uint32_t off : moe->routing_offsets) w.put<uint32_t>(off);
  w.put_bytes(moe->hash_routing.data(), moe->hash_routing.size());
  w.put<uint8_t>(static_cast<uint8_t>(moe->outer_indices.size()));
  for (uint32_t idx : moe->outer_indices) w.put<uint32_t>(idx);
  return w.take();
}

bool PublicProofParams::is_valid_wire_size(size_t len) {
  // A range test, not an exact one: the upper end is 164 + 35 + 4·1024 + 4·128 = 4807, and
  // from_wire_bytes checks the precise length.
  return len == kCoreWireBytes || (len >= kCoreWireBytes + kMoeFixedTailBytes && len <= kMaxWireBytes);
}

Result<std::pair<MiningConfiguration, Digest32>> PublicProofParams::mining_config_and_jackpot_from_wire_bytes(
    const uint8_t* data, size_t len) {
  if (len < kCoreWireBytes)
    return Error("public_data too short: need at least " + to_string(kCoreWireBytes) + " bytes");
  LX_TRY_ASSIGN(MiningConfiguration config, MiningConfiguration::from_bytes(data, MiningConfiguration::kBytes));
  Digest32 jackpot{};
  std::memcpy(jackpot.data(), data + kJackpotOffset, jackpot.size());
  return std::make_pair(config, jackpot);
}

Result<PublicProofParams> PublicProofParams::from_wire_bytes(const IncompleteBlockHeader& header, bool salted,
                                                             const uint8_t* data, size_t len) {
  if (len < kCoreWireBytes)
    return Error("public_data too short: need at least " + to_string(kCoreWireBytes) + " bytes");
  PublicProofParams p;
  p.header = header;
  p.salted = salted;
  LX_TRY_ASSIGN(p.mining_config, MiningConfiguration::from_bytes(data, MiningConfiguration::kBytes));
  read_core_wire_fields(data, p);
  platform::encoding::Reader r(data + kCoreWireBytes, len - kCoreWireBytes);
  if (len == kCoreWireBytes) {
    if (p.mining_config.moe) return Error("mining_config selects GROUPED_GEMM but public_data has no MoE tail");
  } else {
    if (!p.mining_config.moe) return Error("public_data has a MoE tail but mining_config is not GROUPED_GEMM");
    const size_t e = p.mining_config.moe->e;
    if (e > kMaxNumExperts)
      return Error("number of experts " + to_string(e) + " exceeds maximum " + to_string(kMaxNumExperts));
    // Ensures the fixed fields are present before .value() is called on their reads: e = 4 needs
    // 164 + 35 + 16 = 215 bytes.
    const size_t fixed = kCoreWireBytes + kMoeFixedTailBytes + 4 * e;
    if (len < fixed) return Error("MoE public_data truncated (need " + to_string(fixed) + " bytes after core)");
    MoEParams moe;
    moe.expert_idx = r.get<uint16_t>().value();
    moe.routing_offsets.reserve(e);
    for (size_t i = 0; i < e; ++i) moe.routing_offsets.push_back(r.get<uint32_t>().value());
    moe.hash_routing = read_digest(r);
    const size_t count = r.get<uint8_t>().value();
    if (count > MoEParams::kMaxOuterIndices)
      return Error("outer_indices length " + to_string(count) + " exceeds max " +
                   to_string(MoEParams::kMaxOuterIndices));
    // With 8 outer indices after those 215 bytes the length must be exactly 247, so the loop below
    // neither runs short nor leaves trailing bytes.
    if (len != fixed + 4 * count)
      return Error("MoE public_data length mismatch: expected " + to_string(fixed + 4 * count) + " bytes, got " +
                   to_string(len));
    for (size_t i = 0; i < count; ++i) moe.outer_indices.push_back(r.get<uint32_t>().value());
    p.moe = std::move(moe);
  }
  LX_TRY_STATUS(check_tile_origin(p.mining_config.rows_pattern, p.t_rows, p.mining_config.cols_pattern, p.t_cols));
  if (p.t_rows >= p.m) return Error("t_rows=" + to_string(p.t_rows) + " must be < m=" + to_string(p.m));
  if (p.t_cols >= p.n) return Error("t_cols=" + to_string(p.t_cols) + " must be < n=" + to_string(p.n));
  // Refuses input that parses but would be written differently, so an accepted record has one wire
  // form.
  LX_TRY_ASSIGN(std::vector<uint8_t> again, p.to_wire_bytes());
  if (again.size() != len || std::memcmp(again.data(), data, len) != 0)
    return proof_utils::round_trip_mismatch("PublicProofParams");
  return p;
}

// Base {0, 2} at valid origin 4 gives {4, 6}; invalid origins are skipped, and begin >= end yields
// no tiles.
std::vector<std::vector<uint64_t>> enumerate_tiles(const PeriodicPattern& pattern, const std::vector<uint64_t>& base,
                                                   uint32_t begin, uint32_t end) {
  std::vector<std::vector<uint64_t>> tiles;
  for (uint32_t t = begin; t < end; ++t) {
    if (!pattern.offset_is_valid(t)) continue;
    std::vector<uint64_t> tile = base;
    for (uint64_t& v : tile) v += t;
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

}  // namespace zk_pow::api::proof
