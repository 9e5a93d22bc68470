// The circuit forms of digests and Merkle paths: HashOutTarget (four targets, one per
// digest element), MerkleCapTarget (a list of them) and MerkleProofTarget (the sibling
// digests of one path). In circuits every digest is a HashOutTarget, for both hash
// configurations. Plain values.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::hash {

// The check every conversion of a target list into a digest states.
inline constexpr const char* kHashOutLengthCondition = "elements.len() == NUM_HASH_OUT_ELTS";

struct HashOutTarget {
  std::array<iop::Target, NUM_HASH_OUT_ELTS> elements{};

  // Exactly four targets; another count stops with "Condition failed: `elements.len() ==
  // NUM_HASH_OUT_ELTS`".
  static HashOutTarget from_vec(std::span<const iop::Target> elements);
  // At most four targets, in order, then `filler` up to four; more is a range stop.
  static HashOutTarget from_partial(std::span<const iop::Target> elements, iop::Target filler);
  // The slice conversion: exactly four targets, or the error "Condition failed:
  // `elements.len() == NUM_HASH_OUT_ELTS` (n vs 4)" with the slice length n.
  static platform::Result<HashOutTarget> try_from(std::span<const iop::Target> elements);

  std::vector<iop::Target> to_vec() const { return std::vector<iop::Target>(elements.begin(), elements.end()); }

  bool operator==(const HashOutTarget&) const = default;
};

struct MerkleCapTarget {
  std::vector<HashOutTarget> digests;
  bool operator==(const MerkleCapTarget&) const = default;
};

// The siblings of the nodes on one leaf's path, from the leaf level upward.
struct MerkleProofTarget {
  std::vector<HashOutTarget> siblings;
  bool operator==(const MerkleProofTarget&) const = default;
};

}  // namespace snark::hash
