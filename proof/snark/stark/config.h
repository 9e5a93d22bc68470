// The STARK proving configuration: security target, number of challenges, the FRI
// settings and the preprocessed columns, and how it enters the transcript. A plain value
// owned by the caller and only read by the framework; freely shared between threads.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/challenger.h"

// The circuit types named by observe_target, which is defined with the circuit forms
// (config_circuit.cpp).
namespace snark::iop {
class RecursiveChallenger;
}  // namespace snark::iop
namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace stark::config {

struct StarkConfig {
  // The security target in bits.
  uint64_t security_bits = 0;
  // Independent random combinations: alphas, lookup challenges, quotient polynomials.
  uint64_t num_challenges = 0;
  snark::fri::FriConfig fri_config;
  // Trace columns fixed by the public parameters. They are committed like every other
  // column; the list only enters the transcript, and the verifier recomputes them.
  std::vector<uint64_t> preprocessed_columns;

  // The FRI parameters of a trace of 2^degree_bits rows, never hiding.
  snark::fri::FriParams fri_params(uint64_t degree_bits) const { return fri_config.fri_params(degree_bits, false); }

  // Absorbs security_bits, num_challenges, the FRI configuration (FriConfig::observe),
  // the number of preprocessed columns and then each index, one element per number.
  void observe(snark::iop::Challenger<snark::hash::PoseidonHash>& challenger) const;
  // The same numbers in the same order, each as the builder's constant target.
  void observe_target(snark::plonk::CircuitBuilder& builder, snark::iop::RecursiveChallenger& challenger) const;

  friend bool operator==(const StarkConfig&, const StarkConfig&) = default;
};

}  // namespace stark::config

namespace stark {
using config::StarkConfig;
}  // namespace stark
