/*
 * Decides whether a share's public parameters are within limits and whether its jackpot hash meets
 * a difficulty bound. public_params_sanity_check runs check_shared_limits with its own tile test
 * passed in as a callback, then checks the routing data. The difficulty side is separate: compact
 * bits become a 256-bit target, which is multiplied by a factor for the tile's work, and a hash
 * read as a number passes when it does not exceed the product. The order of tests matters, since
 * later ones index or subtract on the strength of earlier ones.
 */
#include "proof/zk_pow/api/sanity_checks.h"

#include <bit>
#include <string>

#include "proof/platform/log.h"
#include "proof/zk_pow/api/public_params.h"

namespace zk_pow::api::sanity_checks {

using platform::Error;
using platform::U256;
using std::to_string;

namespace {

constexpr uint32_t kMantissaMask = 0xFFFFFF;
constexpr uint32_t kMantissaSignBit = 0x800000;

std::string bool_text(bool b) { return b ? "true" : "false"; }

std::string hw_text(uint32_t h, uint32_t w) { return " || h=" + to_string(h) + " w=" + to_string(w); }

// Both optionals are dereferenced at once, so the caller must first establish that they are
// present, as public_params_sanity_check does.
platform::Status check_moe(const proof::PublicProofParams& params) {
  const proof::MoeConfig cfg = *params.mining_config.moe;
  const proof::MoEParams& moe = *params.moe;
  const uint32_t e = cfg.e, top_k = cfg.top_k, m = params.m;
  if (e == 0) return Error("number of experts e must be > 0 in the MoE setting");
  if (top_k == 0) return Error("top_k must be > 0 in the MoE setting");
  if (e > proof::PublicProofParams::kMaxNumExperts)
    return Error("number of experts " + to_string(e) + " exceeds maximum " +
                 to_string(proof::PublicProofParams::kMaxNumExperts));
  // Together with e > 0 and expert_idx < e, this makes back(), front() and the lookup by
  // expert_idx below valid.
  if (moe.routing_offsets.size() != e)
    return Error("weight and routing offsets should have the same length, equal to the number of experts");
  if (top_k >= e) return Error("top_k should be < number of experts");
  if (moe.expert_idx >= e) return Error("expert_idx should be < number of experts");
  // Computed in 64 bits so that a product beyond 32 bits is seen and refused instead of wrapping
  // to a small total.
  const uint64_t total64 = static_cast<uint64_t>(m) * top_k;
  if (total64 > UINT32_MAX) return Error("m * top_k overflows u32");
  const uint32_t total = static_cast<uint32_t>(total64);
  if (moe.routing_offsets.back() != total)
    return platform::ensure_eq_failed(
        "The last routing offset should be equal to the total number of routing entries (m*top_k=" +
            to_string(total) + ")",
        moe.routing_offsets.back(), total);
  for (size_t i = 1; i < moe.routing_offsets.size(); ++i)
    if (moe.routing_offsets[i] < moe.routing_offsets[i - 1])
      return Error("The routing offsets must be monotonically non-decreasing");
  // Relies on the loop above: with a decreasing pair this unsigned subtraction would wrap to a
  // huge count.
  for (size_t i = 1; i < moe.routing_offsets.size(); ++i)
    if (moe.routing_offsets[i] - moe.routing_offsets[i - 1] > m) return Error("One expert holds at most all m tokens.");
  if (moe.routing_offsets.front() > m)
    return Error("The first routing offset should be <= m since expert 0 can hold at most m tokens");
  if (static_cast<uint64_t>(params.n) * e > kMaxDimension)
    return Error("Total number of columns across all experts must fit in 24 bits");
  // With offsets {10, 25, 40}, expert 1 spans 10 to 24: inner index 14 gives 24 and passes, while
  // 15 gives 25 and falls to the next expert. For the last expert next equals total, so the
  // padding error is the one reported.
  const uint64_t start = moe.expert_start_offset();
  const uint64_t next = moe.routing_offsets[moe.expert_idx];
  const std::vector<uint32_t> inner = params.a_inner_indices();
  for (uint32_t i : inner) {
    const uint64_t x = start + i;
    const std::string where = "routing index " + to_string(x) + " (expert offset " + to_string(start) +
                              " + inner " + to_string(i) + ") falls in the ";
    if (x >= total) return Error(where + "padding region (real routing entries " + to_string(total) + ")");
    if (x >= next) return Error(where + "next expert's region (next expert offset " + to_string(next) + ")");
  }
  if (moe.outer_indices.size() != inner.size())
    return Error("outer_indices length must match a_inner_indices length");
  for (size_t i = 1; i < moe.outer_indices.size(); ++i)
    if (moe.outer_indices[i] <= moe.outer_indices[i - 1])
      return Error("outer_indices must be sorted with no duplicates");
  for (uint32_t o : moe.outer_indices)
    if (o >= m) return Error("outer indices must be <= m");
  return platform::ok_status();
}

}  // namespace

uint32_t tile_h(const proof::MiningConfiguration& config) { return config.rows_pattern.size(); }
uint32_t tile_w(const proof::MiningConfiguration& config) { return config.cols_pattern.size(); }

uint64_t block_factor(const proof::MiningConfiguration& config) {
  return static_cast<uint64_t>(tile_h(config)) * tile_w(config) * config.dot_product_length();
}

// The whole-number quotient k / rank is taken before multiplying: k = 1000 with rank 64 counts as
// 15. A rank of zero or above k gives 0, which check_rank_penalty refuses and
// penalized_target_bound turns into nullopt.
uint64_t rank_penalty_factor(const proof::MiningConfiguration& config) {
  if (config.rank == 0) return 0;
  return static_cast<uint64_t>(tile_h(config)) * tile_w(config) * (config.k / config.rank) * kRankPenaltyScale;
}

U256 hash_as_number(const proof::Digest32& hash) { return U256::from_le_bytes(hash.data()); }

// The top byte is an exponent in bytes and the low 24 bits a mantissa, giving mantissa ·
// 256^(exponent − 3). For 0x1d00ffff the exponent is 29, so 0xffff shifts left by 208 bits;
// exponent 2 shifts right by 8 and drops the low byte. A zero mantissa, zero exponent or set sign
// bit yields a zero target.
U256 nbits_to_difficulty(uint32_t bits) {
  const uint32_t exponent = bits >> 24, mantissa = bits & kMantissaMask;
  if (mantissa == 0 || exponent == 0 || (mantissa & kMantissaSignBit) != 0) return U256();
  if (exponent >= 4) return U256(mantissa).shl(8 * exponent - 24);
  return U256(mantissa).shr(24 - 8 * exponent);
}

U256 scale_target(uint32_t bits, uint64_t factor) { return scale_target(bits, factor, TooEasyLine{}); }

U256 scale_target(uint32_t bits, uint64_t factor, const TooEasyLine& line) {
  const U256 target = nbits_to_difficulty(bits);
  if (factor == 0) return U256();  // callers pass a checked factor; nothing can pass a zero bound
  if (auto scaled = target.checked_mul(factor)) return *scaled;
  // Reached when the product exceeds 256 bits, which needs a nonzero target, so the division is
  // defined. The bound then saturates and every hash meets it.
  platform::log_message(platform::LogLevel::kInfo, line.target,
                        "Difficulty is too easy: hardness=" + U256::max().div(target).to_decimal() + " " +
                            line.factor_name + "=" + to_string(factor));
  return U256::max();
}

U256 extract_difficulty_bound(uint32_t bits, const proof::MiningConfiguration& config) {
  return scale_target(bits, block_factor(config));
}

platform::Status check_jackpot_against_nbits(const proof::PublicProofParams& params, std::optional<uint32_t> bits) {
  return check_hash_meets_bound(params.hash_jackpot,
                                scale_target(bits.value_or(params.header.nbits), block_factor(params.mining_config)));
}

platform::Status check_hash_meets_bound(const proof::Digest32& hash, const U256& bound) {
  // A hash equal to the bound passes.
  if (hash_as_number(hash) > bound) return Error("Jackpot condition not satisfied: hash does not meet difficulty target");
  return platform::ok_status();
}

platform::Status check_rank_penalty(const proof::MiningConfiguration& config, const proof::Digest32& hash,
                                    uint32_t bits) {
  if (config.rank < kMinPenaltyRank)
    return Error("Rank must be >= " + to_string(kMinPenaltyRank) + " || r=" + to_string(config.rank));
  const uint64_t factor = rank_penalty_factor(config);
  if (factor == 0)
    return Error("Degenerate mining configuration: h*w=" +
                 to_string(static_cast<uint64_t>(tile_h(config)) * tile_w(config)) +
                 " dot_product_length=" + to_string(config.dot_product_length()));
  if (hash_as_number(hash) > scale_target(bits, factor))
    return Error("Jackpot condition not satisfied: hash does not meet the rank-penalized difficulty target");
  return platform::ok_status();
}

// Unlike scale_target, this does not saturate: nullopt stands for a zero factor as well as for a
// product over 256 bits.
std::optional<U256> penalized_target_bound(const U256& pool_target, const proof::MiningConfiguration& config) {
  const uint64_t factor = rank_penalty_factor(config);
  if (factor == 0) return std::nullopt;
  return pool_target.checked_mul(factor);
}

// The rank is tested first because dot_product_length needs a valid one. The order also fixes
// which error is reported when several limits are broken.
platform::Status check_shared_limits(const LimitInputs& in,
                                     const std::function<platform::Status(uint32_t d)>& tile_tests) {
  const uint32_t r = in.rank, k = in.k;
  if (r < kMinRank || r > kMaxRank || !std::has_single_bit(r))
    return Error("Rank must be 2^5..2^10 || r=" + to_string(r));
  if (k > kMaxK) return Error("k must be <= 2^16 || k=" + to_string(k));
  if (k % kKAlignment != 0) return Error("k must be divisible by 64 || k=" + to_string(k));
  const std::string kr = " || k=" + to_string(k) + " r=" + to_string(r);
  // For rank 64 this and the next test allow k from 1024 to 16384. For rank 32 the lower one gives
  // just 512, so the separate minimum of 1024 decides.
  if (k > 4ull * r * r) return Error("k must be no more than 4r^2" + kr);
  if (k < 16ull * r) return Error("k must be >= 16r" + kr);
  if (k < kMinK) return Error("k must be >= 1024 || k=" + to_string(k));
  const uint32_t h = in.h, w = in.w;
  if (h % 2 != 0 || w % 2 != 0) return Error("Inner hash tile dimensions must be divisible by 2" + hw_text(h, w));
  if (static_cast<uint64_t>(h) * w < kMinHashSize) return Error("Inner hash size must be >= 32" + hw_text(h, w));
  const uint32_t d = proof::dot_product_length(k, r);  // the rank passed its test above
  LX_TRY_STATUS(tile_tests(d));
  if (in.m > kMaxDimension) return Error("m must be <= 2^24 || m=" + to_string(in.m));
  if (in.n > kMaxDimension) return Error("n must be <= 2^24 || n=" + to_string(in.n));
  uint64_t input = 0;
  // Saturating on overflow makes the size test below fail instead of seeing a wrapped small value;
  // h = w = 16 with d = 1024 gives 32768 bytes.
  if (__builtin_mul_overflow(static_cast<uint64_t>(h) + w, static_cast<uint64_t>(d), &input)) input = UINT64_MAX;
  if (input > kMaxWorkerInputBytes)
    return Error("Worker input supported up to 4 MiB, got " + to_string(input) + " bytes");
  // The tile's last row must lie inside the matrix: t_rows = 96 with a pattern maximum of 31 needs
  // m of at least 128. The sum is taken in 64 bits so it cannot wrap.
  if (static_cast<uint64_t>(in.t_rows) + in.rows_max >= in.m)
    return Error("t_rows=" + to_string(in.t_rows) + " + pattern max=" + to_string(in.rows_max) +
                 " must be < m=" + to_string(in.m));
  if (static_cast<uint64_t>(in.t_cols) + in.cols_max >= in.n)
    return Error("t_cols=" + to_string(in.t_cols) + " + pattern max=" + to_string(in.cols_max) +
                 " must be < n=" + to_string(in.n));
  return platform::ok_status();
}

platform::Status public_params_sanity_check(const proof::PublicProofParams& params) {
  const LimitInputs in = limit_inputs(params);
  // Adds an upper tile limit to the shared lower one, so h·w must lie between 32 and 256.
  LX_TRY_STATUS(check_shared_limits(in, [&](uint32_t) -> platform::Status {
    if (static_cast<uint64_t>(in.h) * in.w > kMaxHashSize)
      return Error("Inner hash size must be <= 256" + hw_text(in.h, in.w));
    return platform::ok_status();
  }));
  const bool cfg_moe = params.mining_config.moe.has_value(), params_moe = params.moe.has_value();
  if (cfg_moe != params_moe)
    return platform::ensure_eq_failed("mining_config.moe and public params moe must both be present or both absent",
                                      bool_text(cfg_moe), bool_text(params_moe));
  if (!cfg_moe) return platform::ok_status();
  return check_moe(params);
}

}  // namespace zk_pow::api::sanity_checks
