// The gadget tests' road through a circuit: build it with the fixed columns committed,
// generate the witness from the caller's inputs, and run the satisfiability checker on
// the result. For tests; single-threaded callers.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "tests/support/satisfiability.h"

namespace lx_test {

template <class C = snark::plonk::PoseidonGoldilocksConfig>
struct CheckedCircuit {
  std::unique_ptr<snark::plonk::CircuitData<C>> data;  // on the heap: the witness borrows it
  std::optional<snark::iop::PartitionWitness> witness;  // none when generation failed
  std::string generation_error;
  std::optional<Violation> violation;  // the checker's first finding

  // Generation succeeded and the checker found nothing.
  bool satisfied() const { return witness.has_value() && !violation.has_value(); }
  std::string outcome() const {
    if (!witness.has_value()) return generation_error;
    return violation.has_value() ? violation->text() : "satisfied";
  }
  snark_field::GoldilocksField value(snark::iop::Target t) const { return witness->get_target(t); }
};

template <class C = snark::plonk::PoseidonGoldilocksConfig>
CheckedCircuit<C> check_circuit(snark::plonk::CircuitBuilder builder, const snark::iop::PartialWitness& inputs,
                                std::span<const snark_field::GoldilocksField> public_inputs = {}) {
  CheckedCircuit<C> result;
  result.data = std::make_unique<snark::plonk::CircuitData<C>>(
      snark::plonk::build_with_options<C>(std::move(builder), /*commit_fixed_columns=*/true));
  auto generated = snark::iop::generate_partial_witness(inputs, result.data->prover_part, result.data->common, false);
  if (!generated.ok()) {
    result.generation_error = generated.error().message();
    return result;
  }
  result.witness.emplace(std::move(generated).value().witness);
  snark::iop::PartitionWitness copy = *result.witness;
  result.violation = check_satisfiability(*result.data, std::move(copy).full_witness(), public_inputs);
  return result;
}

}  // namespace lx_test
