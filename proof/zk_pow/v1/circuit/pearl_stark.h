// The legacy STARK's lookups: the fifteen of the shared builder over the legacy layout
// (memory reads at scale 2^32, the byte pairs where matrix words are absorbed, no
// matrix-id limbs), and the value-at-address column they are made of.
#pragma once

#include <vector>

#include "proof/snark/stark/lookup.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/pearl_stark.h"

namespace zk_pow::v1::circuit::pearl_stark {

using zk_pow::circuit::pearl_stark::indexed_column;

inline std::vector<stark::lookup::Lookup> lookups() {
  return zk_pow::circuit::pearl_stark::pearl_lookups<zk_pow::circuit::pearl_layout_v1::PearlLayout>();
}

}  // namespace zk_pow::v1::circuit::pearl_stark
