/*
 * Compares the sizes inside a FRI proof with those implied by the instance and the parameters,
 * without hashing or field arithmetic. validate_fri_proof_shape looks at the cap heights, then
 * hands each query round to validate_round_shape, and ends with the final polynomial's length.
 * Expected leaf lengths are computed once by fri_leaf_lengths and shared by all rounds. A mismatch
 * is reported as a status naming the condition, not as a fatal stop.
 */
#include "proof/snark/snark/fri/validate_shape.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace snark::fri {
namespace {

// log2 of the cap's length, none when the length is not a power of two.
template <class Cap>
std::optional<uint64_t> height_of(const Cap& cap) {
  const size_t len = cap.len();
  // Zero has no single bit set, so an empty cap also yields none; a cap of 8 entries yields 3.
  if (!std::has_single_bit(len)) return std::nullopt;
  return static_cast<uint64_t>(std::countr_zero(len));
}

bool is_skipped(std::span<const size_t> skip_oracles, size_t oracle) {
  return std::find(skip_oracles.begin(), skip_oracles.end(), oracle) != skip_oracles.end();
}

template <plonk::GenericConfig C>
platform::Status validate_round_shape(const FriQueryRound<C>& round, const FriInstanceInfo& instance,
                                      const FriParams& params, std::span<const size_t> skip_oracles,
                                      const std::vector<size_t>& leaf_len) {
  const uint64_t cap_height = params.config.cap_height;
  const auto& evals_proofs = round.initial_trees_proof.evals_proofs;
  const size_t oracle_count = evals_proofs.size();
  if (oracle_count != instance.oracles.size()) {
    return platform::condition_failed("oracle_count == inst.oracles.len()", oracle_count, instance.oracles.size());
  }
  for (size_t i = 0; i < oracle_count; ++i) {
    if (is_skipped(skip_oracles, i)) continue;
    const auto& [leaf, merkle_proof] = evals_proofs[i];
    if (leaf.size() != leaf_len[i]) return platform::condition_failed("leaf.len() == leaf_len[i]", leaf.size(), leaf_len[i]);
    // A path has one sibling per level below the cap: with lde_bits 10 and cap_height 4 it needs
    // 6. Adding cap_height on the left avoids an unsigned subtraction that could wrap.
    if (merkle_proof.siblings.size() + cap_height != params.lde_bits()) {
      return platform::condition_failed("merkle_proof.len() + cap_height == params.lde_bits()",
                                        merkle_proof.siblings.size() + cap_height, params.lde_bits());
    }
  }
  const std::vector<uint64_t>& arities = params.reduction_arity_bits;
  if (round.steps.size() != arities.size()) {
    return platform::condition_failed("steps.len() == params.reduction_arity_bits.len()", round.steps.size(),
                                      arities.size());
  }
  uint64_t codeword_len_bits = params.lde_bits();
  for (size_t s = 0; s < arities.size(); ++s) {
    // Lowered before the path check because a leaf groups 2^arity_bits values, which makes the
    // tree that much shorter than the codeword. With lde_bits 10, arity bits [3, 2] and cap_height
    // 4, the steps need 7 - 4 = 3 and 5 - 4 = 1 siblings.
    codeword_len_bits -= arities[s];
    const size_t arity = size_t{1} << arities[s];
    const FriQueryStep<C>& step = round.steps[s];
    if (step.evals.size() != arity) return platform::condition_failed("evals.len() == arity", step.evals.size(), arity);
    if (step.merkle_proof.siblings.size() + cap_height != codeword_len_bits) {
      return platform::condition_failed("merkle_proof.len() + cap_height == codeword_len_bits",
                                        step.merkle_proof.siblings.size() + cap_height, codeword_len_bits);
    }
  }
  return platform::ok_status();
}

}  // namespace

std::vector<size_t> fri_leaf_lengths(const FriInstanceInfo& instance, const FriParams& params) {
  std::vector<size_t> out;
  out.reserve(instance.oracles.size());
  for (const FriOracleInfo& oracle : instance.oracles) {
    // Salt counts only when the parameters are hiding and this oracle is blinded; either one alone
    // leaves the leaf at num_polys elements.
    out.push_back(oracle.num_polys + (params.hiding && oracle.blinding ? SALT_SIZE : 0));
  }
  return out;
}

template <plonk::GenericConfig C>
platform::Status validate_fri_proof_shape(const FriProof<C>& proof, const FriInstanceInfo& instance,
                                          const FriParams& params, std::span<const size_t> skip_oracles) {
  const uint64_t cap_height = params.config.cap_height;
  for (const auto& cap : proof.commit_phase_merkle_caps) {
    const std::optional<uint64_t> height = height_of(cap);
    // There is no height to report for such a cap, so the message carries the condition without
    // values.
    if (!height.has_value()) return platform::Error("Condition failed: `cap.height() == cap_height`");
    if (*height != cap_height) return platform::condition_failed("cap.height() == cap_height", *height, cap_height);
  }
  const std::vector<size_t> leaf_len = fri_leaf_lengths(instance, params);
  for (const FriQueryRound<C>& round : proof.query_round_proofs) {
    LX_TRY_STATUS(validate_round_shape<C>(round, instance, params, skip_oracles, leaf_len));
  }
  if (proof.final_poly.len() != params.final_poly_len()) {
    return platform::condition_failed("final_poly.len() == params.final_poly_len()", proof.final_poly.len(),
                                      params.final_poly_len());
  }
  return platform::ok_status();
}

// The template body lives in this source file, so callers link against the instances made here,
// one per hash configuration.
#define LX_VALIDATE_SHAPE_INSTANCE(C)                                                                                  \
  template platform::Status validate_fri_proof_shape(const FriProof<C>&,                                               \
                                                   const FriInstanceInfo&, const FriParams&, std::span<const size_t>);
LX_FOR_EACH_HASH_CONFIG(LX_VALIDATE_SHAPE_INSTANCE)
#undef LX_VALIDATE_SHAPE_INSTANCE

}  // namespace snark::fri
