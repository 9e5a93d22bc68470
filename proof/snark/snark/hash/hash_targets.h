// The circuit forms of digests: HashOutTarget (four targets, one per digest element) and
// MerkleCapTarget (a list of them). In circuits every digest is a HashOutTarget, for both
// hash configurations. Plain values.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::hash {

struct HashOutTarget {
  std::array<iop::Target, NUM_HASH_OUT_ELTS> elements{};
  bool operator==(const HashOutTarget&) const = default;
};

struct MerkleCapTarget {
  std::vector<HashOutTarget> digests;
  bool operator==(const MerkleCapTarget&) const = default;
};

}  // namespace snark::hash
