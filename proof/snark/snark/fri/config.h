// The FRI settings shared by a prover and a verifier (FriConfig) and their
// specialisation to one polynomial degree (FriParams), with their transcript forms.
// Plain values, freely copied and shared.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "proof/snark/snark/fri/reduction_strategies.h"
#include "proof/snark/snark/iop/challenger.h"

// The circuit types named by the observe_target members, which are defined with the
// circuit forms (config_circuit.cpp): native code needs none of them.
namespace snark::iop {
class RecursiveChallenger;
}  // namespace snark::iop
namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::fri {

struct FriParams;

struct FriConfig {
  // The code rate is 2^-rate_bits: 2^degree_bits coefficients are evaluated on
  // 2^(degree_bits + rate_bits) points.
  uint64_t rate_bits = 0;
  // Every Merkle cap holds 2^cap_height digests.
  uint64_t cap_height = 0;
  // Leading zero bits the proof-of-work response must have.
  uint32_t proof_of_work_bits = 0;
  FriReductionStrategy reduction_strategy;
  uint64_t num_query_rounds = 0;

  // A copy of this configuration with the given degree, hiding flag, and the schedule its
  // strategy chooses for them. Checks nothing else.
  FriParams fri_params(uint64_t degree_bits, bool hiding) const;

  // Absorbs rate_bits, cap_height, proof_of_work_bits, the strategy's serialize() numbers
  // and num_query_rounds, each as one field element. For both challengers.
  template <class H>
  void observe(iop::Challenger<H>& challenger) const;
  // The same numbers in the same order, each as the builder's constant target
  // (config_circuit.cpp; callers include challenger_circuit.h).
  void observe_target(plonk::CircuitBuilder& builder, iop::RecursiveChallenger& challenger) const;

  friend bool operator==(const FriConfig&, const FriConfig&) = default;
};

struct FriParams {
  FriConfig config;
  // Every Merkle leaf of the committed batches carries salt elements.
  bool hiding = false;
  // log2 of the number of coefficients of the committed polynomials.
  uint64_t degree_bits = 0;
  // log2 of the arity of each folding step, in folding order.
  std::vector<uint64_t> reduction_arity_bits;

  // The sum of the arity bits (0 for none).
  uint64_t total_arities() const;
  // The largest arity bits, or none for an empty schedule.
  std::optional<uint64_t> max_arity_bits() const;
  // degree_bits minus the arity bits; arities summing above degree_bits are a checked
  // stop (the length of the final polynomial would be meaningless).
  uint64_t final_poly_bits() const;
  // 2^final_poly_bits, the coefficients of a FRI proof's final polynomial; a
  // final_poly_bits of 64 or more is a checked stop.
  uint64_t final_poly_len() const;
  // log2 of the size of the low-degree-extension domain.
  uint64_t lde_bits() const { return degree_bits + config.rate_bits; }

  // Absorbs the configuration, then hiding (1 or 0), degree_bits and every arity, each
  // as one field element (the transcript order, not the byte order). For both challengers.
  template <class H>
  void observe(iop::Challenger<H>& challenger) const;
  // The same numbers in the same order, each as the builder's constant target
  // (config_circuit.cpp).
  void observe_target(plonk::CircuitBuilder& builder, iop::RecursiveChallenger& challenger) const;

  friend bool operator==(const FriParams&, const FriParams&) = default;
};

// The transcript numbers in order, each handed to `observe`: the one list behind the
// native and the circuit observations.
template <class Observe>
void for_each_transcript_number(const FriConfig& config, Observe&& observe) {
  observe(config.rate_bits);
  observe(config.cap_height);
  observe(uint64_t{config.proof_of_work_bits});
  for (uint64_t v : config.reduction_strategy.serialize()) observe(v);
  observe(config.num_query_rounds);
}

template <class Observe>
void for_each_transcript_number(const FriParams& params, Observe&& observe) {
  for_each_transcript_number(params.config, observe);
  observe(uint64_t{params.hiding ? 1u : 0u});
  observe(params.degree_bits);
  for (uint64_t a : params.reduction_arity_bits) observe(a);
}

// Debug forms: the type name, then its fields as "name: value" in braces, e.g.
// "FriConfig { rate_bits: 3, cap_height: 5, proof_of_work_bits: 16, reduction_strategy:
// ConstantArityBits(4, 7), num_query_rounds: 28 }".
std::string to_string(const FriConfig& config);
std::string to_string(const FriParams& params);
std::ostream& operator<<(std::ostream& out, const FriConfig& config);
std::ostream& operator<<(std::ostream& out, const FriParams& params);

#define LX_CONFIG_INSTANCE(H)                                         \
  extern template void FriConfig::observe(iop::Challenger<H>&) const; \
  extern template void FriParams::observe(iop::Challenger<H>&) const;
LX_FOR_EACH_HASHER(LX_CONFIG_INSTANCE)
#undef LX_CONFIG_INSTANCE

}  // namespace snark::fri
