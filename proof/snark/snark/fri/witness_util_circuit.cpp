// The FRI proof setter with zero fill.
#include "proof/snark/snark/fri/witness_util_circuit.h"

#include <algorithm>
#include <string>

#include "proof/platform/fatal.h"

namespace snark::fri::witness_util {

namespace {

using Config = plonk::PoseidonGoldilocksConfig;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// A single digest at namespace scope, so the padding branches can pass it by reference for every
// unfilled target.
const hash::HashOut kZeroDigest{};

// The proof's siblings, then the zero digest for every target sibling beyond them.
platform::Status set_siblings(iop::WitnessWrite& witness, const hash::MerkleProofTarget& target,
                              const hash::MerkleProof<hash::PoseidonHash>& proof, const char* too_short) {
  // The length is compared before any sibling is written, so a path too long for the target gives
  // an error instead of being cut. Equal lengths pass and need no padding. With 10 target siblings
  // and 7 in the proof, indexes 0 to 6 are copied and 7 to 9 take the zero digest.
  if (target.siblings.size() < proof.siblings.size()) return platform::Error(too_short);
  for (size_t i = 0; i < target.siblings.size(); ++i) {
    const hash::HashOut& value = i < proof.siblings.size() ? proof.siblings[i] : kZeroDigest;
    LX_TRY_STATUS(witness.set_hash_target(target.siblings[i], value));
  }
  return platform::ok_status();
}

// Serves steps for which the round has no Merkle proof at all, where set_siblings would have
// nothing to read from.
platform::Status zero_siblings(iop::WitnessWrite& witness, const hash::MerkleProofTarget& target) {
  for (const hash::HashOutTarget& sibling : target.siblings) LX_TRY_STATUS(witness.set_hash_target(sibling, kZeroDigest));
  return platform::ok_status();
}

platform::Status set_extension_list(iop::WitnessWrite& witness, const std::vector<iop::ExtensionTarget>& targets,
                                    const std::vector<FE>& values) {
  // No padding here, unlike the final polynomial: the loop indexes values by the target count, so
  // the counts must be equal before it starts.
  check_paired_lengths(targets.size(), values.size());
  for (size_t i = 0; i < targets.size(); ++i) LX_TRY_STATUS(witness.set_extension_target(targets[i], values[i]));
  return platform::ok_status();
}

platform::Status set_final_poly(iop::WitnessWrite& witness, const FriProofTarget& target,
                                const FriProof<Config>& proof) {
  const std::vector<iop::ExtensionTarget>& coeffs = target.final_poly.coeffs;
  const std::vector<FE>& values = proof.final_poly.coeffs;
  if (coeffs.size() < values.size()) return platform::Error(kFinalPolyTooShort);
  // Every coefficient target gets a value, also past the end of the proof's list: with 8 targets
  // and 4 values, indexes 4 to 7 are set to zero.
  for (size_t i = 0; i < coeffs.size(); ++i) {
    LX_TRY_STATUS(witness.set_extension_target(coeffs[i], i < values.size() ? values[i] : FE::ZERO));
  }
  return platform::ok_status();
}

platform::Status set_commit_caps(iop::WitnessWrite& witness, const FriProofTarget& target,
                                 const FriProof<Config>& proof) {
  const auto& caps = target.commit_phase_merkle_caps;
  if (caps.size() < proof.commit_phase_merkle_caps.size()) return platform::Error(kCommitCapsTooShort);
  for (size_t i = 0; i < caps.size(); ++i) {
    if (i < proof.commit_phase_merkle_caps.size()) {
      LX_TRY_STATUS(witness.set_cap_target(caps[i], proof.commit_phase_merkle_caps[i]));
      continue;
    }
    // There is no proof cap to pair with at this index, so the number of zero digests comes from
    // the target cap itself.
    for (const hash::HashOutTarget& digest : caps[i].digests) LX_TRY_STATUS(witness.set_hash_target(digest, kZeroDigest));
  }
  return platform::ok_status();
}

platform::Status set_round(iop::WitnessWrite& witness, const FriQueryRoundTarget& target,
                           const FriQueryRound<Config>& round) {
  const auto& evals_targets = target.initial_trees_proof.evals_proofs;
  const auto& evals_values = round.initial_trees_proof.evals_proofs;
  // A different oracle count or leaf width stops through check_paired_lengths, while a sibling
  // path that is too long comes back as a Status. Only the paths may be shorter than their
  // targets.
  check_paired_lengths(evals_targets.size(), evals_values.size());
  for (size_t j = 0; j < evals_targets.size(); ++j) {
    check_paired_lengths(evals_targets[j].first.size(), evals_values[j].first.size());
    LX_TRY_STATUS(witness.set_target_arr(evals_targets[j].first, evals_values[j].first));
    LX_TRY_STATUS(set_siblings(witness, evals_targets[j].second, evals_values[j].second, kInitialSiblingsTooShort));
  }
  // The smaller count keeps both step lists in range. With 4 target steps and 2 in the round,
  // steps 0 and 1 are copied and the loop after this one zeroes steps 2 and 3.
  const size_t shared = std::min(target.steps.size(), round.steps.size());
  for (size_t k = 0; k < shared; ++k) {
    // A shared step must have the same number of evaluations on both sides; only its sibling path
    // may be padded.
    LX_TRY_STATUS(set_extension_list(witness, target.steps[k].evals, round.steps[k].evals));
    LX_TRY_STATUS(set_siblings(witness, target.steps[k].merkle_proof, round.steps[k].merkle_proof,
                               kStepSiblingsTooShort));
  }
  // Steps the round lacks still own targets, so their evaluations and siblings are all written, as
  // zeros.
  for (size_t k = shared; k < target.steps.size(); ++k) {
    for (const iop::ExtensionTarget& e : target.steps[k].evals) LX_TRY_STATUS(witness.set_extension_target(e, FE::ZERO));
    LX_TRY_STATUS(zero_siblings(witness, target.steps[k].merkle_proof));
  }
  return platform::ok_status();
}

}  // namespace

void check_paired_lengths(size_t targets, size_t values) {
  if (targets == values) return;
  platform::fatal("one list ended before the other: " + std::to_string(targets) + " targets, " +
                  std::to_string(values) + " values");
}

platform::Status set_fri_proof_target(iop::WitnessWrite& witness, const FriProofTarget& target,
                                      const FriProof<Config>& proof) {
  LX_TRY_STATUS(witness.set_target(target.pow_solution, proof.pow_witness));
  LX_TRY_STATUS(set_final_poly(witness, target, proof));
  LX_TRY_STATUS(set_commit_caps(witness, target, proof));
  // Query rounds are never padded: the counts must agree, because the loop reads a proof round for
  // each target round.
  check_paired_lengths(target.query_round_proofs.size(), proof.query_round_proofs.size());
  for (size_t r = 0; r < target.query_round_proofs.size(); ++r) {
    LX_TRY_STATUS(set_round(witness, target.query_round_proofs[r], proof.query_round_proofs[r]));
  }
  return platform::ok_status();
}

}  // namespace snark::fri::witness_util
