// The reference miner's attempts: what every attempt of a call shares is checked and
// worked out once (the plan), then each attempt draws its matrices (and routing),
// commits to them, adds the noise and searches the tiles in order.
#include "proof/zk_pow/ffi/mine.h"

#include <algorithm>
#include <string>

#include "proof/pearl_blake3/merkle.h"
#include "proof/platform/u256.h"
#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/pearl_noise.h"

namespace zk_pow::ffi::mine {

namespace {

using pearl_blake3::merkle::pad_to_chunk_boundary;
using platform::Error;
using platform::Status;
using platform::U256;
using Tiles = std::vector<std::vector<uint64_t>>;

constexpr double kPreferredExpertChance = 0.7;
// An index into the routing lists. check_routing demands 0 < top_k < e, so e is at least 2 and
// list 1 exists.
constexpr uint32_t kPreferredExpert = 1;

// What every attempt of one call shares.
struct Plan {
  uint64_t m = 0, n = 0, k = 0;
  uint32_t rank = 0;
  ValueRange range;
  bool invert = false;
  // Keys the commitments and the matrix and routing proofs alike, so it is worked out once and
  // shared.
  Digest32 job_key{};
  U256 target;
  PeriodicPattern rows_pattern;
  Tiles row_tiles;  // over m; without routing only
  Tiles col_tiles;  // over n
  // Set only when the call asks for routing and the configuration has it; its presence is what
  // sends attempt() to routed_attempt.
  std::optional<api::proof::MoeConfig> moe;
};

// Must pass before a pattern is used to partition anything; routed_attempt also takes a remainder
// by the rows pattern's period. `name` only labels the error.
Status check_levels(const PeriodicPattern& pattern, const char* name) {
  for (const auto& level : pattern.levels)
    if (level.step * level.count == 0)
      return Error(std::string(name) + " pattern has a level of period 0");
  return platform::ok_status();
}

// The matrices and their 32-bit noisy forms must be addressable.
Status check_sizes(uint64_t rows, uint64_t k, const char* name) {
  uint64_t bytes = 0;
  // Both products are checked, since the first can fit while the second does not: 2^32 rows of
  // 2^30 values are 2^62 entries, but 2^64 bytes at four bytes each.
  if (__builtin_mul_overflow(rows, k, &bytes) || __builtin_mul_overflow(bytes, sizeof(int32_t), &bytes))
    return Error(std::string(name) + " of " + std::to_string(rows) + " x " + std::to_string(k) +
                 " values does not fit in memory");
  return platform::ok_status();
}

// Reads plan.moe without testing it, so it may be called only when routing is set.
Status check_routing(const Plan& plan) {
  const uint32_t e = plan.moe->e, top_k = plan.moe->top_k;
  // top_k must stay strictly below e: draw_routing looks for top_k distinct experts by redrawing,
  // and would not finish if there were fewer experts than that.
  if (top_k == 0 || top_k >= e) return Error("top_k must be in (0, e)");
  // Has to precede the next test: with m and top_k both below 2^32 their product cannot wrap in 64
  // bits. It also lets draw_routing store token numbers as uint32_t.
  if (plan.m > UINT32_MAX) return Error("expert token count exceeds u32");
  // Each token joins top_k lists, so the lists together hold m · top_k entries, which is where the
  // last cumulative offset ends.
  if (plan.m * top_k > UINT32_MAX) return Error("cumulative routing offset exceeds u32; m * top_k too large");
  // Each expert's list is trimmed to whole periods; with fewer tokens than one period
  // no list can ever hold a tile.
  if (plan.m < plan.rows_pattern.period())
    return Error("no tile to search: m=" + std::to_string(plan.m) + " is below the rows pattern period " +
                 std::to_string(plan.rows_pattern.period()));
  return platform::ok_status();
}

// Everything that would make an attempt divide by zero, sample an empty range, read
// past its rows or search for ever is refused here, before the first attempt.
Result<Plan> plan_attempts(uint64_t m, uint64_t n, uint64_t k, const IncompleteBlockHeader& header,
                           const MiningConfiguration& config, std::optional<ValueRange> range, bool invert,
                           bool with_routing) {
  Plan plan;
  plan.m = m;
  plan.n = n;
  plan.k = k;
  plan.rank = config.rank;
  plan.range = range.value_or(ValueRange{});
  plan.invert = invert;
  plan.rows_pattern = config.rows_pattern;
  // mine and try_mine_one pass false, so a configuration that carries routing is still mined
  // without it there.
  if (with_routing) plan.moe = config.moe;
  // lo equal to hi is accepted and leaves a single value to draw.
  if (plan.range.lo > plan.range.hi)
    return Error("value range is empty: lo=" + std::to_string(plan.range.lo) + " > hi=" + std::to_string(plan.range.hi));
  if (plan.rank == 0) return Error("rank must be non-zero");
  LX_TRY_STATUS(circuit::pearl_noise::check_noise_rank(plan.rank));
  // The upper bound makes the cast of k to uint32_t in add_noise lossless.
  if (k == 0 || k > UINT32_MAX) return Error("k must be in [1, 2^32) || k=" + std::to_string(k));
  LX_TRY_STATUS(check_levels(config.rows_pattern, "rows"));
  LX_TRY_STATUS(check_levels(config.cols_pattern, "cols"));
  if (plan.moe) LX_TRY_STATUS(check_routing(plan));
  // A routed attempt draws n columns of B for each expert, so B^T has e · n rows and the size
  // check has to cover them all.
  const uint64_t experts = plan.moe ? plan.moe->e : 1;
  LX_TRY_STATUS(check_sizes(m, k, "A"));
  LX_TRY_STATUS(check_sizes(experts * n, k, "B^T"));
  // With routing the row tiles depend on the lists drawn in each attempt, so routed_attempt
  // partitions them itself.
  if (!plan.moe) {
    LX_TRY_ASSIGN(plan.row_tiles, threads_partition(config.rows_pattern, m));
  }
  LX_TRY_ASSIGN(plan.col_tiles, threads_partition(config.cols_pattern, n));
  if (n == 0 || (!plan.moe && m == 0)) return Error("no tile to search: m and n must be non-zero");

  plan.target = api::sanity_checks::scale_target(header.nbits, api::sanity_checks::block_factor(config));
  if (!invert && plan.target.is_zero()) return Error("the scaled target is 0: no tile can meet it");
  // Every hash is <= 2^256 − 1, so the inverted test in find_hit could not succeed and
  // mine_until_hit would loop without end.
  if (invert && plan.target == U256::max()) return Error("the scaled target is 2^256 - 1: every tile meets it");
  plan.job_key = compute_job_key(header, config);
  return plan;
}

// Entries are signed bytes kept as uint8_t; with_noise casts them back before adding. These
// noiseless bytes are what gets committed to and what the matrix proofs are built from.
struct Matrices {
  std::vector<uint8_t> a;   // m rows of k bytes
  std::vector<uint8_t> bt;  // one row of k bytes per column of B
};

// A row by row, then B row by row; B^T is B transposed.
Matrices draw_matrices(Rng& rng, const Plan& plan, uint64_t columns) {
  Matrices mats;
  // The order of the draws decides which matrices a given generator state yields: A, then B, then
  // the routing if there is one. Swapping them changes the results for a fixed seed.
  mats.a.resize(plan.m * plan.k);
  platform::random::fill_uniform_i8(rng, plan.range.lo, plan.range.hi, mats.a);
  std::vector<uint8_t> b(plan.k * columns);
  platform::random::fill_uniform_i8(rng, plan.range.lo, plan.range.hi, b);
  mats.bt.resize(columns * plan.k);
  // Entry (t, j) moves from t · columns + j to j · k + t, so each column of B becomes one run of k
  // bytes. With k = 2 and 3 columns, entry (0, 2) goes from index 2 to index 4.
  for (uint64_t t = 0; t < plan.k; ++t)
    for (uint64_t j = 0; j < columns; ++j) mats.bt[j * plan.k + t] = b[t * columns + j];
  return mats;
}

// The identity list 0 … count − 1. add_noise asks for the noise of every row this way, so noise
// row i belongs to matrix row i.
std::vector<uint64_t> first_indices(uint64_t count) {
  std::vector<uint64_t> v(count);
  for (uint64_t i = 0; i < count; ++i) v[i] = i;
  return v;
}

// Each entry plus its noise: the sum of the two signed bytes, which 16 bits hold.
std::vector<int16_t> with_noise(const std::vector<uint8_t>& matrix, const std::vector<ByteRow>& noise, uint64_t k) {
  std::vector<int16_t> out(matrix.size());
  // The row count comes from the noise, so it must have one row of at least k bytes for each
  // matrix row. The casts to int8_t matter: 0xFF plus 0x01 is −1 + 1 = 0, not 256.
  for (size_t i = 0; i < noise.size(); ++i)
    for (uint64_t t = 0; t < k; ++t)
      out[i * k + t] = static_cast<int16_t>(static_cast<int8_t>(matrix[i * k + t]) + static_cast<int8_t>(noise[i][t]));
  return out;
}

// Same row-major layout as Matrices, so row i starts at i · k; find_hit points straight into these
// vectors, which must outlive the search.
struct NoisyMatrices {
  std::vector<int16_t> a, bt;
};

// The seeds are the commitments themselves, so this can run only after the matrices are committed
// to, and a change to a matrix calls for a new commitment and new noise. cb goes in the first 32
// bytes and c in the last; swapping them would exchange the seeds of A and B.
NoisyMatrices add_noise(const Matrices& mats, const Plan& plan, const Commitments& commitments, uint64_t columns) {
  std::array<uint8_t, 64> seeds{};  // B noise seed, then A noise seed
  std::copy(commitments.cb.begin(), commitments.cb.end(), seeds.begin());
  std::copy(commitments.c.begin(), commitments.c.end(), seeds.begin() + 32);
  const auto noise = circuit::pearl_noise::compute_noise_for_indices(
      static_cast<uint32_t>(plan.k), plan.rank, seeds, first_indices(plan.m), first_indices(columns));
  return NoisyMatrices{with_noise(mats.a, noise.a, plan.k), with_noise(mats.bt, noise.b, plan.k)};
}

// Positions in the tile lists given to find_hit, not matrix rows; the caller looks the tile up
// again to build its proof.
struct Hit {
  size_t row_tile = 0, col_tile = 0;
};

// The first tile, row tiles outer, whose hash test differs from `invert`. Tiles list
// rows of the noisy matrices.
std::optional<Hit> find_hit(const Plan& plan, const Tiles& row_tiles, const Tiles& col_tiles,
                            const NoisyMatrices& noisy, const Digest32& jackpot_key) {
  // The buffers below are sized from the first tile of each list, so neither list may be empty
  // here.
  if (row_tiles.empty() || col_tiles.empty()) return std::nullopt;
  // Reused for every tile, which relies on all tiles of a list having the length of the first one.
  std::vector<const int16_t*> a_rows(row_tiles[0].size()), b_rows(col_tiles[0].size());
  std::vector<uint32_t> acc(a_rows.size() * b_rows.size());
  for (size_t r = 0; r < row_tiles.size(); ++r) {
    // The A rows depend only on the row tile, so they are set once for all column tiles.
    for (size_t i = 0; i < a_rows.size(); ++i) a_rows[i] = noisy.a.data() + row_tiles[r][i] * plan.k;
    for (size_t c = 0; c < col_tiles.size(); ++c) {
      for (size_t j = 0; j < b_rows.size(); ++j) b_rows[j] = noisy.bt.data() + col_tiles[c][j] * plan.k;
      const auto words = circuit::chip::jackpot::helper::fold_noisy_tile(plan.k, plan.rank, a_rows, b_rows, acc);
      const U256 hash = api::sanity_checks::hash_as_number(api::proof_utils::compute_jackpot_hash(words, jackpot_key));
      // Normally a hash equal to the target is a hit; inverted, only a larger one is. With target
      // 10, hash 10 hits the first way and hash 11 the second.
      if ((hash <= plan.target) != plan.invert) return Hit{r, c};
    }
  }
  return std::nullopt;
}

// The fields both kinds of proof share. The matrix proofs, and moe for a routed one, are left to
// the caller.
PlainProof proof_head(const Plan& plan) {
  PlainProof p;
  p.m = plan.m;
  p.n = plan.n;
  p.k = plan.k;
  p.rank = plan.rank;
  return p;
}

// Draw, commit, add noise, search: each step needs the result of the one before. Finding no tile
// is not an error but an empty optional, so the caller can tell a miss from a failure.
Result<std::optional<PlainProof>> plain_attempt(Rng& rng, const Plan& plan) {
  const Matrices mats = draw_matrices(rng, plan, plan.n);
  const auto [cb, c] = compute_commitment_hash(plan.job_key, pad_to_chunk_boundary(mats.a),
                                               pad_to_chunk_boundary(mats.bt));
  // add_noise reads only cb and c, so the last member can stay empty.
  const NoisyMatrices noisy = add_noise(mats, plan, Commitments{cb, c, {}}, plan.n);
  const auto hit = find_hit(plan, plan.row_tiles, plan.col_tiles, noisy, c);
  if (!hit) return std::optional<PlainProof>{};
  PlainProof p = proof_head(plan);
  LX_TRY_ASSIGN(p.a, build_matrix_proof(mats.a, plan.job_key, plan.row_tiles[hit->row_tile], plan.k));
  LX_TRY_ASSIGN(p.bt, build_matrix_proof(mats.bt, plan.job_key, plan.col_tiles[hit->col_tile], plan.k));
  return std::optional<PlainProof>(std::move(p));
}

// Per token: expert 1 first with probability 0.7, then distinct uniform experts
// until top_k are chosen; the token joins each chosen expert's list.
std::vector<RoutingList> draw_routing(Rng& rng, const Plan& plan) {
  const uint32_t e = plan.moe->e, top_k = plan.moe->top_k;
  std::vector<RoutingList> lists(e);
  std::vector<uint32_t> chosen;
  chosen.reserve(top_k);
  for (uint64_t token = 0; token < plan.m; ++token) {
    chosen.clear();
    // The preferred expert counts as one of the top_k, so with top_k = 1 a token that gets it
    // draws no other.
    if (platform::random::uniform_unit(rng) < kPreferredExpertChance) chosen.push_back(kPreferredExpert);
    // Repeats are thrown away and drawn again: with top_k = 2 and expert 1 already chosen, a draw
    // of 1 is ignored and a following 3 completes the pair.
    while (chosen.size() < top_k) {
      const auto x = static_cast<uint32_t>(platform::random::uniform_below(rng, e));
      if (std::find(chosen.begin(), chosen.end(), x) == chosen.end()) chosen.push_back(x);
    }
    // Tokens are visited in ascending order and the chosen experts are distinct, so each list
    // comes out sorted and without duplicates.
    for (uint32_t x : chosen) lists[x].push_back(static_cast<uint32_t>(token));
  }
  return lists;
}

// Works on a copy, because the plan's column tiles serve every expert and every attempt.
Tiles shifted(const Tiles& tiles, uint64_t by) {
  Tiles out = tiles;
  for (auto& tile : out)
    for (uint64_t& v : tile) v += by;
  return out;
}

// `positions` index the expert's list, while `b_rows` are already rows of the whole B^T. The proof
// of A needs token numbers, so positions are looked up first: list {4, 9, 12} with positions {0,
// 2} gives tokens {4, 12}. The routing proof and inner_indices keep the positions themselves.
Result<PlainProof> routed_proof(const Plan& plan, const Matrices& mats, const std::vector<RoutingList>& lists,
                                const Commitments& commitments, uint32_t expert, const std::vector<uint64_t>& positions,
                                const std::vector<uint64_t>& b_rows) {
  std::vector<uint64_t> tokens;
  for (uint64_t p : positions) tokens.push_back(lists[expert][p]);
  PlainProof p = proof_head(plan);
  LX_TRY_ASSIGN(p.a, build_matrix_proof(mats.a, plan.job_key, tokens, plan.k));
  LX_TRY_ASSIGN(p.bt, build_matrix_proof(mats.bt, plan.job_key, b_rows, plan.k));
  plain_proof::MoEProofParams moe;
  moe.e = plan.moe->e;
  moe.top_k = plan.moe->top_k;
  moe.expert_idx = static_cast<uint16_t>(expert);
  moe.routing_end_offsets = commitments.routing_end_offsets;
  moe.inner_indices = positions;
  LX_TRY_ASSIGN(RoutingProof routing, build_routing_proof(lists, plan.job_key, expert, positions));
  moe.routing_proof = std::move(routing.proof);
  p.moe = std::move(moe);
  return p;
}

Result<std::optional<PlainProof>> routed_attempt(Rng& rng, const Plan& plan) {
  const uint32_t e = plan.moe->e;
  // Expert x owns columns x · n up to (x + 1) · n of this one wide B.
  const Matrices mats = draw_matrices(rng, plan, e * plan.n);
  const std::vector<RoutingList> lists = draw_routing(rng, plan);
  LX_TRY_ASSIGN(const Commitments commitments,
                compute_commitment_hash_with_offsets(plan.job_key, pad_to_chunk_boundary(mats.a),
                                                     pad_to_chunk_boundary(mats.bt), lists));
  const NoisyMatrices noisy = add_noise(mats, plan, commitments, e * plan.n);
  const uint64_t period = plan.rows_pattern.period();
  // All experts share one commitment and one set of noise; they are searched in ascending order
  // and the first hit ends the attempt.
  for (uint32_t x = 0; x < e; ++x) {
    // Rounds down to whole periods: 23 tokens with period 8 leave 16 usable, and a list shorter
    // than one period is skipped.
    const uint64_t usable = lists[x].size() - lists[x].size() % period;
    if (usable == 0) continue;
    LX_TRY_ASSIGN(const Tiles positions, threads_partition(plan.rows_pattern, usable));
    // Tile order is kept while positions become token numbers, so a hit's row_tile picks the
    // matching tile from `positions` too.
    Tiles token_tiles = positions;
    for (auto& tile : token_tiles)
      for (uint64_t& v : tile) v = lists[x][v];
    // The plan's tiles cover columns 0 to n − 1; with n = 100, column 5 becomes row 205 of B^T for
    // expert 2.
    const Tiles col_tiles = shifted(plan.col_tiles, x * plan.n);
    const auto hit = find_hit(plan, token_tiles, col_tiles, noisy, commitments.c);
    if (!hit) continue;
    LX_TRY_ASSIGN(PlainProof p, routed_proof(plan, mats, lists, commitments, x, positions[hit->row_tile],
                                             col_tiles[hit->col_tile]));
    return std::optional<PlainProof>(std::move(p));
  }
  return std::optional<PlainProof>{};
}

Result<std::optional<PlainProof>> attempt(Rng& rng, const Plan& plan) {
  return plan.moe ? routed_attempt(rng, plan) : plain_attempt(rng, plan);
}

Rng os_seeded_rng() {
  std::array<uint8_t, platform::random::kChaChaSeedBytes> seed{};
  platform::random::os_fill(seed);
  return Rng(seed);
}

// One generator runs through all attempts, so each continues the random stream instead of
// repeating the last matrices. There is no limit on attempts: only a hit or an error ends the
// loop.
Result<PlainProof> mine_until_hit(const Plan& plan) {
  Rng rng = os_seeded_rng();
  for (;;) {
    LX_TRY_ASSIGN(std::optional<PlainProof> proof, attempt(rng, plan));
    if (proof) return std::move(*proof);
  }
}

}  // namespace

Result<PlainProof> mine(uint64_t m, uint64_t n, uint64_t k, const IncompleteBlockHeader& header,
                        const MiningConfiguration& config, std::optional<ValueRange> range, bool invert) {
  LX_TRY_ASSIGN(const Plan plan, plan_attempts(m, n, k, header, config, range, invert, false));
  return mine_until_hit(plan);
}

Result<PlainProof> mine_moe(uint64_t m, uint64_t n, uint64_t k, const IncompleteBlockHeader& header,
                            const MiningConfiguration& config, std::optional<ValueRange> range, bool invert) {
  // A configuration without routing is mined the plain way, with no error.
  LX_TRY_ASSIGN(const Plan plan, plan_attempts(m, n, k, header, config, range, invert, config.moe.has_value()));
  return mine_until_hit(plan);
}

// A single plain attempt with the caller's generator, which it advances; an empty result means no
// tile hit. The plan is checked and built anew on each call.
Result<std::optional<PlainProof>> try_mine_one(Rng& rng, uint64_t m, uint64_t n, uint64_t k,
                                               const IncompleteBlockHeader& header, const MiningConfiguration& config,
                                               std::optional<ValueRange> range, bool invert) {
  LX_TRY_ASSIGN(const Plan plan, plan_attempts(m, n, k, header, config, range, invert, false));
  return attempt(rng, plan);
}

}  // namespace zk_pow::ffi::mine
