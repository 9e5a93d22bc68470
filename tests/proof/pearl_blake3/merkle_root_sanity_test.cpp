// A multi-leaf proof whose leaves are unsorted, repeated, unpaired or outside its
// tree has no root, so it can never verify.
#include <gtest/gtest.h>

#include "proof/pearl_blake3/merkle.h"

using pearl_blake3::merkle::MerkleProof;
using pearl_blake3::merkle::MerkleTree;

TEST(MerkleRootSanity, MalformedLeafListsGiveNoRoot) {
  std::vector<uint8_t> data(8 * 1024);
  // The bytes repeat every 256, so the eight chunks hold the same content and their leaf values
  // differ only by chunk counter.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const pearl_blake3::merkle::Key key{3};
  MerkleTree tree(data, key);
  const MerkleProof good = tree.get_multileaf_proof({1, 5}).value();
  // The untouched proof must verify first, so that each later refusal comes from the edit made to
  // its copy.
  ASSERT_TRUE(good.verify(key));

  MerkleProof swapped = good;
  std::swap(swapped.leaf_indices[0], swapped.leaf_indices[1]);
  std::swap(swapped.leaf_data[0], swapped.leaf_data[1]);
  EXPECT_FALSE(swapped.compute_root(key).has_value());

  MerkleProof repeated = good;
  repeated.leaf_indices[1] = repeated.leaf_indices[0];
  EXPECT_FALSE(repeated.compute_root(key).has_value());

  MerkleProof unpaired = good;
  unpaired.leaf_data.pop_back();
  EXPECT_FALSE(unpaired.compute_root(key).has_value());

  MerkleProof outside = good;
  // total_leaves is 8, one past the last valid index; order and list lengths stay valid, so only
  // the bound can refuse it.
  outside.leaf_indices[1] = outside.total_leaves;
  EXPECT_FALSE(outside.compute_root(key).has_value());
  EXPECT_FALSE(outside.verify(key));
}
