// The configuration arithmetic of the recursion: FRI query rounds for a security target,
// the STARK's configuration and the circuit configuration of recursion circuits 1 and 2
// from a stage's rate and proof-of-work bits. RecursionShape holds what is fixed for a prover version; the pearl
// versions share kPearlRecursionShape. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/stark/config.h"

namespace zk_pow::circuit::circuit_utils {

// Everything of a recursion circuit's configuration and of the STARK's FRI reduction that
// does not depend on a stage's bits.
struct RecursionShape {
  uint64_t security_bits = 0;
  uint64_t num_challenges = 0;
  uint64_t cap_height = 0;
  uint64_t num_wires = 0;
  uint64_t num_routed_wires = 0;         // every stage but the last
  uint64_t last_stage_routed_wires = 0;  // recursion circuit 2
  uint64_t num_constants = 0;
  uint64_t max_quotient_degree_factor = 0;
  // ConstantArityBits of the recursion circuits' FRI, and of the STARK's.
  uint64_t circuit_arity_bits = 0;
  uint64_t circuit_final_poly_bits = 0;
  uint64_t stark_arity_bits = 0;
  uint64_t stark_final_poly_bits = 0;

  friend bool operator==(const RecursionShape&, const RecursionShape&) = default;
};

// The stage whose circuit carries last_stage_routed_wires.
inline constexpr uint64_t kLastStage = 2;

// The shape of the current and the legacy pearl recursion: 120 bits, three challenges,
// cap height 5, 135 wires (37 routed, 34 in circuit 2), 2 constants, quotient factor 8,
// arity 2^3 down to 2^7 coefficients in the circuits and 2^4 down to 2^7 in the STARK.
inline constexpr RecursionShape kPearlRecursionShape{
    .security_bits = 120,
    .num_challenges = 3,
    .cap_height = 5,
    .num_wires = 135,
    .num_routed_wires = 37,
    .last_stage_routed_wires = 34,
    .num_constants = 2,
    .max_quotient_degree_factor = 8,
    .circuit_arity_bits = 3,
    .circuit_final_poly_bits = 7,
    .stark_arity_bits = 4,
    .stark_final_poly_bits = 7,
};

// ceil(max(security_bits − pow_bits, 0) / rate_bits); a rate_bits of 0 stops.
uint64_t num_query_rounds(uint64_t security_bits, uint64_t pow_bits, uint64_t rate_bits);

// The recursion circuit configuration of `stage` under `shape`: the shape's wires (its
// last-stage routed wires when stage is 2), constants, security and challenges, the
// zero-knowledge flag, and FRI at the given rate and proof-of-work bits with the shape's
// cap height and circuit reduction and num_query_rounds(security_bits, pow_bits, rate_bits)
// rounds. A rate_bits of 0 stops.
snark::plonk::CircuitConfig build_recursion_config(const RecursionShape& shape, uint64_t rate_bits,
                                                   uint64_t pow_bits, uint64_t stage, bool zero_knowledge);

// The STARK's configuration under `shape`: its security and challenges, FRI at the given
// rate and proof-of-work bits with the shape's cap height and STARK reduction and
// num_query_rounds(security_bits, pow_bits, rate_bits) rounds, and the preprocessed
// columns. A rate_bits of 0 stops.
stark::StarkConfig build_stark_config(const RecursionShape& shape, uint64_t rate_bits, uint64_t pow_bits,
                                      std::vector<uint64_t> preprocessed_columns);

// The same under kPearlRecursionShape.
snark::plonk::CircuitConfig build_recursion_config(uint64_t rate_bits, uint64_t pow_bits, uint64_t stage,
                                                   bool zero_knowledge);

}  // namespace zk_pow::circuit::circuit_utils
