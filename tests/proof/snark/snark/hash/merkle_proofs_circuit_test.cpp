// The two circuit forms of the Merkle path check against native Poseidon trees.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/merkle_proofs_circuit.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::hash::HashOut;
using snark::hash::HashOutTarget;
using snark::hash::MerkleCapTarget;
using snark::hash::MerkleProofTarget;
using snark::hash::MerkleTree;
using snark::hash::PoseidonHash;
using snark::iop::BoolTarget;
using snark::iop::PartialWitness;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using F = snark_field::GoldilocksField;

// Must stay equal to 2^kTreeBits: the tests derive path lengths as kTreeBits - cap_height, while
// the tree takes its leaf count from the number of values.
constexpr size_t kLeaves = 16;
constexpr size_t kTreeBits = 4;

// A fixed seed gives the same tree on every run, so a failing case can be repeated. The values are
// one flat run of kLeaves * leaf_len elements, cut into leaves by the tree.
MerkleTree<PoseidonHash> random_tree(size_t leaf_len, size_t cap_height, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<F> values(kLeaves * leaf_len);
  // The remainder keeps each word below the field order, so it is the canonical form of its value.
  for (F& v : values) v = F{rng() % F::ORDER};
  return MerkleTree<PoseidonHash>(std::move(values), leaf_len, cap_height);
}

// The four elements are fresh targets with no value or constraint yet; path_inputs supplies the
// values later.
HashOutTarget virtual_hash(CircuitBuilder& b) {
  HashOutTarget h;
  for (Target& t : h.elements) t = b.add_virtual_target();
  return h;
}

// The targets of one path check and the values that make it genuine.
struct PathTargets {
  std::vector<Target> leaf;
  // Least significant bit first: bit i says on which side the running hash enters step i.
  std::vector<BoolTarget> index_bits;
  // What is left of the leaf index once the path's bits are shifted out; a target of its own, not
  // computed from index_bits here.
  Target cap_index;
  MerkleCapTarget cap;
  MerkleProofTarget proof;
};

// Targets for a path of `path_len` siblings and as many index bits.
PathTargets path_targets(CircuitBuilder& b, size_t leaf_len, size_t cap_len, size_t path_len) {
  PathTargets t;
  for (size_t i = 0; i < leaf_len; ++i) t.leaf.push_back(b.add_virtual_target());
  // new_unsafe sees no builder, so it adds no constraint that the target is 0 or 1; path_inputs
  // assigns these targets through set_bool_target.
  for (size_t i = 0; i < path_len; ++i) t.index_bits.push_back(BoolTarget::new_unsafe(b.add_virtual_target()));
  t.cap_index = b.add_virtual_target();
  for (size_t i = 0; i < cap_len; ++i) t.cap.digests.push_back(virtual_hash(b));
  for (size_t i = 0; i < path_len; ++i) t.proof.siblings.push_back(virtual_hash(b));
  return t;
}

// Leaf `index` of the tree with its genuine path; siblings and bits past the tree's path
// (for the variable-height check) get filler values.
PartialWitness path_inputs(const PathTargets& t, const MerkleTree<PoseidonHash>& tree, size_t index) {
  // The helper returns a value, so it reports a refused assignment with EXPECT; gtest's ASSERT
  // macros need a void function.
  PartialWitness pw;
  const std::span<const F> leaf = tree.leaf(index);
  for (size_t i = 0; i < leaf.size(); ++i) EXPECT_TRUE(pw.set_target(t.leaf[i], leaf[i]).ok());
  const snark::hash::MerkleProof<PoseidonHash> proof = tree.prove(index);
  const size_t genuine = proof.siblings.size();
  for (size_t i = 0; i < t.index_bits.size(); ++i) {
    EXPECT_TRUE(pw.set_bool_target(t.index_bits[i], i < genuine ? (index >> i) & 1 : i % 2).ok());
  }
  // The shift uses the tree's own path length, not the number of index bits, so filler bits have
  // no influence on the cap entry.
  EXPECT_TRUE(pw.set_target(t.cap_index, F{index >> genuine}).ok());
  EXPECT_TRUE(pw.set_cap_target(t.cap, tree.cap()).ok());
  for (size_t i = 0; i < t.proof.siblings.size(); ++i) {
    // Filler for step 3 is {3, 4, 5, 6}: fixed values unrelated to the tree, which differ from
    // step to step.
    const HashOut sibling = i < genuine ? proof.siblings[i] : HashOut{{F{i}, F{i + 1}, F{i + 2}, F{i + 3}}};
    EXPECT_TRUE(pw.set_hash_target(t.proof.siblings[i], sibling).ok());
  }
  return pw;
}

// `inputs` with the value of `what` replaced by `value`.
PartialWitness with_change(const PartialWitness& inputs, Target what, F value) {
  // Copying into a new witness gives each target one assignment instead of setting `what` a second
  // time. A `what` that has no value in `inputs` leaves the copy unchanged.
  PartialWitness pw;
  for (const auto& [target, v] : inputs.target_values()) EXPECT_TRUE(pw.set_target(target, target == what ? value : v).ok());
  return pw;
}

TEST(MerkleCircuitCheck, GenuinePathsSatisfyAndEveryChangedInputFails) {
  for (const size_t cap_height : {size_t{0}, size_t{1}, size_t{2}}) {
    for (const size_t leaf_len : {size_t{3}, size_t{7}}) {
      // The seeds 3, 7, 13, 17, 23 and 27 differ, so no two shapes share their random stream.
      const MerkleTree<PoseidonHash> tree = random_tree(leaf_len, cap_height, 10 * cap_height + leaf_len);
      const size_t path_len = kTreeBits - cap_height;
      // Index 0 is the left child at each step, 15 the right child, and 6 (binary 0110) mixes
      // both.
      for (const size_t index : {size_t{0}, size_t{6}, size_t{15}}) {
        // check_circuit consumes the builder, so each check needs a circuit of its own. Targets
        // are requested in the same order each time, which is why the targets in `t` also address
        // the circuit built into `again`.
        auto build = [&](PathTargets& t) {
          CircuitBuilder b(lx_test::small_test_config());
          t = path_targets(b, leaf_len, size_t{1} << cap_height, path_len);
          snark::hash::verify_merkle_proof_to_cap_with_cap_index(b, t.leaf, t.index_bits, t.cap_index, t.cap, t.proof);
          return b;
        };
        PathTargets t;
        // A separate statement, because build fills `t` and path_inputs reads it; as two arguments
        // of one call their order would be unspecified.
        CircuitBuilder first = build(t);
        const auto genuine = lx_test::check_circuit(std::move(first), path_inputs(t, tree, index));
        EXPECT_TRUE(genuine.satisfied()) << cap_height << "/" << leaf_len << "/" << index << ": " << genuine.outcome();

        const snark::hash::MerkleProof<PoseidonHash> proof = tree.prove(index);
        const PartialWitness inputs = path_inputs(t, tree, index);
        struct Change {
          const char* what;
          Target target;
          F value;
        };
        // Adding one changes a field element whatever its value, so the altered leaf surely
        // differs from the genuine one.
        std::vector<Change> changes = {{"leaf element", t.leaf[leaf_len - 1], tree.leaf(index)[leaf_len - 1] + F::ONE}};
        // Guards path_len - 1 against unsigned wrap-around for a cap as high as the tree; the cap
        // heights used here give paths of 4, 3 and 2.
        if (path_len > 0) {
          changes.push_back({"sibling", t.proof.siblings[path_len - 1].elements[2],
                             proof.siblings[path_len - 1].elements[2] + F::ONE});
          // Flips the lowest bit, 0 to 1 for index 6, which swaps the order of leaf digest and
          // sibling in the first step while the cap index stays as it was.
          changes.push_back({"index bit", t.index_bits[0].target, F{1 - (index & 1)}});
        }
        for (const Change& c : changes) {
          PathTargets again;
          const auto checked = lx_test::check_circuit(build(again), with_change(inputs, c.target, c.value));
          EXPECT_FALSE(checked.satisfied()) << c.what << " at " << cap_height << "/" << leaf_len << "/" << index;
        }
      }
    }
  }
}

TEST(MerkleCircuitCheck, WithCapIndicesTheConditionGatesTheHeightSelection) {
  // A tree of 16 leaves under a cap of 2 has paths of 3 siblings; the check allows path
  // lengths 3 to 5, so the proof target holds 5 siblings of which the last 2 are filler,
  // and the state after 3 steps is candidate 0.
  const MerkleTree<PoseidonHash> tree = random_tree(6, 1, 99);
  constexpr size_t kMaxPath = 5;
  struct Case {
    bool condition;
    uint64_t height_index;
    bool genuine_leaf;
    bool satisfied;
  };
  // With the condition on, a case holds only for height index 0 (path length 3 + 0) and the
  // genuine leaf. With it off, a wrong height index or a changed leaf must still satisfy the
  // circuit.
  const Case cases[] = {
      {true, 0, true, true},    {true, 1, true, false}, {true, 2, true, false},
      {true, 0, false, false},  {false, 1, true, true}, {false, 0, false, true},
  };
  for (const Case& c : cases) {
    CircuitBuilder b(lx_test::small_test_config());
    const PathTargets t = path_targets(b, 6, 2, kMaxPath);
    const BoolTarget condition = BoolTarget::new_unsafe(b.add_virtual_target());
    const Target height_index = b.add_virtual_target();
    snark::hash::verify_merkle_proof_to_cap_with_cap_indices(b, condition, t.leaf, t.index_bits, 3, 5, height_index,
                                                            t.cap_index, t.cap, t.proof);
    // Index 11 is binary 1011: the three genuine bits are 1, 1, 0 and the cap index is 11 >> 3 =
    // 1. Bits 3 and 4 are filler, 1 and 0.
    const size_t index = 11;
    PartialWitness inputs = path_inputs(t, tree, index);
    if (!c.genuine_leaf) inputs = with_change(inputs, t.leaf[0], tree.leaf(index)[0] + F::ONE);
    // path_inputs knows nothing of the condition and the height index, so both are set here;
    // without them these inputs would have no value.
    EXPECT_TRUE(inputs.set_bool_target(condition, c.condition).ok());
    EXPECT_TRUE(inputs.set_target(height_index, F{c.height_index}).ok());
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    EXPECT_EQ(checked.satisfied(), c.satisfied)
        << "condition " << c.condition << ", height index " << c.height_index << ", genuine leaf " << c.genuine_leaf
        << ": " << checked.outcome();
  }
}

}  // namespace
