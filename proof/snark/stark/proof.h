// The records of a STARK proof: the claimed openings at zeta and g·zeta (StarkOpeningSet,
// with its regrouping into FRI opening batches), StarkProof and
// StarkProofWithPublicInputs. The hash configuration is fixed: Poseidon Merkle trees and
// transcript. Plain values, copied and moved freely; the records carry no byte form, a
// proof reaches the next stage only as a circuit witness.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/hash/config.h"

namespace stark::proof {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
// The one hash configuration of the framework.
using Config = snark::plonk::PoseidonGoldilocksConfig;
using Cap = snark::hash::MerkleCap<snark::hash::PoseidonHash>;
using Commitment = snark::fri::oracle::PolynomialBatch<Config>;

// The claimed values of every committed polynomial at zeta and g·zeta.
struct StarkOpeningSet {
  // Every trace polynomial at zeta.
  std::vector<FE> local_values;
  // Every trace polynomial at g·zeta.
  std::vector<FE> next_values;
  // Every auxiliary (lookup helper) polynomial at zeta, and at g·zeta: present exactly
  // when an auxiliary commitment exists.
  std::optional<std::vector<FE>> auxiliary_values;
  std::optional<std::vector<FE>> auxiliary_next_values;
  // The cross-table Z polynomials at 1; never present in this system.
  std::optional<std::vector<F>> ctl_zs_first;
  // Every quotient chunk at zeta.
  std::optional<std::vector<FE>> quotient_values;

  // The openings of the committed batches (each polynomial evaluated in parallel, in
  // polynomial order): trace and auxiliary polynomials at zeta and g·zeta, quotient
  // chunks at zeta; with the cross-table flag also the auxiliary polynomials from
  // num_lookup_columns + Σ num_ctl_helper_columns on at 1.
  static StarkOpeningSet create(FE zeta, F g, const Commitment& trace_commitment, const Commitment* auxiliary_commitment,
                                const Commitment* quotient_commitment, size_t num_lookup_columns, bool requires_ctl,
                                std::span<const size_t> num_ctl_helper_columns);

  // Batch 1 (zeta): local values, auxiliary values, quotient values; batch 2 (g·zeta):
  // next values, auxiliary next values; batch 3 only with cross-table first values
  // (lifted). The same order as the FRI instance of the proof, polynomial by polynomial.
  snark::fri::FriOpenings to_fri_openings() const;

  friend bool operator==(const StarkOpeningSet&, const StarkOpeningSet&) = default;
};

struct StarkProof {
  Cap trace_cap;
  // Present exactly when the AIR has lookups.
  std::optional<Cap> auxiliary_cap;
  // Always present from this prover.
  std::optional<Cap> quotient_cap;
  StarkOpeningSet openings;
  snark::fri::FriProof<Config> opening_proof;

  friend bool operator==(const StarkProof&, const StarkProof&) = default;
};

struct StarkProofWithPublicInputs {
  StarkProof proof;
  std::vector<F> public_inputs;

  friend bool operator==(const StarkProofWithPublicInputs&, const StarkProofWithPublicInputs&) = default;
};

}  // namespace stark::proof

namespace stark {
using proof::StarkOpeningSet;
using proof::StarkProof;
using proof::StarkProofWithPublicInputs;
}  // namespace stark
