// The toy AIR's in-circuit instances (the recursive verifier and its parts), for the
// tests that build verifier circuits; compiled once in toy_air_circuit_instances.cpp.
#pragma once

#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/air_instances_circuit.h"
#include "tests/proof/snark/stark/toy_air.h"

static_assert(stark::CircuitStark<lx_test::ToyAir>);

LX_STARK_AIR_CIRCUIT_INSTANCES(extern, lx_test::ToyAir);
