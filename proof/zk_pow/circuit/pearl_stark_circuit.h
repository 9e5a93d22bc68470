// The pearl STARKs in recursion circuit 1: eval_ext_circuit, the composition of a
// version's chip set run with the symbolic evaluator, and the verifier circuit's instances
// for the current PearlStark (pearl_stark_circuit.cpp). Include this header to build its
// verifier; a version's own .cpp instantiates eval_ext_circuit for its STARK.
#pragma once

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/air_instances_circuit.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/zk_pow/circuit/pearl_air.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "proof/zk_pow/circuit/utils/symbolic_evaluator.h"

namespace zk_pow::circuit::pearl_stark {

template <class Chips, class Rules>
void PearlStarkOf<Chips, Rules>::eval_ext_circuit(
    snark::plonk::CircuitBuilder& builder,
    const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, COLUMNS, PUBLIC_INPUTS>& frame,
    stark::constraint_consumer::RecursiveConstraintConsumer& consumer) const {
  utils::symbolic_evaluator::SymbolicEvaluator e(builder, consumer);
  pearl_air::eval_frame(chips, frame, e);
}

extern template void PearlStarkOf<pearl_air::PearlChips, pearl_program::ProgramRules>::eval_ext_circuit(
    snark::plonk::CircuitBuilder&,
    const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, PearlStark::COLUMNS,
                            PearlStark::PUBLIC_INPUTS>&,
    stark::constraint_consumer::RecursiveConstraintConsumer&) const;

}  // namespace zk_pow::circuit::pearl_stark

static_assert(stark::CircuitStark<zk_pow::circuit::pearl_stark::PearlStark>);
LX_STARK_AIR_CIRCUIT_INSTANCES(extern, zk_pow::circuit::pearl_stark::PearlStark);
