// The circuit forms of a PLONK proof with public inputs, of its opening set and of its
// challenges: every value of an inner proof as a target of the outer circuit, shaped by
// add_virtual_proof_with_pis from the inner common data. Plain values, copied freely.
#pragma once

#include <vector>

#include "proof/snark/snark/fri/proof_circuit.h"
#include "proof/snark/snark/fri/structure_circuit.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {

class CircuitBuilder;
struct CommonCircuitData;

// Every opened value, ten lists in this record order.
struct OpeningSetTarget {
  std::vector<iop::ExtensionTarget> constants;             // at zeta
  std::vector<iop::ExtensionTarget> sigma_values;          // at zeta
  std::vector<iop::ExtensionTarget> wires;                 // at zeta
  std::vector<iop::ExtensionTarget> z_values;              // at zeta
  std::vector<iop::ExtensionTarget> z_values_next;         // at g·zeta
  std::vector<iop::ExtensionTarget> lookup_z_values;       // at zeta
  std::vector<iop::ExtensionTarget> lookup_z_values_next;  // at g·zeta
  std::vector<iop::ExtensionTarget> partial_products;      // at zeta
  std::vector<iop::ExtensionTarget> quotient_polys;        // at zeta
  std::vector<iop::ExtensionTarget> zk_openings;           // the random polynomial at zeta, or none

  // The two FRI batches, in the order of the common data's FRI instance: at zeta the
  // constants, sigma values, wires, Z values, partial products, quotient chunks, then the
  // lookup values and the zero-knowledge opening when present; at g·zeta the next Z values,
  // then the next lookup values when there are lookup values.
  fri::FriOpeningsTarget to_fri_openings() const;

  bool operator==(const OpeningSetTarget&) const = default;
};

struct ProofChallengesTarget {
  std::vector<iop::Target> perm_betas;
  std::vector<iop::Target> perm_gammas;
  std::vector<iop::Target> quotient_alphas;
  // The betas, the gammas and 2·N more (4 per challenge index), or none without lookups.
  std::vector<iop::Target> lookup_deltas;
  iop::ExtensionTarget opening_zeta;
  fri::FriChallengesTarget fri_challenges;
  bool operator==(const ProofChallengesTarget&) const = default;
};

struct ProofTarget {
  hash::MerkleCapTarget wire_columns_cap;
  hash::MerkleCapTarget z_columns_cap;
  hash::MerkleCapTarget quotient_cap;
  OpeningSetTarget openings;
  fri::FriProofTarget opening_fri_proof;
  bool operator==(const ProofTarget&) const = default;
};

struct ProofWithPublicInputsTarget {
  ProofTarget proof;
  std::vector<iop::Target> public_inputs;

  // The in-circuit transcript of this proof (get_challenges with its caps, openings and
  // FRI commitments).
  ProofChallengesTarget get_challenges(CircuitBuilder& builder, const hash::HashOutTarget& public_inputs_hash,
                                       const hash::HashOutTarget& inner_circuit_digest,
                                       const CommonCircuitData& inner_common) const;

  bool operator==(const ProofWithPublicInputsTarget&) const = default;
};

}  // namespace snark::plonk
