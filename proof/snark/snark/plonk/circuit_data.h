// A circuit's description before and after its build: CircuitConfig; CommonCircuitData
// (what prover and verifier both need, with the derived shapes of every committed batch);
// the hash-dependent ProverOnlyCircuitData, VerifierOnlyCircuitData, CircuitData and
// VerifierCircuitData (templates on the hash configuration, instantiated for both in
// circuit_data.cpp); and VerifierCircuitTarget, the circuit form of the verifier data.
// Records are plain data; an immutable CommonCircuitData may be read from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/gates/lookup_table_data.h"
#include "proof/snark/snark/gates/selectors.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/iop/witness_storage.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {

using util::serialization::gate_serialization::GateSerializer;

struct CircuitConfig {
  uint64_t num_wires = 0;         // columns of the wire table
  uint64_t num_routed_wires = 0;  // leading columns that take part in copy constraints
  uint64_t num_constants = 0;     // constant columns a gate may use
  bool use_base_arithmetic_gate = false;
  uint64_t security_bits = 0;   // enforced when a builder is created
  uint64_t num_challenges = 0;  // repetitions of the permutation and quotient arguments
  bool zero_knowledge = false;  // blinding rows and the random quotient column
  uint64_t max_quotient_degree_factor = 0;
  fri::FriConfig fri_config;

  friend bool operator==(const CircuitConfig&, const CircuitConfig&) = default;
};

// Debug form: "CircuitConfig { num_wires: 135, ..., fri_config: FriConfig { ... } }".
std::string to_string(const CircuitConfig& config);

// Per lookup table, the rows of its lookup gates and table gates.
struct LookupTableRows {
  uint64_t first_lookup_row = 0;  // the first LookupGate row
  uint64_t first_table_row = 0;   // the first LookupTableGate row, after the last LookupGate row
  uint64_t last_table_row = 0;    // the last LookupTableGate row
  friend bool operator==(const LookupTableRows&, const LookupTableRows&) = default;
};

// The (input, output) target pairs recorded for one lookup table.
using LookupPairs = std::vector<std::pair<iop::Target, iop::Target>>;

// 4·((2^degree_bits >> A) + S·num_query_rounds) + 4, with S = Σ(2^a − 1) and A = Σa over the
// reduction arity bits a of `params` (A taken modulo 64); a value beyond 64 bits saturates.
uint64_t quotient_chunk_blinding_degree(const fri::FriConfig& config, const fri::FriParams& params);

// The lookup polynomials per challenge: 0 without tables, else
// ceil((num_routed_wires / 2) / (max_quotient_degree_factor − 1)) + 1 (a factor of 1 is the
// division-by-zero stop).
uint64_t num_lookup_polys(const CircuitConfig& config, bool has_tables);

// The largest proof, in field elements (proof_elements), that the readers of common data
// and the circuit-side verifier take: far above every circuit the system builds (tens of
// thousands), far below what it would take to hold its targets.
inline constexpr uint64_t kMaxProofElements = uint64_t{1} << 22;

// The batch order of a circuit's four committed oracles.
inline constexpr size_t kConstantsSigmasOracle = 0;
inline constexpr size_t kWiresOracle = 1;
inline constexpr size_t kZsPartialProductsOracle = 2;
inline constexpr size_t kQuotientOracle = 3;

struct CommonCircuitData {
  CircuitConfig config;
  fri::FriParams fri_params;
  // One per distinct gate id, sorted by (degree, id).
  std::vector<gates::GateRef> gates;
  gates::SelectorsInfo selectors_info;
  uint64_t quotient_degree_factor = 0;
  uint64_t num_gate_constraints = 0;
  // Selector columns, then lookup selector columns, then gate constant columns.
  uint64_t num_constants = 0;
  uint64_t num_public_inputs = 0;
  // One coset shift per routed wire column.
  std::vector<snark_field::GoldilocksField> k_is;
  uint64_t num_partial_products = 0;
  uint64_t num_lookup_polys = 0;
  uint64_t num_lookup_selectors = 0;
  std::vector<gates::LookupTable> luts;

  uint64_t degree_bits() const { return fri_params.degree_bits; }
  // 2^degree_bits rows.
  uint64_t degree() const;

  // Without zero knowledge quotient_degree_factor·num_challenges; with it
  // ceil(quotient_degree_factor·n / (n − b))·num_challenges for n rows and the blinding
  // degree b, stopping with "assertion failed: chunk_deg > 0" when b >= n.
  uint64_t num_quotient_polys() const;
  // The random polynomial's range in the quotient batch: [Q, Q + 1) with zero knowledge,
  // [Q, Q) without.
  util::IndexRange random_range() const;
  std::vector<fri::FriOracleInfo> fri_oracles() const;
  // The polynomials opened at zeta, in opening order.
  std::vector<fri::FriPolynomialInfo> fri_all_polys() const;
  // The polynomials opened at g·zeta: the Z polynomials, then the lookup polynomials.
  std::vector<fri::FriPolynomialInfo> fri_next_batch_polys() const;
  // The oracles with the batches at zeta and at g·zeta, g the extension's primitive
  // 2^degree_bits-th root of unity (degree_bits above 33 stops).
  fri::FriInstanceInfo get_fri_instance(snark_field::QuadraticExtension zeta) const;

  // The field elements of a proof of this circuit in full form, which a circuit verifying
  // it allocates as targets: the three caps and the commit-phase caps (four elements a
  // digest), the openings (two an extension value), every query round's leaves and paths,
  // the final polynomial, the proof-of-work witness and the public inputs. Saturates at
  // 2^64 - 1. Needs the shapes check_built_shape guarantees up to the oracle sizes.
  uint64_t proof_elements() const;

  // The bytes of Write::write_common_circuit_data; IoError when the serializer refuses a
  // gate.
  platform::Result<std::vector<uint8_t>> to_bytes(const GateSerializer& gate_serializer) const;
  // Takes the bytes over and reads them from position 0 with Buffer::read_common_circuit_data
  // (bytes after the data are left unread); IoError for bytes it refuses.
  static platform::Result<CommonCircuitData> from_bytes(std::vector<uint8_t> bytes,
                                                        const GateSerializer& gate_serializer);

  // Every field; gates by id, k_is by canonical value, tables by content.
  friend bool operator==(const CommonCircuitData& a, const CommonCircuitData& b);
};

// Debug form: "CommonCircuitData { config: ..., ..., luts: [...] }", the thirteen fields in
// declaration order.
std::string to_string(const CommonCircuitData& common);

// The circuit form of the verifier data, read by the recursive verifier.
struct VerifierCircuitTarget {
  hash::MerkleCapTarget fixed_columns_cap;
  hash::HashOutTarget circuit_digest;
  friend bool operator==(const VerifierCircuitTarget&, const VerifierCircuitTarget&) = default;
};

template <GenericConfig C>
struct VerifierOnlyCircuitData {
  // The cap of the constants-and-sigmas batch: 2^cap_height digests.
  hash::MerkleCap<typename C::Hasher> fixed_columns_cap;
  typename C::Hash circuit_digest;
  friend bool operator==(const VerifierOnlyCircuitData&, const VerifierOnlyCircuitData&) = default;
};

// Move-only: it owns the circuit's generators.
template <GenericConfig C>
struct ProverOnlyCircuitData {
  // The builder's own generators in the order they were added, then every row's.
  std::vector<iop::WitnessGeneratorRef> generators;
  // Per representative index, the ascending indices into `generators` that watch a target
  // of that partition.
  std::map<size_t, std::vector<size_t>> generator_watchers;
  // The constant columns followed by the sigma columns (empty when not committed).
  fri::oracle::PolynomialBatch<C> fixed_columns_batch;
  // The sigma values per row, num_routed_wires each.
  std::vector<std::vector<snark_field::GoldilocksField>> sigma_rows;
  // 1, g, g², ... of the base-field root of unity of order 2^degree_bits.
  std::vector<snark_field::GoldilocksField> subgroup;
  // In registration order.
  std::vector<iop::Target> public_inputs;
  // For every target index, the index of its partition's representative.
  std::vector<size_t> representatives;
  std::optional<snark_field::fft::FftRootTable<snark_field::GoldilocksField>> fft_root_table;
  typename C::Hash circuit_digest;
  std::vector<LookupTableRows> lookup_rows;
  std::vector<LookupPairs> lookup_pairs_by_table;
  // Rounds of generator indices in run order; empty until the first proof records it.
  std::vector<std::vector<uint32_t>> generator_schedule;
  // The storage of the last partition witness, kept for the next proof's witness.
  iop::WitnessStorageCache witness_storage;
};

template <GenericConfig C>
struct VerifierCircuitData {
  VerifierOnlyCircuitData<C> verifier_part;
  CommonCircuitData common;

  // As CommonCircuitData's, with Write::write_verifier_circuit_data and
  // Buffer::read_verifier_circuit_data.
  platform::Result<std::vector<uint8_t>> to_bytes(const GateSerializer& gate_serializer) const;
  static platform::Result<VerifierCircuitData> from_bytes(std::vector<uint8_t> bytes,
                                                          const GateSerializer& gate_serializer);

  friend bool operator==(const VerifierCircuitData&, const VerifierCircuitData&) = default;
};

template <GenericConfig C>
struct CircuitData {
  ProverOnlyCircuitData<C> prover_part;
  VerifierOnlyCircuitData<C> verifier_part;
  CommonCircuitData common;

  // Copies of the verifier part and the common data; this data stays usable.
  VerifierCircuitData<C> verifier_data() const;
};

#define LX_CIRCUIT_DATA_INSTANCE(C)                  \
  extern template struct VerifierOnlyCircuitData<C>; \
  extern template struct ProverOnlyCircuitData<C>;   \
  extern template struct VerifierCircuitData<C>;     \
  extern template struct CircuitData<C>;
LX_FOR_EACH_HASH_CONFIG(LX_CIRCUIT_DATA_INSTANCE)
#undef LX_CIRCUIT_DATA_INSTANCE

}  // namespace snark::plonk
