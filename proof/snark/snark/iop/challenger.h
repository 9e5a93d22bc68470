// The Fiat-Shamir challenger: a duplex sponge (width 12, rate 8, overwrite mode) over the
// transcript hasher's permutation, for PoseidonHash and Blake3Hash (instantiated in
// challenger.cpp), and RecursiveChallenger, the same sponge in a circuit over Poseidon
// gate rows. A challenger is a single-threaded value owned by one prover or verifier
// run; copy it to search from its state on other threads. The circuit form extends the
// builder it is given: one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/blake3_perm.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::iop {

template <class H>
class Challenger {
 public:
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;
  using Permutation = typename H::Permutation;
  static constexpr size_t RATE = hash::RATE;

  // A zero sponge state and empty buffers.
  Challenger() = default;

  // Empties the output buffer and queues x; the eighth queued element is absorbed at once.
  void observe_element(F x);
  void observe_elements(std::span<const F> xs);
  // Each extension element as coefficient 0, then coefficient 1.
  void observe_extension_element(const FE& x);
  void observe_extension_elements(std::span<const FE> xs);
  // The digest's element form: 4 elements for both digest types, also for a PoseidonHash
  // digest observed by a Blake3Hash challenger (the public-inputs hash).
  template <hash::GenericHashOut Digest>
  void observe_hash(const Digest& digest) {
    observe_elements(digest.to_vec());
  }
  void observe_cap(const hash::MerkleCap<H>& cap);

  // One challenge: absorbs pending input (or refills an empty output buffer by
  // permuting), then hands out the output buffer from slot 7 down.
  F get_challenge();
  // n successive challenges, in draw order.
  std::vector<F> collect_challenges(size_t n);
  // Two successive draws: coefficient 0, then coefficient 1.
  FE get_extension_challenge();
  std::vector<FE> collect_extension_challenges(size_t n);

  // The sponge state and the observed elements not yet absorbed (at most 7 between
  // calls): what the proof-of-work search copies into its template state.
  const Permutation& sponge_state() const { return sponge_; }
  std::span<const F> input_buffer() const { return {input_.data(), input_len_}; }

 private:
  // Overwrites slots 0.. with the pending input, permutes, and refills the output buffer
  // with slots 0..7.
  void duplexing();

  Permutation sponge_;
  std::array<F, RATE> input_{};
  size_t input_len_ = 0;
  std::array<F, RATE> output_{};
  size_t output_len_ = 0;
};

// The challenger in a circuit, always over Poseidon: observations only queue targets;
// the next draw absorbs everything pending in chunks of 8 (one Poseidon row per chunk,
// overwriting slots 0..) and hands out slots 7, 6, ... of the last state, so that for the
// same observations and draws its targets take the native PoseidonHash challenges.
class RecursiveChallenger {
 public:
  // State: twelve copies of the builder's constant 0; both buffers empty.
  explicit RecursiveChallenger(plonk::CircuitBuilder& builder);

  // Each observed target empties the output buffer and joins the input buffer.
  void observe_element(Target target);
  void observe_elements(std::span<const Target> targets);
  void observe_hash(const hash::HashOutTarget& hash);
  void observe_cap(const hash::MerkleCapTarget& cap);
  // Limb 0, then limb 1.
  void observe_extension_element(const ExtensionTarget& target);
  void observe_extension_elements(std::span<const ExtensionTarget> targets);

  Target get_challenge(plonk::CircuitBuilder& builder);
  std::vector<Target> collect_challenges(plonk::CircuitBuilder& builder, size_t n);
  // Two draws, the first as limb 0.
  ExtensionTarget get_extension_challenge(plonk::CircuitBuilder& builder);
  std::vector<ExtensionTarget> collect_extension_challenges(plonk::CircuitBuilder& builder, size_t n);

 private:
  // One Poseidon row over the state with the constant-0 swap flag.
  void permute(plonk::CircuitBuilder& builder);

  std::array<Target, hash::SPONGE_WIDTH> state_;
  Target zero_;
  std::vector<Target> input_;
  std::vector<Target> output_;
};

extern template class Challenger<hash::PoseidonHash>;
extern template class Challenger<hash::Blake3Hash>;

}  // namespace snark::iop
