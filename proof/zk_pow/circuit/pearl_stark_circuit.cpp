// PearlStark::eval_ext_circuit: the composition run with the symbolic evaluator, and the
// verifier circuit's instances for the pearl STARK.
#include "proof/zk_pow/circuit/pearl_stark_circuit.h"

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/zk_pow/circuit/pearl_air.h"
#include "proof/zk_pow/circuit/utils/symbolic_evaluator.h"

namespace zk_pow::circuit::pearl_stark {

void PearlStark::eval_ext_circuit(
    snark::plonk::CircuitBuilder& builder,
    const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, COLUMNS, PUBLIC_INPUTS>& frame,
    stark::constraint_consumer::RecursiveConstraintConsumer& consumer) const {
  utils::symbolic_evaluator::SymbolicEvaluator e(builder, consumer);
  pearl_air::eval_frame<Layout>(chips, frame, e);
}

}  // namespace zk_pow::circuit::pearl_stark

LX_STARK_AIR_CIRCUIT_INSTANCES(, zk_pow::circuit::pearl_stark::PearlStark);
