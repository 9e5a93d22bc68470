/*
 * Chooses, checks and enumerates the per-stage rate and proof-of-work bits of a proof, and
 * converts them to cache keys and header bytes. A prover starts from prover_params; a verifier
 * reads the values with from_proof and must pass them through check_circuit_params, since reading
 * does no checking. verifier_combinations lists the parameter sets for filling a verifier cache.
 * Arrays are indexed by stage throughout, with the STARK at 0.
 */
#include "proof/zk_pow/circuit/pearl_circuit/circuit_params.h"

namespace zk_pow::circuit::pearl_circuit {

namespace {

using platform::Error;

// The stage-0 rate the provers choose: the blow-up of 4 keeps small traces' query count
// down, and from 2^15 rows on a blow-up of 2 keeps the expanded degree within the limit.
constexpr uint64_t kSmallTraceDegreeBits = 15;
constexpr std::array<uint64_t, 3> kProverPowBits{18, 18, 22};
// The leading 0 is a filler that prover_params replaces, because the stage-0 rate depends on the
// trace size.
constexpr std::array<uint64_t, 3> kProverRecursionRates{0, 3, 7};

std::string list_text(const std::array<uint64_t, 3>& values) {
  return "[" + std::to_string(values[0]) + ", " + std::to_string(values[1]) + ", " + std::to_string(values[2]) + "]";
}

std::string pairs_text(std::span<const StagePair> pairs) {
  std::string text = "[";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i) text += ", ";
    text += "(" + std::to_string(pairs[i].rate_bits) + ", " + std::to_string(pairs[i].pow_bits) + ")";
  }
  return text + "]";
}

// Keeps the low eight bits of each value, so 256 would become 0; values up to 255 survive a round
// trip through from_proof.
api::proof::StageBytes low_bytes(const std::array<uint64_t, 3>& values) {
  return {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2])};
}

}  // namespace

// Work bits come before rate bits for each stage, and the values are positional, so swapping two
// of them would still compile but name a different circuit.
circuit_utils::FirstCircuitKey PearlCircuitParams::first_key() const {
  return {stark_degree_bits, pow_bits[0], rate_bits[0], pow_bits[1], rate_bits[1]};
}

// Holds circuit 1's common data rather than the STARK size, so the earlier stages enter this key
// only through that circuit.
circuit_utils::SecondCircuitKey PearlCircuitParams::second_key(
    const snark::plonk::CommonCircuitData& first_circuit) const {
  return {first_circuit, pow_bits[2], rate_bits[2]};
}

api::proof::StageBytes PearlCircuitParams::pow_bytes() const { return low_bytes(pow_bits); }
api::proof::StageBytes PearlCircuitParams::rate_bytes() const { return low_bytes(rate_bits); }

// Widens the header bytes as they are. The degree is supplied by the caller, not taken from the
// proof.
PearlCircuitParams PearlCircuitParams::from_proof(uint64_t stark_degree_bits, const api::proof::ZKProof& proof) {
  PearlCircuitParams params{.stark_degree_bits = stark_degree_bits};
  for (size_t s = 0; s < 3; ++s) {
    params.pow_bits[s] = proof.pow_bits()[s];
    params.rate_bits[s] = proof.rate_bits()[s];
  }
  return params;
}

std::string to_string(const PearlCircuitParams& params) {
  return "PearlCircuitParams { stark_degree_bits: " + std::to_string(params.stark_degree_bits) +
         ", pow_bits: " + list_text(params.pow_bits) + ", rate_bits: " + list_text(params.rate_bits) + " }";
}

PearlCircuitParams prover_params(uint64_t stark_degree_bits) {
  PearlCircuitParams params{stark_degree_bits, kProverPowBits, kProverRecursionRates};
  // Degree 14 gets rate 2 and expands to 16 bits; degree 15 gets rate 1 and also expands to 16.
  params.rate_bits[0] = stark_degree_bits < kSmallTraceDegreeBits ? 2 : 1;
  return params;
}

platform::Status check_circuit_params(const PearlCircuitParams& params, const StageTable& stages,
                                      uint64_t expected_rows, uint64_t max_rows, const DegreeLimits& limits) {
  for (size_t s = 0; s < stages.size(); ++s) {
    // Rate and work bits are matched as a pair, so two values that are each accepted in different
    // pairs do not pass together.
    if (!accepts(stages, s, params.rate_bits[s], params.pow_bits[s])) {
      return Error("Stage " + std::to_string(s) + ": (rate_bits, pow_bits) must be one of " + pairs_text(stages[s]) +
                   ", got (" + std::to_string(params.rate_bits[s]) + ", " + std::to_string(params.pow_bits[s]) + ")");
    }
  }
  // Tested on the row count given by the caller, apart from the degree limit that follows.
  if (expected_rows > max_rows) return Error("Too many rows for RAM lookup");
  if (params.stark_degree_bits > limits.max) {
    return Error("Verifier supports stark degree bits <= " + std::to_string(limits.max) + ", got " +
                 std::to_string(params.stark_degree_bits));
  }
  // Both terms are bounded here: the degree by the limit, the rate by an accepted pair.
  const uint64_t expanded = params.stark_degree_bits + params.rate_bits[0];
  // A degree within its own limit can still fail here: with limits 19 and 20, degree 19 passes at
  // rate 1 but reaches 21 at rate 2.
  if (expanded > limits.max_expanded) {
    return Error("Verifier supports rate-expanded stark degree bits <= " + std::to_string(limits.max_expanded) +
                 ", got " + std::to_string(expanded));
  }
  return platform::ok_status();
}

std::vector<PearlCircuitParams> verifier_combinations(const StageTable& stages, const DegreeLimits& limits) {
  std::vector<PearlCircuitParams> out;
  // Reads the first pair of stages 1 and 2 before any loop, so both lists must be non-empty.
  // Further pairs in them add no combinations.
  const StagePair first = stages[1].front(), second = stages[2].front();
  for (uint64_t d = limits.min; d <= limits.max; ++d) {
    for (const StagePair& stark : stages[0]) {
      // Applies the same bound as check_circuit_params, so no listed combination would be refused
      // for its expanded degree.
      if (d + stark.rate_bits > limits.max_expanded) continue;
      // PearlCircuitParams takes all work bits first and then all rates, the reverse of the order
      // in which pairs are printed.
      out.push_back({d, {stark.pow_bits, first.pow_bits, second.pow_bits},
                     {stark.rate_bits, first.rate_bits, second.rate_bits}});
    }
  }
  return out;
}

}  // namespace zk_pow::circuit::pearl_circuit
