// The duplex challenger in a circuit.
#include "proof/snark/snark/iop/challenger_circuit.h"

#include <algorithm>

#include "proof/snark/snark/hash/poseidon_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::iop {

RecursiveChallenger::RecursiveChallenger(plonk::CircuitBuilder& builder)
    : zero_(builder.constant(snark_field::GoldilocksField::ZERO)) {
  // The same constant target fills every slot, matching the native sponge's zero state, and is
  // kept because permute reuses it as the swap flag.
  state_.fill(zero_);
}

void RecursiveChallenger::observe_element(Target target) {
  // Drops targets of the state before this observation; the next draw then has to go through the
  // absorbing branch.
  output_.clear();
  input_.push_back(target);
}

void RecursiveChallenger::observe_elements(std::span<const Target> targets) {
  for (const Target& t : targets) observe_element(t);
}

void RecursiveChallenger::observe_hash(const hash::HashOutTarget& hash) { observe_elements(hash.elements); }

void RecursiveChallenger::observe_cap(const hash::MerkleCapTarget& cap) {
  for (const hash::HashOutTarget& digest : cap.digests) observe_hash(digest);
}

void RecursiveChallenger::observe_extension_element(const ExtensionTarget& target) {
  observe_elements(target.components);
}

void RecursiveChallenger::observe_extension_elements(std::span<const ExtensionTarget> targets) {
  for (const ExtensionTarget& t : targets) observe_extension_element(t);
}

void RecursiveChallenger::permute(plonk::CircuitBuilder& builder) {
  // The flag is a constant 0, so it is already boolean and the two halves are not swapped.
  state_ = hash::PoseidonHash::permute_swapped(state_, BoolTarget::new_unsafe(zero_), builder);
}

Target RecursiveChallenger::get_challenge(plonk::CircuitBuilder& builder) {
  if (!input_.empty()) {
    // With 19 queued targets the chunks are 8, 8 and 3: three permutations, the last overwriting
    // slots 0 to 2 only. The native challenger absorbs at the same boundaries, though it does so
    // while observing.
    for (size_t start = 0; start < input_.size(); start += hash::RATE) {
      const size_t len = std::min(hash::RATE, input_.size() - start);
      std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(start), len, state_.begin());
      permute(builder);
    }
    input_.clear();
    // Only the state after the last chunk is handed out. Outputs of earlier chunks are skipped,
    // just as the native challenger discards them on its next observation.
    output_.assign(state_.begin(), state_.begin() + hash::RATE);
  } else if (output_.empty()) {
    // Reached on a first draw with nothing observed, or on the ninth draw in a row: the unchanged
    // state is permuted for eight more outputs.
    permute(builder);
    output_.assign(state_.begin(), state_.begin() + hash::RATE);
  }
  // Taking from the back gives slot 7 first, the native order; another order would make the
  // circuit's challenges differ from the prover's.
  const Target challenge = output_.back();
  output_.pop_back();
  return challenge;
}

std::vector<Target> RecursiveChallenger::collect_challenges(plonk::CircuitBuilder& builder, size_t n) {
  std::vector<Target> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(get_challenge(builder));
  return out;
}

ExtensionTarget RecursiveChallenger::get_extension_challenge(plonk::CircuitBuilder& builder) {
  // The first draw must be limb 0, as in the native challenger, so the draws are sequenced by
  // separate statements.
  const Target c0 = get_challenge(builder);
  const Target c1 = get_challenge(builder);
  return ExtensionTarget{{c0, c1}};
}

std::vector<ExtensionTarget> RecursiveChallenger::collect_extension_challenges(plonk::CircuitBuilder& builder,
                                                                               size_t n) {
  std::vector<ExtensionTarget> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(get_extension_challenge(builder));
  return out;
}

}  // namespace snark::iop
