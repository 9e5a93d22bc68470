// The verifier circuit's instances for the legacy pearl STARK, and its eval_ext_circuit.
#include "proof/zk_pow/v1/circuit/pearl_stark_circuit.h"

namespace zk_pow::circuit::pearl_stark {
template void PearlStarkOf<pearl_air_v1::PearlChips, pearl_program_v1::ProgramRules>::eval_ext_circuit(
    snark::plonk::CircuitBuilder&,
    const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget,
                            zk_pow::v1::circuit::pearl_stark::PearlStark::COLUMNS,
                            zk_pow::v1::circuit::pearl_stark::PearlStark::PUBLIC_INPUTS>&,
    stark::constraint_consumer::RecursiveConstraintConsumer&) const;
}  // namespace zk_pow::circuit::pearl_stark

LX_STARK_AIR_CIRCUIT_INSTANCES(, zk_pow::v1::circuit::pearl_stark::PearlStark);
