/*
 * Emits the one CircuitCache<PearlVersion> instantiation that the header declares extern.
 */
#include "proof/zk_pow/circuit/pearl_version.h"

namespace zk_pow::circuit::circuit_utils {
template struct CircuitCache<PearlVersion>;
}  // namespace zk_pow::circuit::circuit_utils
