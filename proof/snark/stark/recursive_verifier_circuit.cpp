/*
 * Holds the parts of the in-circuit verifier that do not depend on the AIR type, so the header's
 * templates pass in plain sizes and targets. Allocation fixes which optional parts a proof target
 * has, and the later steps branch on that presence while the circuit is built, not on witness
 * values. The building steps add constraints between targets, and the witness setter later fills
 * those targets from a native proof. Trace, auxiliary, quotient is the oracle order shared by the
 * allocated FRI proof, the opening instance and the list of caps, and it must stay the same in all
 * three.
 */
#include "proof/snark/stark/recursive_verifier_circuit.h"

#include <algorithm>
#include <string>

#include "proof/snark/snark/fri/witness_util_circuit.h"
#include "proof/snark/snark/gadgets/split_join.h"
#include "proof/snark/snark/iop/proof_witness.h"
#include "proof/snark/snark/util/reducing_circuit.h"
#include "proof/snark/stark/extension_ops_circuit.h"

namespace stark::recursive_verifier {

namespace ops = circuit_ops;
using ops::F;

namespace detail {

StarkProofWithPublicInputsTarget add_virtual_proof(CircuitBuilder& builder, const ProofShape& shape,
                                                   const StarkConfig& config, uint64_t degree_bits) {
  const snark::fri::FriParams fri_params = config.fri_params(degree_bits);
  const uint64_t cap_height = config.fri_config.cap_height;
  // FRI sees oracles by position, so this list has to match the oracles in fri_instance and the
  // caps in check_quotient_and_fri. Without lookups the quotient moves up from position 2 to
  // position 1.
  std::vector<size_t> oracle_sizes = {shape.columns};
  if (shape.auxiliary_columns.has_value()) oracle_sizes.push_back(*shape.auxiliary_columns);
  oracle_sizes.push_back(shape.quotient_polys);

  StarkProofWithPublicInputsTarget out;
  StarkProofTarget& proof = out.proof;
  if (shape.auxiliary_columns.has_value()) proof.auxiliary_cap = builder.add_virtual_cap(cap_height);
  proof.quotient_cap = builder.add_virtual_cap(cap_height);
  proof.trace_cap = builder.add_virtual_cap(cap_height);
  StarkOpeningSetTarget& o = proof.openings;
  o.local_values = builder.add_virtual_extension_targets(shape.columns);
  o.next_values = builder.add_virtual_extension_targets(shape.columns);
  // The cap and both auxiliary openings hang on the same condition, which is what lets
  // check_lookup_data demand that they appear or vanish together.
  if (shape.auxiliary_columns.has_value()) {
    o.auxiliary_values = builder.add_virtual_extension_targets(*shape.auxiliary_columns);
    o.auxiliary_next_values = builder.add_virtual_extension_targets(*shape.auxiliary_columns);
  }
  o.quotient_values = builder.add_virtual_extension_targets(shape.quotient_polys);
  proof.opening_proof = snark::fri::add_virtual_fri_proof(builder, oracle_sizes, fri_params);
  proof.degree_bits = builder.add_virtual_target();
  out.public_inputs = builder.add_virtual_targets(shape.public_inputs);
  return out;
}

// Looks only at whether the optional parts exist, which is known while building. A mismatch
// therefore stops the build instead of adding a constraint, and it has to run before
// lookup_challenge_set is dereferenced by the caller.
void check_lookup_data(bool uses_lookups, const StarkProofTarget& proof,
                       const challenges::StarkProofChallengesTarget& challenges) {
  const StarkOpeningSetTarget& o = proof.openings;
  for (const bool present : {proof.auxiliary_cap.has_value(), o.auxiliary_values.has_value(),
                             o.auxiliary_next_values.has_value(), challenges.lookup_challenge_set.has_value()}) {
    if (present != uses_lookups) platform::fatal(kLookupsDataMismatch);
  }
}

namespace {

// vanishing_i = Z_H(zeta)·Σ_k chunk_i[k]·zeta^(k·n) for the quotient chunks of each
// challenge, one reducer over zeta^n shared by all chunks.
void check_quotient(CircuitBuilder& builder, const StarkOpeningSetTarget& openings,
                    const vanishing_poly::DegreeTargets& degree, std::span<const ExtensionTarget> vanishing,
                    size_t quotient_degree_factor) {
  if (!openings.quotient_values.has_value()) return;
  const std::span<const ExtensionTarget> quotients(*openings.quotient_values);
  snark::util::ReducingFactorTarget reducer(degree.zeta_pow);
  // The chunk size is also the loop step, so a factor of 0 is raised to 1 to keep the loop
  // advancing.
  const size_t chunk_size = std::max<size_t>(quotient_degree_factor, 1);
  // With four quotient openings and a factor of 2, openings 0 and 1 are recombined for vanishing
  // value 0, and openings 2 and 3 for vanishing value 1.
  for (size_t i = 0, start = 0; start < quotients.size(); ++i, start += chunk_size) {
    const auto chunk = quotients.subspan(start, std::min(chunk_size, quotients.size() - start));
    const ExtensionTarget recombined = reducer.reduce(chunk, builder);
    const ExtensionTarget computed = ops::mul(builder, degree.z_h, recombined);
    builder.connect_extension(vanishing[platform::checked_index(i, vanishing.size())], computed);
  }
}

// The proof's oracles (trace, auxiliary, quotient), none blinded; zeta opens all of them,
// g·zeta the trace and auxiliary ones.
snark::fri::FriInstanceInfoTarget fri_instance(CircuitBuilder& builder, const StarkOpeningSetTarget& openings,
                                               size_t columns, ExtensionTarget zeta, Target generator) {
  using snark::fri::FriPolynomialInfo;
  snark::fri::FriInstanceInfoTarget instance;
  std::vector<FriPolynomialInfo> at_zeta = FriPolynomialInfo::from_range(0, 0, columns);
  // Copied while the list holds only the trace columns, since those are opened at both points;
  // quotient polynomials are added to the zeta list alone.
  std::vector<FriPolynomialInfo> at_next = at_zeta;
  instance.oracles.push_back({columns, false});
  auto add_oracle = [&](size_t num_polys, bool opened_at_next) {
    // Read before the push, so it is the position the new oracle is about to take: 1 for the first
    // one added after the trace.
    const size_t index = instance.oracles.size();
    instance.oracles.push_back({num_polys, false});
    for (const FriPolynomialInfo& p : FriPolynomialInfo::from_range(index, 0, num_polys)) {
      at_zeta.push_back(p);
      if (opened_at_next) at_next.push_back(p);
    }
  };
  if (openings.auxiliary_values.has_value()) add_oracle(openings.auxiliary_values->size(), true);
  const size_t num_quotient = openings.quotient_values.has_value() ? openings.quotient_values->size() : 0;
  if (num_quotient > 0) add_oracle(num_quotient, false);
  // The generator is a base field target and zeta an extension one, so it is lifted before the two
  // are multiplied.
  const ExtensionTarget g = ops::lift(builder, generator);
  const ExtensionTarget g_zeta = ops::mul(builder, g, zeta);
  // The lists are moved out only after the last add_oracle call, because that lambda appends to
  // them by reference.
  instance.batches.push_back({zeta, std::move(at_zeta)});
  instance.batches.push_back({g_zeta, std::move(at_next)});
  return instance;
}

}  // namespace

// The quotient identity is checked on opened values that the proof merely claims; the FRI gates
// added afterwards tie those same openings to the caps. Neither half is enough alone.
void check_quotient_and_fri(CircuitBuilder& builder, const StarkProofTarget& proof,
                            const challenges::StarkProofChallengesTarget& challenges,
                            const vanishing_poly::DegreeTargets& degree, Target generator,
                            std::span<const ExtensionTarget> vanishing, const StarkConfig& config,
                            const VerifyInputs& inputs) {
  check_quotient(builder, proof.openings, degree, vanishing, inputs.quotient_degree_factor);
  // Same order as the oracles of the instance, with an absent cap leaving no gap.
  std::vector<MerkleCapTarget> caps = {proof.trace_cap};
  if (proof.auxiliary_cap.has_value()) caps.push_back(*proof.auxiliary_cap);
  if (proof.quotient_cap.has_value()) caps.push_back(*proof.quotient_cap);
  const snark::fri::FriInstanceInfoTarget instance =
      fri_instance(builder, proof.openings, inputs.columns, challenges.zeta, generator);
  // Derived from the maximum size, the one the proof targets were allocated for, even when the
  // proof itself may be for a smaller trace.
  const snark::fri::FriParams fri_params = config.fri_params(inputs.max_degree_bits);
  // Adding the field's minus one subtracts 1. A degree of 8 gives 7, which with five bits splits
  // into 1, 1, 1, 0, 0, lowest bit first.
  const Target degree_minus_one = snark::gadgets::add_const(builder, degree.degree, F::NEG_ONE);
  // The split is built on both paths below. The fixed-size path does not take the bits, but the
  // range bound that the split imposes still applies to it.
  const std::vector<BoolTarget> degree_minus_one_bits =
      snark::gadgets::split_le(builder, degree_minus_one, inputs.max_degree_bits);
  const snark::fri::FriOpeningsTarget openings = proof.openings.to_fri_openings();
  // Chosen at build time: a given minimum selects the gates that accept a range of trace sizes,
  // steered by the degree bits target and the bits of degree - 1.
  if (inputs.min_degree_bits.has_value()) {
    snark::fri::verify_fri_proof_with_multiple_degree_bits(builder, instance, openings, challenges.fri_challenges, caps,
                                                           proof.opening_proof, fri_params, proof.degree_bits,
                                                           degree_minus_one_bits, *inputs.min_degree_bits);
  } else {
    snark::fri::verify_fri_proof(builder, instance, openings, challenges.fri_challenges, caps, proof.opening_proof,
                                 fri_params);
  }
}

}  // namespace detail

namespace {

// Equally many batches and, batch by batch, equally many values (the setter pairs up to
// the shorter list, which would leave targets unset).
void check_opening_counts(const snark::fri::FriOpeningsTarget& targets, const snark::fri::FriOpenings& values) {
  // The batch counts are compared first, so that indexing both lists by b in the loop stays in
  // range.
  snark::fri::witness_util::check_paired_lengths(targets.batches.size(), values.batches.size());
  for (size_t b = 0; b < targets.batches.size(); ++b) {
    snark::fri::witness_util::check_paired_lengths(targets.batches[b].values.size(), values.batches[b].values.size());
  }
}

}  // namespace

platform::Status set_stark_proof_with_pis_target(snark::iop::WitnessWrite& witness,
                                                 const StarkProofWithPublicInputsTarget& target,
                                                 const StarkProofWithPublicInputs& proof_with_pis,
                                                 snark_field::GoldilocksField degree_bits) {
  const StarkProofTarget& t = target.proof;
  const StarkProof& proof = proof_with_pis.proof;
  // The loop runs over the targets but also indexes the proof's inputs, so the lengths have to
  // agree beforehand.
  snark::fri::witness_util::check_paired_lengths(target.public_inputs.size(), proof_with_pis.public_inputs.size());
  for (size_t i = 0; i < target.public_inputs.size(); ++i) {
    LX_TRY_STATUS(witness.set_target(target.public_inputs[i], proof_with_pis.public_inputs[i]));
  }
  // The trace size is itself a witness value, which lets one circuit serve several sizes when it
  // was built with a minimum.
  LX_TRY_STATUS(witness.set_target(t.degree_bits, degree_bits));
  LX_TRY_STATUS(witness.set_cap_target(t.trace_cap, proof.trace_cap));
  if (t.quotient_cap.has_value() && proof.quotient_cap.has_value()) {
    LX_TRY_STATUS(witness.set_cap_target(*t.quotient_cap, *proof.quotient_cap));
  }
  // Both sides are flattened by their own to_fri_openings, so targets and values meet purely by
  // batch and position.
  const snark::fri::FriOpeningsTarget opening_targets = t.openings.to_fri_openings();
  const snark::fri::FriOpenings opening_values = proof.openings.to_fri_openings();
  // Has to come before set_fri_openings, which would otherwise accept lists of unequal length
  // without an error.
  check_opening_counts(opening_targets, opening_values);
  LX_TRY_STATUS(snark::iop::set_fri_openings(witness, opening_targets, opening_values));
  if (t.auxiliary_cap.has_value() && proof.auxiliary_cap.has_value()) {
    LX_TRY_STATUS(witness.set_cap_target(*t.auxiliary_cap, *proof.auxiliary_cap));
  }
  return snark::fri::witness_util::set_fri_proof_target(witness, t.opening_proof, proof.opening_proof);
}

void connect_preprocessed_evals_to_stark_openings(CircuitBuilder& builder, std::span<const uint64_t> preprocessed_columns,
                                                  const PreprocessedDataTarget& data,
                                                  const StarkOpeningSetTarget& openings) {
  // Both lengths are checked up front because the loop indexes the two evaluation lists by the
  // position in preprocessed_columns.
  platform::assert_equal(data.evals_at_zeta.size(), preprocessed_columns.size(), kEvalsAtZetaLength);
  platform::assert_equal(data.evals_at_g_zeta.size(), preprocessed_columns.size(), kEvalsAtGZetaLength);
  for (size_t i = 0; i < preprocessed_columns.size(); ++i) {
    // With preprocessed columns 2 and 5, entry 1 of each evaluation list is tied to opening 5. A
    // column listed twice would force its two evaluations to be equal.
    const size_t c = preprocessed_columns[i];
    builder.connect_extension(data.evals_at_zeta[i], platform::at_checked(openings.local_values, c));
    builder.connect_extension(data.evals_at_g_zeta[i], platform::at_checked(openings.next_values, c));
  }
}

}  // namespace stark::recursive_verifier
