// The circuit twins of the STARK proof records: every value of a proof as a target of
// the recursion circuit (caps, openings, the FRI proof), the proof's degree bits as a
// target the witness supplies, the public inputs, and the preprocessed evaluations the
// verifier computes itself. Plain values, copied freely; they stay meaningful as long as
// the circuit they were allocated in.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "proof/snark/snark/fri/proof_circuit.h"
#include "proof/snark/snark/fri/structure_circuit.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/stark/config.h"

namespace stark::proof {

using snark::hash::HashOutTarget;
using snark::hash::MerkleCapTarget;
using snark::iop::ExtensionTarget;
using snark::iop::Target;

inline constexpr const char* kCtlOpeningsNotSupported = "cross-table first values cannot be opened in circuit";

struct StarkOpeningSetTarget {
  std::vector<ExtensionTarget> local_values;
  std::vector<ExtensionTarget> next_values;
  std::optional<std::vector<ExtensionTarget>> auxiliary_values;
  std::optional<std::vector<ExtensionTarget>> auxiliary_next_values;
  // Always absent in this system.
  std::optional<std::vector<Target>> ctl_zs_first;
  std::optional<std::vector<ExtensionTarget>> quotient_values;

  // The zeta batch (local, auxiliary, quotient values) and the g·zeta batch (next and
  // auxiliary next values): the order of the native to_fri_openings. Cross-table first
  // values stop (kCtlOpeningsNotSupported).
  snark::fri::FriOpeningsTarget to_fri_openings() const;

  bool operator==(const StarkOpeningSetTarget&) const = default;
};

struct StarkProofTarget {
  MerkleCapTarget trace_cap;
  std::optional<MerkleCapTarget> auxiliary_cap;
  std::optional<MerkleCapTarget> quotient_cap;
  StarkOpeningSetTarget openings;
  snark::fri::FriProofTarget opening_proof;
  // log2 of the trace length, set by the witness (the native proof has no such field).
  Target degree_bits;

  // The trace-size exponent the targets were shaped for: cap_height + the sibling count
  // of the first oracle's path in the first query round - rate_bits. No query round, or
  // no oracle in it, stops on the index.
  uint64_t recover_degree_bits(const StarkConfig& config) const;

  bool operator==(const StarkProofTarget&) const = default;
};

struct StarkProofWithPublicInputsTarget {
  StarkProofTarget proof;
  std::vector<Target> public_inputs;
  bool operator==(const StarkProofWithPublicInputsTarget&) const = default;
};

// What the verifier computes itself from the public parameters: the preprocessed digest
// (absorbed after the public inputs) and the preprocessed columns at zeta and g·zeta, one
// per entry of the configuration's preprocessed_columns, in that order.
struct PreprocessedDataTarget {
  std::optional<HashOutTarget> digest;
  std::vector<ExtensionTarget> evals_at_zeta;
  std::vector<ExtensionTarget> evals_at_g_zeta;
};

}  // namespace stark::proof

namespace stark {
using proof::PreprocessedDataTarget;
using proof::StarkOpeningSetTarget;
using proof::StarkProofTarget;
using proof::StarkProofWithPublicInputsTarget;
}  // namespace stark
