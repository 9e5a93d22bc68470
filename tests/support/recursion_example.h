// The recursion example shared by the recursion tests and benchmark: an inner circuit in the
// Poseidon configuration without zero knowledge, built from the recursive verifier's own
// gadgets (Poseidon rows, bit splits, random access, coset interpolation, exponentiation,
// reducing rows, extension arithmetic) so that its gate set is a recursion circuit's; an
// outer circuit in the Blake3 configuration with zero knowledge that re-registers the
// inner public inputs, registers the inner verifier data (cap and digest) as public inputs
// and verifies the inner proof; and the witnesses and proofs of both. Two sizes: CI's
// (about 20 bits of security, 2^8 inner rows) and the system's (the two recursion circuits'
// configurations, 2^16 inner rows). Builds are deterministic. Single-threaded callers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/verifier_circuit.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gadgets/random_access.h"
#include "proof/snark/snark/gadgets/split_base.h"
#include "proof/snark/snark/gadgets/split_join.h"
#include "proof/snark/snark/hash/hashing_circuit.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/hash/poseidon_circuit.h"
#include "proof/snark/snark/iop/proof_witness.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/get_challenges.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/recursion/recursive_verifier.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/snark/util/reducing_circuit.h"
#include "proof/snark/snark/util/timing.h"

namespace lx_test {

using InnerConfig = snark::plonk::PoseidonGoldilocksConfig;
using OuterConfig = snark::plonk::Blake3GoldilocksConfig;

struct RecursionSizes {
  snark::plonk::CircuitConfig inner_config;
  snark::plonk::CircuitConfig outer_config;
  uint64_t inner_degree_bits = 0;
};

namespace recursion_detail {

inline snark::plonk::CircuitConfig recursion_config(uint64_t routed_wires, bool zero_knowledge, uint64_t security_bits,
                                                    uint64_t num_challenges, uint64_t rate_bits, uint64_t cap_height,
                                                    uint32_t pow_bits, uint64_t final_poly_bits, uint64_t rounds) {
  return snark::plonk::CircuitConfig{
      .num_wires = 135,
      .num_routed_wires = routed_wires,
      .num_constants = 2,
      .use_base_arithmetic_gate = true,
      .security_bits = security_bits,
      .num_challenges = num_challenges,
      .zero_knowledge = zero_knowledge,
      .max_quotient_degree_factor = 8,
      .fri_config = {.rate_bits = rate_bits,
                     .cap_height = cap_height,
                     .proof_of_work_bits = pow_bits,
                     .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(3, final_poly_bits),
                     .num_query_rounds = rounds},
  };
}

}  // namespace recursion_detail

// CI: 23 bits from rate 3 · 7 rounds + 2 bits of work, cap height 1, arity 2^3, two
// challenges; inner 2^8 rows with 37 routed wires, outer with 34.
inline RecursionSizes ci_recursion_sizes() {
  using recursion_detail::recursion_config;
  return RecursionSizes{recursion_config(37, false, 20, 2, 3, 1, 2, 2, 7), recursion_config(34, true, 20, 2, 3, 1, 2, 2, 7),
                        8};
}

// The system's: recursion circuit 1's configuration for the inner circuit (rate 3, 18 bits
// of work, 34 rounds) and circuit 2's for the outer one (rate 7, 22 bits, 14 rounds), both
// with cap height 5, arity 2^3 down to 2^7 coefficients and three challenges.
inline RecursionSizes system_recursion_sizes() {
  using recursion_detail::recursion_config;
  return RecursionSizes{recursion_config(37, false, 120, 3, 3, 5, 18, 7, 34),
                        recursion_config(34, true, 120, 3, 7, 5, 22, 7, 14), 16};
}

// A pool of targets that the gadget units read from and write back to.
inline constexpr size_t kInnerPoolSize = 64;
inline constexpr uint64_t kInnerPublicInputs = 4;

struct InnerCircuit {
  std::unique_ptr<snark::plonk::CircuitData<InnerConfig>> data;
  std::vector<snark::iop::Target> inputs;

  // The pool's inputs from a seed: distinct non-zero values.
  snark::iop::PartialWitness witness(uint64_t seed) const {
    using F = snark_field::GoldilocksField;
    snark::iop::PartialWitness pw;
    F value = F::from_canonical_u64(seed | 1);
    for (const snark::iop::Target t : inputs) {
      value = value * F::from_canonical_u64(0x9E3779B97F4A7C15ull % F::ORDER) + F::from_canonical_u64(7);
      if (!pw.set_target(t, value).ok()) platform::fatal("the inner inputs could not be set");
    }
    return pw;
  }
};

namespace recursion_detail {

using snark::iop::BoolTarget;
using snark::iop::ExtensionTarget;
using snark::iop::Target;

inline std::vector<ExtensionTarget> as_extensions(std::span<const Target> targets) {
  std::vector<ExtensionTarget> out;
  for (size_t i = 0; i + 1 < targets.size(); i += 2) out.push_back(ExtensionTarget{{targets[i], targets[i + 1]}});
  return out;
}

// One unit of the verifier's gadgets on the pool: a leaf hash, the split of its first
// element into bits, a cap selection, a coset selection and the interpolation of that
// coset, a query point from index bits, a Merkle climb, a base and an extension reduction
// and a division. The pool's oldest entries give way to the unit's outputs.
inline void add_gadget_unit(snark::plonk::CircuitBuilder& builder, std::vector<Target>& pool,
                            std::optional<uint64_t> lookup_table) {
  using F = snark_field::GoldilocksField;
  namespace gadgets = snark::gadgets;
  constexpr uint64_t kCapBits = 5, kArityBits = 3, kClimbs = 3, kIndexBits = 16;
  const std::span<const Target> p(pool);

  const std::vector<Target> digest = snark::hash::hash_n_to_m_no_pad(builder, p.first(16));
  const std::vector<BoolTarget> bits = gadgets::split_le(builder, digest[0], 64);
  const Target cap_index = gadgets::le_sum(builder, std::span(bits).first(kCapBits));
  const Target picked = gadgets::random_access(builder, cap_index, std::vector<Target>(p.begin() + 16, p.begin() + 48));
  const std::span<const BoolTarget> coset_bits = std::span(bits).subspan(kCapBits, kArityBits);
  const std::vector<ExtensionTarget> evals = as_extensions(p.subspan(48, 16));
  const ExtensionTarget chosen =
      gadgets::random_access_extension(builder, gadgets::le_sum(builder, coset_bits), evals);
  const F phi = snark_field::types::primitive_root_of_unity<F>(kIndexBits);
  const Target shift = builder.constant(F::MULTIPLICATIVE_GROUP_GENERATOR);
  const Target x = gadgets::arithmetic(builder, F::ONE, F::ZERO, shift,
                                       gadgets::exp_from_bits_const_base(builder, phi, std::span(bits).first(kIndexBits)),
                                       shift);
  const ExtensionTarget beta{{digest[1], digest[2]}};
  const ExtensionTarget folded = snark::fri::compute_evaluation(builder, x, coset_bits, kArityBits, evals, beta);

  std::array<Target, snark::hash::SPONGE_WIDTH> state{};
  for (size_t i = 0; i < state.size(); ++i) state[i] = i < 4 ? digest[i] : p[i];
  for (uint64_t i = 0; i < kClimbs; ++i) {
    state = snark::hash::PoseidonHash::permute_swapped(state, bits[kCapBits + kArityBits + i], builder);
  }
  snark::util::ReducingFactorTarget base_reducer(ExtensionTarget{{digest[3], picked}});
  const ExtensionTarget reduced_base = base_reducer.reduce_base(p.first(40), builder);
  snark::util::ReducingFactorTarget reducer(beta);
  const ExtensionTarget reduced = reducer.reduce(as_extensions(p.first(40)), builder);
  const ExtensionTarget quotient = gadgets::div_add_extension(builder, reduced_base, folded, chosen);

  std::vector<Target> outputs(state.begin(), state.end());
  for (const ExtensionTarget& e : {reduced, quotient}) outputs.insert(outputs.end(), e.components.begin(), e.components.end());
  outputs.push_back(picked);
  outputs.push_back(x);
  if (lookup_table.has_value()) {
    // A table entry looked up at a 4-bit index (below the table's length).
    const Target looked_up = builder.add_virtual_target();
    builder.add_lookup(*lookup_table, gadgets::le_sum(builder, std::span(bits).subspan(kIndexBits, 4)), looked_up);
    outputs.push_back(looked_up);
  }
  pool.erase(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(outputs.size()));
  pool.insert(pool.end(), outputs.begin(), outputs.end());
}

}  // namespace recursion_detail

// Gadget units until the rows pass half of 2^degree_bits, the last pool digest as the four
// public inputs; the built circuit has exactly 2^degree_bits rows (a stop otherwise), or
// at least that many under zero knowledge, whose blinding may ask for more.
// With `with_lookups`, a table of the squares of 0 .. 25 and one lookup per unit.
inline InnerCircuit build_inner_circuit(const snark::plonk::CircuitConfig& config, uint64_t degree_bits,
                                        bool with_lookups = false) {
  snark::plonk::CircuitBuilder builder(config);
  std::optional<uint64_t> table;
  if (with_lookups) {
    std::vector<snark::gates::LookupEntry> squares;
    for (uint16_t e = 0; e < 26; ++e) squares.emplace_back(e, static_cast<uint16_t>(e * e));
    table = builder.add_lookup_table(std::move(squares));
  }
  InnerCircuit inner;
  inner.inputs = builder.add_virtual_targets(kInnerPoolSize);
  std::vector<snark::iop::Target> pool = inner.inputs;
  const uint64_t half = uint64_t{1} << (degree_bits - 1);
  while (builder.num_gates() <= half) recursion_detail::add_gadget_unit(builder, pool, table);
  const std::vector<snark::iop::Target> digest = snark::hash::hash_n_to_m_no_pad(builder, pool);
  for (uint64_t i = 0; i < kInnerPublicInputs; ++i) builder.add_public_input(digest[i]);
  inner.data = std::make_unique<snark::plonk::CircuitData<InnerConfig>>(
      snark::plonk::build_with_options<InnerConfig>(std::move(builder), true));
  const uint64_t built_bits = inner.data->common.degree_bits();
  if (config.zero_knowledge ? built_bits < degree_bits : built_bits != degree_bits) {
    platform::fatal("the inner circuit has 2^" + std::to_string(inner.data->common.degree_bits()) + " rows, not 2^" +
                    std::to_string(degree_bits));
  }
  return inner;
}

// The inner proof for a seed (the prover data records its schedule on the first proof).
inline snark::plonk::ProofWithPublicInputs<InnerConfig> prove_inner(InnerCircuit& inner, uint64_t seed) {
  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_maybe_warmup<InnerConfig>(inner.data->prover_part, inner.data->common,
                                                              inner.witness(seed), timing);
  if (!proof.ok()) platform::fatal("the inner proof failed: " + proof.error().message());
  return std::move(proof).value();
}

// An inner circuit with one proof of it.
struct InnerProofCase {
  InnerCircuit circuit;
  snark::plonk::ProofWithPublicInputs<InnerConfig> proof;

  const snark::plonk::CommonCircuitData& common() const { return circuit.data->common; }
  const snark::plonk::VerifierOnlyCircuitData<InnerConfig>& verifier() const { return circuit.data->verifier_part; }

  // The native replay of the proof's transcript.
  snark::plonk::ProofChallenges native_challenges() const {
    snark::plonk::OpeningSet openings = proof.proof.openings;
    const snark::plonk::OpeningsCompletion completion{openings, std::nullopt, common()};
    const auto& fri = proof.proof.opening_proof;
    auto challenges = snark::plonk::get_challenges<InnerConfig>(
        snark::plonk::public_inputs_hash(proof.public_inputs), proof.proof.wires_cap,
        proof.proof.zs_partial_products_cap, proof.proof.quotient_polys_cap, completion, fri.commit_phase_merkle_caps,
        fri.final_poly, fri.pow_witness, verifier().circuit_digest, common());
    if (!challenges.ok()) platform::fatal("native challenges: " + challenges.error().message());
    return std::move(challenges).value();
  }
};

inline InnerProofCase make_inner_case(const snark::plonk::CircuitConfig& config, uint64_t degree_bits,
                                      uint64_t seed = 1, bool with_lookups = false) {
  InnerProofCase c{build_inner_circuit(config, degree_bits, with_lookups), {}};
  c.proof = prove_inner(c.circuit, seed);
  return c;
}

struct OuterCircuit {
  std::unique_ptr<snark::plonk::CircuitData<OuterConfig>> data;
  snark::plonk::ProofWithPublicInputsTarget proof_target;
  snark::plonk::VerifierCircuitTarget verifier_target;

  // The inner proof into the proof targets, the inner verifier data into the cap and
  // digest public inputs; the first setter error is returned.
  platform::Result<snark::iop::PartialWitness> witness(
      const snark::plonk::ProofWithPublicInputs<InnerConfig>& inner_proof,
      const snark::plonk::VerifierOnlyCircuitData<InnerConfig>& inner_verifier) const {
    snark::iop::PartialWitness pw;
    LX_TRY_STATUS(snark::iop::set_proof_with_pis_target(pw, proof_target, inner_proof));
    LX_TRY_STATUS(pw.set_cap_target(verifier_target.fixed_columns_cap, inner_verifier.fixed_columns_cap));
    LX_TRY_STATUS(pw.set_hash_target(verifier_target.circuit_digest, inner_verifier.circuit_digest));
    return pw;
  }

  // The outer public inputs: the inner ones, then the inner cap's elements and digest.
  static std::vector<snark_field::GoldilocksField> public_inputs(
      const snark::plonk::ProofWithPublicInputs<InnerConfig>& inner_proof,
      const snark::plonk::VerifierOnlyCircuitData<InnerConfig>& inner_verifier) {
    std::vector<snark_field::GoldilocksField> out = inner_proof.public_inputs;
    for (const auto& digest : inner_verifier.fixed_columns_cap.digests) {
      out.insert(out.end(), digest.elements.begin(), digest.elements.end());
    }
    out.insert(out.end(), inner_verifier.circuit_digest.elements.begin(), inner_verifier.circuit_digest.elements.end());
    return out;
  }
};

// The outer circuit before its build: fresh public inputs tied to the inner ones, the
// verifier-data target as public arrays (2^cap_height for the cap, one for the digest),
// then verify_proof.
inline std::pair<snark::plonk::CircuitBuilder, OuterCircuit> outer_builder(
    const snark::plonk::CircuitConfig& config, const snark::plonk::CommonCircuitData& inner_common) {
  snark::plonk::CircuitBuilder builder(config);
  OuterCircuit outer;
  outer.proof_target = snark::recursion::add_virtual_proof_with_pis(builder, inner_common);
  for (const snark::iop::Target inner_input : outer.proof_target.public_inputs) {
    const snark::iop::Target t = builder.add_virtual_target();
    builder.add_public_input(t);
    builder.connect(t, inner_input);
  }
  const uint64_t cap_len = uint64_t{1} << inner_common.config.fri_config.cap_height;
  for (uint64_t i = 0; i < cap_len; ++i) {
    outer.verifier_target.fixed_columns_cap.digests.push_back(
        snark::hash::HashOutTarget{builder.add_virtual_public_input_arr()});
  }
  outer.verifier_target.circuit_digest = snark::hash::HashOutTarget{builder.add_virtual_public_input_arr()};
  snark::recursion::verify_proof(builder, outer.proof_target, outer.verifier_target, inner_common);
  return {std::move(builder), std::move(outer)};
}

inline OuterCircuit build_outer_circuit(const snark::plonk::CircuitConfig& config,
                                        const snark::plonk::CommonCircuitData& inner_common) {
  auto [builder, outer] = outer_builder(config, inner_common);
  outer.data = std::make_unique<snark::plonk::CircuitData<OuterConfig>>(
      snark::plonk::build_with_options<OuterConfig>(std::move(builder), true));
  return std::move(outer);
}

}  // namespace lx_test
