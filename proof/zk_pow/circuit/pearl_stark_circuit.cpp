// The verifier circuit's instances for the current pearl STARK, and its eval_ext_circuit.
#include "proof/zk_pow/circuit/pearl_stark_circuit.h"

namespace zk_pow::circuit::pearl_stark {

template void PearlStarkOf<pearl_air::PearlChips, pearl_program::ProgramRules>::eval_ext_circuit(
    snark::plonk::CircuitBuilder&,
    const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, PearlStark::COLUMNS,
                            PearlStark::PUBLIC_INPUTS>&,
    stark::constraint_consumer::RecursiveConstraintConsumer&) const;

}  // namespace zk_pow::circuit::pearl_stark

LX_STARK_AIR_CIRCUIT_INSTANCES(, zk_pow::circuit::pearl_stark::PearlStark);
