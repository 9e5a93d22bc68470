// The native Merkle path check.
#include "proof/snark/snark/hash/merkle_proofs.h"

#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_cap.h"
#include "proof/snark/snark/hash/poseidon.h"

namespace snark::hash {

template <class H>
platform::Status verify_merkle_proof_to_cap(std::span<const snark_field::GoldilocksField> leaf_data,
                                            size_t leaf_index, const MerkleCap<H>& cap, const MerkleProof<H>& proof) {
  typename H::Hash digest = H::hash_or_noop(leaf_data);
  size_t index = leaf_index;
  // The number of siblings alone sets how far the climb goes; with none, the leaf digest itself is
  // compared with the cap entry at leaf_index.
  for (const auto& sibling : proof.siblings) {
    // The hash is order-sensitive, so a right child goes in second. Index 5 (binary 101) with
    // three siblings is a right, then a left, then a right child, and the shifts leave 0, the cap
    // entry to compare.
    digest = (index & 1) ? H::two_to_one(sibling, digest) : H::two_to_one(digest, sibling);
    index >>= 1;
  }
  // A proof shorter than the tree leaves index bits above the cap: not a valid path.
  if (index >= cap.len() || !(digest == cap.digests[index])) return platform::Error(kInvalidMerkleProof);
  return platform::ok_status();
}

#define LX_MERKLE_PROOFS_INSTANCE(H)                                                                     \
  template platform::Status verify_merkle_proof_to_cap<H>(std::span<const snark_field::GoldilocksField>, \
                                                          size_t, const MerkleCap<H>&, const MerkleProof<H>&);
LX_FOR_EACH_HASHER(LX_MERKLE_PROOFS_INSTANCE)
#undef LX_MERKLE_PROOFS_INSTANCE

}  // namespace snark::hash
