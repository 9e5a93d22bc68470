// The legacy STARK in the legacy recursion circuit 1: its eval_ext_circuit (the legacy
// composition through the symbolic evaluator) and the verifier circuit's instances,
// compiled once in pearl_stark_circuit.cpp. Include this header to build its verifier.
#pragma once

#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/air_instances_circuit.h"
#include "proof/zk_pow/circuit/pearl_stark_circuit.h"
#include "proof/zk_pow/v1/circuit/pearl_stark.h"

namespace zk_pow::circuit::pearl_stark {
extern template void PearlStarkOf<pearl_air_v1::PearlChips, pearl_program_v1::ProgramRules>::eval_ext_circuit(
    snark::plonk::CircuitBuilder&,
    const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget,
                            zk_pow::v1::circuit::pearl_stark::PearlStark::COLUMNS,
                            zk_pow::v1::circuit::pearl_stark::PearlStark::PUBLIC_INPUTS>&,
    stark::constraint_consumer::RecursiveConstraintConsumer&) const;
}  // namespace zk_pow::circuit::pearl_stark

static_assert(stark::CircuitStark<zk_pow::v1::circuit::pearl_stark::PearlStark>);
LX_STARK_AIR_CIRCUIT_INSTANCES(extern, zk_pow::v1::circuit::pearl_stark::PearlStark);
