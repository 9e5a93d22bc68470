// The records of a PLONK proof: the OpeningSet (every opened value, with its regrouping into
// the two FRI opening batches), Proof and ProofWithPublicInputs (one per hash
// configuration), the verifier's ProofChallenges, and CompactProofWithPublicInputs, the
// proof's compact byte form without anything of the constants-and-sigmas oracle and
// without public inputs, with its reader and its verifier (defined with the verifier).
// Plain values: copied and moved freely, never shared mutably. Both configurations are
// instantiated (proof.cpp, verifier.cpp); the system writes and verifies Blake3 proofs,
// Poseidon ones serve tests.
//
// The four committed oracles of every proof, in this order everywhere (opening set, FRI
// instance, opening proof): 0 constants and sigmas (committed with the circuit), 1 wires,
// 2 the Z's with partial products and lookup polynomials, 3 the quotient chunks (and the
// random polynomial under zero knowledge); see kConstantsSigmasOracle .. kQuotientOracle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::plonk {

// The oracle list every compact proof leaves out: the constants and sigmas.
inline constexpr size_t kCompactSkipOracles[] = {kConstantsSigmasOracle};

// Every opened value of a proof, ten lists of extension values in this record order. With
// K = num_constants, R = num_routed_wires, W = num_wires, N = num_challenges, P =
// num_partial_products, Λ = num_lookup_polys, Q = num_quotient_polys and z = 1 under
// zero knowledge (0 without), a well-formed set holds the counts noted per list.
struct OpeningSet {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;

  std::vector<FE> constants;         // K, at zeta (oracle 0)
  std::vector<FE> sigmas;            // R, at zeta (oracle 0)
  std::vector<FE> wires;             // W, at zeta (oracle 1)
  std::vector<FE> zs;                // N permutation accumulators, at zeta (oracle 2)
  std::vector<FE> zs_next;           // the same N at g·zeta
  std::vector<FE> partial_products;  // N·P, P per challenge index in index order, at zeta
  std::vector<FE> quotient_polys;    // Q chunks, Q / N per challenge index, at zeta (oracle 3)
  std::vector<FE> lookup_zs;         // N·Λ, Λ per challenge index, at zeta; empty without lookups
  std::vector<FE> lookup_zs_next;    // the same at g·zeta
  std::vector<FE> random_polys;      // z: the random polynomial of oracle 3, at zeta

  // The set of a proof: every polynomial of each batch lifted to the extension and
  // evaluated at zeta (and the Z's and lookup polynomials at g·zeta), the batches in
  // parallel, each list in batch order. g is the primitive 2^degree_bits-th root of unity.
  template <GenericConfig C>
  static OpeningSet create(FE zeta, FE g, const fri::oracle::PolynomialBatch<C>& constants_sigmas,
                           const fri::oracle::PolynomialBatch<C>& wires,
                           const fri::oracle::PolynomialBatch<C>& zs_partial_products,
                           const fri::oracle::PolynomialBatch<C>& quotient, const CommonCircuitData& common);

  // The two FRI opening batches: at zeta constants, sigmas, wires, zs, partial_products,
  // quotient_polys, then lookup_zs and random_polys when not empty; at g·zeta zs_next,
  // then lookup_zs_next when lookup_zs is not empty. Their order is that of the common
  // data's FRI instance.
  fri::FriOpenings to_fri_openings() const;

  friend bool operator==(const OpeningSet&, const OpeningSet&) = default;
};

template <GenericConfig C>
struct Proof {
  using Cap = hash::MerkleCap<typename C::Hasher>;

  Cap wires_cap;                // oracle 1
  Cap zs_partial_products_cap;  // oracle 2
  Cap quotient_polys_cap;       // oracle 3
  OpeningSet openings;
  fri::FriProof<C> opening_proof;

  friend bool operator==(const Proof&, const Proof&) = default;
};

// The prover's result.
template <GenericConfig C>
struct ProofWithPublicInputs {
  Proof<C> proof;
  std::vector<snark_field::GoldilocksField> public_inputs;

  friend bool operator==(const ProofWithPublicInputs&, const ProofWithPublicInputs&) = default;
};

// Every challenge of a proof, as the verifier replays them. deltas holds 4 lookup
// challenges per challenge index, or none when the circuit has no lookup polynomials.
struct ProofChallenges {
  std::vector<snark_field::GoldilocksField> betas;
  std::vector<snark_field::GoldilocksField> gammas;
  std::vector<snark_field::GoldilocksField> alphas;
  std::vector<snark_field::GoldilocksField> deltas;
  fri::FriChallenges fri_challenges;
  snark_field::QuadraticExtension zeta;

  friend bool operator==(const ProofChallenges&, const ProofChallenges&) = default;
};

// A proof in its compact form: the same fields as ProofWithPublicInputs, written without
// the constants and sigmas (their openings and, in every query round, their leaves and
// Merkle paths) and without the public inputs. The verifier recomputes the left-out values
// from the circuit's constant and sigma polynomials, which it holds itself.
template <GenericConfig C>
struct CompactProofWithPublicInputs {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;

  Proof<C> proof;
  std::vector<F> public_inputs;

  // Moves both fields of a prover's result over.
  static CompactProofWithPublicInputs from(ProofWithPublicInputs<C> proof_with_public_inputs) {
    return {std::move(proof_with_public_inputs.proof), std::move(proof_with_public_inputs.public_inputs)};
  }

  // write_proof with the skip list kCompactSkipOracles; stops only where write_proof does
  // (a Merkle path of 256 or more siblings).
  std::vector<uint8_t> to_proof_bytes() const;

  // Reads the compact bytes of a proof of the circuit whose common data is given. Every
  // count comes from the common data, except the one-byte Merkle path lengths; constants
  // and sigmas become zeros, and every query round's oracle-0 entry is empty. Returns
  // IoError (and drops the public inputs) when the input ends early, holds a word of at
  // least p in an element position, or does not end right after the proof-of-work
  // witness. Whatever the bytes, it allocates no more than the common data fixes plus the
  // digests the bytes themselves hold, and it never stops: the byte form comes from
  // outside. Stops only for common data whose zero-knowledge blinding degree is not below
  // the degree ("assertion failed: chunk_deg > 0").
  static platform::Result<CompactProofWithPublicInputs> from_bytes(std::span<const uint8_t> bytes,
                                                                   std::vector<F> public_inputs,
                                                                   const CommonCircuitData& common);

  // Replaces the set's constants and sigmas by polys[0 .. K + R) evaluated at zeta
  // (coefficients lifted, Horner from the highest); later polynomials are ignored. Fewer
  // than K + R polynomials stop.
  static void fill_constants_sigmas_openings(OpeningSet& openings, FE zeta,
                                             std::span<const snark_field::PolynomialCoeffs<F>> constants_sigmas_polys,
                                             const CommonCircuitData& common);

  // Verifies the proof against the circuit's verifier data, common data and its
  // constant-then-sigma polynomials in coefficient form (see verifier.h): the public-input
  // count ("Number of public inputs doesn't match circuit data."), the replayed challenges
  // with the constants and sigmas filled in at zeta, the oracle-0 leaves of every query
  // round recomputed from the polynomials, then the PLONK identity and the FRI proof with
  // oracle 0 skipped. The polynomials are trusted here: check them once per loaded circuit
  // with check_constants_sigmas_polys. Whatever the proof's contents (as from_bytes yields
  // them), it ends in success or an error and never stops. Consumes the proof.
  platform::Status verify(const VerifierOnlyCircuitData<C>& verifier_data, const CommonCircuitData& common,
                          std::span<const snark_field::PolynomialCoeffs<F>> constants_sigmas_polys) &&;

  friend bool operator==(const CompactProofWithPublicInputs&, const CompactProofWithPublicInputs&) = default;
};

}  // namespace snark::plonk
