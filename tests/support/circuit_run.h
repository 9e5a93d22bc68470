// Test helpers that build a circuit and run witness generation on it: the built data on the
// heap (witnesses borrow its representative map, so it must not move), the generated
// partition witness, and reading targets back. For tests; single-threaded callers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/circuit_build.h"

namespace lx_test {

template <class C = snark::plonk::PoseidonGoldilocksConfig>
std::unique_ptr<snark::plonk::CircuitData<C>> build_circuit(snark::plonk::CircuitBuilder builder, bool commit = false) {
  return std::make_unique<snark::plonk::CircuitData<C>>(
      snark::plonk::build_with_options<C>(std::move(builder), commit));
}

// The event-driven pass's witness; a failure is a test failure (and an empty witness).
template <class C>
snark::iop::PartitionWitness generate(const snark::plonk::CircuitData<C>& data, const snark::iop::PartialWitness& inputs) {
  auto generated = snark::iop::generate_partial_witness(inputs, data.prover_part, data.common, false);
  if (!generated.ok()) {
    ADD_FAILURE() << generated.error().message();
    return snark::iop::PartitionWitness(data.common.config.num_wires, data.common.degree(),
                                        data.prover_part.representatives);
  }
  return std::move(generated).value().witness;
}

}  // namespace lx_test
