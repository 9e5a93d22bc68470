// The recursive PLONK verifier.
#include "proof/snark/snark/recursion/recursive_verifier.h"

#include <string>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/verifier_circuit.h"
#include "proof/snark/snark/fri/witness_util_circuit.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/hash/hashing_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vanishing_poly_circuit.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/snark/util/reducing_circuit.h"

namespace snark::recursion {

namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using gadgets::arithmetic_extension;
using iop::ExtensionTarget;
using plonk::CircuitBuilder;
using plonk::CommonCircuitData;
using plonk::ContextScope;

// Returns x^(2^times): three rounds take x to x^8, and zero rounds return x itself. With times =
// degree_bits this is zeta^n. Each round computes 1·x·x + 0·0, so the zero addend only fills the
// argument.
ExtensionTarget square_repeatedly(CircuitBuilder& builder, ExtensionTarget x, uint64_t times) {
  for (uint64_t i = 0; i < times; ++i) {
    x = arithmetic_extension(builder, F::ONE, F::ZERO, x, x, builder.constant_extension(FE::ZERO));
  }
  return x;
}

// The quotient chunks of each challenge recombined with powers of `reducing_power`, times
// zeta^n − 1, against the vanishing values.
void check_quotient(CircuitBuilder& builder, const plonk::OpeningSetTarget& openings,
                    const std::vector<ExtensionTarget>& vanishing, ExtensionTarget zeta_pow_deg,
                    ExtensionTarget reducing_power, uint64_t chunk_size) {
  ContextScope scope(builder, "check vanishing and quotient polynomials.");
  const ExtensionTarget one = builder.constant_extension(FE::ONE);
  // Evaluates 1·(one · zeta^n) + (−1)·one, which is zeta^n − 1, in a single arithmetic operation.
  const ExtensionTarget z_h_zeta = arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, zeta_pow_deg, one);
  // The loop below advances by chunk_size, so a zero step would never reach the end of a non-empty
  // list.
  if (chunk_size == 0) platform::fatal("chunk size must be non-zero");
  util::ReducingFactorTarget reducer(reducing_power);
  const std::span<const ExtensionTarget> quotients(openings.quotient_polys);
  // Quotient openings lie challenge by challenge, chunk_size in a row, so i is the challenge
  // index. With 16 openings and chunk_size 8, the chunks start at 0 and 8 and are held against
  // vanishing[0] and vanishing[1]. The min keeps a shorter last chunk inside the list.
  for (size_t i = 0, start = 0; start < quotients.size(); ++i, start += chunk_size) {
    const auto chunk = quotients.subspan(start, std::min<size_t>(chunk_size, quotients.size() - start));
    const ExtensionTarget recombined = reducer.reduce(chunk, builder);
    const ExtensionTarget computed = arithmetic_extension(builder, F::ONE, F::ZERO, z_h_zeta, recombined,
                                                          builder.constant_extension(FE::ZERO));
    const ExtensionTarget expected = platform::at_checked(vanishing, i);
    // Two extension elements are equal only when both base-field coordinates are, so each
    // coordinate needs its own copy constraint. Nothing is compared while building; a mismatch
    // shows up as a circuit that no witness satisfies.
    builder.connect(expected[0], computed[0]);
    builder.connect(expected[1], computed[1]);
  }
}

// Describes the two opening points of the FRI check: zeta for all polynomials, and g·zeta for
// those also opened at the next row. g generates the subgroup of order 2^degree_bits and is fixed
// by the common data, so it enters as a constant, while zeta is a target known only when a witness
// is made.
fri::FriInstanceInfoTarget fri_instance(CircuitBuilder& builder, const CommonCircuitData& common,
                                        ExtensionTarget zeta) {
  const F g = snark_field::types::primitive_root_of_unity<F>(common.degree_bits());
  const ExtensionTarget zeta_next = arithmetic_extension(builder, F::ONE, F::ZERO, builder.convert_to_ext(builder.constant(g)),
                                                         zeta, builder.constant_extension(FE::ZERO));
  return fri::FriInstanceInfoTarget{
      common.fri_oracles(),
      {fri::FriBatchInfoTarget{zeta, common.fri_all_polys()}, fri::FriBatchInfoTarget{zeta_next, common.fri_next_batch_polys()}}};
}

}  // namespace

uint64_t quotient_chunks_per_challenge(const CommonCircuitData& common) {
  if (!common.config.zero_knowledge) return common.quotient_degree_factor;
  const uint64_t n = common.degree();
  const uint64_t blinding = plonk::quotient_chunk_blinding_degree(common.config.fri_config, common.fri_params);
  // This has to come before the subtraction: the values are unsigned, so a blinding degree above n
  // would wrap around, and one equal to n would leave a zero divisor.
  platform::assert_that(blinding < n, "chunk_deg > 0");
  const uint64_t chunk_deg = n - blinding;
  // Ceiling division. With a factor of 8, n = 1024 and a blinding degree of 24, chunk_deg is 1000
  // and (8192 + 999) / 1000 gives 9 chunks, where 8 chunks of 1000 coefficients would not hold all
  // 8192.
  return (common.quotient_degree_factor * n + chunk_deg - 1) / chunk_deg;
}

std::vector<size_t> num_leaves_per_oracle(const CommonCircuitData& common) {
  const plonk::CircuitConfig& config = common.config;
  const uint64_t nc = config.num_challenges;
  const size_t salt = common.fri_params.hiding ? fri::SALT_SIZE : 0;
  const uint64_t quotients = nc * quotient_chunks_per_challenge(common);
  // The constants-and-sigmas oracle is committed without blinding, so its leaves carry no salt
  // even when the FRI parameters are hiding; the others gain SALT_SIZE elements then.
  std::vector<size_t> leaves{
      common.num_constants + config.num_routed_wires,
      config.num_wires + salt,
      nc * (1 + common.num_partial_products + common.num_lookup_polys) + salt,
  };
  // The extra 1 under zero knowledge pairs with the single zk_openings target of the opening set,
  // so this oracle exists there even with no quotient chunks. Without zero knowledge or salt, 2
  // challenges of 8 chunks give a width of 16.
  if (config.zero_knowledge) {
    leaves.push_back(salt + 1 + quotients);
  } else if (quotients != 0) {
    leaves.push_back(salt + quotients);
  }
  return leaves;
}

plonk::ProofWithPublicInputsTarget add_virtual_proof_with_pis(CircuitBuilder& builder,
                                                              const CommonCircuitData& inner_common) {
  // A target per proof element: common data that sizes a proof beyond the bound stops here,
  // before anything is reserved (the readers refuse such data).
  const uint64_t elements = inner_common.proof_elements();
  if (elements > plonk::kMaxProofElements) {
    platform::fatal("inner common data sizes proofs of " + std::to_string(elements) + " elements, more than 2^22");
  }
  const plonk::CircuitConfig& config = inner_common.config;
  const uint64_t cap_height = config.fri_config.cap_height;
  const uint64_t nc = config.num_challenges;
  // Must equal the chunk_size that verify_proof works out. Otherwise check_quotient would cut the
  // nc · q quotient openings at the wrong places and mix chunks of different challenges.
  const uint64_t q = quotient_chunks_per_challenge(inner_common);
  plonk::ProofWithPublicInputsTarget out;
  plonk::ProofTarget& proof = out.proof;
  // The sizes below come from the inner common data alone, never from an actual proof, so every
  // proof of that shape fits the same targets. Keep the calls in this order, which is the
  // documented allocation order.
  proof.wire_columns_cap = builder.add_virtual_cap(cap_height);
  proof.z_columns_cap = builder.add_virtual_cap(cap_height);
  proof.quotient_cap = builder.add_virtual_cap(cap_height);

  plonk::OpeningSetTarget& o = proof.openings;
  o.constants = builder.add_virtual_extension_targets(inner_common.num_constants);
  o.sigma_values = builder.add_virtual_extension_targets(config.num_routed_wires);
  o.wires = builder.add_virtual_extension_targets(config.num_wires);
  o.z_values = builder.add_virtual_extension_targets(nc);
  o.z_values_next = builder.add_virtual_extension_targets(nc);
  o.lookup_z_values = builder.add_virtual_extension_targets(nc * inner_common.num_lookup_polys);
  o.lookup_z_values_next = builder.add_virtual_extension_targets(nc * inner_common.num_lookup_polys);
  o.partial_products = builder.add_virtual_extension_targets(nc * inner_common.num_partial_products);
  o.quotient_polys = builder.add_virtual_extension_targets(nc * q);
  o.zk_openings = builder.add_virtual_extension_targets(config.zero_knowledge ? 1 : 0);

  const std::vector<size_t> leaves = num_leaves_per_oracle(inner_common);
  proof.opening_fri_proof = fri::add_virtual_fri_proof(builder, leaves, inner_common.fri_params);
  out.public_inputs = builder.add_virtual_targets(inner_common.num_public_inputs);
  return out;
}

// Only adds constraints to the builder. The public inputs are hashed first because the hash feeds
// both the transcript and the gate constraints; the transcript then yields zeta, at which the
// vanishing polynomial is compared with the quotient before the FRI check ties the claimed
// openings to the caps.
void verify_proof(CircuitBuilder& builder, const plonk::ProofWithPublicInputsTarget& proof_with_pis,
                  const plonk::VerifierCircuitTarget& inner_verifier_data, const CommonCircuitData& inner_common) {
  platform::assert_equal(proof_with_pis.public_inputs.size(), inner_common.num_public_inputs);
  const std::vector<iop::Target> public_inputs = proof_with_pis.public_inputs;
  const hash::HashOutTarget pi_hash = hash::HashOutTarget::from_vec(hash::hash_n_to_m_no_pad(builder, public_inputs));
  // The challenges are recomputed in the circuit from the proof's own targets and the inner
  // circuit digest, so whoever fills the witness cannot pick them freely.
  const plonk::ProofChallengesTarget challenges =
      proof_with_pis.get_challenges(builder, pi_hash, inner_verifier_data.circuit_digest, inner_common);
  const plonk::ProofTarget& proof = proof_with_pis.proof;
  const plonk::OpeningSetTarget& openings = proof.openings;
  const ExtensionTarget zeta = challenges.opening_zeta;
  const uint64_t degree_bits = inner_common.degree_bits();

  ExtensionTarget zeta_pow_deg_for_reducing;
  uint64_t chunk_size = 0;
  if (inner_common.config.zero_knowledge) {
    const uint64_t n = inner_common.degree();
    const uint64_t blinding = plonk::quotient_chunk_blinding_degree(inner_common.config.fri_config, inner_common.fri_params);
    // The min stops the unsigned subtraction from wrapping. A blinding degree of n or more gives
    // chunk_deg 0, which then reaches checked_div as the divisor.
    const uint64_t chunk_deg = n - std::min(blinding, n);
    // chunk_deg need not be a power of two (1000 in the case of n = 1024 and blinding 24), so
    // repeated squaring alone is not enough here.
    zeta_pow_deg_for_reducing = gadgets::exp_u64_extension(builder, zeta, chunk_deg);
    // The same ceiling as in quotient_chunks_per_challenge, so each step covers exactly the run of
    // openings allocated for one challenge.
    chunk_size = platform::checked_div(inner_common.quotient_degree_factor * n + chunk_deg - 1, chunk_deg);
  } else {
    zeta_pow_deg_for_reducing = square_repeatedly(builder, zeta, degree_bits);
    chunk_size = inner_common.quotient_degree_factor;
  }
  // Z_H(zeta) needs zeta^n in both modes, while the chunks are recombined with a power that
  // differs under zero knowledge: for n = 1024 and blinding 24, zeta^1024 here against zeta^1000
  // there. The two values must not be merged.
  const ExtensionTarget zeta_pow_deg = square_repeatedly(builder, zeta, degree_bits);

  std::vector<ExtensionTarget> vanishing;
  {
    // The braces end this region before check_quotient opens its own, so the two are recorded side
    // by side and not nested.
    ContextScope scope(builder, "evaluate the vanishing polynomial at our challenge point, zeta.");
    const plonk::EvaluationTargets vars{openings.constants, openings.wires, &pi_hash};
    vanishing = plonk::eval_vanishing_poly_circuit(
        builder, inner_common, zeta, zeta_pow_deg, vars, openings.z_values, openings.z_values_next,
        openings.lookup_z_values, openings.lookup_z_values_next, openings.partial_products, openings.sigma_values,
        challenges.perm_betas, challenges.perm_gammas, challenges.quotient_alphas, challenges.lookup_deltas);
  }
  check_quotient(builder, openings, vanishing, zeta_pow_deg, zeta_pow_deg_for_reducing, chunk_size);

  // The caps stand in oracle order, matching num_leaves_per_oracle. The first comes from the
  // verifier data and not from the proof, which is what binds the proof to the inner circuit's
  // constants and sigmas.
  const std::vector<hash::MerkleCapTarget> merkle_caps{inner_verifier_data.fixed_columns_cap, proof.wire_columns_cap,
                                                       proof.z_columns_cap, proof.quotient_cap};
  const fri::FriInstanceInfoTarget instance = fri_instance(builder, inner_common, zeta);
  ContextScope scope(builder, "verify FRI proof");
  fri::verify_fri_proof(builder, instance, openings.to_fri_openings(), challenges.fri_challenges, merkle_caps,
                        proof.opening_fri_proof, inner_common.fri_params);
}

}  // namespace snark::recursion
