/*
 * Holds the CircuitCache instantiation that the header's extern declaration relies on.
 */
#include "proof/zk_pow/v1/circuit/pearl_version.h"

namespace zk_pow::circuit::circuit_utils {
template struct CircuitCache<v1::circuit::PearlVersion>;
}  // namespace zk_pow::circuit::circuit_utils
