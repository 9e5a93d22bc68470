// The framework operations for the test AIRs, compiled once for every test and benchmark.
#include "proof/snark/stark/air_instances.h"
#include "tests/proof/snark/stark/toy_air.h"

LX_STARK_AIR_INSTANCES(, lx_test::ToyAir);
LX_STARK_AIR_INSTANCES(, lx_test::WideAir);
