// The Merkle path checks in a circuit.
#include "proof/snark/snark/hash/merkle_proofs_circuit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gadgets/random_access.h"
#include "proof/snark/snark/hash/hashing_circuit.h"
#include "proof/snark/snark/hash/poseidon_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::hash {

namespace {

using F = snark_field::GoldilocksField;
using iop::BoolTarget;
using iop::Target;

// One level up: Poseidon of (state, sibling, 0, 0, 0, 0), the two digests swapped when the
// index bit is 1, keeping slots 0..3.
HashOutTarget climb(plonk::CircuitBuilder& builder, const HashOutTarget& state, const HashOutTarget& sibling,
                    BoolTarget bit, Target zero) {
  // Slots 0..3 take the state and 4..7 the sibling; the rest must be the zero constant, so that
  // the circuit fixes them.
  std::array<Target, SPONGE_WIDTH> input;
  input.fill(zero);
  std::copy(state.elements.begin(), state.elements.end(), input.begin());
  std::copy(sibling.elements.begin(), sibling.elements.end(), input.begin() + NUM_HASH_OUT_ELTS);
  // The bit is a target whose value isn't known while building, so the order of the two digests
  // can't be chosen by a C++ branch; the permutation takes the bit as an input and swaps inside
  // the circuit.
  const std::array<Target, SPONGE_WIDTH> output = PoseidonHash::permute_swapped(input, bit, builder);
  HashOutTarget next;
  std::copy(output.begin(), output.begin() + NUM_HASH_OUT_ELTS, next.elements.begin());
  return next;
}

// Element e of every cap entry, in cap order.
std::vector<Target> cap_column(const MerkleCapTarget& cap, size_t e) {
  // A random access picks one target from a list, so the cap is cut into one list per element
  // position.
  std::vector<Target> column;
  column.reserve(cap.digests.size());
  for (const HashOutTarget& digest : cap.digests) column.push_back(digest.elements[e]);
  return column;
}

}  // namespace

void verify_merkle_proof_to_cap_with_cap_index(plonk::CircuitBuilder& builder, std::span<const Target> leaf_data,
                                               std::span<const BoolTarget> leaf_index_bits, Target cap_index,
                                               const MerkleCapTarget& cap, const MerkleProofTarget& proof) {
  const Target zero = builder.constant(F::ZERO);
  HashOutTarget state = hash_or_noop(builder, leaf_data);
  // With 10 index bits and 6 siblings, the low 6 bits steer the climb and the other 4 are not
  // read. The cap entry comes from cap_index alone, so the caller has to tie that target to the
  // upper bits.
  const size_t steps = std::min(leaf_index_bits.size(), proof.siblings.size());
  for (size_t i = 0; i < steps; ++i) state = climb(builder, state, proof.siblings[i], leaf_index_bits[i], zero);
  for (size_t e = 0; e < NUM_HASH_OUT_ELTS; ++e) {
    // The four lookups share cap_index, so the selected elements all belong to the same digest.
    const Target selected = gadgets::random_access(builder, cap_index, cap_column(cap, e));
    builder.connect(selected, state.elements[e]);
  }
}

void verify_merkle_proof_to_cap_with_cap_indices(plonk::CircuitBuilder& builder, BoolTarget condition,
                                                 std::span<const Target> leaf_data,
                                                 std::span<const BoolTarget> leaf_index_bits, uint64_t min_height,
                                                 uint64_t max_height, Target height_index, Target cap_index,
                                                 const MerkleCapTarget& cap, const MerkleProofTarget& proof) {
  // Has to precede the size computation below, where the unsigned subtraction would wrap for an
  // inverted range.
  platform::assert_that(min_height <= max_height, "min_height <= max_height");
  const Target zero = builder.constant(F::ZERO);
  const HashOutTarget leaf_state = hash_or_noop(builder, leaf_data);
  // The states of the last N steps, the newest last.
  std::vector<HashOutTarget> recent(max_height - min_height + 1, leaf_state);
  HashOutTarget state = leaf_state;
  const size_t steps = std::min(leaf_index_bits.size(), proof.siblings.size());
  for (size_t i = 0; i < steps; ++i) {
    state = climb(builder, state, proof.siblings[i], leaf_index_bits[i], zero);
    // Drops the oldest state to make room for the new one. With N = 3, five steps leave states 3,
    // 4, 5; a single step leaves leaf, leaf, state 1.
    std::rotate(recent.begin(), recent.begin() + 1, recent.end());
    recent.back() = state;
  }
  const Target one = builder.constant(F::ONE);
  for (size_t e = 0; e < NUM_HASH_OUT_ELTS; ++e) {
    const Target expected = gadgets::random_access(builder, cap_index, cap_column(cap, e));
    std::vector<Target> candidates;
    candidates.reserve(recent.size());
    for (const HashOutTarget& s : recent) candidates.push_back(s.elements[e]);
    const Target reached = gadgets::random_access(builder, height_index, std::move(candidates));
    // Computes 1·expected·1 - reached, which is zero exactly when the two elements agree.
    const Target difference = gadgets::arithmetic(builder, F::ONE, F::NEG_ONE, expected, one, reached);
    // Computes condition·difference; the last operand has coefficient 0 and only fills the
    // addend's place. With condition 1 the connect below forces the difference to zero, with
    // condition 0 it holds for whatever path was supplied.
    const Target enforced = gadgets::arithmetic(builder, F::ONE, F::ZERO, condition.target, difference, condition.target);
    builder.connect(enforced, zero);
  }
}

}  // namespace snark::hash
