// The guarantees of a build that common circuit data read from bytes must keep: the checks
// with which the reader refuses data that no build produces and on which the prover or the
// verifier would divide by zero, shift past 64 bits, ask for roots of unity beyond the
// field's 2^32 or index out of range. Pure functions.
#pragma once

#include <cstdint>

#include "proof/platform/error.h"
#include "proof/snark/snark/gates/gate.h"

namespace snark::plonk {
struct CircuitConfig;
struct CommonCircuitData;
}  // namespace snark::plonk

namespace snark::util::serialization {

// The widest configuration the reader accepts, in wire and in constant columns (the
// system's circuits have 135 and 2). With every gate parameter at most the wire count, no
// gate's wire, constant or constraint count wraps, and nothing sized by these counts (the
// openings a verifier lays out, the constraints it evaluates) reaches a large allocation.
inline constexpr uint64_t kMaxReadWires = uint64_t{1} << 16;
inline constexpr uint64_t kMaxReadConstants = uint64_t{1} << 16;
// The largest degree_bits, and degree_bits + rate_bits: the field's two-adicity.
inline constexpr uint64_t kMaxReadDegreeBits = 32;
// The most security a build asks for: the bits of the extension field's order.
inline constexpr uint64_t kMaxReadSecurityBits = 128;

// Success, or an error naming the first broken guarantee, in this order: the
// configuration (num_wires at most kMaxReadWires, num_constants at most kMaxReadConstants,
// num_routed_wires at most num_wires, a positive quotient degree factor); the FRI parameters (fri_params.config equal to
// config.fri_config, hiding equal to zero_knowledge, degree_bits + rate_bits and
// degree_bits + log2 of the quotient degree factor within kMaxReadDegreeBits, the arity
// bits folding at most degree_bits and fitting with the cap height into degree_bits +
// rate_bits, a positive zero-knowledge chunk degree); k_is one per routed wire; no empty
// lookup table; at least one gate, each fitting the configuration (check_gate_fits); the
// selector groups; tables needing at least 3 routed wires and a factor of 2; the counts a
// build derives (num_gate_constraints, num_partial_products, num_lookup_polys,
// num_lookup_selectors, num_constants); the lookup gates' slots (those the routed wires
// hold), table hashes (their tables') and table rows (inside the circuit); the opened
// polynomial counts fitting in 64 bits;
// security_bits at most kMaxReadSecurityBits and num_challenges at most security_bits (or
// 1); and proofs of at most kMaxProofElements elements (proof_elements).
platform::Status check_built_shape(const plonk::CommonCircuitData& common);

// add_gate's tests for one gate of a circuit of 2^degree_bits rows: first the bounds its
// type checks itself, through its row of the gate registry (every size parameter at most
// the configuration's num_wires, an ExponentiationGate with at least one bit, a
// RandomAccessGate with at most gates::kMaxReadRandomAccessBits bits, a LookupTableGate
// whose rows start inside the circuit; none for a type the registry does not hold), then
// its wires and constants within the configuration's.
platform::Status check_gate_fits(const gates::Gate& gate, const plonk::CircuitConfig& config, uint64_t degree_bits);

}  // namespace snark::util::serialization
