// The pearl STARK in recursion circuit 1: PearlStark is an AIR the recursive verifier can
// check, and the verifier circuit's templates are instantiated for it once
// (pearl_stark_circuit.cpp). Include this header to build its verifier.
#pragma once

#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/air_instances_circuit.h"
#include "proof/zk_pow/circuit/pearl_stark.h"

static_assert(stark::CircuitStark<zk_pow::circuit::pearl_stark::PearlStark>);
LX_STARK_AIR_CIRCUIT_INSTANCES(extern, zk_pow::circuit::pearl_stark::PearlStark);
